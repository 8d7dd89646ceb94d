/*
 * Drives the draw.io import and export commands of MainWindow through its menu actions, with
 * DialogHooks standing in for every dialog. The message hook records each box as "title: text" and
 * answers Discard to the unsaved-changes prompt, and per-call file hooks record "caption | filter"
 * and return the path the test chose. Each test writes or picks a file, triggers the action and
 * waits until the window is idle. It then compares the summarizeDiagram lines of the scene, the
 * status bar message and the recorded warnings. Helpers in the anonymous namespace build mxCell
 * XML by hand for tables, rows, connectors and pages, and init builds a fresh window that cleanup
 * destroys before the hooks are reset.
 */
#include "app/dialoghooks.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/erview.h"
#include "model/columnitem.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"
#include "model/tableitem.h"

#include "common/mainwindowparts.h"
#include "common/sceneitems.h"
#include "common/testfiles.h"
#include "common/testmain.h"
#include "interchange/drawiosummary.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// The draw.io commands of the File menu, through the window: the dialogs,
// the worker thread, the new project and the warnings.
class TestDrawioCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importMakesUntitledProject();
    void importTellsWhatCameIn();
    void importReadsCellsByColumn_data();
    void importReadsCellsByColumn();
    void importReadsCellsInsideCells_data();
    void importReadsCellsInsideCells();
    void importReadsDrawnTables_data();
    void importReadsDrawnTables();
    void fileCutOffWarns_data();
    void fileCutOffWarns();
    void failuresWarn_data();
    void failuresWarn();
    void exportThenImportKeepsTheDiagram();

private:
    // Installs an open-file hook that returns path, triggers the import action and waits for the
    // window to go idle; an empty path acts as a cancelled dialog.
    void runImport(const QString& path);
    void runExport(const QString& path);
    ERScene* scene() const { return canvasScene(window.get()); }

    // Rebuilt in init for each test, so nothing left on the canvas by one test reaches the next.
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;
    QStringList warnings; // "title: text"
    QStringList dialogs;  // "caption | filter"
};

void TestDrawioCommands::initTestCase()
{
    ThemeManager::instance().setTheme(ThemeKind::Light);
    QVERIFY(dir.isValid());
}

void TestDrawioCommands::init()
{
    warnings.clear();
    dialogs.clear();
    // Answering Discard to any Unsaved Changes box lets the commands go on replacing the canvas.
    // Every other box is recorded for the checks and answered Ok.
    DialogHooks::setMessageHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        if (title == QLatin1String("Unsaved Changes"))
            return QMessageBox::Discard;
        warnings << title + QLatin1String(": ") + text;
        return QMessageBox::Ok;
    });
    // Built after the hook is set, so a box raised while the window starts up is caught too.
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestDrawioCommands::cleanup()
{
    // Waiting first lets a running worker job end before the window it reports to is destroyed;
    // the hooks are reset only after that.
    QVERIFY(waitUntilIdle(window.get()));
    window.reset();
    DialogHooks::resetHooks();
}

void TestDrawioCommands::runImport(const QString& path)
{
    DialogHooks::setOpenFileNameHook([this, path](QWidget*, const QString& caption, const QString&, const QString& filter) {
        dialogs << caption + QLatin1String(" | ") + filter;
        return path;
    });
    windowAction(window.get(), "actionImport_from_Drawio")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
}

void TestDrawioCommands::runExport(const QString& path)
{
    DialogHooks::setSaveFileNameHook([this, path](QWidget*, const QString& caption, const QString&, const QString& filter) {
        dialogs << caption + QLatin1String(" | ") + filter;
        return path;
    });
    windowAction(window.get(), "actionExport_to_Drawio")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
}

