/*
 * Drives the details pane for one table or view. Eight grid models, plus the form fields, show the
 * shown object's physical properties, columns, constraints and their columns, indexes and their
 * columns, and governance, along with the project's mappings. show() records the model, table,
 * view and canvas entity and calls refresh(). refresh() rebuilds every grid with updating and
 * refreshing raised, so the item-changed and text-changed handlers ignore the rebuild. Edits flow
 * back through those handlers into the model items and, through entityForTable, into canvas
 * entities, and scheduleRefresh folds the rebuilds they request into one posted to the event loop.
 * Current rows survive a rebuild, and so do scroll positions and column widths while the same
 * object stays shown.
 */
#include "details/tabledetailscontroller.h"

#include "details/detailsgridmodel.h"
#include "details/detailslookups.h"
#include "details/dialects.h"
#include "details/textcombodelegate.h"
#include "diagram/entityitem.h"
#include "model/columnitem.h"
#include "model/constraintitem.h"
#include "model/indexitem.h"
#include "model/mappingitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/relationshipitem.h"
#include "model/tableitem.h"
#include "model/viewitem.h"

#include "ui_mainwindow.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>

// Models are created even without a ui, but views, delegates and connections are set up only with
// one; refresh() then returns at once.
TableDetailsController::TableDetailsController(Ui::MainWindow* ui, QObject* parent)
    : QObject(parent)
    , ui(ui)
{
    physicalModel = new DetailsGridModel(this);
    columnsModel = new DetailsGridModel(this);
    constraintsModel = new DetailsGridModel(this);
    constraintColumnsModel = new DetailsGridModel(this);
    indexesModel = new DetailsGridModel(this);
    indexColumnsModel = new DetailsGridModel(this);
    governanceModel = new DetailsGridModel(this);
    mappingsModel = new DetailsGridModel(this);

    if (ui) {
        ui->tableViewPhysical->setModel(physicalModel);
        ui->tableViewColumns->setModel(columnsModel);
        ui->tableViewConstraints->setModel(constraintsModel);
        ui->tableViewConsColumns->setModel(constraintColumnsModel);
        ui->tableViewIndexes->setModel(indexesModel);
        ui->tableViewIndColumns->setModel(indexColumnsModel);
        // tableView shows the governance rows and treeView the mappings.
        ui->tableView->setModel(governanceModel);
        ui->treeView->setModel(mappingsModel);

        // The mappings tree is left out of this list and gets its tree-specific setup below.
        for (QTableView* grid : {ui->tableViewPhysical, ui->tableViewColumns, ui->tableViewConstraints,
                                 ui->tableViewConsColumns, ui->tableViewIndexes, ui->tableViewIndColumns,
                                 ui->tableView})
            configureTableView(grid);

        QTreeView* tree = ui->treeView;
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setAlternatingRowColors(true);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setWordWrap(false);
        tree->setHeaderHidden(false);
        tree->header()->setStretchLastSection(true);
        tree->header()->setHighlightSections(false);
        tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed);

        // Both calls dereference ui and read the grids' models, so they must run after the
        // setModel calls above.
        createDelegates();
        connectForm();
    }
    refresh();
}

void TableDetailsController::configureTableView(QTableView* grid)
{
    if (!grid)
        return;
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);
}

