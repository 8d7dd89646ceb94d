// MainWindow: model objects dropped from the explorer onto the canvas.
#include "app/mainwindow.h"

#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "dialogs/dualthemecolorscheme.h"
#include "edges/edgeitem.h"
#include "explorer/explorerkinds.h"
#include "explorer/storeddiagrams.h"
#include "explorer/tablesync.h"
#include "layout/edgeslots.h"
#include "model/columnitem.h"
#include "model/constraintitem.h"
#include "model/diagramjson.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/relationshipitem.h"
#include "model/tableitem.h"
#include "model/viewitem.h"

#include <QComboBox>
#include <QGraphicsItem>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <utility>

namespace {

// Type codes that populateEntityFromTable compares with constraintOfType() and type(), to sort a
// table's constraints into primary-key, foreign-key and unique columns.
constexpr int PrimaryKey = 0;
constexpr int ForeignKey = 1;
constexpr int Unique = 2;

// Dropped entities land on a grid of 20 and cascade by 40.
constexpr double DropGrid = 20;
constexpr double CascadeStep = 40;

// Snaps a coordinate to the nearest multiple of DropGrid. For example, 29 gives round(1.45) = 1,
// so 20; 31 gives round(1.55) = 2, so 40; and -30 gives round(-1.5) = -2, so -40.
double toGrid(double value)
{
    return std::round(value / DropGrid) * DropGrid;  // halves away from zero
}

// The relationship a foreign key stands for: the one bound to it by id, else
// the first from its referenced table (from any table when it names none)
// to this one.
const RelationshipItem* relationshipOfForeignKey(const QList<RelationshipItem*>& relationships,
                                                 const TableItem* table, const ConstraintItem* constraint)
{
    // A constraint with an empty id skips the id pass. Otherwise it would match any relationship
    // whose constraintId is also empty.
    if (!constraint->id().isEmpty()) {
        for (const RelationshipItem* relationship : relationships) {
            if (relationship->constraintId() == constraint->id())
                return relationship;
        }
    }
    // Fallback when no relationship is bound by id. It takes the first relationship into this
    // table, in model order, whose source is the referenced table. An empty reference accepts any
    // source, so the result depends on the order of the model's relationships.
    for (const RelationshipItem* relationship : relationships) {
        if (relationship->toTableId() != table->id())
            continue;
        if (constraint->referencedTableId().isEmpty()
            || relationship->fromTableId() == constraint->referencedTableId())
            return relationship;
    }
    return nullptr;
}

} // namespace