void TestDrawioCommands::importMakesUntitledProject()
{
    // An entity loaded before the import shows that the import replaces the canvas. The five lines
    // are the three tables and two relationships of the file, with no trace of Old.
    scene()->loadFromJson(QJsonObject{{"entities", QJsonArray{QJsonObject{{"id", "old"}, {"title", "Old"}}}}});
    runImport(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/drawio/erd.xml"));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // Only the open-file dialog is shown, and this is its caption and the filters it offers.
    QCOMPARE(dialogs, QStringList{"Import ER Diagram from draw.io | draw.io (*.drawio *.xml);;XML (*.xml);;All files (*.*)"});

    const QStringList lines = summarizeDiagram(scene()->toJson(), false);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.contains(QStringLiteral("Customers: customer_id:int[P] | customer_name:char(50)")));
    QVERIFY(lines.contains(QStringLiteral("Customers -> Orders 0/3")));
    QVERIFY(lines.contains(QStringLiteral("Orders -> Shipments 0/3")));

    // A new untitled project without a file, the view on the whole diagram.
    QCOMPARE(scene()->currentFilePath(), QString());
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("labelFileName"))->text(), QStringLiteral("No file"));
    // The scene rect is the bounding rect of the items grown by 100 on each side.
    QCOMPARE(scene()->sceneRect(), scene()->itemsBoundingRect().adjusted(-100, -100, 100, 100));
    QStringList asked;
    // With no file path, saving asks for one under the caption Save Project; the hook answers with
    // a file in the temporary folder.
    DialogHooks::setSaveFileNameHook([&](QWidget*, const QString& caption, const QString&, const QString&) {
        asked << caption;
        return dir.filePath(QStringLiteral("imported.json"));
    });
    window->saveDiagram();
    QVERIFY(waitUntilIdle(window.get()));
    QCOMPARE(asked, QStringList{QStringLiteral("Save Project")});
    ProjectItem project;
    // Reading the saved file back through ProjectItem shows the default names the import gave the
    // project, model and diagram.
    QVERIFY(project.loadDocumentJson(QJsonDocument::fromJson(fileContents(dir.filePath(QStringLiteral("imported.json")))).object()));
    QCOMPARE(project.name(), QStringLiteral("Untitled Project"));
    QCOMPARE(project.models().size(), 1);
    QCOMPARE(project.models().first()->name(), QStringLiteral("Model 1"));
    QCOMPARE(project.models().first()->tables().size(), 3);
    QCOMPARE(project.models().first()->diagrams().first()->name(), QStringLiteral("Diagram 1"));
}

// The status bar says which pages came in and which did not.
void TestDrawioCommands::importTellsWhatCameIn()
{
    runImport(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/drawio/two-pages.drawio"));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(summarizeDiagram(scene()->toJson(), false).size(), 5);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Imported 3 entities and 2 relationships from page \"Schema\"; "
                            "page \"Context\" holds no tables"));

    // Two pages of tables drawn at the same place come in side by side.
    const QByteArray erd = fileContents(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/drawio/erd.xml"));
    // The new file is everything before the first <diagram, that page twice, then the closing tag.
    // Both pages therefore carry the same name and the same table positions.
    const qsizetype open = erd.indexOf("<diagram");
    const QByteArray page = erd.mid(open, erd.indexOf("</mxfile>") - open);
    const QString path = dir.filePath(QStringLiteral("two-table-pages.drawio"));
    writeFile(path, erd.left(open) + page + page + "</mxfile>");
    runImport(path);
    const QList<EntityItem*> boxes = itemsOfType<EntityItem>(*scene());
    QCOMPARE(boxes.size(), 6);
    // Every pair of the six boxes, fifteen in all, must be apart, so the copy of the page cannot
    // lie on top of the first.
    for (qsizetype a = 0; a < boxes.size(); ++a)
        for (qsizetype b = a + 1; b < boxes.size(); ++b)
            QVERIFY(!boxes.at(a)->sceneBoundingRect().intersects(boxes.at(b)->sceneBoundingRect()));
    // Both copies are named Page-1, so the message names that page twice.
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Imported 6 entities and 4 relationships from pages \"Page-1\" and \"Page-1\""));
}

namespace {

// Builds a vertex mxCell under parent with its geometry. id, value and style go into the XML as
// they are, without escaping.
QByteArray cell(const QByteArray& id, const QByteArray& parent, const QByteArray& value, const QByteArray& style,
                double x, double y, double width, double height)
{
    return "<mxCell id=\"" + id + "\" value=\"" + value + "\" style=\"" + style + "\" vertex=\"1\" parent=\"" + parent
           + "\"><mxGeometry x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) + "\" width=\""
           + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) + "\" as=\"geometry\"/></mxCell>";
}

