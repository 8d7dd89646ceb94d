// MainWindow: the explorer tree, current markers, names and renames, search and
// filter, the add menu and the New commands.
#include "app/mainwindow.h"

#include "ui_mainwindow.h"

#include "app/dialoghooks.h"
#include "details/dialects.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "edges/edgeitem.h"
#include "explorer/explorereditkeyfilter.h"
#include "explorer/explorerfilterproxy.h"
#include "explorer/explorerkinds.h"
#include "explorer/modeladditions.h"
#include "explorer/projecttreeitemdelegate.h"
#include "explorer/projecttreemodel.h"
#include "explorer/tablesync.h"
#include "model/columnitem.h"
#include "model/constraintitem.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/relationshipitem.h"
#include "model/tableitem.h"
#include "model/viewitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Called by refreshNameEditors for each of the three name edits, always while that edit's signals
// are blocked.
void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    // Setting the same text again would move the cursor and drop the undo
    // history for nothing.
    if (edit->text() != text)
        edit->setText(text);
}

// The text a model's row shows when it has no name; applyModelName passes it back as the row text
// after a refused or unchanged rename.
QString modelRowText(const ModelItem* model)
{
    return model->name().isEmpty() ? QStringLiteral("Model") : model->name();
}

// As modelRowText, for a diagram's row: its name, or "Diagram" when the name is empty.
QString diagramRowText(const DiagramItem* diagram)
{
    return diagram->name().isEmpty() ? QStringLiteral("Diagram") : diagram->name();
}

} // namespace

// Creates treeModel and treeProxy before looking at the view, so both exist even when the form has
// no project tree; the other methods test these pointers rather than the view.
void MainWindow::initializeTreeModel()
{
    treeModel = new ProjectTreeModel(this);
    treeModel->setColumnCount(1);

    treeProxy = new ExplorerFilterProxy(this);
    // A parent row stays visible when any of its descendants matches, so a matching table still
    // shows under its model.
    treeProxy->setRecursiveFilteringEnabled(true);
    // The filter runs again whenever source rows change, as after a rebuild or a rename.
    treeProxy->setDynamicSortFilter(true);
    treeProxy->setSourceModel(treeModel);

    QTreeView* tree = ui->treeViewProject;
    // With no tree none of the connections below are made, so neither tree edits nor the search,
    // filter, add and delete buttons reach their handlers.
    if (!tree)
        return;
    tree->setModel(treeProxy);
    tree->setItemDelegate(new ProjectTreeItemDelegate(tree));

    tree->setUniformRowHeights(true);
    // Several rows may be selected at once.
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSortingEnabled(false);
    // Rows can be dragged out of the tree as copies, but nothing can be dropped onto it.
    tree->setDragEnabled(true);
    tree->setAcceptDrops(false);
    tree->setDropIndicatorShown(false);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setDefaultDropAction(Qt::CopyAction);
    // A rename typed into a row reaches onProjectTreeItemChanged through the model's itemChanged
    // signal.
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // F2 is also the window's shortcut for editing a canvas row; on an
    // editable explorer row it renames the row instead.
    new ExplorerEditKeyFilter(tree);
    // For every column, so that the column a rebuild makes anew keeps it.
    if (QHeaderView* header = tree->header())
        header->setSectionResizeMode(QHeaderView::ResizeToContents);

    // setModel gives the view a new selection model, so this connection must come after it.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::onProjectTreeSelectionChanged);
    // itemChanged fires for every item change, including those a rebuild or updateTreeItemText
    // makes; the handler ignores those through updatingTree and syncingSelection.
    connect(treeModel, &QStandardItemModel::itemChanged, this, &MainWindow::onProjectTreeItemChanged);
    connect(ui->lineEditSearch, &QLineEdit::textChanged, this, &MainWindow::onExplorerSearchTextChanged);
    connect(ui->toolButtonFilter, &QToolButton::clicked, this, &MainWindow::showExplorerFilterPopup);
    connect(ui->toolButtonAdd, &QToolButton::clicked, this, &MainWindow::showExplorerAddMenu);
    connect(ui->toolButtonDel, &QToolButton::clicked, this, &MainWindow::removeExplorerSelection);

    // Shows as checked while the filter hides any kind of object.
    ui->toolButtonFilter->setCheckable(true);
}