void TableDetailsController::createDelegates()
{
    // provider binds a const member of this into a callable, so a combo's list is computed when
    // its editor opens, from whatever object is shown then. fixed returns the same list for every
    // cell.
    const auto provider = [this](QStringList (TableDetailsController::*items)(const QModelIndex&) const) {
        return [this, items](const QModelIndex& index) { return (this->*items)(index); };
    };
    const auto fixed = [](const QStringList& items) { return [items](const QModelIndex&) { return items; }; };

    // The data-type list in column 1 follows currentDialect, so it changes with the shown model's
    // dialect.
    ui->tableViewColumns->setItemDelegateForColumn(
        1, new TextComboDelegate(ui->tableViewColumns, provider(&TableDetailsController::dataTypeItems), true));
    ui->tableViewConstraints->setItemDelegateForColumn(
        1, new TextComboDelegate(ui->tableViewConstraints,
                                 fixed({QStringLiteral("Primary Key"), QStringLiteral("Foreign Key"),
                                        QStringLiteral("Unique"), QStringLiteral("Check")}),
                                 false));
    ui->tableViewIndexes->setItemDelegateForColumn(
        1, new TextComboDelegate(ui->tableViewIndexes,
                                 fixed({QStringLiteral("Unique"), QStringLiteral("Non-unique")}), false));
    ui->tableViewIndColumns->setItemDelegateForColumn(
        0, new TextComboDelegate(ui->tableViewIndColumns, provider(&TableDetailsController::tableColumnItems),
                                 false));
    // One delegate covers every column of this grid; constraintColumnItems picks the list for each
    // column and returns an empty list for the others.
    ui->tableViewConsColumns->setItemDelegate(new TextComboDelegate(
        ui->tableViewConsColumns, provider(&TableDetailsController::constraintColumnItems), false));
    ui->treeView->setItemDelegate(
        new TextComboDelegate(ui->treeView, provider(&TableDetailsController::mappingCellItems), true));
}

void TableDetailsController::connectForm()
{
    connect(ui->lineEditSchema, &QLineEdit::editingFinished, this, &TableDetailsController::onSchemaEdited);
    connect(ui->lineEditTable, &QLineEdit::editingFinished, this, &TableDetailsController::onNameEdited);
    ui->lineEditTable->installEventFilter(this);
    // textChanged fires on every keystroke, so comments are written as they are typed; both
    // handlers ignore changes while updating.
    connect(ui->plainTextEditTableComments, &QPlainTextEdit::textChanged, this,
            &TableDetailsController::onCommentsEdited);
    connect(ui->plainTextEdit, &QPlainTextEdit::textChanged, this, &TableDetailsController::onColumnCommentChanged);

    connect(physicalModel, &QStandardItemModel::itemChanged, this,
            &TableDetailsController::onPhysicalPropertyChanged);
    connect(columnsModel, &QStandardItemModel::itemChanged, this, &TableDetailsController::onColumnItemChanged);
    connect(constraintsModel, &QStandardItemModel::itemChanged, this,
            &TableDetailsController::onConstraintItemChanged);
    connect(constraintColumnsModel, &QStandardItemModel::itemChanged, this,
            &TableDetailsController::onConstraintColumnItemChanged);
    connect(indexesModel, &QStandardItemModel::itemChanged, this, &TableDetailsController::onIndexItemChanged);
    connect(indexColumnsModel, &QStandardItemModel::itemChanged, this,
            &TableDetailsController::onIndexColumnItemChanged);
    connect(governanceModel, &QStandardItemModel::itemChanged, this,
            &TableDetailsController::onGovernanceItemChanged);
    connect(mappingsModel, &QStandardItemModel::itemChanged, this, &TableDetailsController::onMappingItemChanged);
    // An edit that leaves the rows as they are (a renamed index) is not
    // followed by a refresh: its column widens to the new text here.
    for (QAbstractItemView* grid : allGrids()) {
        // The lambda captures the grid rather than the model, and reads grid->model() here, which
        // is why connectForm must follow the setModel calls.
        connect(grid->model(), &QAbstractItemModel::dataChanged, this,
                [grid](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    widenColumnsToFit(grid, topLeft.column(), bottomRight.column());
                });
    }

    // The optional first step runs on every change of current row. Action states are recomputed
    // only outside a refresh, because refresh ends with enableWidgets, which updates them once.
    const auto onCurrentRow = [this](QAbstractItemView* grid, std::function<void()> first) {
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, first] {
            if (first)
                first();
            if (!refreshing)
                updateActionStates();
        });
    };
    // Moving to another column shows its comment; moving to another constraint or index refills
    // the grid of its columns.
    onCurrentRow(ui->tableViewColumns, [this] { syncColumnComment(); });
    onCurrentRow(ui->tableViewConstraints, [this] { refreshConstraintColumns(); });
    onCurrentRow(ui->tableViewIndexes, [this] { refreshIndexColumns(); });
    onCurrentRow(ui->tableViewConsColumns, nullptr);
    onCurrentRow(ui->tableViewIndColumns, nullptr);
    onCurrentRow(ui->treeView, nullptr);

    const auto onClick = [this](QToolButton* button, void (TableDetailsController::*action)()) {
        connect(button, &QToolButton::clicked, this, action);
    };
    onClick(ui->toolButtonAddTableColumn, &TableDetailsController::addColumn);
    onClick(ui->toolButtonRemoveTableColumn, &TableDetailsController::removeColumn);
    onClick(ui->toolButtonAddConstraint, &TableDetailsController::showAddConstraintMenu);
    onClick(ui->toolButtonRemoveConstraint, &TableDetailsController::removeConstraint);
    onClick(ui->toolButtonAddConstraintColumn, &TableDetailsController::addConstraintColumn);
    onClick(ui->toolButtonRemoveConstraintColumn, &TableDetailsController::removeConstraintColumn);
    onClick(ui->toolButtonAddIndex, &TableDetailsController::addIndex);
    onClick(ui->toolButtonRemoveIndex, &TableDetailsController::removeIndex);
    onClick(ui->toolButtonAddIndexColumn, &TableDetailsController::addIndexColumn);
    onClick(ui->toolButtonRemoveIndexColumn, &TableDetailsController::removeIndexColumn);
    onClick(ui->toolButtonAddMapping, &TableDetailsController::addMapping);
    onClick(ui->toolButtonRemoveMapping, &TableDetailsController::removeMapping);
}