// Builds an edge cell under cell 1 from source to target, ending in the ERmany arrow, with
// relative geometry and no points.
QByteArray connector(const QByteArray& id, const QByteArray& source, const QByteArray& target)
{
    return "<mxCell id=\"" + id + "\" style=\"edgeStyle=orthogonalEdgeStyle;endArrow=ERmany;\" edge=\"1\" parent=\"1\" source=\""
           + source + "\" target=\"" + target + "\"><mxGeometry relative=\"1\" as=\"geometry\"/></mxCell>";
}

// A shape=table table whose rows are a key cell (x 0), a type cell (x 40)
// and a name cell (x 120), each row given as "key|type|name"; an empty cell
// is left out of the file, as some tools save it, and a blank one kept.
QByteArray cellTable(const QByteArray& id, const QByteArray& title, double x, const QList<QByteArray>& rows)
{
    // The table is 30 high per row plus 30 for the title, matching startSize=30; six rows give
    // 210.
    QByteArray out = cell(id, "1", title, "shape=table;startSize=30;container=1;childLayout=tableLayout;", x, 0, 240,
                          30 * (rows.size() + 1));
    const QByteArray part = "shape=partialRectangle;connectable=0;fillColor=none;html=1;";
    for (int r = 0; r < rows.size(); ++r) {
        const QByteArray row = id + "-r" + QByteArray::number(r);
        out += cell(row, id, "", "shape=tableRow;horizontal=0;startSize=0;", 0, 30 * (r + 1), 240, 30);
        const QList<QByteArray> texts = rows.at(r).split('|');
        const double left[] = {0, 40, 120};
        const double width[] = {40, 80, 120};
        for (int c = 0; c < 3; ++c) {
            // value returns an empty array for a part the row string lacks, so "||notes" and a
            // short row alike leave the key and type cells out.
            if (!texts.value(c).isEmpty())
                out += cell(row + "-" + QByteArray::number(c), row, texts.value(c), part, left[c], 0, width[c], 30);
        }
    }
    return out;
}

// A table drawn as two columns: a narrow cell that holds the key markers on
// key rows and the type on the others, then the name; rows "cell|name".
QByteArray twoCellTable(const QByteArray& id, const QByteArray& title, const QList<QByteArray>& rows)
{
    // Every row string must hold a '|', since both parts are read with at. The cells are 40 and
    // 140 wide in a table 180 wide.
    QByteArray out = cell(id, "1", title, "shape=table;startSize=30;container=1;childLayout=tableLayout;", 0, 0, 180,
                          30 * (rows.size() + 1));
    const QByteArray part = "shape=partialRectangle;connectable=0;fillColor=none;html=1;";
    for (int r = 0; r < rows.size(); ++r) {
        const QByteArray row = id + "-r" + QByteArray::number(r);
        const QList<QByteArray> texts = rows.at(r).split('|');
        out += cell(row, id, "", "shape=tableRow;horizontal=0;startSize=0;", 0, 30 * (r + 1), 180, 30)
               + cell(row + "-0", row, texts.at(0), part, 0, 0, 40, 30)
               + cell(row + "-1", row, texts.at(1), part, 40, 0, 140, 30);
    }
    return out;
}

QByteArray page(const QByteArray& cells)
{
    // Wraps cells in one page named Page-1 after the root cell 0 and the layer cell 1, which the
    // helpers use as the top-level parent.
    return "<mxfile><diagram name=\"Page-1\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
           + cells + "</root></mxGraphModel></diagram></mxfile>";
}

} // namespace

