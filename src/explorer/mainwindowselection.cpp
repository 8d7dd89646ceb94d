// MainWindow: the selection, copied between the explorer and the canvas.
#include "app/mainwindow.h"

#include "ui_mainwindow.h"

#include "details/tabledetailscontroller.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "edges/edgeitem.h"
#include "explorer/explorerfilterproxy.h"
#include "explorer/explorerkinds.h"
#include "model/projectitem.h"

#include <QItemSelection>
#include <QStandardItem>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace {

// The explorer row (kind, id) that a selected scene item stands for: "table"
// or "view" for an entity, "relationship" for an edge, nothing otherwise.
std::pair<QString, QString> explorerRowOfSceneItem(const QGraphicsItem* item)
{
    // Only entities and edges have an explorer row here. Any other item gives an empty kind, which
    // the caller skips.
    switch (item->type()) {
    case DiagramItemType::Entity: {
        const auto* entity = static_cast<const EntityItem*>(item);
        // A view entity maps to the View kind. Every other entity kind maps to Table.
        return {entity->kind() == EntityItem::ViewKind ? ExplorerKind::View : ExplorerKind::Table,
                entity->id()};
    }
    case DiagramItemType::Edge: {
        const auto* edge = static_cast<const EdgeItem*>(item);
        return {ExplorerKind::Relationship, edge->id()};
    }
    default:
        return {};
    }
}

// The rows as few selection ranges: neighbouring rows of one parent make
// one range. A selection of many single rows costs the selection model time
// quadratic in their number.
QItemSelection rowRanges(QModelIndexList indexes)
{
    // Rows are grouped by parent, then ordered by row, so each parent's rows end up next to each
    // other in ascending order. For example, rows 3, 1, 2 under P and row 5 under Q become P:1, 2,
    // 3 followed by Q:5.
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        if (a.parent() != b.parent())
            return a.parent() < b.parent();
        return a.row() < b.row();
    });
    QItemSelection ranges;
    for (qsizetype i = 0; i < indexes.size();) {
        qsizetype last = i;
        // The range keeps growing while the next index has the same parent and its row is at most
        // one past the last one taken, so a duplicated row is absorbed as well. Rows 1, 2, 3, 5 of
        // one parent give two ranges: 1 to 3 and 5 to 5.
        while (last + 1 < indexes.size() && indexes.at(last + 1).parent() == indexes.at(i).parent()
               && indexes.at(last + 1).row() <= indexes.at(last).row() + 1)
            ++last;
        ranges.select(indexes.at(i), indexes.at(last));
        i = last + 1;
    }
    return ranges;
}

} // namespace

// The result is the first entity in the scene's selected list, or null when there is no scene or
// no entity is selected. The list may hold other kinds of items too.
EntityItem* MainWindow::selectedEntity() const
{
    if (!scene)
        return nullptr;
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    for (QGraphicsItem* item : selected) {
        if (item->type() == DiagramItemType::Entity)
            return static_cast<EntityItem*>(item);
    }
    return nullptr;
}

// While model sync is suppressed or the scene is clearing, only the current entity is dropped, so
// the details never point at items on their way out.
void MainWindow::onSceneSelectionChanged()
{
    const bool clearing = scene && scene->isClearing();
    if (suppressModelSync || clearing) {
        currentEntity = nullptr;
        return;
    }
    currentEntity = selectedEntity();
    // When this change came from copying the tree's selection onto the scene, copying it back
    // would start a loop.
    if (!syncingSelection)
        syncTreeSelectionFromScene();
    refreshTableDetails();
}

// The method makes the row current and scrolls to it. It does nothing when the row is unknown or
// is hidden by the filter.
void MainWindow::selectExplorerItem(const QString& kind, const QString& id)
{
    QStandardItem* row = findTreeItem(kind, id);
    QTreeView* tree = ui->treeViewProject;
    if (!row || !tree || !treeProxy)
        return;
    // The tree shows proxy indexes. A source row that the proxy filters out maps to an invalid
    // index.
    const QModelIndex viewIndex = treeProxy->mapFromSource(row->index());
    if (!viewIndex.isValid())
        return;  // filtered out
    tree->setCurrentIndex(viewIndex);
    tree->scrollTo(viewIndex, QAbstractItemView::EnsureVisible);
}