// Both flags are raised by QScopedValueRollback, which puts back their previous values when each
// scope ends, so a caller that had already raised one keeps it raised.
void MainWindow::rebuildProjectTree()
{
    if (!treeModel || !ui->treeViewProject)
        return;

    {
        const QScopedValueRollback<bool> syncing(syncingSelection, true);
        if (!project) {
            // With no project the tree is emptied and the rest only clears the name editors.
            treeModel->rebuild(nullptr, nullptr, nullptr);
        } else {
            // Rows made by the rebuild must not come back through itemChanged as renames.
            const QScopedValueRollback<bool> updating(updatingTree, true);
            treeModel->rebuild(project, currentModel, currentDiagram);
            ui->treeViewProject->expandAll();
        }
    }

    // Runs after the rollback scope, so the editors are filled or cleared even when there is no
    // project.
    refreshNameEditors();
    if (!project)
        return;
    // syncingSelection has its value from before this call again here: a caller already syncing
    // the selection does not get the tree's selection pulled from the scene a second time.
    if (!syncingSelection)
        syncTreeSelectionFromScene();
    refreshTableDetails();
}

// Refreshes only the current-model and current-diagram markers, without a rebuild; updatingTree
// keeps the marker changes from being read as renames.
void MainWindow::updateTreeCurrentMarkers()
{
    if (!treeModel)
        return;
    const QScopedValueRollback<bool> updating(updatingTree, true);
    treeModel->updateCurrentMarkers(currentModel, currentDiagram);
}

// Without treeModel the children of parent are searched by walking them; otherwise the model's own
// lookup is used.
QStandardItem* MainWindow::findTreeItem(QStandardItem* parent, const QString& kind, const QString& id) const
{
    if (!treeModel)
        return ProjectTreeModel::findItemByWalk(parent, kind, id);
    return treeModel->findItem(parent, kind, id);
}

// With no tree model there is nothing to find, so the result is null.
QStandardItem* MainWindow::findTreeItem(const QString& kind, const QString& id) const
{
    return treeModel ? treeModel->findItem(kind, id) : nullptr;
}

// Walks from index up through its parents to the first Model row and returns that model by its id;
// an index with no Model ancestor, or an invalid one, gives currentModel.
ModelItem* MainWindow::modelForTreeIndex(const QModelIndex& index) const
{
    if (!project)
        return nullptr;
    QModelIndex row = index;
    // An index from the view belongs to the proxy and is mapped to treeModel first; an index of
    // treeModel itself is walked as it is.
    if (treeProxy && row.model() == treeProxy)
        row = treeProxy->mapToSource(row);
    for (; row.isValid(); row = row.parent()) {
        if (row.data(ExplorerKind::KindRole).toString() == ExplorerKind::Model)
            return project->model(row.data(ExplorerKind::IdRole).toString());
    }
    return currentModel;
}

// Does nothing when the row is missing or already shows text, so no itemChanged fires; otherwise
// the change is made under updatingTree so it is not applied again as a rename.
void MainWindow::updateTreeItemText(const QString& kind, const QString& id, const QString& text)
{
    QStandardItem* row = findTreeItem(kind, id);
    if (!row || row->text() == text)
        return;
    const QScopedValueRollback<bool> updating(updatingTree, true);
    row->setText(text);
}