// Key, type and name cells are told apart by what their columns hold, two
// rows never become one column, and the status line says what was numbered
// and which connectors were left out.
void TestDrawioCommands::importReadsCellsByColumn_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // the canvas, without positions
    QTest::addColumn<QString>("status");

    // The "||notes" row has no key or type cell in the file and is read as a column with no type,
    // as the expected line shows.
    const QByteArray prompts = cellTable("p", "Prompts", 0,
                                         {"PK|string|id", "|string|prompt", "|string|role", "|date|created_at",
                                          "FK|string|owner_id", "||notes"});
    QTest::newRow("key cells left out")
        << page(prompts)
        << QStringList{"Prompts: id:string[P] | prompt:string | role:string | created_at:date | owner_id:string[F] | notes"}
        << "Imported 1 entity and 0 relationships";
    // Key rows hold markers in the narrow cell and other rows a type, so the importer must tell
    // them apart by content: "PK,FK" becomes [PF], and id gets no type.
    QTest::newRow("a narrow cell of key markers or the type")
        << page(twoCellTable("p", "Prompts",
                             {"PK|id", "string|prompt", "string|role", "string|response", "date|created_at",
                              "FK|owner_id", "PK,FK|model_id", "date|updated_at"}))
        << QStringList{"Prompts: id[P] | prompt:string | role:string | response:string | created_at:date | "
                       "owner_id[F] | model_id[PF] | updated_at:date"}
        << "Imported 1 entity and 0 relationships";
    // A single space makes the key cell blank rather than absent. Names such as date and text must
    // still be read as names beside the type column.
    QTest::newRow("names that read as types")
        << page(cellTable("r", "Prompt Rules", 0, {"PK|string|ID", " |string|text", " |date|date", " |string|rule"}))
        << QStringList{"Prompt Rules: ID:string[P] | text:string | date:date | rule:string"}
        << "Imported 1 entity and 0 relationships";
    // The expected line shows repeated names compared without case and given the next free suffix.
    // The second row skips row_2, already used by the fourth column, and becomes row_3, and Row
    // becomes Row_4.
    QTest::newRow("repeated names numbered")
        << page(cellTable("o", "Orders", 0, {"PK|int|row", "|string|row", "|string|Row", "|int|row_2"}))
        << QStringList{"Orders: row:int[P] | row_3:string | Row_4:string | row_2:int"}
        << "Imported 1 entity and 0 relationships; 2 repeated column names numbered: \"row\" in \"Orders\"";

    // Connectors that end on junction shapes join no two tables.
    const QByteArray junctions = cellTable("a", "A", 0, {"PK|int|id"}) + cellTable("b", "B", 400, {"PK|int|id"})
                                 + cell("j1", "1", "", "ellipse;", 300, 0, 10, 10)
                                 + cell("j2", "1", "has", "rhombus;whiteSpace=wrap;", 300, 100, 60, 40)
                                 + connector("c1", "a-r0", "j1") + connector("c2", "j1", "b") + connector("c3", "a", "j2");
    QTest::newRow("junction connectors")
        << page(junctions) << QStringList{"A: id:int[P]", "B: id:int[P]"}
        << "Imported 2 entities and 0 relationships; 3 connectors do not join two tables";
    // Cutting before c2 drops c2 and c3, leaving c1 as the one stray connector. c4 runs between
    // two rows and counts as a relationship between the tables holding them.
    QTest::newRow("one connector left out")
        << page(junctions.left(junctions.indexOf("<mxCell id=\"c2\"")) + connector("c4", "a-r0", "b-r0"))
        << QStringList{"A: id:int[P]", "B: id:int[P]", "A -> B 0/3"}
        << "Imported 2 entities and 1 relationship; 1 connector does not join two tables";
}

void TestDrawioCommands::importReadsCellsByColumn()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(QString, status);
    const QString path = dir.filePath(QStringLiteral("cells.drawio"));
    writeFile(path, file);
    runImport(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(summarizeDiagram(scene()->toJson(), false), expected);
    QCOMPARE(window->statusBar()->currentMessage(), status);

    // Every row is a column of its own in the saved model.
    DialogHooks::setSaveFileNameHook([this](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath(QStringLiteral("cells.json"));
    });
    window->saveDiagram();
    QVERIFY(waitUntilIdle(window.get()));
    ProjectItem project;
    QVERIFY(project.loadDocumentJson(QJsonDocument::fromJson(fileContents(dir.filePath(QStringLiteral("cells.json")))).object()));
    QStringList columns;
    for (const TableItem* table : project.models().first()->tables()) {
        QStringList names;
        for (const ColumnItem* column : table->columns())
            names.append(column->name());
        columns.append(table->name() + QLatin1String(": ") + names.join(QLatin1String(" | ")));
    }
    // Turns each expected table line into bare names, so "id:string[P]" becomes "id" and "notes"
    // stays. Relationship lines have no ": " and are skipped.
    QStringList rows;
    for (const QString& line : expected) {
        if (line.contains(QLatin1String(": "))) {
            QStringList names;
            for (const QString& attribute : line.section(QLatin1String(": "), 1).split(QLatin1String(" | ")))
                names.append(attribute.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('['), 0, 0));
            rows.append(line.section(QLatin1String(": "), 0, 0) + QLatin1String(": ") + names.join(QLatin1String(" | ")));
        }
    }
    // Sorting both lists makes the comparison independent of the order the tables come in.
    columns.sort();
    rows.sort();
    QCOMPARE(columns, rows);
}