// Reads a JSON object whose "items" array holds objects with "kind" and "id". It places each new
// table or view in a cascade from the grid-snapped drop point and selects it. It then draws the
// relationships that touch the placed ids, widens the scene rect and stores the diagram. Malformed
// JSON, an empty array or no drawing diagram ends the drop with nothing changed.
void MainWindow::onExplorerDropRequested(QByteArray payload, QPointF scenePos)
{
    if (!scene || payload.isEmpty())
        return;
    // With a project but no current model, the drop is refused. A project is created only when
    // there is none, and the drop goes on only if that creation yields a current model.
    if (!currentModel) {
        if (project)
            return;
        createEmptyProject();
        if (!currentModel)
            return;
    }
    if (!ensureDrawingDiagram())
        return;

    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject())
        return;
    const QJsonArray items = document.object().value(QStringLiteral("items")).toArray();
    if (items.isEmpty())
        return;

    // The stored looks of every dragged object, found in one walk.
    QSet<QString> draggedIds;
    // Every id is collected, even an empty one, so that StoredDiagrams::entityJsons is called once
    // for the whole drop rather than once per item.
    for (const QJsonValue& value : items)
        draggedIds.insert(value.toObject().value(QStringLiteral("id")).toString());
    const QHash<QString, QJsonObject> storedLooks = StoredDiagrams::entityJsons(currentModel, draggedIds);

    QStringList placedIds;
    {
        // The guard lives to the end of this block, so placing entities and connecting their
        // relationships both run under it. The tree and details pane are brought in line after the
        // block.
        const auto quiet = modelSyncSuppressed();
        scene->clearSelection();
        // Only newly placed entities advance the cascade. The third new entity lands at origin +
        // (80, 80) even when entities already on the scene sit between them in the list.
        const QPointF origin(toGrid(scenePos.x()), toGrid(scenePos.y()));
        int placedCount = 0;
        {
            // Placing tables changes no relationship of the model: the look-up of
            // them that brings each stored look up to date is built once.
            const TableSync::RelationshipIndexScope relationshipIndex;
            for (const QJsonValue& value : items) {
                const QJsonObject item = value.toObject();
                const QString kind = item.value(QStringLiteral("kind")).toString();
                const QString id = item.value(QStringLiteral("id")).toString();
                if (id.isEmpty())
                    continue;
                // A table id must name a table of the current model. Any other kind must be a view
                // that exists in the model. Unknown kinds and stale ids are skipped.
                if (kind == ExplorerKind::Table ? !currentModel->table(id)
                                                : (kind != ExplorerKind::View || !currentModel->view(id)))
                    continue;
                // An entity already on the canvas is selected instead of duplicated. Its id still
                // enters placedIds, so that relationships between it and newly placed entities get
                // drawn.
                if (EntityItem* existing = findEntityOnScene(id)) {
                    existing->setSelected(true);
                    // The same id may appear twice in the payload; placedIds keeps one copy.
                    if (!placedIds.contains(id))
                        placedIds.append(id);
                    continue;
                }
                const QPointF at = origin + QPointF(CascadeStep * placedCount, CascadeStep * placedCount);
                if (EntityItem* entity = placeEntityWithLook(kind, id, at, storedLooks.value(id))) {
                    entity->setSelected(true);
                    if (!placedIds.contains(id))
                        placedIds.append(id);
                    ++placedCount;
                }
            }
        }
        // Called after every item is placed, so an edge between two tables of the same drop finds
        // both ends.
        connectRelationshipsForDroppedEntities(placedIds);
    }

    // When nothing was placed or found, the scene rect, the stored diagram and the selection state
    // are left as they were.
    if (placedIds.isEmpty())
        return;
    // The scene rect only grows to take in the new items plus FitMargin. It is never shrunk here.
    const QRectF bounds = withMargin(scene->itemsBoundingRect(), FitMargin);
    if (!scene->sceneRect().contains(bounds))
        scene->setSceneRect(scene->sceneRect().united(bounds));
    captureCurrentDiagram();
    syncTreeSelectionFromScene();
    // The selection changed while the model was not listening; the details
    // pane follows it now.
    currentEntity = selectedEntity();
    refreshTableDetails();
}

// Returns true when a current diagram exists or can be made. It supplies a project, then a model
// (the first one, or a new one), then a diagram (the model's first, or a new one), and refreshes
// the tree and name editors only when it made one. It returns false without a scene or when no
// model results.
bool MainWindow::ensureDrawingDiagram()
{
    if (currentDiagram)
        return true;
    if (!scene)
        return false;
    if (!project) {
        createEmptyProject();
    } else if (!currentModel) {
        const QList<ModelItem*> models = project->models();
        if (models.isEmpty()) {
            // A new model gets a unique name and the dialect shown in the combo box. With no combo
            // box, or empty text in it, the dialect is "Conceptual ER".
            currentModel = project->addModel();
            currentModel->setName(uniqueModelName());
            const QString dialect = dialectCombo ? dialectCombo->currentText() : QString();
            currentModel->setDialect(dialect.isEmpty() ? QStringLiteral("Conceptual ER") : dialect);
        } else {
            currentModel = models.first();
        }
    }
    if (!currentModel)
        return false;
    if (!currentDiagram) {
        // The canvas keeps what it shows; it becomes this diagram's.
        const QList<DiagramItem*> diagrams = currentModel->diagrams();
        // The first existing diagram is reused before a new one is added. An unnamed one gets a
        // unique name within the model.
        currentDiagram = diagrams.isEmpty() ? currentModel->addDiagram() : diagrams.first();
        if (currentDiagram->name().isEmpty())
            currentDiagram->setName(uniqueDiagramName(currentModel));
    }
    // The explorer shows the diagram, and the header its names, at once.
    rebuildProjectTree();
    refreshNameEditors();
    return true;
}

EntityItem* MainWindow::placeModelEntityOnDiagram(const QString& kind, const QString& id, QPointF scenePos)
{
    // A single placement looks up its own stored look, where a drop fetches the looks of all
    // dragged ids in one pass.
    return placeEntityWithLook(kind, id, scenePos, storedEntityJson(id));
}