// Returns at once unless all three name edits exist; the model and diagram edits are disabled
// while there is no current model or diagram.
void MainWindow::refreshNameEditors()
{
    if (!projectNameEdit || !modelNameEdit || !diagramNameEdit)
        return;
    {
        const QSignalBlocker blockProject(projectNameEdit);
        const QSignalBlocker blockModel(modelNameEdit);
        const QSignalBlocker blockDiagram(diagramNameEdit);
        setTextIfDifferent(projectNameEdit, project ? project->name() : QString());
        setTextIfDifferent(modelNameEdit, currentModel ? currentModel->name() : QString());
        modelNameEdit->setEnabled(currentModel != nullptr);
        setTextIfDifferent(diagramNameEdit, currentDiagram ? currentDiagram->name() : QString());
        diagramNameEdit->setEnabled(currentDiagram != nullptr);
    }
    if (!dialectCombo)
        return;
    const QSignalBlocker blockDialect(dialectCombo);
    // With no current model, or one whose dialect is empty, the combo keeps whatever it shows.
    dialectCombo->setEnabled(currentModel != nullptr);
    if (!currentModel || currentModel->dialect().isEmpty())
        return;
    const QString dialect = currentModel->dialect();
    int entry = dialectCombo->findText(dialect);
    // A dialect stored under an alias ("postgresql") still shows as its
    // entry rather than leaving the previous model's dialect on display.
    if (entry < 0)
        entry = dialectCombo->findText(normalizeDialect(dialect));
    if (entry >= 0)
        dialectCombo->setCurrentIndex(entry);
    else
        dialectCombo->setCurrentText(dialect);
}

// Shared by the project, model and diagram renames. A name that is empty once trimmed, or equal to
// the stored one, only restores the editors and the row: "  Sales  " for a model named "Sales"
// trims to "Sales" and puts storedRowText back. Callers return while updatingTree is set, so it is
// false on entry, and setting it back to false at the end restores it.
template <typename Item>
void MainWindow::applyContainerName(Item* item, const QString& kind, const QString& name,
                                    const QString& storedRowText)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == item->name()) {
        // Refused or unchanged: the edit and the row show the stored name
        // again (a padded entry must not stay on the row either).
        refreshNameEditors();
        updateTreeItemText(kind, item->id(), storedRowText);
        return;
    }
    updatingTree = true;
    item->setName(trimmed);
    updateTreeItemText(kind, item->id(), trimmed);
    refreshNameEditors();
    updatingTree = false;
}

// A project's row shows its bare name, so that name is also the text restored on refusal.
void MainWindow::applyProjectName(const QString& name)
{
    if (updatingTree || !project)
        return;
    applyContainerName(project, ExplorerKind::Project, name, project->name());
}

void MainWindow::applyModelName(const QString& modelId, const QString& name)
{
    if (updatingTree)
        return;
    // Only an empty id means "the current model": an id that names no model
    // must not rename whichever model happens to be current.
    ModelItem* model = modelId.isEmpty() ? currentModel : (project ? project->model(modelId) : nullptr);
    // An unnamed model's row shows "Model", so a refusal puts that text back rather than the empty
    // name.
    if (model)
        applyContainerName(model, ExplorerKind::Model, name, modelRowText(model));
}

void MainWindow::applyDiagramName(const QString& diagramId, const QString& name)
{
    if (updatingTree)
        return;
    // As for models: an unknown id renames nothing.
    DiagramItem* diagram =
        diagramId.isEmpty() ? currentDiagram : (project ? project->findDiagram(diagramId) : nullptr);
    if (diagram)
        applyContainerName(diagram, ExplorerKind::Diagram, name, diagramRowText(diagram));
}