// Tables drawn inside a row of another table, and cells nested deep below
// a table with connectors on the deepest: each table reads its own rows
// only, no box hides another, and a connector belongs to the table its end
// lies in however deep, unless the cells above it run in a circle.
void TestDrawioCommands::importReadsCellsInsideCells_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // the canvas, without positions, sorted

    // Eight hundred tables, each inside the row of the one before, each with one cell "cN int".
    // The expected line for each holds just the column cN of type int.
    QByteArray nested;
    QStringList tables;
    QByteArray parent = "1";
    for (int i = 0; i < 800; ++i) {
        const QByteArray n = QByteArray::number(i);
        nested += cell("t" + n, parent, "T" + n, "shape=table;childLayout=tableLayout;", 10, 30, 160, 60)
                  + cell("r" + n, "t" + n, "", "shape=tableRow;", 0, 30, 160, 30)
                  + cell("k" + n, "r" + n, "c" + n + " int", "shape=partialRectangle;", 0, 0, 160, 30);
        tables << QStringLiteral("T%1: c%1:int").arg(i);
        parent = "r" + n;
    }
    tables.sort();
    QTest::newRow("tables nested row in row") << page(nested) << tables;

    // Top and Other are tables, then 300 plain cells hang one below the other from Top; with
    // circle set, d0 hangs from d299 instead, so the chain never reaches a table. Connectors start
    // at depths 299, 150 and 0 and end on Other.
    const auto chain = [](bool circle) {
        QByteArray cells = cell("t", "1", "Top", "shape=table;", 0, 0, 160, 60)
                           + cell("u", "1", "Other", "shape=table;", 400, 0, 160, 60);
        const int depth = 300;
        for (int i = 0; i < depth; ++i) {
            const QByteArray above = i == 0 ? QByteArray(circle ? "d299" : "t") : "d" + QByteArray::number(i - 1);
            cells += cell("d" + QByteArray::number(i), above, "", "rounded=0;", 1, 1, 10, 10);
        }
        for (const int from : {299, 150, 0})
            cells += connector("e" + QByteArray::number(from), "d" + QByteArray::number(from), "u");
        return page(cells);
    };
    // Sorted like the lines they are compared with. The three connectors give three relationships
    // from Top, and in the circle they give none.
    const QStringList linked{"Other: ", "Top -> Other 0/3", "Top -> Other 0/3", "Top -> Other 0/3", "Top: "};
    QTest::newRow("connectors from cells 300 deep") << chain(false) << linked;
    QTest::newRow("connectors from cells in a circle") << chain(true) << QStringList{"Other: ", "Top: "};
}

void TestDrawioCommands::importReadsCellsInsideCells()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    const QString path = dir.filePath(QStringLiteral("inside.drawio"));
    writeFile(path, file);
    runImport(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QStringList lines = summarizeDiagram(scene()->toJson(), false);
    lines.sort();
    QCOMPARE(lines, expected);

    QList<QRectF> boxes;
    for (const EntityItem* box : itemsOfType<EntityItem>(*scene()))
        boxes.append(box->sceneBoundingRect());
    // Once the boxes are sorted by left edge, the inner loop can stop at the first box starting
    // right of a, since no later box can overlap it. This keeps the check for 800 boxes far below
    // the 319,600 pairs.
    std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    for (qsizetype a = 0; a < boxes.size(); ++a) {
        for (qsizetype b = a + 1; b < boxes.size() && boxes.at(b).left() < boxes.at(a).right(); ++b)
            QVERIFY2(!boxes.at(a).intersects(boxes.at(b)), qPrintable(QStringLiteral("boxes %1 and %2").arg(a).arg(b)));
    }
}