EntityItem* MainWindow::placeEntityWithLook(const QString& kind, const QString& id, QPointF scenePos,
                                            const QJsonObject& stored)
{
    // Returns the new entity, already added to the scene and announced to it. It returns null for
    // kinds other than table or view, or for an id that the current model lacks under that kind.
    if (!scene || !currentModel || id.isEmpty())
        return nullptr;
    const bool isView = kind == ExplorerKind::View;
    if (!isView && kind != ExplorerKind::Table)
        return nullptr;
    TableItem* table = isView ? nullptr : currentModel->table(id);
    const ViewItem* view = isView ? currentModel->view(id) : nullptr;
    if (!table && !view)
        return nullptr;

    const QString name = table ? table->name() : view->name();
    // A nameless table or view still gets a visible title, "Entity".
    auto* entity = new EntityItem(name.isEmpty() ? QStringLiteral("Entity") : name, EntityItem::DefaultSize);
    if (isView)
        entity->setKind(EntityItem::ViewKind);
    // Entity and model object share one id.
    entity->setId(id);
    // The entity joins the scene before its rows are filled.
    scene->addItem(entity);

    // With no stored look, the rows come from the table's columns; a view starts with none. The
    // scene's default colours apply only when every one of them is valid.
    if (stored.isEmpty()) {
        if (table)
            populateEntityFromTable(entity, table);
        const DualThemeColorScheme defaults = DualThemeColorScheme::fromArray(scene->defaultEntityColors());
        if (defaults.allValid())
            entity->setColors(defaults);
    } else {
        // Its look on another diagram; the position is the drop's. That look
        // may predate edits made since: its rows follow the model first, so
        // that the table shows what the model holds now and no later column
        // sync takes the stale rows for the truth.
        QJsonObject look = stored;
        if (table) {
            QJsonArray rows = look.value(DiagramKeys::attributesKey).toArray();
            if (TableSync::alignRows(rows, table, currentModel))
                look.insert(DiagramKeys::attributesKey, rows);
        }
        // The model's current name overrides the stored title, so a rename since the look was
        // stored shows up.
        if (!name.isEmpty())
            look.insert(DiagramKeys::titleKey, name);
        entity->fromJson(look);
        // The id is set again after fromJson, so the entity keeps the model id whatever the look
        // carries.
        entity->setId(id);
    }
    // The position is set after fromJson, so the drop point replaces any stored position.
    // relayoutRows then arranges the rows that were filled or loaded.
    entity->setPos(scenePos);
    entity->relayoutRows();
    scene->notifyEntityAdded(entity);
    return entity;
}

// Adds one attribute per column, in table order. A column is primary when the primary-key
// constraint lists it, and unique when any unique constraint lists it. It is foreign only when
// some foreign key over it maps to a relationship; such rows are then tied to that relationship's
// id.
void MainWindow::populateEntityFromTable(EntityItem* entity, TableItem* table)
{
    if (!entity || !table)
        return;
    QStringList primaryIds;
    if (const ConstraintItem* primary = table->constraintOfType(PrimaryKey))
        primaryIds = primary->columns();
    QStringList uniqueIds;
    QHash<QString, QString> relationshipOfColumn;
    const QList<RelationshipItem*> relationships =
        currentModel ? currentModel->relationships() : QList<RelationshipItem*>();
    for (const ConstraintItem* constraint : table->constraints()) {
        if (constraint->type() == Unique) {
            uniqueIds += constraint->columns();
        } else if (constraint->type() == ForeignKey && currentModel) {
            if (const RelationshipItem* relationship = relationshipOfForeignKey(relationships, table, constraint)) {
                for (const QString& columnId : constraint->columns())
                    relationshipOfColumn.insert(columnId, relationship->id());
            }
        }
    }
    for (const ColumnItem* column : table->columns()) {
        const QString relationshipId = relationshipOfColumn.value(column->id());
        // Foreign-ness comes from contains(), not from the value. A relationship with an empty id
        // still marks its columns as foreign keys.
        const bool foreign = relationshipOfColumn.contains(column->id());
        entity->addAttribute(column->name(), column->displayType(), primaryIds.contains(column->id()),
                             uniqueIds.contains(column->id()), foreign, false);
        if (foreign)
            entity->markAttributeForeignKey(entity->attributeCount() - 1, relationshipId);
    }
}