// Renames a table or a view by id in the model that owns it, then brings the canvas title, the
// explorer row and the stored diagram titles into line; all other kinds, and an empty id, are
// ignored.
void MainWindow::applyModelObjectName(const QString& kind, const QString& id, const QString& name,
                                      EntityItem* sourceEntity)
{
    if (updatingTree || suppressModelSync || id.isEmpty())
        return;
    const bool isView = kind == ExplorerKind::View;
    if (!isView && kind != ExplorerKind::Table)
        return;

    // The table or view of that id, and the model that owns it: the current
    // model first, then the project's models in name order.
    ModelItem* owner = nullptr;
    ViewItem* view = isView ? TableSync::findView(currentModel, project, id, &owner) : nullptr;
    TableItem* table = isView ? nullptr : TableSync::findTable(currentModel, project, id, &owner);
    // An entity drawn on the canvas whose object is in no model is first registered in the current
    // model and then looked up there; this only happens when the caller passed that entity.
    if (!view && !table && sourceEntity && currentModel) {
        registerEntityInModel(sourceEntity);
        owner = currentModel;
        if (isView)
            view = currentModel->view(id);
        else
            table = currentModel->table(id);
    }
    if (!view && !table)
        return;
    // Read before any change: followTableRename needs the name the table had before setName.
    const QString oldName = view ? view->name() : table->name();

    const QString trimmed = name.trimmed();
    // An empty name changes no object; the row shows the old name again.
    if (trimmed.isEmpty()) {
        updateTreeItemText(kind, id, oldName);
        return;
    }
    EntityItem* entity = sourceEntity ? sourceEntity : findEntityOnScene(id);
    // An unchanged name still brings a canvas title that differs, and the row, back to the stored
    // name.
    if (trimmed == oldName) {
        if (entity && entity->title() != trimmed) {
            const QScopedValueRollback<bool> updating(updatingTree, true);
            entity->setTitle(trimmed);
        }
        updateTreeItemText(kind, id, trimmed);
        return;
    }
    // updatingTree stays raised until the method returns, so the row's new text and the entity's
    // new title do not come back as renames.
    const QScopedValueRollback<bool> updating(updatingTree, true);
    if (view) {
        view->setName(trimmed);
    } else {
        table->setName(trimmed);
        TableSync::followTableRename(owner, table, oldName);
    }
    if (entity && entity->title() != trimmed)
        entity->setTitle(trimmed);
    updateTreeItemText(kind, id, trimmed);
    // The stored copies that show it live in the diagrams of the model that
    // owns it, which need not be the current one.
    renameStoredEntityTitle(id, trimmed, owner);
}

// Sends a user edit of a row to the rename for its kind, read from the row's kind and id roles;
// changes made while rebuilding, updating or syncing the selection are ignored.
void MainWindow::onProjectTreeItemChanged(QStandardItem* item)
{
    if (updatingTree || syncingSelection || !item)
        return;
    const QString kind = item->data(ExplorerKind::KindRole).toString();
    const QString id = item->data(ExplorerKind::IdRole).toString();
    // The row's own text: for a model the bare name, not "name (dialect)".
    const QString text = item->text();
    if (kind == ExplorerKind::Project)
        applyProjectName(text);
    else if (kind == ExplorerKind::Model)
        applyModelName(id, text);
    else if (kind == ExplorerKind::Diagram)
        applyDiagramName(id, text);
    else if (kind == ExplorerKind::Table || kind == ExplorerKind::View) {
        applyModelObjectName(kind, id, text);
        // The details pane may show the object under its old name.
        refreshTableDetails();
    }
}

// Only a change of the trimmed text filters again: adding a trailing space to "cust" leaves the
// trimmed text as it was, so the tree is not collapsed and is only expanded.
void MainWindow::onExplorerSearchTextChanged(const QString& text)
{
    QTreeView* tree = ui->treeViewProject;
    if (treeProxy && treeProxy->searchText() != text.trimmed()) {
        // Collapsed, the rows are mapped anew in a fraction of the time;
        // everything is expanded again below.
        if (tree)
            tree->collapseAll();
        treeProxy->setSearchText(text);
    }
    if (tree)
        tree->expandAll();
}

// The search text comes from the search edit, trimmed, or from the proxy when there is no edit;
// the tree collapses only when the hidden kinds or the search actually change.
void MainWindow::applyExplorerFilter()
{
    QTreeView* tree = ui->treeViewProject;
    if (treeProxy) {
        const QString search = ui->lineEditSearch ? ui->lineEditSearch->text().trimmed() : treeProxy->searchText();
        if (tree && (treeProxy->hiddenKinds() != hiddenKinds || treeProxy->searchText() != search))
            tree->collapseAll();
        treeProxy->setHiddenKinds(hiddenKinds);
        treeProxy->setSearchText(search);
    }
    if (tree)
        tree->expandAll();
    if (ui->toolButtonFilter)
        ui->toolButtonFilter->setChecked(!hiddenKinds.isEmpty());
}