// Diagrams drawn in the table styles people use (the editor's templates,
// and files drawn for these tests), each beside the tables, rows and
// relationships its drawing shows: every name, type, key and cardinality.
void TestDrawioCommands::importReadsDrawnTables_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected"); // the canvas, without positions
    // One row per .expected file in the drawio folder and its drawn subfolder, named by its base
    // name. The diagram is the .drawio of that name, or the .xml when there is none, and each
    // non-empty line of the .expected file is a summary line.
    const QDir data(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/drawio"));
    for (const QString& folder : {QStringLiteral("."), QStringLiteral("drawn")}) {
        const QDir dir(data.filePath(folder));
        for (const QFileInfo& truth : dir.entryInfoList({QStringLiteral("*.expected")}, QDir::Files, QDir::Name)) {
            const QString base = dir.filePath(truth.completeBaseName());
            const QString path = QFile::exists(base + QLatin1String(".drawio")) ? base + QLatin1String(".drawio")
                                                                                : base + QLatin1String(".xml");
            const QStringList expected =
                QString::fromUtf8(fileContents(truth.filePath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QTest::newRow(qPrintable(truth.completeBaseName())) << path << expected;
        }
    }
}

void TestDrawioCommands::importReadsDrawnTables()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    runImport(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(summarizeDiagram(scene()->toJson(), false), expected);

    // Exported to draw.io and imported again, it is the same diagram.
    const QString again = dir.filePath(QStringLiteral("again.drawio"));
    runExport(again);
    runImport(again);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(summarizeDiagram(scene()->toJson(), false), expected);
}

// A file cut off mid-way brings in what came before the cut, and a warning
// says so, with what was brought in.
void TestDrawioCommands::fileCutOffWarns_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain page") << false;
    QTest::newRow("compressed page") << true;
}

void TestDrawioCommands::fileCutOffWarns()
{
    QFETCH(bool, compressed);
    QByteArray cells;
    // Six tables A to F, 300 apart, each with a key row and a name row.
    for (int t = 0; t < 6; ++t) {
        const QByteArray id(1, char('a' + t));
        cells += cellTable(id, id.toUpper(), 300 * t, {"PK|int|id", "|string|name"});
    }
    QByteArray file = page(cells);
    // The plain file is cut where table D begins, so A, B and C come in whole and give three
    // lines.
    qsizetype cut = file.indexOf("<mxCell id=\"d\"");
    if (compressed) {
        const qsizetype start = file.indexOf("<mxGraphModel>");
        const qsizetype end = file.indexOf("</diagram>");
        // mid(4) drops the four-byte length that qCompress puts before the zlib data, and the rest
        // is stored as Base64 in the diagram element.
        const QByteArray payload = qCompress(file.mid(start, end - start), 9).mid(4).toBase64();
        file = "<mxfile><diagram name=\"Page-1\">" + payload + "</diagram></mxfile>";
        // A compressed page is cut two thirds of the way to </diagram>, where no table count is
        // fixed, so the test asks only for one to five boxes.
        cut = file.indexOf("</diagram>") * 2 / 3;
    }
    const QString path = dir.filePath(QStringLiteral("cut.drawio"));
    writeFile(path, file.left(cut));
    runImport(path);

    const QList<EntityItem*> boxes = itemsOfType<EntityItem>(*scene());
    QVERIFY(!boxes.isEmpty() && boxes.size() < 6);
    if (!compressed)
        QCOMPARE(summarizeDiagram(scene()->toJson(), false).size(), 3);
    for (const EntityItem* box : boxes)
        QVERIFY(box->title().size() == 1 && box->title().at(0) < QLatin1Char('A' + boxes.size()));
    const QString entities = boxes.size() == 1 ? QStringLiteral("1 entity") : QStringLiteral("%1 entities").arg(boxes.size());
    // The warning names what was imported, with entity in the singular for one box.
    QCOMPARE(warnings, QStringList{QStringLiteral("Import from draw.io: The draw.io file ends mid-way, as if cut off: "
                                                  "only the %1 and 0 relationships before the break were imported.")
                                       .arg(entities)});
}

// A failing converter's sentence reaches the user in a warning titled after
// the command, and the canvas keeps what it had.
void TestDrawioCommands::failuresWarn_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QByteArray>("content"); // of the file imported; export: an entity on the canvas or not
    QTest::addColumn<QString>("warning");
    QTest::newRow("import of a missing file") << true << QByteArray() << "Import from draw.io: Could not open the draw.io file.";
    QTest::newRow("import of no diagram") << true << QByteArray("hello") << "Import from draw.io: No draw.io diagram was found in the file.";
    // Cut inside the root element before any cell, so there is nothing to bring in.
    QTest::newRow("import of a file cut off before its cells")
        << true << QByteArray("<mxfile><diagram name=\"Page-1\"><mxGraphModel><ro")
        << "Import from draw.io: No draw.io diagram was found in the file: it ends mid-way, as if cut off.";
    // For export, empty content leaves the canvas empty, and "A" keeps the Kept entity but writes
    // into a folder that does not exist.
    QTest::newRow("export of an empty diagram") << false << QByteArray() << "Export to draw.io: Could not generate a draw.io ER diagram.";
    QTest::newRow("export into a missing folder") << false << QByteArray("A") << "Export to draw.io: Could not write the draw.io file.";
}

