/*
 * Removes deleted entities and edges from the stored JSON of a model's diagrams, and clears every
 * reference to a deleted column across a project. From stored diagrams it drops removed entities,
 * the entity attribute rows that belong to removed edges, and every edge that is removed itself or
 * ends at a removed entity. The live diagram is never rewritten. Column references are cleared
 * from project and model mappings and from each table's constraints and indexes. Both public entry
 * points return a count of what they touched.
 */
#include "explorer/modelpruner.h"

#include "model/diagramjson.h"
#include "model/constraintitem.h"
#include "model/diagramitem.h"
#include "model/indexitem.h"
#include "model/mappingitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/tableitem.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace {

using namespace DiagramKeys;

// The "fkEdgeId" of a row when it is a string; a row without one, or with
// another type there, belongs to no edge.
bool rowBelongsTo(const QJsonObject& row, const QSet<QString>& edgeIds)
{
    // A missing fkEdgeId, or one that is not a string, never matches.
    const QJsonValue value = row.value(fkEdgeIdKey);
    return value.isString() && edgeIds.contains(value.toString());
}

// Drops the attribute rows of the removed edges from an entity; false, with
// the entity untouched, when no row goes, so that it is not copied.
bool pruneRows(QJsonObject& entity, const QSet<QString>& edgeIds)
{
    const QJsonValue rowsValue = entity.value(attributesKey);
    // A missing key, or one that is not an array, reads as an empty array.
    const QJsonArray rows = rowsValue.toArray();
    QJsonArray kept;
    bool dropped = false;
    for (const QJsonValue& row : rows) {
        if (rowBelongsTo(row.toObject(), edgeIds)) {
            dropped = true;
            continue;
        }
        kept.append(row);
    }
    // A key that held no array comes back as an empty array, as it would
    // after any rewrite of the rows.
    if (!dropped && rowsValue.isArray())
        return false;
    entity.insert(attributesKey, kept);
    return true;
}

// The mapping's column ends that named the column become empty.
int forgetIn(MappingItem* mapping, const QString& columnId)
{
    if (!mapping)
        return 0;
    bool changed = false;
    // Both ends are checked on their own. A mapping still counts as one change when both of its
    // ends named the column.
    if (mapping->sourceColumnId() == columnId) {
        mapping->setSourceColumnId(QString());
        changed = true;
    }
    if (mapping->targetColumnId() == columnId) {
        mapping->setTargetColumnId(QString());
        changed = true;
    }
    return changed ? 1 : 0;
}

// A constraint or index forgets the column itself.
template <typename Item>
int forgetIn(Item* item, const QString& columnId)
{
    // The item counts as one change when its own forgetColumn reports that it changed.
    return item && item->forgetColumn(columnId) ? 1 : 0;
}

} // namespace

void ModelPruner::pruneDiagramJson(QJsonObject& diagram, const QSet<QString>& entityIds,
                                   const QSet<QString>& edgeIds)
{
    // An empty diagram, or nothing to remove, leaves the JSON exactly as it was.
    if (diagram.isEmpty() || (entityIds.isEmpty() && edgeIds.isEmpty()))
        return;

    const QJsonArray entities = diagram.value(entitiesKey).toArray();
    QJsonArray keptEntities;
    for (const QJsonValue& value : entities) {
        QJsonObject entity = value.toObject();
        if (entityIds.contains(entity.value(idKey).toString()))
            continue;
        // A pruned entity is stored as its changed copy. Any other entity keeps its original
        // value.
        if (!edgeIds.isEmpty() && entity.contains(attributesKey) && pruneRows(entity, edgeIds)) {
            keptEntities.append(entity);
            continue;
        }
        keptEntities.append(value);
    }
    // The key is written even when nothing was removed, so a missing entities key becomes an empty
    // array.
    diagram.insert(entitiesKey, keptEntities);

    const QJsonArray edges = diagram.value(edgesKey).toArray();
    QJsonArray keptEdges;
    for (const QJsonValue& value : edges) {
        const QJsonObject edge = value.toObject();
        // An edge goes when it is removed itself or when either of its ends is a removed entity.
        if (edgeIds.contains(edge.value(idKey).toString()) || entityIds.contains(edge.value(fromKey).toString())
            || entityIds.contains(edge.value(toKey).toString()))
            continue;
        keptEdges.append(value);
    }
    diagram.insert(edgesKey, keptEdges);
}

int ModelPruner::pruneModelDiagrams(ModelItem* model, const DiagramItem* live, const QSet<QString>& entityIds,
                                    const QSet<QString>& edgeIds)
{
    if (!model || (entityIds.isEmpty() && edgeIds.isEmpty()))
        return 0;
    int rewritten = 0;
    const QList<DiagramItem*> diagrams = model->diagrams();
    for (DiagramItem* diagram : diagrams) {
        // The live diagram is skipped. Its state is on the canvas, not in its stored data.
        if (!diagram || diagram == live)
            continue;
        QJsonObject data = diagram->data();
        if (data.isEmpty())
            continue;
        pruneDiagramJson(data, entityIds, edgeIds);
        diagram->setData(data);
        // Every non-empty stored diagram is counted, whether or not pruning changed it.
        ++rewritten;
    }
    return rewritten;
}

int ModelPruner::forgetColumnReferences(ProjectItem* project, const QString& columnId)
{
    if (!project || columnId.isEmpty())
        return 0;
    int changed = 0;
    // Project-level mappings are handled first, then each model's mappings, then the constraints
    // and indexes of each of its tables.
    const QList<MappingItem*> projectMappings = project->mappings();
    for (MappingItem* mapping : projectMappings)
        changed += forgetIn(mapping, columnId);

    const QList<ModelItem*> models = project->models();
    for (ModelItem* model : models) {
        if (!model)
            continue;
        const QList<MappingItem*> mappings = model->mappings();
        for (MappingItem* mapping : mappings)
            changed += forgetIn(mapping, columnId);
        const QList<TableItem*> tables = model->tables();
        for (TableItem* table : tables) {
            if (!table)
                continue;
            const QList<ConstraintItem*> constraints = table->constraints();
            for (ConstraintItem* constraint : constraints)
                changed += forgetIn(constraint, columnId);
            const QList<IndexItem*> indexes = table->indexes();
            for (IndexItem* index : indexes)
                changed += forgetIn(index, columnId);
        }
    }
    return changed;
}
