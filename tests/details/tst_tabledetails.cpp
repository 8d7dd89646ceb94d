/*
 * Drives TableDetailsController through a DetailsPane fixture: writing to the grids' models or the
 * form's fields, then calling pane.settle() so deferred refreshes run, then comparing the model
 * items, the scene's EntityItem and the grids. init opens a fresh pane for every test function and
 * data row, and cleanup closes it, so tests share no table or model. Checks cover refresh
 * coalescing, column cell parsing, grid scroll, width and focus kept across refreshes, renames,
 * view rows, dialect-dependent physical options, governance marks, key marks from constraints,
 * TextComboDelegate and mapping lookup.
 */
#include "app/thememanager.h"
#include "common/testmain.h"
#include "details/textcombodelegate.h"
#include "detailspane.h"
#include "model/columnitem.h"
#include "model/constraintitem.h"
#include "model/mappingitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/relationshipitem.h"
#include "model/tableitem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>

// The details pane's frame and its General, Columns and Governance tabs,
// driven through the grids' models and the form's fields.
class TestTableDetails : public QObject
{
    Q_OBJECT

private slots:
    // Sets the theme once, before any pane opens, so every test runs under the same theme.
    void initTestCase() { ThemeManager::instance().setTheme(ThemeKind::Light); }
    void init()
    {
        // details is valid only between init and cleanup, for the pane opened here.
        QVERIFY(pane.open());
        details = pane.details;
    }
    void cleanup() { pane.close(); }

    // scheduleRefresh only queues work: two calls add nothing until settle, then count as a single
    // refresh.
    void refreshesCoalesce()
    {
        // A new table already has a row 0 before the named columns, so "a" sits at row 1.
        EntityItem* entity = pane.showNewTable({}, {"a"});
        const int before = details->refreshCount();
        details->scheduleRefresh();
        details->scheduleRefresh();
        QCOMPARE(details->refreshCount(), before);
        pane.settle();
        QCOMPARE(details->refreshCount(), before + 1);

        // Three cell edits in one pass: one refresh.
        QStandardItemModel* columns = pane.model("tableViewColumns");
        // Three edits across two rows before one settle: length 7 and type CHAR on row 1 combine
        // into CHAR(7), and the default on row 0 rides the same refresh.
        columns->setData(columns->index(1, 2), "7");
        columns->setData(columns->index(0, 6), "x");
        columns->setData(columns->index(1, 1), "CHAR");
        pane.settle();
        QCOMPARE(details->refreshCount(), before + 2);
        QCOMPARE(entity->attributeType(1), QStringLiteral("CHAR(7)"));

        // A refresh asked for from inside a refresh returns at once.
        int nested = 0;
        // modelReset on the grid fires during refresh(), so the lambda asks for a refresh from
        // inside one; the count rising by exactly one shows the inner call returned without
        // refreshing.
        const auto connection = connect(pane.model("tableView"), &QStandardItemModel::modelReset, this, [&] {
            ++nested;
            details->refresh();
        });
        details->refresh();
        // Disconnected at once, because the lambda captures locals by reference.
        disconnect(connection);
        QVERIFY(nested > 0);
        QCOMPARE(details->refreshCount(), before + 3);
    }