void TestDrawioCommands::failuresWarn()
{
    QFETCH(bool, import);
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    const QJsonObject kept{{"entities", QJsonArray{QJsonObject{{"id", "kept"}, {"title", "Kept"}}}}};
    scene()->loadFromJson(import || !content.isEmpty() ? kept : QJsonObject{});
    const QString path = dir.filePath(import ? QStringLiteral("bad.drawio") : QStringLiteral("no/such/out.drawio"));
    // Removes the file of an earlier row, so a row with empty content imports a missing file.
    QFile::remove(path);
    if (import && !content.isEmpty())
        writeFile(path, content);
    if (import)
        runImport(path);
    else
        runExport(path);
    QCOMPARE(warnings, QStringList{warning});
    // A failed import leaves only the entity that was there before.
    if (import)
        QCOMPARE(summarizeDiagram(scene()->toJson(), false), QStringList{QStringLiteral("Kept: ")});
    else
        QVERIFY(!QFile::exists(path));

    // Cancelling the dialog does nothing at all.
    warnings.clear();
    import ? runImport(QString()) : runExport(QString());
    QVERIFY(warnings.isEmpty());
}

void TestDrawioCommands::exportThenImportKeepsTheDiagram()
{
    // Titles, types and the label hold &, < and >, which must survive XML escaping. The view
    // entity and the 2/3 cardinality with its label must also come back.
    const QJsonObject diagram = QJsonDocument::fromJson(R"({"entities":[
        {"id":"c","title":"Customer & Co","x":0,"y":0,"attributes":[
            {"name":"id","type":"uuid","isPrimaryKey":true},{"name":"tags","type":"map<string,int>","isUniqueKey":true}]},
        {"id":"o","title":"Order","x":400,"y":0,"attributes":[
            {"name":"id","type":"int","isPrimaryKey":true},{"name":"customer_id","type":"uuid","isForeignKey":true,"fkEdgeId":"r"}]},
        {"id":"v","title":"Big orders","kind":"entity-view","x":400,"y":300}],
        "edges":[{"id":"r","from":"c","to":"o","startCard":2,"endCard":3,"label":"places <many>"}]})").object();
    QVERIFY(scene()->loadFromJson(diagram));
    const QStringList before = summarizeDiagram(scene()->toJson(), false);
    // Relationship lines give from, arrow, to, the start/end cardinality and the label.
    QVERIFY(before.contains(QStringLiteral("Customer & Co -> Order 2/3 places <many>")));

    const QString path = dir.filePath(QStringLiteral("out.drawio"));
    runExport(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // The first dialog recorded is the export's, with its caption and filters.
    QCOMPARE(dialogs.value(0), QStringLiteral("Export ER Diagram to draw.io | draw.io (*.drawio);;XML (*.xml);;All files (*.*)"));

    // Clearing the canvas first means the compared lines come from the imported file alone.
    scene()->loadFromJson(QJsonObject{});
    runImport(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(summarizeDiagram(scene()->toJson(), false), before);
}

QUILLMAP_TEST_MAIN(TestDrawioCommands)
#include "tst_drawiocommands.moc"