// ============================================================ context

void TableDetailsController::setProject(ProjectItem* project)
{
    this->project = project;
}

// Used only when the shown model names no dialect of its own (currentDialect).
void TableDetailsController::setDefaultDialect(const QString& dialect)
{
    defaultDialect = dialect;
}

// Finds the canvas entity of a table other than the shown one; without a resolver, entityForTable
// finds only the shown entity.
void TableDetailsController::setEntityResolver(std::function<EntityItem*(const QString& id)> resolver)
{
    entityResolver = std::move(resolver);
}

// True during refresh and inside whileUpdating; MainWindow reads it to skip its own pane refresh
// and tree rebuild while the pane is writing.
bool TableDetailsController::isUpdating() const
{
    return updating;
}

QString TableDetailsController::currentDialect() const
{
    if (model && !model->dialect().isEmpty())
        return model->dialect();
    return defaultDialect;
}

ProjectItem* TableDetailsController::shownProject() const
{
    return project;
}

ModelItem* TableDetailsController::shownModel() const
{
    return model;
}

TableItem* TableDetailsController::shownTable() const
{
    return table;
}

ViewItem* TableDetailsController::shownView() const
{
    return view;
}

EntityItem* TableDetailsController::shownEntity() const
{
    return entity;
}

void TableDetailsController::showTable(ModelItem* model, TableItem* table, EntityItem* entity)
{
    show(model, table, nullptr, entity);
}

void TableDetailsController::showView(ModelItem* model, ViewItem* view, EntityItem* entity)
{
    show(model, nullptr, view, entity);
}

void TableDetailsController::clear()
{
    show(nullptr, nullptr, nullptr, nullptr);
}

// A table wins over a view: when both are given the view is dropped, so at most one of them is
// ever set.
void TableDetailsController::show(ModelItem* model, TableItem* table, ViewItem* view, EntityItem* entity)
{
    this->model = model;
    this->table = table;
    this->view = table ? nullptr : view;
    this->entity = entity;
    refresh();
}

// ============================================================ refresh