void MainWindow::showExplorerFilterPopup()
{
    // Qt::Popup makes the dialog close when the user clicks outside it.
    QDialog popup(this, Qt::Popup);
    popup.setObjectName(QStringLiteral("explorerFilterPopup"));
    auto* layout = new QVBoxLayout(&popup);
    layout->addWidget(new QLabel(QStringLiteral("Show these items"), &popup));

    // boxes and kinds are filled in the same order, so index i of one matches index i of the
    // other.
    QList<QCheckBox*> boxes;
    QStringList kinds;
    for (const auto& [caption, kind] : ExplorerFilterProxy::hideableKinds()) {
        auto* box = new QCheckBox(caption, &popup);
        box->setObjectName(QStringLiteral("checkBoxShow_") + kind);
        box->setChecked(!hiddenKinds.contains(kind));
        layout->addWidget(box);
        boxes.append(box);
        kinds.append(kind);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Reset | QDialogButtonBox::Apply, &popup);
    layout->addWidget(buttons);
    // Capturing by reference is sound because popup, boxes and kinds live on this stack frame and
    // execDialog blocks until the popup closes.
    connect(buttons, &QDialogButtonBox::clicked, &popup, [&](QAbstractButton* button) {
        switch (buttons->buttonRole(button)) {
        case QDialogButtonBox::ResetRole:
            for (QCheckBox* box : std::as_const(boxes))
                box->setChecked(true);
            // Reset shows every kind again and ends the search, whatever the boxes held.
            hiddenKinds.clear();
            // Its change runs the search handler: the search ends too.
            if (ui->lineEditSearch)
                ui->lineEditSearch->clear();
            applyExplorerFilter();
            popup.accept();
            break;
        case QDialogButtonBox::ApplyRole:
            // hiddenKinds is rebuilt from scratch: unchecking only the View box leaves exactly the
            // view kind hidden.
            hiddenKinds.clear();
            for (int i = 0; i < boxes.size(); ++i) {
                if (!boxes.at(i)->isChecked())
                    hiddenKinds.insert(kinds.at(i));
            }
            applyExplorerFilter();
            popup.accept();
            break;
        default:
            break;
        }
    });

    popup.adjustSize();
    if (ui->toolButtonFilter)
        popup.move(ui->toolButtonFilter->mapToGlobal(QPoint(0, ui->toolButtonFilter->height())));
    DialogHooks::execDialog(&popup);
    // However it closed (Reset, Apply, Escape or a click elsewhere), the
    // button shows whether anything is hidden; only Apply read the boxes.
    if (ui->toolButtonFilter)
        ui->toolButtonFilter->setChecked(!hiddenKinds.isEmpty());
}

// Makes a project first if there is none. The target model is the one above the tree's current
// row, else the current model; entries needing a model are disabled without one, and Relationship
// also needs at least one table, as addExplorerRelationship returns on an empty table list.
void MainWindow::showExplorerAddMenu()
{
    if (!project)
        createEmptyProject();
    QTreeView* tree = ui->treeViewProject;
    ModelItem* model = tree ? modelForTreeIndex(tree->currentIndex()) : nullptr;
    if (!model)
        model = currentModel;

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("explorerAddMenu"));
    QAction* addModel = menu.addAction(QStringLiteral("Model"));
    QAction* addDiagram = menu.addAction(QStringLiteral("Diagram"));
    QAction* addTable = menu.addAction(QStringLiteral("Table"));
    QAction* addView = menu.addAction(QStringLiteral("View"));
    QAction* addRelationship = menu.addAction(QStringLiteral("Relationship"));
    addDiagram->setEnabled(model != nullptr);
    addTable->setEnabled(model != nullptr);
    addView->setEnabled(model != nullptr);
    addRelationship->setEnabled(model && !model->tables().isEmpty());

    QPoint at;
    if (ui->toolButtonAdd)
        at = ui->toolButtonAdd->mapToGlobal(QPoint(0, ui->toolButtonAdd->height()));
    // The model is held by guard: it may go while the menu is open.
    const QPointer<ModelItem> target = model;
    QAction* chosen = DialogHooks::execMenu(&menu, at);
    // A closed menu, or an entry that is disabled, adds nothing.
    if (!chosen || !chosen->isEnabled())
        return;
    // A new model belongs to no other model, so target is not passed.
    if (chosen == addModel)
        addExplorerModel();
    else if (chosen == addDiagram)
        addExplorerDiagram(target);
    else if (chosen == addTable)
        addExplorerTable(target);
    else if (chosen == addView)
        addExplorerView(target);
    else if (chosen == addRelationship)
        addExplorerRelationship(target);
}

