/*
 * Looks up the JSON that a model's diagrams store for entities and edges, and renames entity
 * titles within them. Each function walks model->diagrams() in order, skips null diagrams, and
 * reads the entities or edges array from the diagram's data object. It matches array objects by
 * their id key. Lookups return the first match in diagram order, except that edgeJson consults the
 * current diagram last. renameEntityTitle writes data back only to diagrams whose entities
 * actually changed.
 */
#include "explorer/storeddiagrams.h"

#include "model/diagramjson.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

namespace {

using namespace DiagramKeys;

// Callers never ask for an empty id, so an "id" that is no string (read as
// empty) never matches.
QJsonObject findIn(const DiagramItem* diagram, const QString& arrayKey, const QString& id)
{
    // A missing key or a value that is not an array reads as an empty array, so that diagram
    // yields no match.
    const QJsonArray items = diagram->data().value(arrayKey).toArray();
    for (const QJsonValue& value : items) {
        const QJsonObject object = value.toObject();
        if (object.value(idKey).toString() == id)
            return object;
    }
    // A matched object holds at least its non-empty id, so an empty result can only mean the id
    // was not found.
    return QJsonObject();
}

} // namespace

QJsonObject StoredDiagrams::entityJson(const ModelItem* model, const QString& entityId)
{
    if (!model || entityId.isEmpty())
        return QJsonObject();
    const QList<DiagramItem*> diagrams = model->diagrams();
    for (const DiagramItem* diagram : diagrams) {
        if (!diagram)
            continue;
        const QJsonObject found = findIn(diagram, entitiesKey, entityId);
        if (!found.isEmpty())
            return found;
    }
    return QJsonObject();
}

QHash<QString, QJsonObject> StoredDiagrams::entityJsons(const ModelItem* model, const QSet<QString>& entityIds)
{
    QHash<QString, QJsonObject> found;
    if (!model || entityIds.isEmpty())
        return found;
    const QList<DiagramItem*> diagrams = model->diagrams();
    for (const DiagramItem* diagram : diagrams) {
        if (!diagram)
            continue;
        const QJsonArray entities = diagram->data().value(entitiesKey).toArray();
        for (const QJsonValue& value : entities) {
            const QJsonObject object = value.toObject();
            const QString id = object.value(idKey).toString();
            // The first diagram by name that shows it wins.
            if (!id.isEmpty() && entityIds.contains(id) && !found.contains(id))
                found.insert(id, object);
        }
        // This stops early once every requested id is found. An id that no diagram stores keeps
        // the loop running to the last diagram.
        if (found.size() == entityIds.size())
            break;
    }
    return found;
}

QJsonObject StoredDiagrams::edgeJson(const ModelItem* model, const DiagramItem* current, const QString& edgeId)
{
    if (!model || edgeId.isEmpty())
        return QJsonObject();
    const QList<DiagramItem*> diagrams = model->diagrams();
    for (const DiagramItem* diagram : diagrams) {
        // The current diagram is skipped here and tried only afterwards, so a copy stored in
        // another diagram wins over the current one's.
        if (!diagram || diagram == current)
            continue;
        const QJsonObject found = findIn(diagram, edgesKey, edgeId);
        if (!found.isEmpty())
            return found;
    }
    // A current diagram that is not among this model's diagrams is never searched.
    if (current && diagrams.contains(current))
        return findIn(current, edgesKey, edgeId);
    return QJsonObject();
}

int StoredDiagrams::renameEntityTitle(ModelItem* model, const QString& entityId, const QString& title)
{
    if (!model || entityId.isEmpty())
        return 0;
    int rewritten = 0;
    const QList<DiagramItem*> diagrams = model->diagrams();
    for (DiagramItem* diagram : diagrams) {
        if (!diagram)
            continue;
        QJsonObject data = diagram->data();
        if (data.isEmpty())
            continue;
        QJsonArray entities = data.value(entitiesKey).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < entities.size(); ++i) {
            const QJsonObject entity = entities.at(i).toObject();
            // Entries that already carry the title are skipped, so unchanged diagrams are neither
            // rewritten nor counted.
            if (entity.value(idKey).toString() != entityId || entity.value(titleKey).toString() == title)
                continue;
            QJsonObject renamed = entity;
            renamed.insert(titleKey, title);
            entities.replace(i, renamed);
            changed = true;
        }
        if (!changed)
            continue;
        // The local data is a copy, so the edited array must be reinserted and stored back through
        // setData.
        data.insert(entitiesKey, entities);
        diagram->setData(data);
        ++rewritten;
    }
    // This counts diagrams rewritten, not entries: two renamed copies in one diagram count once.
    return rewritten;
}