void TableDetailsController::refresh()
{
    // A refresh asked for during another one returns at once; scheduleRefresh posts one for later
    // instead.
    if (!ui || refreshing)
        return;
    // Reset first, so that only a change recorded during this rebuild triggers the deferred
    // mappingsChanged below.
    mappingsChangedDuringRefresh = false;
    updating = true;
    refreshing = true;
    ++refreshes;

    // A non-empty pending id wins over the grid's current row. It is emptied either way, so it
    // applies to this one refresh only.
    const auto remembered = [](QAbstractItemView* grid, QString& pending) {
        QString id = std::exchange(pending, QString());
        return id.isEmpty() ? currentRowId(grid) : id;
    };
    const QString columnId = remembered(ui->tableViewColumns, pendingColumnId);
    const QString constraintId = remembered(ui->tableViewConstraints, pendingConstraintId);
    const QString indexId = remembered(ui->tableViewIndexes, pendingIndexId);
    const QString mappingId = remembered(ui->treeView, pendingMappingId);

    // While the same object stays shown, every grid keeps its scroll
    // position and column widths through the rebuild; the mappings list is
    // the project's and always keeps them.
    const QString shownObject = table ? QLatin1String("table:") + table->id()
                                      : (view ? QLatin1String("view:") + view->id() : QString());
    // Showing table "a1" twice gives "table:a1" both times, so every grid keeps its state.
    // Switching to view "a1" gives "view:a1", so only the mappings tree is captured and the other
    // grids are fitted afresh.
    const bool sameObject = shownObject == fittedObject;
    const QList<GridState> grids = gridStates(sameObject);

    // The box's key flags and foreign-key marks are aligned with the constraints before the grids
    // are filled.
    syncEntityKeysFromConstraints();
    syncEntityForeignKeysFromConstraints();

    refreshGeneral();
    refreshPhysicalProperties();
    refreshColumns();
    refreshConstraints();
    refreshIndexes();
    refreshGovernance();
    refreshMappings();

    // Rows are reselected by id; when an id is empty or no longer present, selectRowById falls
    // back to the first row.
    selectRowById(ui->tableViewColumns, columnId);
    selectRowById(ui->tableViewConstraints, constraintId);
    selectRowById(ui->tableViewIndexes, indexId);

    // The tree is not a QTableView, so it is reselected here with the same signal blocking; when
    // the id is gone, nothing is selected.
    if (!mappingId.isEmpty()) {
        for (int row = 0; row < mappingsModel->rowCount(); ++row) {
            const QStandardItem* item = mappingsModel->item(row, 0);
            if (item && item->data(IdRole).toString() == mappingId) {
                QItemSelectionModel* selection = ui->treeView->selectionModel();
                const QSignalBlocker blocker(selection);
                selection->setCurrentIndex(item->index(), QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
                break;
            }
        }
    }

    // The dependent grids are filled only now, because they read the constraint and index of the
    // reselected current rows.
    refreshConstraintColumns();
    refreshIndexColumns();
    syncColumnComment();
    enableWidgets();

    // Captured states are restored first; for a newly shown object, every grid is then fitted, and
    // fittedObject records which object the widths belong to.
    restoreGridStates(grids);
    if (!sameObject) {
        fittedObject = shownObject;
        for (QAbstractItemView* grid : allGrids())
            fitColumnWidths(grid);
    }

    // Both flags are lowered before anything is emitted. The emission is posted to the event loop
    // and is dropped if another refresh is running by then.
    updating = false;
    refreshing = false;
    if (mappingsChangedDuringRefresh) {
        mappingsChangedDuringRefresh = false;
        QTimer::singleShot(0, this, [this] {
            if (!refreshing)
                emit mappingsChanged();
        });
    }
}

void TableDetailsController::enableWidgets()
{
    // Physical, constraint, index and governance grids need a table; the name, comment and column
    // fields also work for a view; mappings need only a project.
    const bool hasTable = table;
    const bool hasObject = hasTable || view;
    ui->lineEditSchema->setEnabled(hasObject);
    ui->lineEditTable->setEnabled(hasObject);
    ui->plainTextEditTableComments->setEnabled(hasObject);
    ui->tableViewPhysical->setEnabled(hasTable);
    ui->tableViewColumns->setEnabled(hasObject);
    ui->tableViewConstraints->setEnabled(hasTable);
    ui->tableViewConsColumns->setEnabled(hasTable);
    updateActionStates();
    ui->tableViewIndexes->setEnabled(hasTable);
    ui->tableViewIndColumns->setEnabled(hasTable);
    ui->tableView->setEnabled(hasTable);
    ui->treeView->setEnabled(project);
}

namespace {

// Long names must not push the other columns out of sight.
constexpr int widestFittedColumn = 320;

// Returns nullptr for any other kind of view, and callers then leave its widths alone.
QHeaderView* headerOf(QAbstractItemView* grid)
{
    if (auto* table = qobject_cast<QTableView*>(grid))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(grid))
        return tree->header();
    return nullptr;
}

} // namespace