QString MainWindow::uniqueModelName() const
{
    // With no project the first name is always "Model 1".
    return project ? project->uniqueModelName() : QStringLiteral("Model 1");
}

QString MainWindow::uniqueDiagramName(ModelItem* model) const
{
    // With no model the first name is always "Diagram 1".
    return model ? model->uniqueDiagramName() : QStringLiteral("Diagram 1");
}

// Each new model takes the combo's dialect, or "Conceptual ER" when the combo shows nothing, and
// gets one diagram, "Diagram 1", which is loaded onto the canvas. The tree is rebuilt before the
// select so the new row exists.
void MainWindow::addExplorerModel()
{
    if (!project) {
        project = new ProjectItem(this);
        project->setName(QStringLiteral("Untitled Project"));
    }
    const QString comboDialect = dialectCombo ? dialectCombo->currentText() : QString();
    const QString name = uniqueModelName();
    ModelItem* model = project->addModel();
    model->setName(name);
    model->setDialect(comboDialect.isEmpty() ? QStringLiteral("Conceptual ER") : comboDialect);
    DiagramItem* diagram = model->addDiagram();
    diagram->setName(QStringLiteral("Diagram 1"));
    loadDiagramItem(diagram);
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Model, model->id());
}

void MainWindow::addExplorerDiagram(ModelItem* model)
{
    if (!model)
        return;
    // The name is taken before the diagram is added to the model.
    const QString name = uniqueDiagramName(model);
    DiagramItem* diagram = model->addDiagram();
    diagram->setName(name);
    loadDiagramItem(diagram);
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Diagram, diagram->id());
}

void MainWindow::addExplorerTable(ModelItem* model)
{
    // When ModelAdditions makes no table, the tree is left as it is.
    TableItem* table = ModelAdditions::addTable(model);
    if (!table)
        return;
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Table, table->id());
}

void MainWindow::addExplorerView(ModelItem* model)
{
    ViewItem* view = ModelAdditions::addView(model);
    if (!view)
        return;
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::View, view->id());
}