void MainWindow::onProjectTreeSelectionChanged()
{
    if (syncingSelection || suppressModelSync || !project || !scene || scene->isClearing())
        return;

    QSet<QString> tableIds;
    QSet<QString> viewIds;
    QSet<QString> relationshipIds;
    QString diagramId;
    QString modelId;
    if (QItemSelectionModel* selection = ui->treeViewProject ? ui->treeViewProject->selectionModel() : nullptr) {
        // Each fully selected row counts once. When several diagram or model rows are selected,
        // the last one read wins.
        const QModelIndexList rows = selection->selectedRows(0);
        for (const QModelIndex& row : rows) {
            const QString kind = row.data(ExplorerKind::KindRole).toString();
            const QString id = row.data(ExplorerKind::IdRole).toString();
            if (kind == ExplorerKind::Table)
                tableIds.insert(id);
            else if (kind == ExplorerKind::View)
                viewIds.insert(id);
            else if (kind == ExplorerKind::Relationship)
                relationshipIds.insert(id);
            else if (kind == ExplorerKind::Diagram)
                diagramId = id;
            else if (kind == ExplorerKind::Model)
                modelId = id;
        }
    }

    // A selected diagram row takes precedence over everything else. The current diagram is not
    // loaded again, because reloading it would revert the canvas to its stored record.
    if (!diagramId.isEmpty()) {
        DiagramItem* diagram = project->findDiagram(diagramId);
        if (diagram && diagram != currentDiagram)
            loadDiagramItem(diagram);
        return;
    }
    if (ModelItem* model = modelId.isEmpty() ? nullptr : project->model(modelId)) {
        // Loading may have rebuilt the scene; the copy below works on it.
        switchToModel(model);
    }

    // With scene signals blocked, selecting items one by one does not fire onSceneSelectionChanged
    // for each of them. The earlier blocking state is restored only after the details are
    // refreshed.
    const bool wereBlocked = scene->blockSignals(true);
    {
        // This flag stays set until the block ends. While it is set, a selection change coming
        // back from the scene is not copied into the tree.
        const QScopedValueRollback<bool> syncing(syncingSelection, true);
        const QList<QGraphicsItem*> items = scene->items();
        for (QGraphicsItem* item : items) {
            // Only top-level items are matched against the explorer rows.
            if (item->parentItem())
                continue;
            bool wanted = item->isSelected();
            switch (item->type()) {
            case DiagramItemType::Entity: {
                const auto* entity = static_cast<const EntityItem*>(item);
                wanted = entity->kind() == EntityItem::ViewKind ? viewIds.contains(entity->id())
                                                                 : tableIds.contains(entity->id());
                break;
            }
            case DiagramItemType::Edge: {
                const auto* edge = static_cast<const EdgeItem*>(item);
                // An edge whose end is missing, or whose end is not in a scene, keeps whatever
                // selection it had.
                if (!edge->fromEntity() || !edge->toEntity() || !edge->fromEntity()->scene()
                    || !edge->toEntity()->scene())
                    continue;  // an edge missing an end is left alone
                wanted = relationshipIds.contains(edge->id());
                break;
            }
            // Text and group items are always deselected when the selection comes from the tree.
            case DiagramItemType::Text:
            case DiagramItemType::Group:
                wanted = false;
                break;
            default:
                continue;
            }
            // Selection is only written when it differs, so items already in the right state are
            // left untouched.
            if (item->isSelected() != wanted)
                item->setSelected(wanted);
        }
    }
    // Scene signals are blocked, so the usual handler did not run. The current entity and the
    // details are updated here instead.
    currentEntity = selectedEntity();
    refreshTableDetails();
    scene->blockSignals(wereBlocked);
}

void MainWindow::syncTreeSelectionFromScene()
{
    if (syncingSelection || suppressModelSync || !treeModel || !treeProxy || !ui->treeViewProject || !scene
        || scene->isClearing())
        return;
    QTreeView* tree = ui->treeViewProject;
    QItemSelectionModel* selectionModel = tree->selectionModel();
    if (!selectionModel)
        return;

    // The flag is set by hand. The select() call below fires onProjectTreeSelectionChanged, which
    // returns early while the flag is set.
    syncingSelection = true;
    QModelIndex first;
    QModelIndexList indexes;
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    for (const QGraphicsItem* item : selected) {
        const auto [kind, id] = explorerRowOfSceneItem(item);
        if (kind.isEmpty())
            continue;
        QStandardItem* row = findTreeItem(kind, id);
        if (!row)
            continue;
        const QModelIndex viewIndex = treeProxy->mapFromSource(row->index());
        if (!viewIndex.isValid())
            continue;  // filtered out
        indexes.append(viewIndex);
        if (!first.isValid())
            first = viewIndex;
    }
    // ClearAndSelect replaces the tree's selection. An empty list therefore clears it. Merging the
    // rows into ranges keeps large selections fast.
    selectionModel->select(rowRanges(indexes), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The row scrolled to is the one whose item came first in the scene's list, which is not
    // necessarily the topmost row in the tree.
    if (first.isValid())
        tree->scrollTo(first, QAbstractItemView::EnsureVisible);
    syncingSelection = false;
}

void MainWindow::releaseSceneSelection()
{
    currentEntity = nullptr;
    if (detailsController)
        detailsController->clear();
    if (!scene)
        return;
    // This guard lives until the method returns, so it covers the scene's releaseSelection() call.
    const auto quiet = modelSyncSuppressed();
    scene->releaseSelection();
}