QList<QAbstractItemView*> TableDetailsController::allGrids() const
{
    return {ui->tableViewPhysical, ui->tableViewColumns,    ui->tableViewConstraints, ui->tableViewConsColumns,
            ui->tableViewIndexes,  ui->tableViewIndColumns, ui->tableView,            ui->treeView};
}

// The parameter hides the member function, hence this->allGrids(). When it is false, only the
// mappings tree is captured. Each state records both scroll values, the row count and every
// section width.
QList<TableDetailsController::GridState> TableDetailsController::gridStates(bool allGrids) const
{
    QList<GridState> states;
    const QList<QAbstractItemView*> grids = allGrids ? this->allGrids() : QList<QAbstractItemView*>{ui->treeView};
    for (QAbstractItemView* grid : grids) {
        GridState state{grid, grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value(),
                        grid->model()->rowCount(), {}};
        if (QHeaderView* header = headerOf(grid)) {
            for (int section = 0; section < header->count(); ++section)
                state.widths.append(header->sectionSize(section));
        }
        states.append(state);
    }
    return states;
}

void TableDetailsController::restoreGridStates(const QList<GridState>& states)
{
    for (const GridState& state : states) {
        QHeaderView* header = headerOf(state.grid);
        // A grid that gets its first rows is fitted to them (the mappings
        // list always has its empty last row). One whose columns changed (a
        // constraint of another kind) keeps the widths of the new columns.
        const int emptyRows = qobject_cast<QTreeView*>(state.grid) ? 1 : 0;
        // If the constraints grid had 0 rows and now has 2, it is fitted. The tree counts its
        // empty last row, so it is fitted when it goes from 1 row to 3. When the section count
        // changed, the widths set by the model stay.
        if (state.rows <= emptyRows && state.grid->model()->rowCount() > emptyRows)
            fitColumnWidths(state.grid);
        else if (header && header->count() == state.widths.size()) {
            // The stretched last section is not restored; it takes whatever width remains.
            const int last = header->stretchLastSection() ? header->count() - 1 : header->count();
            for (int section = 0; section < last; ++section)
                header->resizeSection(section, state.widths.at(section));
            // A text that no longer fits (a new row, a longer type) widens
            // its column; widths never shrink here.
            widenColumnsToFit(state.grid, 0, last - 1);
        }
        // A grid that was at the top left needs no scroll restore.
        if (state.horizontal == 0 && state.vertical == 0)
            continue;
        // The scroll ranges follow the new rows only once laid out.
        state.grid->doItemsLayout();
        state.grid->horizontalScrollBar()->setValue(state.horizontal);
        state.grid->verticalScrollBar()->setValue(state.vertical);
    }
}

void TableDetailsController::widenColumnsToFit(QAbstractItemView* grid, int first, int last)
{
    QHeaderView* header = headerOf(grid);
    if (!header)
        return;
    // The last column stretches over what is left.
    last = std::min(last, header->stretchLastSection() ? header->count() - 2 : header->count() - 1);
    for (int column = std::max(0, first); column <= last; ++column) {
        const int fitted = std::min(widestFittedColumn, grid->sizeHintForColumn(column));
        if (fitted > header->sectionSize(column))
            header->resizeSection(column, fitted);
    }
}

void TableDetailsController::fitColumnWidths(QAbstractItemView* grid)
{
    QHeaderView* header = headerOf(grid);
    if (!header)
        return;
    // The last column stretches over what is left.
    for (int column = 0; column + 1 < header->count(); ++column) {
        header->resizeSection(column,
                              std::min(widestFittedColumn, std::max(header->sectionSizeHint(column), grid->sizeHintForColumn(column))));
    }
}

void TableDetailsController::scheduleRefresh()
{
    // Five calls made before the event loop runs give a single refresh, because the flag is set
    // until the posted call runs.
    if (refreshPending)
        return;
    refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending = false;
        refresh();
    });
}

void TableDetailsController::whileUpdating(const std::function<void()>& fn)
{
    // The previous value is restored on exit, so a nested call, or a call made during refresh,
    // leaves updating raised until the outer one ends.
    const QScopedValueRollback<bool> raised(updating, true);
    fn();
}