// Asks for a parent and a child table of model, then adds the relationship either by drawing an
// edge on the canvas or through the model, and selects its row.
void MainWindow::addExplorerRelationship(ModelItem* model)
{
    if (!model)
        return;
    const QList<TableItem*> tables = model->tables();
    if (tables.isEmpty())
        return;
    // The dialog is modal; the guard tells whether model was deleted while it was open.
    const QPointer<ModelItem> guard = model;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("addRelationshipDialog"));
    dialog.setWindowTitle(QStringLiteral("Add relationship"));
    auto* form = new QFormLayout(&dialog);
    auto* parentCombo = new QComboBox(&dialog);
    parentCombo->setObjectName(QStringLiteral("comboParentTable"));
    auto* childCombo = new QComboBox(&dialog);
    childCombo->setObjectName(QStringLiteral("comboChildTable"));
    for (const TableItem* table : tables) {
        // Unnamed tables show as "Table"; the id stored as item data still tells them apart.
        const QString text = table->name().isEmpty() ? QStringLiteral("Table") : table->name();
        parentCombo->addItem(text, table->id());
        childCombo->addItem(text, table->id());
    }
    parentCombo->setCurrentIndex(0);
    // With two or more tables the child defaults to the second one; with one table parent and
    // child are the same table.
    childCombo->setCurrentIndex(tables.size() >= 2 ? 1 : 0);
    form->addRow(QStringLiteral("Parent table"), parentCombo);
    form->addRow(QStringLiteral("Child table"), childCombo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    if (DialogHooks::execDialog(&dialog) != QDialog::Accepted || !guard)
        return;
    // The tables are looked up again by id, since the list taken before the dialog may no longer
    // match the model.
    TableItem* parent = model->table(parentCombo->currentData().toString());
    TableItem* child = model->table(childCombo->currentData().toString());
    if (!parent || !child)
        return;

    // Canvas road: both tables are drawn on the live diagram, so the edge is
    // drawn and reaches the model as any edge does.
    if (model == currentModel && scene) {
        EntityItem* parentEntity = findEntityOnScene(parent->id());
        EntityItem* childEntity = findEntityOnScene(child->id());
        if (parentEntity && childEntity) {
            EdgeItem* edge = scene->createEdge(parentEntity, childEntity, true);
            if (edge) {
                // The canvas is captured into the current diagram before the tree is rebuilt.
                captureCurrentDiagram();
                rebuildProjectTree();
                selectExplorerItem(ExplorerKind::Relationship, edge->id());
            }
            return;
        }
    }

    // Model road.
    RelationshipItem* relationship = ModelAdditions::addRelationship(model, parent, child);
    if (!relationship)
        return;
    // With the child drawn on the current canvas, each column of the new foreign key is matched to
    // the first attribute of the same name ignoring case ("customer_id" matches "Customer_ID"), or
    // appended with the column's type when there is none, and marked as a foreign key of the
    // relationship.
    if (model == currentModel) {
        if (EntityItem* entity = findEntityOnScene(child->id())) {
            const ConstraintItem* foreignKey = child->constraint(relationship->constraintId());
            bool marked = false;
            // A relationship whose constraint is not found gives an empty list, so nothing is
            // marked or captured.
            for (const QString& columnId : foreignKey ? foreignKey->columns() : QStringList()) {
                const ColumnItem* column = child->column(columnId);
                if (!column)
                    continue;
                int row = -1;
                for (int i = 0; i < entity->attributeCount(); ++i) {
                    if (entity->attributeName(i).compare(column->name(), Qt::CaseInsensitive) == 0) {
                        row = i;
                        break;
                    }
                }
                if (row < 0) {
                    entity->addAttribute(column->name(), column->displayType());
                    // An appended attribute is always the last row.
                    row = entity->attributeCount() - 1;
                }
                entity->markAttributeForeignKey(row, relationship->id());
                marked = true;
            }
            if (marked)
                captureCurrentDiagram();
        }
    }
    rebuildProjectTree();
    selectExplorerItem(ExplorerKind::Relationship, relationship->id());
}

void MainWindow::onProjectNameEditingFinished()
{
    if (projectNameEdit)
        applyProjectName(projectNameEdit->text());
}

void MainWindow::onModelNameEditingFinished()
{
    // With no current model the id is empty, so applyModelName falls back to currentModel, which
    // is null, and nothing is renamed.
    if (modelNameEdit)
        applyModelName(currentModel ? currentModel->id() : QString(), modelNameEdit->text());
}

void MainWindow::onDiagramNameEditingFinished()
{
    // As for models: with no current diagram the empty id leads to a null diagram and no rename.
    if (diagramNameEdit)
        applyDiagramName(currentDiagram ? currentDiagram->id() : QString(), diagramNameEdit->text());
}

