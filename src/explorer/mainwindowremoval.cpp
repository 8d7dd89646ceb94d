// MainWindow: removing from the explorer and deleting the canvas selection.
#include "app/mainwindow.h"

#include "ui_mainwindow.h"

#include "app/dialoghooks.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/groupitem.h"
#include "diagram/singlelinetextitem.h"
#include "diagram/textitem.h"
#include "edges/edgeitem.h"
#include "explorer/explorerfilterproxy.h"
#include "explorer/explorerkinds.h"
#include "explorer/tablesync.h"
#include "model/columnitem.h"
#include "model/constraintitem.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/relationshipitem.h"
#include "model/tableitem.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QTreeView>

#include <utility>

// Collects the selected explorer rows of the kinds model, diagram, table, view and relationship,
// and asks once. It then removes the models, and after them the other items whose model survives,
// in selection order. Runs of tables and views of one model are batched. The tree is rebuilt once
// at the end.
void MainWindow::removeExplorerSelection()
{
    QTreeView* tree = ui->treeViewProject;
    QItemSelectionModel* selection = tree ? tree->selectionModel() : nullptr;
    if (!project || !selection)
        return;

    struct Removal
    {
        QString kind;
        QString id;
        QString modelId;
    };
    QList<Removal> removals;
    QSet<QString> removedModels;
    const QModelIndexList rows = selection->selectedRows(0);
    for (QModelIndex row : rows) {
        // Selected rows come from the filter proxy, so they are mapped to the source before the
        // kind and id roles are read.
        if (treeProxy && row.model() == treeProxy)
            row = treeProxy->mapToSource(row);
        const QString kind = row.data(ExplorerKind::KindRole).toString();
        const QString id = row.data(ExplorerKind::IdRole).toString();
        if (id.isEmpty())
            continue;
        if (kind == ExplorerKind::Model) {
            removals.append({kind, id, id});
            removedModels.insert(id);
        } else if (kind == ExplorerKind::Diagram || kind == ExplorerKind::Table || kind == ExplorerKind::View
                   || kind == ExplorerKind::Relationship) {
            const ModelItem* owner = modelForTreeIndex(row);
            // An item whose owning model is not found carries an empty model id.
            removals.append({kind, id, owner ? owner->id() : QString()});
        }
    }
    if (removals.isEmpty())
        return;
    if (DialogHooks::question(this, QStringLiteral("Remove"),
                              QStringLiteral("Remove the selected items from the model?\n"
                                             "Tables and views are also removed from every diagram."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;

    // Models go first, and the second pass skips items of any removed model, since they went with
    // it.
    for (const Removal& removal : std::as_const(removals)) {
        if (removal.kind == ExplorerKind::Model)
            removeExplorerModel(removal.id);
    }
    // Tables and views that follow one another go together: the canvas is
    // stored and the other diagrams are pruned once for all of them.
    ModelItem* batchModel = nullptr;
    QStringList batch;
    const auto flush = [&] {
        removeExplorerEntities(batchModel, batch);
        batch.clear();
        batchModel = nullptr;
    };
    for (const Removal& removal : std::as_const(removals)) {
        // The project is checked again on each pass because the model removals above run before
        // this loop.
        if (removal.kind == ExplorerKind::Model || removedModels.contains(removal.modelId) || !project)
            continue;
        ModelItem* model = project->model(removal.modelId);
        if (!model)
            continue;
        const bool entity = removal.kind == ExplorerKind::Table || removal.kind == ExplorerKind::View;
        // A diagram, a relationship or a change of model ends the current batch. The selection
        // table A, table B, diagram D, view C in one model runs A and B together, then D, then C
        // alone at the end.
        if (!batch.isEmpty() && (!entity || model != batchModel))
            flush();
        if (entity) {
            batchModel = model;
            batch.append(removal.id);
        } else if (removal.kind == ExplorerKind::Diagram) {
            removeExplorerDiagram(model, removal.id);
        } else {
            removeExplorerRelationship(model, removal.id);
        }
    }
    if (!batch.isEmpty())
        flush();
    rebuildProjectTree();
}

// Removing a model other than the current one touches only the project. For the current model, the
// pointers are cleared and the canvas emptied before removal. Then the first remaining model's
// first diagram is loaded, or the model alone becomes current when it has no diagrams.
void MainWindow::removeExplorerModel(const QString& id)
{
    if (!project || id.isEmpty())
        return;
    if (!currentModel || currentModel->id() != id) {
        project->removeModel(id);
        return;
    }
    currentEntity = nullptr;
    currentModel = nullptr;
    currentDiagram = nullptr;
    clearCanvasQuietly();
    project->removeModel(id);

    const QList<ModelItem*> models = project->models();
    if (models.isEmpty())
        return;
    ModelItem* next = models.first();
    const QList<DiagramItem*> diagrams = next->diagrams();
    if (!diagrams.isEmpty())
        loadDiagramItem(diagrams.first());
    else
        currentModel = next;
}

void MainWindow::removeExplorerDiagram(ModelItem* model, const QString& id)
{
    if (!model || id.isEmpty())
        return;
    // A diagram other than the shown one is removed without touching the canvas.
    if (!currentDiagram || currentDiagram->id() != id) {
        model->removeDiagram(id);
        return;
    }
    // The live contents go with the diagram; they are not stored first.
    currentDiagram = nullptr;
    model->removeDiagram(id);
    currentEntity = nullptr;
    // The model's first remaining diagram is loaded. With none left, the canvas is emptied and the
    // model stays current with no diagram.
    const QList<DiagramItem*> diagrams = model->diagrams();
    if (!diagrams.isEmpty())
        loadDiagramItem(diagrams.first());
    else
        clearCanvasQuietly();
}

// Gathers every relationship touching the ids first. For the current model it deletes the live
// entities and stores the canvas. It then prunes the entities and those relationships from the
// model's diagrams, and removes the relationships with their foreign keys before the tables and
// views themselves.
void MainWindow::removeExplorerEntities(ModelItem* model, const QStringList& ids)
{
    if (!model || ids.isEmpty())
        return;
    const QSet<QString> entityIds(ids.cbegin(), ids.cend());
    QStringList relationshipIds;
    for (const RelationshipItem* relationship : model->relationships()) {
        if (entityIds.contains(relationship->fromTableId()) || entityIds.contains(relationship->toTableId()))
            relationshipIds.append(relationship->id());
    }
    if (model == currentModel) {
        for (const QString& id : ids)
            removeLiveEntity(id);
        captureCurrentDiagram();
    }
    stripFromModelDiagrams(model, entityIds, QSet<QString>(relationshipIds.cbegin(), relationshipIds.cend()));
    for (const QString& relationshipId : std::as_const(relationshipIds))
        removeRelationshipAndForeignKey(model, relationshipId);
    for (const QString& id : ids) {
        // An id names either a table or a view, so both removals are tried.
        model->removeTable(id);
        model->removeView(id);
    }
}

void MainWindow::removeExplorerRelationship(ModelItem* model, const QString& id)
{
    if (!model || id.isEmpty())
        return;
    // Only the current model has the relationship's edge live on the canvas; the canvas is stored
    // again after the edge is gone.
    if (model == currentModel) {
        if (EdgeItem* edge = findEdgeOnScene(id)) {
            // Its foreign-key rows leave the child entity with it.
            const auto quiet = modelSyncSuppressed();
            delete edge;
        }
        captureCurrentDiagram();
    }
    // The stored diagrams are pruned before the model drops the relationship.
    stripFromModelDiagrams(model, {}, {id});
    removeRelationshipAndForeignKey(model, id);
}

void MainWindow::removeEntityFromModel(const QString& id)
{
    if (!currentModel || id.isEmpty())
        return;
    // Relationships go before the table, so their foreign-key constraints on child tables are
    // removed while the relationship still names them.
    for (const QString& relationshipId : relationshipsOfTable(currentModel, id))
        removeRelationshipAndForeignKey(currentModel, relationshipId);
    currentModel->removeTable(id);
    currentModel->removeView(id);
}

QStringList MainWindow::relationshipsOfTable(const ModelItem* model, const QString& tableId)
{
    QStringList ids;
    if (!model)
        return ids;
    for (const RelationshipItem* relationship : model->relationships()) {
        // A self-relationship matches both tests but is listed once.
        if (relationship->fromTableId() == tableId || relationship->toTableId() == tableId)
            ids.append(relationship->id());
    }
    return ids;
}

void MainWindow::removeRelationshipAndForeignKey(ModelItem* model, const QString& id, bool dropColumns)
{
    // Unknown ids and a null model do nothing. The foreign-key constraint goes only when the child
    // end is a table of this model and a constraint id is recorded. In every other case only the
    // relationship itself is removed.
    const RelationshipItem* relationship = model ? model->relationship(id) : nullptr;
    if (!relationship)
        return;
    // The foreign key lives on the child table; a view or a missing table
    // has none to lose.
    TableItem* child = model->table(relationship->toTableId());
    if (child && !relationship->constraintId().isEmpty()) {
        QStringList columns;
        // The key's columns are read before the constraint is removed, since they are needed
        // afterwards.
        if (const ConstraintItem* foreignKey = child->constraint(relationship->constraintId()))
            columns = foreignKey->columns();
        child->removeConstraint(relationship->constraintId());
        if (dropColumns) {
            // The rows of these columns leave every diagram with the edge
            // (the stored ones are pruned by "fkEdgeId"); the live child
            // loses them here even when the line is not drawn, so that the
            // canvas and the model agree at once.
            if (model == currentModel) {
                if (EntityItem* entity = findEntityOnScene(child->id())) {
                    const auto quiet = modelSyncSuppressed();
                    entity->removeForeignKeyAttributesOfEdge(id);
                }
            }
            for (const QString& columnId : std::as_const(columns)) {
                // Columns already gone, or without an id, are skipped. References to a column are
                // forgotten before the column itself is removed.
                if (columnId.isEmpty() || !child->column(columnId))
                    continue;
                forgetColumnReferences(columnId);
                child->removeColumn(columnId);
            }
        }
    }
    // The relationship leaves the model last, whether or not a foreign key was found.
    model->removeRelationship(id);
}

void MainWindow::clearCanvasQuietly()
{
    if (!scene)
        return;
    // The guard covers both the selection release and the clearing, so neither is taken for an
    // edit of the model.
    const auto quiet = modelSyncSuppressed();
    releaseSceneSelection();
    scene->clearScene();
}

// Sends a delete to whatever holds keyboard focus. No focus, the window itself or the canvas
// deletes the canvas selection. A details grid clicks its tab's remove button. The project tree
// removes the explorer selection. Anything else does nothing.
void MainWindow::deleteWhereFocused()
{
    QWidget* focus = QApplication::focusWidget();
    const auto holds = [focus](const QWidget* widget) {
        return widget && (focus == widget || widget->isAncestorOf(focus));
    };
    if (!focus || focus == this || holds(ui->view)) {
        deleteSelection();
        return;
    }
    // Each grid of the details pane, with its tab's remove button.
    const std::pair<QWidget*, QToolButton*> grids[] = {
        {ui->tableViewColumns, ui->toolButtonRemoveTableColumn},
        {ui->tableViewConstraints, ui->toolButtonRemoveConstraint},
        {ui->tableViewConsColumns, ui->toolButtonRemoveConstraintColumn},
        {ui->tableViewIndexes, ui->toolButtonRemoveIndex},
        {ui->tableViewIndColumns, ui->toolButtonRemoveIndexColumn},
        {ui->treeView, ui->toolButtonRemoveMapping},
    };
    for (const auto& [grid, remove] : grids) {
        if (holds(grid)) {
            // A grid whose remove button is disabled still takes the key, so the delete ends here
            // without action.
            if (remove && remove->isEnabled())
                remove->click();
            return;
        }
    }
    if (holds(ui->treeViewProject))
        removeExplorerSelection();
}

namespace {

// The entity a row label belongs to, or none.
EntityItem* rowOwner(QGraphicsItem* focus)
{
    // Row labels keep the plain text item's type code: the label is told
    // apart by its class.
    if (!focus || !qobject_cast<SingleLineTextItem*>(focus->toGraphicsObject()))
        return nullptr;
    EntityItem* owner = nullptr;
    // Walks up the parents to the nearest EntityItem; a label outside any entity has no owner.
    for (QGraphicsItem* item = focus->parentItem(); item && !owner; item = item->parentItem())
        owner = qgraphicsitem_cast<EntityItem*>(item);
    return owner;
}

// What a deletion on the canvas takes away.
struct CanvasDeletion
{
    // Sets, so an item reached both directly and through a selected child counts once.
    QSet<EntityItem*> entities;
    QSet<EdgeItem*> edges;
    QSet<TextItem*> texts;
    QSet<GroupItem*> groups;

    // The selected items; a selected child stands for its nearest entity,
    // text or group.
    explicit CanvasDeletion(const QList<QGraphicsItem*>& selected)
    {
        for (QGraphicsItem* item : selected) {
            if (auto* edge = qgraphicsitem_cast<EdgeItem*>(item)) {
                edges.insert(edge);
                continue;
            }
            // The empty loop climbs from the item until take() accepts an ancestor. A selected
            // item under no entity, text or group is dropped.
            for (QGraphicsItem* at = item; at && !take(at); at = at->parentItem()) {
            }
        }
    }

    bool take(QGraphicsItem* item)
    {
        if (auto* entity = qgraphicsitem_cast<EntityItem*>(item)) {
            entities.insert(entity);
            return true;
        }
        if (auto* text = qgraphicsitem_cast<TextItem*>(item)) {
            texts.insert(text);
            return true;
        }
        if (auto* group = qgraphicsitem_cast<GroupItem*>(item)) {
            groups.insert(group);
            return true;
        }
        return false;
    }

    // The edges of the entities go with them.
    void addEdgesOfEntities()
    {
        // Edges of selected entities join the set, so their relationships are also removed in
        // model mode.
        for (EntityItem* entity : std::as_const(entities)) {
            for (EdgeItem* edge : entity->edges()) {
                if (edge)
                    edges.insert(edge);
            }
        }
    }

    QStringList entityIds() const
    {
        QStringList ids;
        // Entities and edges without an id add nothing to the lists. The order follows set
        // iteration.
        for (EntityItem* entity : entities) {
            if (!entity->id().isEmpty())
                ids.append(entity->id());
        }
        return ids;
    }

    QStringList edgeIds() const
    {
        QStringList ids;
        for (EdgeItem* edge : edges) {
            if (!edge->id().isEmpty())
                ids.append(edge->id());
        }
        return ids;
    }

    // Edges before the entities they hang on. From the model, the
    // foreign-key rows go with their edges; from the diagram, the entity at
    // an edge's end keeps its rows.
    void deleteItems(bool fromModel)
    {
        for (EdgeItem* edge : std::as_const(edges)) {
            // In diagram mode the edge is told to leave foreign-key rows in place, so only the
            // canvas changes.
            if (!fromModel)
                edge->setRemoveFkRowsOnDestroy(false);
            delete edge;
        }
        for (EntityItem* entity : std::as_const(entities))
            delete entity;
        for (TextItem* text : std::as_const(texts))
            delete text;
        for (GroupItem* group : std::as_const(groups))
            delete group;
    }
};

} // namespace

// Returns false only when focus is not on a row label, letting deleteSelection go on with the
// selection. Any other outcome, including a cancelled question or a failed removal, returns true
// and ends the delete.
bool MainWindow::deleteFocusedRow()
{
    QGraphicsItem* focus = scene->focusItem();
    EntityItem* owner = rowOwner(focus);
    if (!owner)
        return false;
    // A column that relationships' foreign keys use takes them with it; the
    // question names them.
    auto* label = static_cast<SingleLineTextItem*>(focus);
    // A label that maps to no row yields no name, no table and no relationships, so only the plain
    // question is asked.
    const int row = owner->rowOfLabel(label);
    const QString rowName = row >= 0 ? owner->attributeName(row) : QString();
    ModelItem* model = nullptr;
    // Only table entities are looked up. findTable may return a table from a model other than the
    // current one and reports that model, which is then used for the relationships.
    const TableItem* table = row >= 0 && owner->kind() == EntityItem::TableKind
        ? TableSync::findTable(currentModel, project, owner->id(), &model)
        : nullptr;
    const ColumnItem* column = table ? table->columnByName(rowName) : nullptr;
    const QStringList relationships =
        column ? TableSync::relationshipsUsingColumn(model, table, column->id()) : QStringList();
    QString question = QStringLiteral("Do you really want to delete the selected column?");
    if (!relationships.isEmpty()) {
        QStringList names;
        for (const QString& id : relationships)
            names.append(model->relationship(id)->name());
        question += QStringLiteral("\nThe relationships %1 use it and are removed with it.")
                        .arg(names.join(QStringLiteral(", ")));
    }
    if (DialogHooks::question(this, QStringLiteral("Confirm delete"), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No)
        != QMessageBox::Yes)
        return true;
    if (!relationships.isEmpty()) {
        // The focused row may be a foreign-key row that goes with its
        // relationship; what is left of it goes by name.
        const QPointer<EntityItem> entity = owner;
        onRelationshipsRemovalRequested(relationships);
        if (!entity)
            return true;
        // The row is removed by name because the focused label may have been removed with its
        // relationship.
        entity->removeAttribute(rowName);
    } else if (!owner->removeAttributeForLabel(label)) {
        return true;
    }
    // The column leaves the model now, not at the next edit: a save in
    // between must not write it back.
    syncTableColumnsFromEntity(owner);
    // The details pane and tree follow the selection as it stands after the row's removal.
    currentEntity = selectedEntity();
    syncTreeSelectionFromScene();
    captureCurrentDiagram();
    refreshTableDetails();
    return true;
}

void MainWindow::deleteSelection()
{
    if (!scene)
        return;
    // A focused row label: that row (a column) alone.
    if (deleteFocusedRow())
        return;

    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.isEmpty())
        return;
    CanvasDeletion deletion(selected);
    bool modelMode = false;
    // Entities or edges bring the three-way diagram-or-model choice. Only texts or groups bring a
    // yes/no question. A selection with none of these deletes nothing.
    if (!deletion.entities.isEmpty() || !deletion.edges.isEmpty()) {
        const DeleteChoice choice = askDeleteChoice();
        if (choice == DeleteChoice::Cancel)
            return;
        modelMode = choice == DeleteChoice::FromModel;
    } else if (!deletion.texts.isEmpty() || !deletion.groups.isEmpty()) {
        if (DialogHooks::question(this, QStringLiteral("Confirm delete"),
                                  QStringLiteral("Do you really want to delete the selected objects?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    } else {
        return;
    }

    deletion.addEdgesOfEntities();
    const QStringList entityIds = deletion.entityIds();
    QStringList edgeIds = deletion.edgeIds();
    // In model mode, every relationship of a deleted table is removed, even one whose edge is not
    // on this diagram.
    if (modelMode && currentModel) {
        // Relationships whose lines are not on this diagram go as well.
        for (const QString& entityId : entityIds) {
            for (const QString& relationshipId : relationshipsOfTable(currentModel, entityId)) {
                if (!edgeIds.contains(relationshipId))
                    edgeIds.append(relationshipId);
            }
        }
    }

    // Cleared before the items are deleted, so currentEntity never names a deleted entity.
    if (currentEntity && deletion.entities.contains(currentEntity.data()))
        currentEntity = nullptr;
    deletion.deleteItems(modelMode);
    // The child tables follow their foreign-key rows.
    if (modelMode) {
        // Relationships and their foreign keys go before the tables, then the deleted ids are
        // pruned from the other diagrams and the tree is rebuilt.
        for (const QString& edgeId : std::as_const(edgeIds))
            removeRelationshipAndForeignKey(currentModel, edgeId);
        for (const QString& entityId : entityIds)
            removeEntityFromModel(entityId);
        stripItemsFromOtherDiagrams(entityIds, edgeIds);
        rebuildProjectTree();
    }
    // Both modes store the canvas and refresh the selection-driven panes.
    captureCurrentDiagram();
    currentEntity = selectedEntity();
    syncTreeSelectionFromScene();
    refreshTableDetails();
}

MainWindow::DeleteChoice MainWindow::askDeleteChoice()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Delete"));
    box.setText(QStringLiteral("How do you want to delete the selected tables, views, and/or relationships?"));
    box.setInformativeText(QStringLiteral("Delete from diagram removes them only from the current diagram.\n"
                                          "Delete from model also removes them from the Model Explorer and from "
                                          "every diagram.\nCancel aborts the deletion."));
    box.addButton(QStringLiteral("Delete from diagram"), QMessageBox::AcceptRole);
    QPushButton* fromModel = box.addButton(QStringLiteral("Delete from model"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button. Closing the box or pressing Esc therefore
    // returns Cancel, as does no click at all.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    DialogHooks::execDialog(&box);
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked || clicked == cancel)
        return DeleteChoice::Cancel;
    // Any other click, namely the accept-role button, means deleting from the diagram only.
    return clicked == fromModel ? DeleteChoice::FromModel : DeleteChoice::FromDiagram;
}

void MainWindow::removeLiveEntity(const QString& id)
{
    EntityItem* entity = findEntityOnScene(id);
    if (!entity)
        return;
    // currentEntity is cleared first so that it never points at the deleted entity.
    if (entity == currentEntity)
        currentEntity = nullptr;
    const auto quiet = modelSyncSuppressed();
    // A self-relation is attached twice; each edge goes once. Each takes its
    // foreign-key rows off the entity at its other end.
    QList<QPointer<EdgeItem>> edges;
    // Edges are gathered once each, since a self-relationship is listed twice. A QPointer turns an
    // edge already deleted by an earlier deletion into null, and deleting null does nothing.
    for (EdgeItem* edge : entity->edges()) {
        if (edge && !edges.contains(edge))
            edges.append(edge);
    }
    for (const QPointer<EdgeItem>& edge : std::as_const(edges))
        delete edge.data();
    delete entity;
}

// Tries the current model first, then every model of the project in order. Returns the first that
// holds the id, or null for an empty or unknown id.
ModelItem* MainWindow::modelOfRelationship(const QString& id) const
{
    if (id.isEmpty())
        return nullptr;
    if (currentModel && currentModel->relationship(id))
        return currentModel;
    if (!project)
        return nullptr;
    for (ModelItem* model : project->models()) {
        if (model && model->relationship(id))
            return model;
    }
    return nullptr;
}

void MainWindow::removeRelationshipFromModel(const QString& id)
{
    // Looked up in the model that holds it: the details pane may show a
    // table of a model that is not the current one.
    removeRelationshipAndForeignKey(modelOfRelationship(id), id, false);
}