// Draws an edge for each model relationship that touches a placed id, once both of its ends are on
// the scene and no edge with its id is drawn. Notation comes from the stored copy. A view end
// copies the other end's attributes. The new edges are then rerouted together.
void MainWindow::connectRelationshipsForDroppedEntities(const QStringList& placedIds)
{
    if (!scene || !currentModel || placedIds.isEmpty())
        return;
    // Looked up once: a drop of many tables meets many relationships.
    const QSet<QString> placed(placedIds.cbegin(), placedIds.cend());
    QHash<QString, EntityItem*> entities;
    const QList<EntityItem*>& onScene = scene->entityItems();
    // Walking backwards lets the first insert of an id win, which picks the last matching entry in
    // entityItems().
    for (auto it = onScene.crbegin(); it != onScene.crend(); ++it) {
        if (!entities.contains((*it)->id()))
            entities.insert((*it)->id(), *it);  // the topmost of an id, as findEntityOnScene
    }
    QSet<QString> drawn;
    // Edge ids already on the scene keep a relationship from being drawn twice, including an edge
    // made earlier in this loop.
    const QList<QGraphicsItem*> items = scene->items();
    for (const QGraphicsItem* item : items) {
        if (const auto* edge = qgraphicsitem_cast<const EdgeItem*>(item))
            drawn.insert(edge->id());
    }

    QList<EdgeItem*> created;
    for (RelationshipItem* relationship : currentModel->relationships()) {
        // One placed end is enough. The other end may be an entity that was already on the canvas.
        if (!placed.contains(relationship->fromTableId()) && !placed.contains(relationship->toTableId()))
            continue;
        if (drawn.contains(relationship->id()))
            continue;
        EntityItem* from = entities.value(relationship->fromTableId());
        EntityItem* to = entities.value(relationship->toTableId());
        if (!from || !to)
            continue;
        // The rows are there already, linked to the relationship's id.
        EdgeItem* edge = scene->createEdge(from, to, false);
        if (!edge)
            continue;
        // A relationship with an empty id leaves the edge's own id in place; that id is then what
        // enters drawn.
        if (!relationship->id().isEmpty())
            edge->setId(relationship->id());
        drawn.insert(edge->id());
        applyStoredRelationshipNotation(edge, relationship);
        // For a view edge, the view end takes the other end's attributes, tied to this edge's id.
        if (edge->isViewEdge()) {
            EntityItem* viewEnd = from->kind() == EntityItem::ViewKind ? from : to;
            EntityItem* source = viewEnd == from ? to : from;
            viewEnd->inheritAttributesFrom(source, edge->id());
        }
        edge->updatePath();
        created.append(edge);
    }
    resideEdgesThroughEntities(created);
}

void MainWindow::applyStoredRelationshipNotation(EdgeItem* edge, RelationshipItem* relationship)
{
    // View edges carry no cardinality marks. With neither key stored, an edge defaults to one at
    // its start and many at its end.
    if (!edge || edge->isViewEdge())
        return;
    const QJsonObject stored = storedEdgeJson(relationship ? relationship->id() : edge->id());
    const QString& startKey = DiagramKeys::startCardKey;
    const QString& endKey = DiagramKeys::endCardKey;
    if (!stored.contains(startKey) && !stored.contains(endKey)) {
        edge->setStartCard(CardinalityOne);
        edge->setEndCard(CardinalityMany);
        edge->update();
        return;
    }
    // A stored copy with only one key still gets the default for the missing one.
    int start = stored.value(startKey).toInt(CardinalityOne);
    int end = stored.value(endKey).toInt(CardinalityMany);
    // A copy stored the other way round carries its marks the other way too.
    if (relationship && !relationship->toTableId().isEmpty()
        && relationship->fromTableId() != relationship->toTableId()
        && stored.value(DiagramKeys::fromKey).toString() == relationship->toTableId()
        && stored.value(DiagramKeys::toKey).toString() == relationship->fromTableId())
        std::swap(start, end);
    edge->setStartCard(start);
    edge->setEndCard(end);
    edge->update();
}