void MainWindow::on_action_New_triggered()
{
    // The project it replaces may hold unsaved changes; the fresh one counts
    // as saved once it stands.
    if (!maybeSaveChanges())
        return;
    // Without an ERScene nothing is cleared and the document is not marked saved.
    auto* erScene = qobject_cast<ERScene*>(ui->view->scene());
    if (!erScene)
        return;
    {
        // The clearing, the dialect resets and the rebuild run inside this scope;
        // refreshTableDetails and the save mark run after it.
        const auto quiet = modelSyncSuppressed();
        releaseSceneSelection();
        erScene->clearScene();
        erScene->setCurrentFilePath(QString());
        erScene->setDialect(QStringLiteral("Conceptual ER"));
        setFilePathDisplay(QString());
        if (dialectCombo)
            dialectCombo->setCurrentIndex(0);
        createEmptyProject();
        rebuildProjectTree();
    }
    refreshTableDetails();
    ui->view->setFocus(Qt::OtherFocusReason);
    markDocumentSaved();
}

// The canvas is captured into the current diagram before it is cleared, so its drawing stays in
// the project. The new model gets "Conceptual ER" and one diagram whose data is the cleared
// canvas.
void MainWindow::on_action_New_Model_triggered()
{
    if (!scene)
        return;
    if (!project) {
        project = new ProjectItem(this);
        project->setName(QStringLiteral("Untitled Project"));
    } else {
        captureCurrentDiagram();
    }
    const QString conceptual = QStringLiteral("Conceptual ER");
    const QString modelName = uniqueModelName();
    ModelItem* model = project->addModel();
    model->setName(modelName);
    model->setDialect(conceptual);
    const QString diagramName = uniqueDiagramName(model);
    DiagramItem* diagram = model->addDiagram();
    diagram->setName(diagramName);

    {
        const auto quiet = modelSyncSuppressed();
        releaseSceneSelection();
        scene->clearScene();
        scene->setDialect(conceptual);
        // The diagram's data is written after the scene is cleared and given the dialect, so it
        // stores an empty canvas of that dialect.
        diagram->setData(scene->toJson());
        currentDiagram = diagram;
        currentModel = model;
        if (dialectCombo) {
            // With its signals blocked, the combo change does not run onDialectChanged and set the
            // dialect a second time.
            const QSignalBlocker blocker(dialectCombo);
            dialectCombo->setCurrentText(conceptual);
        }
        rebuildProjectTree();
    }
    refreshTableDetails();
    ui->view->setFocus(Qt::OtherFocusReason);
}

void MainWindow::on_action_New_Diagram_triggered()
{
    if (!scene)
        return;
    if (!project)
        createEmptyProject();
    // With no current model, the first model is used, or a new one when there are none, and an
    // unnamed model is called "Model 1".
    if (!currentModel) {
        const QList<ModelItem*> models = project->models();
        currentModel = models.isEmpty() ? project->addModel() : models.first();
        if (currentModel->name().isEmpty())
            currentModel->setName(QStringLiteral("Model 1"));
    }
    captureCurrentDiagram();
    const QString name = uniqueDiagramName(currentModel);
    DiagramItem* diagram = currentModel->addDiagram();
    diagram->setName(name);

    {
        const auto quiet = modelSyncSuppressed();
        releaseSceneSelection();
        scene->clearScene();
        diagram->setData(scene->toJson());
        currentDiagram = diagram;
        rebuildProjectTree();
    }
    refreshTableDetails();
    ui->view->setFocus(Qt::OtherFocusReason);
}

// The canvas always takes the dialect; the model and the tree only when model sync is not
// suppressed. The tree is rebuilt because a model's row shows its dialect.
void MainWindow::onDialectChanged(const QString& dialect)
{
    if (scene)
        scene->setDialect(dialect);
    if (suppressModelSync)
        return;
    if (currentModel)
        currentModel->setDialect(dialect);
    rebuildProjectTree();
}

QString MainWindow::uniqueObjectName(ModelItem* model, const QString& prefix) const
{
    // With no model the first name is the prefix followed by 1: "Table" gives "Table1".
    return model ? model->uniqueObjectName(prefix) : prefix + QLatin1Char('1');
}