    void columnCellEdits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("cells");
        // Row 1 is "title VARCHAR(50)", row 2 "price DECIMAL(8,2)".
        const QStringList title{"title", "VARCHAR", "50", "", "", ""};
        // Cells read name, type, length, precision, scale, default; a typed size is split out, so
        // NUMERIC(10,2) clears the old length 50 and fills precision and scale.
        QTest::newRow("sized type splits") << 1 << 1 << "NUMERIC(10,2)" << "title" << "NUMERIC(10,2)"
                                           << QStringList{"title", "NUMERIC", "", "10", "2", ""};
        // A bare type keeps the existing length and is trimmed, giving CHAR(50).
        QTest::newRow("type keeps the length") << 1 << 1 << " CHAR " << "title" << "CHAR(50)"
                                               << QStringList{"title", "CHAR", "50", "", "", ""};
        QTest::newRow("length") << 1 << 2 << "20" << "title" << "VARCHAR(20)"
                                << QStringList{"title", "VARCHAR", "20", "", "", ""};
        // A blank or negative length clears it, while non-numeric or overflowing text restores the
        // previous cells unchanged.
        QTest::newRow("length cleared") << 1 << 2 << " " << "title" << "VARCHAR"
                                        << QStringList{"title", "VARCHAR", "", "", "", ""};
        QTest::newRow("negative length") << 1 << 2 << "-5" << "title" << "VARCHAR"
                                         << QStringList{"title", "VARCHAR", "", "", "", ""};
        QTest::newRow("junk length reverts") << 1 << 2 << "abc" << "title" << "VARCHAR(50)" << title;
        QTest::newRow("too large reverts") << 1 << 2 << "99999999999" << "title" << "VARCHAR(50)" << title;
        QTest::newRow("precision") << 2 << 3 << "12" << "price" << "DECIMAL(12,2)"
                                   << QStringList{"price", "DECIMAL", "", "12", "2", ""};
        // A bad scale reverts just like a bad length, leaving DECIMAL(8,2).
        QTest::newRow("junk scale reverts") << 2 << 4 << "x" << "price" << "DECIMAL(8,2)"
                                            << QStringList{"price", "DECIMAL", "", "8", "2", ""};
        QTest::newRow("rename trimmed") << 1 << 0 << "  heading  " << "heading" << "VARCHAR(50)"
                                        << QStringList{"heading", "VARCHAR", "50", "", "", ""};
        // A name that trims to nothing is refused.
        QTest::newRow("blank rename reverts") << 1 << 0 << "   " << "title" << "VARCHAR(50)" << title;
        // Defaults are stored untrimmed, quotes and blanks included.
        QTest::newRow("default as typed") << 1 << 6 << " 'n/a' " << "title" << "VARCHAR(50)"
                                          << QStringList{"title", "VARCHAR", "50", "", "", " 'n/a' "};
    }

    // An edit reaches the column and, mirrored, the entity row; after the
    // deferred refresh the grid shows what the model holds.
    void columnCellEdits()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QStringList, cells);
        EntityItem* entity = pane.showNewTable();
        entity->addAttribute("title", "VARCHAR(50)");
        entity->addAttribute("price", "DECIMAL(8,2)");
        pane.settle();
        // The column object and its id are taken before the edit so the checks can prove the edit
        // updates that same object rather than replacing it.
        ColumnItem* edited = details->shownTable()->columns().at(row);
        const QString id = edited->id();
        // Each grid row carries its column's id in IdRole, tying the row to the model item.
        QCOMPARE(pane.model("tableViewColumns")->item(row, 0)->data(TableDetailsController::IdRole).toString(), id);

        pane.edit("tableViewColumns", row, column, text);
        QCOMPARE(details->shownTable()->column(id), edited);
        QCOMPARE(edited->name(), name);
        QCOMPARE(edited->displayType(), type);
        QCOMPARE(entity->attributeName(row), name);
        QCOMPARE(entity->attributeType(row), type);
        QCOMPARE(pane.texts("tableViewColumns", row), cells);
        // Only the default column compares the raw text, since it is stored as typed.
        if (column == 6)
            QCOMPARE(edited->defaultValue(), text);
    }

    // Editing a row far down a long grid leaves the grid where it was, with
    // the column widths the user chose.
    void editsKeepTheGridAsItWas()
    {
        EntityItem* entity = pane.showNewTable();
        // Fifty-nine added rows plus the initial row make 60, enough for row 55 to need scrolling.
        for (int i = 1; i < 60; ++i)
            entity->addAttribute(QStringLiteral("c%1").arg(i), "VARCHAR(5)");
        pane.widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        pane.settle();
        QTableView* columns = pane.grid("tableViewColumns");
        columns->scrollToBottom();
        columns->setCurrentIndex(columns->model()->index(55, 0));
        pane.settle();
        const int position = columns->verticalScrollBar()->value();
        // Guards the premise: the grid must really be scrolled for the comparison after the edit
        // to mean anything.
        QVERIFY(position > 0);
        // A width set by hand, which the refresh after the edit must not recompute.
        columns->setColumnWidth(1, 217);
        pane.edit("tableViewColumns", 55, 2, "9");
        QCOMPARE(entity->attributeType(55), QStringLiteral("VARCHAR(9)"));
        QCOMPARE(columns->verticalScrollBar()->value(), position);
        QCOMPARE(columns->columnWidth(1), 217);
        QCOMPARE(columns->currentIndex().row(), 55);
    }

    void gridsFitWhatTheyShow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // Each row names the tab to open, the grid, the edited column and a text wider than the
        // column starts.
        QTest::newRow("a column's longer type") << 1 << "tableViewColumns" << 1 << "timestamp without time zone";
        QTest::newRow("a renamed index") << 3 << "tableViewIndexes" << 0 << "ix_orders_customer_created_at";
    }

    // A cell given a longer text than its column had room for widens the
    // column, where the user sees it, rather than being cut short.
    void gridsFitWhatTheyShow()
    {
        QFETCH(int, tab);
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(QString, text);
        // The grid name is turned into bytes for the pane's lookups.
        const QByteArray name = grid.toLatin1();
        pane.showNewTable(QStringLiteral("orders"), {"a"});
        pane.widget<QTabWidget>("tabWidget")->setCurrentIndex(tab);
        pane.settle();
        // A new table may have no index yet; the add button then creates row 0 to edit.
        if (pane.model(name)->rowCount() == 0)
            QVERIFY(pane.click("toolButtonAddIndex"));
        pane.edit(name, 0, column, text);
        QTableView* view = pane.grid(name);
        const QModelIndex cell = view->model()->index(0, column);
        QCOMPARE(cell.data().toString(), text);
        const int needed = view->fontMetrics().horizontalAdvance(text);
        // The cell's on-screen width must exceed the text's pixel width; the message reports both
        // numbers on failure.
        QVERIFY2(view->visualRect(cell).width() > needed,
                 qPrintable(QStringLiteral("%1 px for %2").arg(view->visualRect(cell).width()).arg(needed)));
    }

    // The type editor opened on a narrow cell shows the start of its text.
    void typeEditorShowsItsStart()
    {
        EntityItem* entity = pane.showNewTable({}, {"a"});
        entity->setAttributeType(1, QStringLiteral("timestamp without time zone"));
        pane.widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        pane.settle();
        QTableView* view = pane.grid("tableViewColumns");
        // Forty pixels is far narrower than the type, so which part the editor shows is
        // observable.
        view->setColumnWidth(1, 40);
        view->edit(view->model()->index(1, 1));
        pane.settle();
        // The delegate's editor is created under the grid's viewport.
        auto* combo = view->viewport()->findChild<QComboBox*>();
        QVERIFY(combo && combo->lineEdit());
        QCOMPARE(combo->lineEdit()->text(), QStringLiteral("timestamp without time zone"));
        QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }

    void focusedFieldsSurviveARefresh()
    {
        EntityItem* entity = pane.showNewTable({}, {"note"});
        // The window must be active for focus to land; QTRY_VERIFY waits until it does.
        pane.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.window.get()));
        auto* tabs = pane.widget<QTabWidget>("tabWidget");
        auto* name = pane.widget<QLineEdit>("lineEditTable");
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // Moves the cursor to the end without selecting, so the typed keys append rather than
        // replace.
        name->end(false);
        QTest::keyClicks(name, "_new");
        // A change made in the model behind the form's back: the refresh must show it in the
        // unfocused comment field while keeping the focused name field's typing.
        details->shownTable()->setComment("changed elsewhere");
        details->refresh();
        QCOMPARE(name->text(), entity->title() + "_new");
        QCOMPARE(pane.widget<QPlainTextEdit>("plainTextEditTableComments")->toPlainText(),
                 QStringLiteral("changed elsewhere"));

        // The column comment editor writes at every keystroke and keeps its
        // text through a refresh while it has the focus.
        tabs->setCurrentIndex(1);
        // Row 1 is "note"; the comment editor works on the current column.
        pane.grid("tableViewColumns")->setCurrentIndex(pane.model("tableViewColumns")->index(1, 0));
        ColumnItem* note = details->shownTable()->columns().at(1);
        auto* comment = pane.widget<QPlainTextEdit>("plainTextEdit");
        comment->setFocus();
        QTRY_VERIFY(comment->hasFocus());
        // Each keystroke is written to the column at once, with no refresh or focus change needed.
        QTest::keyClick(comment, Qt::Key_A);
        QCOMPARE(note->comment(), QStringLiteral("a"));
        QTest::keyClicks(comment, "bc");
        QCOMPARE(note->comment(), QStringLiteral("abc"));
        // Overwritten in the model while the editor has focus; the refresh keeps the editor's
        // "abc".
        note->setComment("overwritten");
        details->refresh();
        QCOMPARE(comment->toPlainText(), QStringLiteral("abc"));
        // Unfocused, the editor follows the current column again.
        name->setFocus();
        QTRY_VERIFY(!comment->hasFocus());
        details->refresh();
        QCOMPARE(comment->toPlainText(), QStringLiteral("overwritten"));
    }

    void renamesGoThroughTheWindow()
    {
        EntityItem* entity = pane.showNewTable();
        TableItem* table = details->shownTable();
        const QString oldName = table->name();
        // Records rename requests; each carries the object kind, its id and the new name.
        QSignalSpy renames(details, &TableDetailsController::objectRenameRequested);
        pane.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.window.get()));
        auto* name = pane.widget<QLineEdit>("lineEditTable");
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());

        // Blanks are refused; the stored name comes back once the field
        // lets go of the focus.
        name->selectAll();
        // The name is replaced by blanks and confirmed, then focus moves away, at which point the
        // stored name must return.
        QTest::keyClicks(name, "   ");
        QTest::keyClick(name, Qt::Key_Return);
        pane.widget<QLineEdit>("lineEditSchema")->setFocus();
        QTRY_VERIFY(!name->hasFocus());
        pane.settle();
        QCOMPARE(name->text(), oldName);
        // Surrounding blanks only: nothing to do.
        name->setText("  " + oldName + " ");
        emit name->editingFinished();
        QCOMPARE(renames.count(), 0);
        QCOMPARE(table->name(), oldName);

        // A rename reaches the model, the entity and the explorer.
        name->setText("  orders ");
        emit name->editingFinished();
        QCOMPARE(renames.count(), 1);
        // The requested name arrives trimmed.
        QCOMPARE(renames.at(0), (QVariantList{"table", table->id(), "orders"}));
        QCOMPARE(table->name(), QStringLiteral("orders"));
        QCOMPARE(entity->title(), QStringLiteral("orders"));
        pane.settle();
        QCOMPARE(name->text(), QStringLiteral("orders"));
        const QAbstractItemModel* explorer = pane.widget<QTreeView>("treeViewProject")->model();
        // Searches the whole explorer tree (-1 means no hit limit) and expects exactly one node
        // with the new name.
        QCOMPARE(explorer->match(explorer->index(0, 0), Qt::DisplayRole, "orders", -1,
                                 Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    }

    // A view's Columns grid edits the entity's rows and nothing in the model.
    void viewRowEditsReachTheEntityOnly()
    {
        // A view rather than a table: shownView() is set and the rows belong to the entity alone.
        EntityItem* entity = pane.scene()->addViewAt(QPointF(0, 0));
        entity->addAttribute("code", "VARCHAR");
        entity->addAttribute("amount", "NUMERIC(9,3)");
        QVERIFY(pane.select(entity));
        QVERIFY(details->shownView());
        // A JSON snapshot of the project, compared at the end to prove no view edit touched the
        // model.
        const QString before = pane.json(details->shownProject()->toJson());
        // View rows have seven cells, one more than the six of a table's rows.
        QCOMPARE(pane.texts("tableViewColumns", 1), (QStringList{"amount", "NUMERIC", "", "9", "3", "", ""}));
        // The governance grid has no rows for a view.
        QCOMPARE(pane.model("tableView")->rowCount(), 0);

        pane.edit("tableViewColumns", 0, 2, "12");
        // A junk length after a valid one leaves VARCHAR(12), as for tables.
        pane.edit("tableViewColumns", 0, 2, "x");
        QCOMPARE(entity->attributeType(0), QStringLiteral("VARCHAR(12)"));
        QCOMPARE(pane.texts("tableViewColumns", 0).value(2), QStringLiteral("12"));
        // Clearing the scale turns NUMERIC(9,3) into NUMERIC(9).
        pane.edit("tableViewColumns", 1, 4, "");
        QCOMPARE(entity->attributeType(1), QStringLiteral("NUMERIC(9)"));
        pane.edit("tableViewColumns", 1, 0, "total ");
        QCOMPARE(entity->attributeName(1), QStringLiteral("total"));
        // The current row survives the rename.
        QCOMPARE(pane.view("tableViewColumns")->currentIndex().row(), 1);
        QVERIFY(!entity->attributeIsPrimaryKey(0) && !entity->attributeIsForeignKey(0));
        QCOMPARE(pane.json(details->shownProject()->toJson()), before);
    }

    // Switching the dialect changes the option rows; values stored under
    // other keys survive and come back.
    void physicalOptionsFollowTheDialect()
    {
        pane.showNewTable();
        TableItem* table = details->shownTable();
        auto* dialect = pane.widget<QComboBox>("comboBoxDatabase");
        // Selects a dialect by its display text and lets the deferred refresh run.
        const auto choose = [&](const char* name) {
            dialect->setCurrentText(name);
            pane.settle();
        };
        choose("PostgreSQL");
        QCOMPARE(pane.texts("tableViewPhysical", 0), (QStringList{"Tablespace", ""}));
        pane.edit("tableViewPhysical", 0, 1, " fast_disk");
        // Physical values are stored under a per-dialect property key, untrimmed.
        QCOMPARE(table->property("tablespace"), QStringLiteral(" fast_disk"));
        choose("MySQL");
        QCOMPARE(pane.texts("tableViewPhysical", 0), (QStringList{"Engine", ""}));
        pane.edit("tableViewPhysical", 0, 1, "InnoDB");
        choose("PostgreSQL");
        // Back on PostgreSQL its stored value reappears, while the MySQL value stays stored under
        // its own key.
        QCOMPARE(pane.texts("tableViewPhysical", 0), (QStringList{"Tablespace", " fast_disk"}));
        QCOMPARE(table->property("engine"), QStringLiteral("InnoDB"));
        choose("Conceptual ER");
        // The conceptual dialect offers no physical options.
        QCOMPARE(pane.model("tableViewPhysical")->rowCount(), 0);
    }

    // Check boxes and the classification write without a refresh.
    void governanceMarks()
    {
        pane.showNewTable({}, {"email", "city"});
        const QList<ColumnItem*> columns = details->shownTable()->columns();
        // Row 2 is made current so the check at the end shows the edits left it in place.
        pane.grid("tableView")->setCurrentIndex(pane.model("tableView")->index(2, 0));
        const int before = details->refreshCount();
        // Unchecking cell 5 of the Columns grid clears nullable for row 1.
        pane.edit("tableViewColumns", 1, 5, Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!columns.at(1)->nullable());
        // In the governance grid, cells 1, 2 and 3 carry personal, sensible and classification;
        // row 1's personal mark is set and later cleared while sensible stays.
        pane.edit("tableView", 1, 1, Qt::Checked, Qt::CheckStateRole);
        pane.edit("tableView", 1, 2, Qt::Checked, Qt::CheckStateRole);
        pane.edit("tableView", 2, 3, " PII ");
        pane.edit("tableView", 1, 1, Qt::Unchecked, Qt::CheckStateRole);
        QVERIFY(!columns.at(1)->personal() && columns.at(1)->sensible());
        QVERIFY(!columns.at(0)->sensible() && !columns.at(2)->personal() && !columns.at(2)->sensible());
        // The classification is stored untrimmed.
        QCOMPARE(columns.at(2)->classification(), QStringLiteral(" PII "));
        // None of these writes triggered a refresh.
        QCOMPARE(details->refreshCount(), before);
        QCOMPARE(pane.view("tableView")->currentIndex().row(), 2);
    }

    void keyMarksFollowTheConstraints()
    {
        EntityItem* entity = pane.showNewTable({}, {"a", "b", "c"});
        TableItem* table = details->shownTable();
        const QList<ColumnItem*> columns = table->columns();
        ConstraintItem* primary = table->constraintOfType(ConstraintItem::PrimaryKey);
        // A two-column primary key and a unique key overlapping it on column 1, so row 1 should
        // carry both marks.
        primary->setColumns({columns.at(0)->id(), columns.at(1)->id()});
        ConstraintItem* unique = table->addConstraint();
        unique->setType(ConstraintItem::Unique);
        unique->setColumns({columns.at(1)->id()});
        // A foreign key of a relationship marks its rows with the
        // relationship's id; a row marked by an unknown edge keeps its mark.
        ConstraintItem* foreign = table->addConstraint();
        foreign->setType(ConstraintItem::ForeignKey);
        foreign->setColumns({columns.at(2)->id()});
        // The relationship links the foreign key constraint to this table, so its id becomes the
        // mark on row 2.
        RelationshipItem* relationship = details->shownModel()->addRelationship();
        relationship->setConstraintId(foreign->id());
        relationship->setToTableId(table->id());
        // Row 3 is marked with an edge id that no relationship has.
        entity->setAttributeForeignKey(3, "edge-without-relationship");
        // Still nullable before the refresh; joining the primary key makes it not nullable
        // afterwards.
        QVERIFY(columns.at(1)->nullable());
        details->refresh();

        QVERIFY(entity->attributeIsPrimaryKey(0) && !entity->attributeIsUniqueKey(0));
        QVERIFY(entity->attributeIsPrimaryKey(1) && entity->attributeIsUniqueKey(1));
        QVERIFY(!columns.at(1)->nullable());
        QCOMPARE(entity->attributeFkEdgeId(2), relationship->id());
        // Emptying the foreign key clears row 2's mark and edge id, while row 3's unknown edge is
        // left as it was.
        foreign->setColumns({});
        details->refresh();
        QVERIFY(!entity->attributeIsForeignKey(2));
        QCOMPARE(entity->attributeFkEdgeId(2), QString());
        QCOMPARE(entity->attributeFkEdgeId(3), QStringLiteral("edge-without-relationship"));
    }

    void comboEditors_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("shown");
        // Each row gives the provider's items, whether free text is allowed, the cell's text, the
        // expected entries and the text the editor shows.
        QTest::newRow("listed") << QStringList{"A", "B"} << false << "B" << QStringList{"A", "B"} << "B";
        // "b" differs from "B" by case, so it counts as unlisted and is put first.
        QTest::newRow("unlisted comes first") << QStringList{"A", "B"} << true << "b" << QStringList{"b", "A", "B"}
                                              << "b";
        // With an empty cell and a fixed list the first item shows, and writing it back changes
        // the cell once.
        QTest::newRow("empty cell, fixed list") << QStringList{"A", "B"} << false << "" << QStringList{"A", "B"}
                                                << "A";
        QTest::newRow("no items, free text") << QStringList() << true << "MONEY" << QStringList{"MONEY"} << "MONEY";
    }

    // The editor offers the provider's items (the cell's own text first when
    // they lack it) and writes back only a changed text.
    void comboEditors()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, editable);
        QFETCH(QString, cell);
        QFETCH(QStringList, offered);
        QFETCH(QString, shown);
        QStandardItemModel itemModel(1, 1);
        itemModel.setItem(0, 0, new QStandardItem(cell));
        QWidget host;
        // The provider copies items and ignores the index, so every cell gets the same list.
        TextComboDelegate delegate(&host, [items](const QModelIndex&) { return items; }, editable);
        const QModelIndex index = itemModel.index(0, 0);
        // The unique_ptr is destroyed before host, which is declared earlier, so the editor is
        // deleted before its parent.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, QStyleOptionViewItem(), index));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(combo && combo->isEditable() == editable);
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        QCOMPARE(texts, offered);
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentText(), shown);
        QSignalSpy changes(&itemModel, &QStandardItemModel::itemChanged);
        delegate.setModelData(combo, &itemModel, index);
        // itemChanged fires only when the shown text differs from what the cell held.
        QCOMPARE(changes.count(), shown == cell ? 0 : 1);
        QCOMPARE(itemModel.item(0, 0)->text(), shown);
    }

    // A mappings row names its mapping by id and owner; a mapping removed
    // from the project is never reached through a stale row.
    void mappingRowsResolveByIdOnly()
    {
        pane.showNewTable();
        ProjectItem* project = details->shownProject();
        ModelItem* model = details->shownModel();
        MappingItem* top = project->addMapping();
        MappingItem* inModel = model->addMapping();
        details->refresh();
        // One row per mapping, the project's first, then the model's, then a trailing empty row.
        QStandardItemModel* mappings = pane.model("treeView");
        QCOMPARE(mappings->rowCount(), 3);
        QCOMPARE(details->mappingAt(0), top);
        QCOMPARE(details->mappingAt(1), inModel);
        QCOMPARE(details->mappingAt(2), nullptr); // the empty row
        // Only the owner's collection is asked.
        mappings->item(1, 0)->setData(QString(), TableDetailsController::OwnerRole);
        QCOMPARE(details->mappingAt(1), nullptr);
        // Gone from the project, gone from the row at once, before the
        // mapping object itself is destroyed.
        project->removeMapping(top->id());
        QCOMPARE(details->mappingAt(0), nullptr);
        pane.settle();
        QCOMPARE(details->mappingAt(0), nullptr);
    }

private:
    DetailsPane pane;
    TableDetailsController* details = nullptr;
};

QUILLMAP_TEST_MAIN(TestTableDetails)
#include "tst_tabledetails.moc"