// ============================================================ utilities

EntityItem* TableDetailsController::entityForTable(const QString& tableId) const
{
    // The shown entity is returned directly when its id matches; only other ids go through the
    // resolver.
    if (tableId.isEmpty())
        return nullptr;
    if (entity && entity->id() == tableId)
        return entity;
    return entityResolver ? entityResolver(tableId) : nullptr;
}

QString TableDetailsController::currentRowId(QAbstractItemView* grid)
{
    if (!grid || !grid->model())
        return QString();
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return QString();
    // The id always comes from column 0 of the current row, whichever column is current.
    return current.siblingAtColumn(0).data(IdRole).toString();
}

void TableDetailsController::selectRowById(QTableView* grid, const QString& id)
{
    if (!grid || !grid->model() || !grid->selectionModel())
        return;
    QAbstractItemModel* itemModel = grid->model();
    QItemSelectionModel* selection = grid->selectionModel();
    // With no rows, only the selection is cleared; the current index is not touched.
    if (itemModel->rowCount() == 0) {
        selection->clearSelection();
        return;
    }
    int row = 0;
    if (!id.isEmpty()) {
        for (int r = 0; r < itemModel->rowCount(); ++r) {
            if (itemModel->index(r, 0).data(IdRole).toString() == id) {
                row = r;
                break;
            }
        }
    }
    const QSignalBlocker blocker(selection);
    const QModelIndex index = itemModel->index(row, 0);
    // The current index is set without selecting anything, and then the row is selected. Signals
    // are blocked, so the row-changed handlers do not run, and the caller refills the dependent
    // grids itself.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TableDetailsController::setLineTextIfNoFocus(QLineEdit* field, const QString& text)
{
    // A field the user is typing in is not overwritten, and an equal text is left alone. Signals
    // are blocked, so the edit handlers do not fire.
    if (!field || field->hasFocus() || field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

void TableDetailsController::setPlainTextIfNoFocus(QPlainTextEdit* field, const QString& text)
{
    if (!field || field->hasFocus() || field->toPlainText() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setPlainText(text);
}

QStandardItem* TableDetailsController::makeItem(const QString& text, bool editable)
{
    auto* item = new QStandardItem(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

QStandardItem* TableDetailsController::makeCheckItem(bool on)
{
    auto* item = new QStandardItem();
    // A check item has no editable text; only its check state can change.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

int TableDetailsController::indexOfAttribute(EntityItem* entity, const QString& name)
{
    // An exact match wins, and the case-insensitive match is tried only after it. With attributes
    // "id" and "ID", "ID" gives row 1 and "Id" gives row 0.
    if (!entity || name.isEmpty() || entity->attributeCount() == 0)
        return -1;
    const int count = entity->attributeCount();
    for (int row = 0; row < count; ++row) {
        if (entity->attributeName(row) == name)
            return row;
    }
    for (int row = 0; row < count; ++row) {
        if (entity->attributeName(row).compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString TableDetailsController::cellText(QStandardItemModel* itemModel, int row, int column)
{
    const QStandardItem* item = itemModel ? itemModel->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

ConstraintItem* TableDetailsController::currentConstraint() const
{
    if (!table || !ui)
        return nullptr;
    // When the lookup by the current row's id finds nothing, the first non-null constraint is
    // used, so its columns are listed.
    if (ConstraintItem* found = table->constraint(currentRowId(ui->tableViewConstraints)))
        return found;
    for (ConstraintItem* constraint : table->constraints()) {
        if (constraint)
            return constraint;
    }
    return nullptr;
}

IndexItem* TableDetailsController::currentIndexItem() const
{
    if (!table || !ui)
        return nullptr;
    if (IndexItem* found = table->index(currentRowId(ui->tableViewIndexes)))
        return found;
    for (IndexItem* index : table->indexes()) {
        if (index)
            return index;
    }
    return nullptr;
}

MappingItem* TableDetailsController::mappingAt(int row) const
{
    const QStandardItem* item = mappingsModel->item(row, 0);
    if (!item)
        return nullptr;
    // Column 0 of each mappings row carries the owner in OwnerRole and the mapping id in IdRole;
    // findMapping resolves the pair in the project.
    return findMapping(project, item->data(OwnerRole).toString(), item->data(IdRole).toString());
}

QString TableDetailsController::relationshipIdForConstraint(ConstraintItem* constraint) const
{
    if (!model || !constraint || constraint->id().isEmpty())
        return QString();
    // The first relationship tied to the constraint wins.
    for (const RelationshipItem* relationship : model->relationships()) {
        if (relationship && relationship->constraintId() == constraint->id())
            return relationship->id();
    }
    return QString();
}

// ============================================================ entity mirroring

void TableDetailsController::syncEntityKeysFromConstraints()
{
    // Column names in primary-key or unique constraints are collected, and primary-key columns are
    // made non-nullable in the model along the way. Every attribute's flags are then rewritten by
    // exact name, so an attribute that is in no such constraint loses both flags.
    if (!table || !entity || entity->kind() == EntityItem::ViewKind)
        return;
    QSet<QString> primary;
    QSet<QString> unique;
    for (ConstraintItem* constraint : table->constraints()) {
        if (!constraint)
            continue;
        const int type = constraint->type();
        if (type != ConstraintItem::PrimaryKey && type != ConstraintItem::Unique)
            continue;
        for (const QString& columnId : constraint->columns()) {
            ColumnItem* column = table->column(columnId);
            if (!column)
                continue;
            if (type == ConstraintItem::PrimaryKey) {
                primary.insert(column->name());
                if (column->nullable())
                    column->setNullable(false);
            } else {
                unique.insert(column->name());
            }
        }
    }
    for (int row = 0; row < entity->attributeCount(); ++row) {
        const QString name = entity->attributeName(row);
        entity->setAttributeKeyFlags(row, primary.contains(name), unique.contains(name));
    }
}

void TableDetailsController::syncEntityForeignKeysFromConstraints()
{
    if (!table || !entity || !model || entity->kind() == EntityItem::ViewKind)
        return;
    // relationshipOfColumn maps a foreign-key column name to its relationship. relationshipIds
    // gathers the relationships whose toTableId is this table, plus those of this table's foreign
    // keys.
    QHash<QString, QString> relationshipOfColumn;
    QSet<QString> relationshipIds;
    // One pass over the model's relationships instead of one per key.
    QHash<QString, QString> relationshipOfConstraint;
    for (const RelationshipItem* relationship : model->relationships()) {
        if (!relationship)
            continue;
        // Only the first relationship per constraint is kept, the same one
        // relationshipIdForConstraint finds.
        if (!relationship->constraintId().isEmpty() && !relationshipOfConstraint.contains(relationship->constraintId()))
            relationshipOfConstraint.insert(relationship->constraintId(), relationship->id());
        if (relationship->toTableId() == table->id())
            relationshipIds.insert(relationship->id());
    }
    for (const ConstraintItem* constraint : table->constraints()) {
        if (!constraint || constraint->type() != ConstraintItem::ForeignKey || constraint->id().isEmpty())
            continue;
        const QString relationshipId = relationshipOfConstraint.value(constraint->id());
        if (relationshipId.isEmpty())
            continue;
        relationshipIds.insert(relationshipId);
        for (const QString& columnId : constraint->columns()) {
            if (const ColumnItem* column = table->column(columnId))
                relationshipOfColumn.insert(column->name(), relationshipId);
        }
    }
    // An attribute that is a foreign-key column gets that relationship. Any other attribute loses
    // its mark only when the mark names one of relationshipIds, so marks of relationships
    // unrelated to this table stay.
    for (int row = 0; row < entity->attributeCount(); ++row) {
        const auto mapped = relationshipOfColumn.constFind(entity->attributeName(row));
        if (mapped != relationshipOfColumn.constEnd()) {
            entity->setAttributeForeignKey(row, *mapped);
            continue;
        }
        const QString edgeId = entity->attributeFkEdgeId(row);
        if (!edgeId.isEmpty() && relationshipIds.contains(edgeId))
            entity->setAttributeForeignKey(row, QString());
    }
}

void TableDetailsController::syncColumnComment()
{
    // Not updated while the comment field has focus, so typing is not interrupted; the field is
    // disabled when no column is current.
    if (!ui || ui->plainTextEdit->hasFocus())
        return;
    const ColumnItem* column = table ? table->column(currentRowId(ui->tableViewColumns)) : nullptr;
    ui->plainTextEdit->setEnabled(column);
    setPlainTextIfNoFocus(ui->plainTextEdit, column ? column->comment() : QString());
}

void TableDetailsController::onColumnCommentChanged()
{
    // The comment goes to the column that is current when the text changes.
    if (updating || !table)
        return;
    if (ColumnItem* column = table->column(currentRowId(ui->tableViewColumns)))
        column->setComment(ui->plainTextEdit->toPlainText());
}

void TableDetailsController::renameColumn(ColumnItem* column, const QString& newName)
{
    if (!column)
        return;
    // A blank or unchanged name, " price " for "price" included, only schedules a refresh, which
    // puts the stored name back into the cell.
    const QString name = newName.trimmed();
    const QString oldName = column->name();
    if (name.isEmpty() || name == oldName) {
        scheduleRefresh();
        return;
    }
    auto* owner = qobject_cast<TableItem*>(column->parent());
    EntityItem* box = owner ? entityForTable(owner->id()) : nullptr;
    const int row = indexOfAttribute(box, oldName);
    // When the owning table's canvas box has an attribute with the old name, the box is renamed
    // inside whileUpdating and the column item is not renamed here; otherwise the column item is
    // renamed directly.
    if (row >= 0)
        whileUpdating([&] { box->setAttributeName(row, name); });
    else
        column->setName(name);
    scheduleRefresh();
}

void TableDetailsController::pushColumnTypeToEntity(ColumnItem* column)
{
    if (!table || !column)
        return;
    EntityItem* box = entityForTable(table->id());
    if (!box)
        return;
    // The box's attribute is found by column name, and its type is written only when it differs,
    // inside whileUpdating.
    const int row = indexOfAttribute(box, column->name());
    const QString type = column->displayType();
    if (row >= 0 && box->attributeType(row) != type)
        whileUpdating([&] { box->setAttributeType(row, type); });
}

// ============================================================ item lists

QStringList TableDetailsController::dataTypeItems(const QModelIndex&) const
{
    return dataTypesForDialect(currentDialect());
}

QStringList TableDetailsController::tableColumnItems(const QModelIndex&) const
{
    return columnNames(table);
}

QStringList TableDetailsController::constraintColumnItems(const QModelIndex& index) const
{
    const ConstraintItem* constraint = currentConstraint();
    if (!table || !constraint)
        return {};
    // For other constraint types, only column 2 offers the table's columns. For a foreign key,
    // column 4 lists the model's tables and column 5 lists the columns of the referenced table,
    // found in the project by its id.
    if (constraint->type() != ConstraintItem::ForeignKey)
        return index.column() == 2 ? columnNames(table) : QStringList();
    switch (index.column()) {
    case 2:
        return columnNames(table);
    case 4: {
        QStringList names;
        if (model) {
            for (const TableItem* candidate : model->tables()) {
                if (candidate)
                    names.append(candidate->name());
            }
        }
        return names;
    }
    case 5:
        return columnNames(findTableInProject(project, constraint->referencedTableId()));
    default:
        return {};
    }
}

QStringList TableDetailsController::mappingCellItems(const QModelIndex& index) const
{
    if (!project)
        return {};
    const int column = index.column();
    // Columns 0 to 2 and 3 to 5 each name a model, a table and a column. A cell in column 5 reads
    // the model from column 3 and the table from column 4 of its row.
    if (column == 0 || column == 3) {
        QStringList names;
        for (const ModelItem* candidate : project->models()) {
            if (candidate)
                names.append(candidate->name());
        }
        return names;
    }
    const int modelColumn = column < 3 ? 0 : 3;
    const ModelItem* owner = project->modelByName(index.siblingAtColumn(modelColumn).data().toString());
    if (!owner)
        return {};
    if (column == 1 || column == 4) {
        QStringList names;
        for (const TableItem* candidate : owner->tables()) {
            if (candidate)
                names.append(candidate->name());
        }
        return names;
    }
    const QString tableName = index.siblingAtColumn(modelColumn + 1).data().toString();
    return columnNames(findTableByName(owner, tableName));
}
