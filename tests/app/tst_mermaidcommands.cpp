// File > Import from Mermaid and File > Export to Mermaid, driven through
// the main window with the file dialogs and message boxes answered.

#include "app/applicationsetup.h"
#include "app/dialoghooks.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "interchange/mermaidreader.h"
#include "model/diagramitem.h"
#include "model/modelitem.h"
#include "model/projectitem.h"

#include "common/mainwindowparts.h"
#include "common/sceneitems.h"
#include "common/testfiles.h"
#include "common/testmain.h"
#include "interchange/mermaidtestutil.h"
#include "readonlydir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The exact filter string the import command must pass to the open dialog; runImport records what
// the dialog received, and tests compare against this string, so a change to the filter list in
// the window must be mirrored here.
const QString importFilter = QStringLiteral("Mermaid (*.mmd *.mermaid *.md *.txt);;Markdown (*.md);;All files (*.*)");
// The filter expected from the export command, compared the same way as the import filter.
const QString exportFilter =
    QStringLiteral("Mermaid (*.mmd *.mermaid);;Markdown (*.md);;Text (*.txt);;All files (*.*)");

// QUILLMAP_TEST_DATA_DIR is joined to the "/mermaid/" literal at compile time, so it must expand
// to a string literal.
QString sharedFile(const char* name)
{
    return QStringLiteral(QUILLMAP_TEST_DATA_DIR "/mermaid/") + QLatin1String(name);
}

// The titles are sorted so comparisons do not depend on the order in which the scene returns its
// items.
QStringList entityTitles(const QGraphicsScene* scene)
{
    QStringList titles;
    for (const EntityItem* entity : itemsOfType<EntityItem>(*scene))
        titles << entity->title();
    titles.sort();
    return titles;
}

// The labels are read from the scene's JSON "edges" array rather than from items. An edge without
// a label contributes an empty string, so the list size still counts every edge.
QStringList edgeLabels(ERScene* scene)
{
    QStringList labels;
    for (const QJsonValue& edge : scene->toJson().value(QStringLiteral("edges")).toArray())
        labels << edge[QStringLiteral("label")].toString();
    labels.sort();
    return labels;
}

} // namespace

// init gives each test a fresh shown window with a message hook installed. runImport and runExport
// answer the file dialogs and record the caption and filter each dialog was opened with.
class TestMermaidCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importReplacesTheProject();
    void importTellsWhatCameIn();
    void importFailuresWarnAndKeepTheDiagram_data();
    void importFailuresWarnAndKeepTheDiagram();
    void cancelledDialogsDoNothing();
    void failedExportWarnsAndKeepsTheFile();
    void importThenExportKeepsTheDiagram();
    void importLinksOnlyKeysTheFileMarked_data();
    void importLinksOnlyKeysTheFileMarked();

private:
    void runImport(const QString& path);
    void runExport(const QString& path);
    ERScene* scene() const { return canvasScene(window.get()); }

    // This is rebuilt in init and destroyed in cleanup before the hooks are reset.
    std::unique_ptr<MainWindow> window;
    // One directory serves the whole test case, so files written by one test stay until the
    // process ends; tests use distinct names.
    QTemporaryDir dir;
    // Caption and filter are appended in call order by whichever file dialog hook runs, so an
    // import followed by an export yields two entries each.
    QStringList captions;
    QStringList filters;
    // Only message boxes with the Warning icon are recorded here, with titles and texts kept
    // index-aligned.
    QStringList warningTitles;
    QStringList warningTexts;
};

void TestMermaidCommands::initTestCase()
{
    setUpApplication();
    // The theme is fixed for the whole run; it is not changed per test.
    ThemeManager::instance().setTheme(ThemeKind::Light);
    QVERIFY(dir.isValid());
}

void TestMermaidCommands::init()
{
    captions.clear();
    filters.clear();
    warningTitles.clear();
    warningTexts.clear();
    // "Unsaved Changes" is answered with Discard so that opening or importing over an edited
    // diagram goes ahead without a save prompt. Every other box gets Ok.
    DialogHooks::setMessageHook([this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        if (title == QLatin1String("Unsaved Changes"))
            return QMessageBox::Discard;
        if (icon == QMessageBox::Warning) {
            warningTitles << title;
            warningTexts << text;
        }
        return QMessageBox::Ok;
    });
    window = std::make_unique<MainWindow>();
    window->show();
    // Actions are triggered only after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMermaidCommands::cleanup()
{
    // Pending work is drained before the window is destroyed. The null check covers a test where
    // init stopped before creating the window.
    if (window)
        QVERIFY(waitUntilIdle(window.get()));
    window.reset();
    // The hooks are reset only after the window is gone, so anything shown while it closes is
    // still answered.
    DialogHooks::resetHooks();
}

// The status bar says what an import brought in and what it left out.
void TestMermaidCommands::importTellsWhatCameIn()
{
    // This file holds three erDiagram blocks and one block of another diagram type, which the
    // status message counts separately.
    runImport(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/mermaid/09-documentation-chapters.md"));
    QVERIFY2(warningTexts.isEmpty(), qPrintable(warningTexts.join(QLatin1Char('\n'))));
    QCOMPARE(canvasScene(window.get())->toJson().value(QStringLiteral("entities")).toArray().size(), 6);
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("Imported 6 entities and 7 relationships from 3 diagram blocks; "
                            "1 block of other diagram types not read"));
}

void TestMermaidCommands::runImport(const QString& path)
{
    // Whatever path the hook returns is what the command receives; an empty path makes the dialog
    // look cancelled.
    DialogHooks::setOpenFileNameHook([this, path](QWidget*, const QString& caption, const QString&,
                                                  const QString& filter) {
        captions << caption;
        filters << filter;
        return path;
    });
    // The action is looked up by object name, and waitUntilIdle lets queued work settle before the
    // caller asserts.
    windowAction(window.get(), "actionImport_from_Mermaid")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
}

void TestMermaidCommands::runExport(const QString& path)
{
    DialogHooks::setSaveFileNameHook([this, path](QWidget*, const QString& caption, const QString&,
                                                  const QString& filter) {
        captions << caption;
        filters << filter;
        return path;
    });
    windowAction(window.get(), "actionExport_to_Mermaid")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
}

void TestMermaidCommands::importReplacesTheProject()
{
    // An open project with a saved file and a second model.
    const QString projectPath = dir.filePath(QStringLiteral("before.json"));
    {
        // The project only exists inside this block, to produce before.json; the window loads it
        // from disk afterwards.
        ProjectItem project;
        project.setName(QStringLiteral("Before"));
        for (const char* name : {"First", "Second"}) {
            ModelItem* model = project.addModel();
            model->setName(QLatin1String(name));
            model->addDiagram()->setName(QStringLiteral("Only"));
        }
        writeFile(projectPath, QJsonDocument(project.toDocumentJson()).toJson());
    }
    // This hook ignores caption and filter, so loading the project adds nothing to captions or
    // filters; the later comparisons see only the import.
    DialogHooks::setOpenFileNameHook([projectPath](QWidget*, const QString&, const QString&, const QString&) {
        return projectPath;
    });
    window->loadDiagram();
    QVERIFY(waitUntilIdle(window.get()));
    QCOMPARE(scene()->currentFilePath(), projectPath);

    runImport(sharedFile("05-front-matter-direction.mmd"));
    QCOMPARE(captions, QStringList{QStringLiteral("Import ER Diagram from Mermaid")});
    QCOMPARE(filters, QStringList{importFilter});
    QVERIFY(warningTitles.isEmpty());
    QCOMPARE(entityTitles(scene()),
             (QStringList{"CARRIER", "PARCEL", "PRODUCT", "RETURN-REQUEST", "SHIPMENT", "STOCK-LEVEL", "WAREHOUSE"}));
    QCOMPARE(edgeLabels(scene()).size(), 6);
    // The imported diagram is not tied to before.json, so a later save must ask for a path instead
    // of overwriting that file.
    QVERIFY(scene()->currentFilePath().isEmpty());
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("labelFileName"))->text(), QStringLiteral("No file"));
    const QRectF bounds = scene()->itemsBoundingRect();
    // The scene rectangle is the items' bounds grown by 100 on every side. For example, bounds at
    // (0,0) of size 500×300 become (-100,-100) of size 700×500.
    QCOMPARE(scene()->sceneRect(), bounds.adjusted(-100, -100, 100, 100));

    // One untitled project holds the imported diagram.
    const QString saved = dir.filePath(QStringLiteral("imported.json"));
    DialogHooks::setSaveFileNameHook([saved](QWidget*, const QString&, const QString&, const QString&) {
        return saved;
    });
    window->saveDiagramAs();
    QVERIFY(waitUntilIdle(window.get()));
    ProjectItem project;
    // Reloading the saved JSON shows the import replaced both models with one default-named model
    // and diagram. It holds 7 tables, one per imported entity.
    QVERIFY(project.loadDocumentJson(QJsonDocument::fromJson(fileContents(saved)).object()));
    QCOMPARE(project.name(), QStringLiteral("Untitled Project"));
    QCOMPARE(project.models().size(), 1);
    QCOMPARE(project.models().first()->name(), QStringLiteral("Model 1"));
    QCOMPARE(project.models().first()->diagrams().size(), 1);
    QCOMPARE(project.models().first()->diagrams().first()->name(), QStringLiteral("Diagram 1"));
    QCOMPARE(project.models().first()->tables().size(), 7);
}

void TestMermaidCommands::importFailuresWarnAndKeepTheDiagram_data()
{
    // Each row pairs an input path with the single warning text it must produce.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("warning");
    // This file is never created in the temporary directory, so opening it fails.
    QTest::newRow("missing file") << dir.filePath(QStringLiteral("missing.mmd"))
                                  << "Could not open the Mermaid file.";
    QTest::newRow("no erDiagram") << QStringLiteral(QUILLMAP_TEST_DATA_DIR "/mermaid/forms/not-mermaid.txt")
                                  << "No Mermaid erDiagram was found in the file.";
    QTest::newRow("no entities") << QStringLiteral(QUILLMAP_TEST_DATA_DIR "/mermaid/forms/no-entities.mmd")
                                 << "The Mermaid file does not define any ER entities.";
}

void TestMermaidCommands::importFailuresWarnAndKeepTheDiagram()
{
    QFETCH(QString, path);
    QFETCH(QString, warning);
    // A table is added first so the test can show the failed import left the existing diagram
    // untouched.
    scene()->addTableAt(QPointF(10, 10));
    const QStringList before = entityTitles(scene());
    runImport(path);
    QCOMPARE(warningTitles, QStringList{QStringLiteral("Import from Mermaid")});
    QCOMPARE(warningTexts, QStringList{warning});
    QCOMPARE(entityTitles(scene()), before);
}

void TestMermaidCommands::cancelledDialogsDoNothing()
{
    scene()->addTableAt(QPointF(10, 10));
    const QStringList before = entityTitles(scene());
    // Both dialogs still open and record their caption and filter, but the empty paths mean
    // neither command changes anything or warns.
    runImport(QString());
    runExport(QString());
    QCOMPARE(captions, (QStringList{"Import ER Diagram from Mermaid", "Export ER Diagram to Mermaid"}));
    QCOMPARE(filters, (QStringList{importFilter, exportFilter}));
    QVERIFY(warningTitles.isEmpty());
    QCOMPARE(entityTitles(scene()), before);
}

void TestMermaidCommands::failedExportWarnsAndKeepsTheFile()
{
    scene()->addTableAt(QPointF(10, 10));
    // The parent folder does not exist, so the write fails before any file is touched.
    runExport(dir.filePath(QStringLiteral("no-such-folder/out.mmd")));
    QCOMPARE(warningTitles, QStringList{QStringLiteral("Export to Mermaid")});
    QCOMPARE(warningTexts, QStringList{QStringLiteral("Could not write the Mermaid file.")});

    // The second case uses an existing file inside a directory made read-only, to check that a
    // failed export leaves the old contents in place.
    QTemporaryDir locked;
    const QString path = locked.filePath(QStringLiteral("kept.mmd"));
    writeFile(path, "erDiagram\n    OLD\n");
    ReadOnlyDir readOnly(locked.path());
    // If ReadOnlyDir reports it could not lock the directory, the rest of the test is skipped
    // instead of failing.
    if (!readOnly.ok())
        QSKIP("this machine cannot make a directory read-only");
    runExport(path);
    // The second warning is appended to the first. The file must still hold its original bytes.
    QCOMPARE(warningTitles.size(), 2);
    QCOMPARE(fileContents(path), QByteArrayLiteral("erDiagram\n    OLD\n"));
}

// Mermaid to the canvas and back: entities, attributes, relationship ends,
// cardinalities and labels all come through.
void TestMermaidCommands::importThenExportKeepsTheDiagram()
{
    const QString source = sharedFile("08-styles-and-self-references.mmd");
    runImport(source);
    QVERIFY(warningTitles.isEmpty());
    const QString path = dir.filePath(QStringLiteral("again.mmd"));
    runExport(path);
    QVERIFY(warningTitles.isEmpty());

    // Entities (without keys: the import adds primary and foreign keys) and
    // relationships as lines, sorted: the scene writes in stacking order.
    const auto describe = [](const QString& file) {
        QList<MermaidEntity> entities;
        QList<MermaidRelationship> relationships;
        QStringList lines;
        if (!parseMermaidText(QString::fromUtf8(fileContents(file)), entities, relationships, nullptr))
            return lines;
        for (MermaidEntity& e : entities) {
            for (MermaidAttribute& a : e.attributes)
                a.isPrimaryKey = a.isForeignKey = false;
            lines << describeMermaidModel({e}, {});
        }
        for (const MermaidRelationship& r : std::as_const(relationships))
            lines << describeMermaidModel({}, {r});
        lines.sort();
        return lines;
    };
    const QStringList before = describe(source);
    // The source file has 7 entities and 11 relationships.
    QCOMPARE(before.size(), 7 + 11);
    QCOMPARE(describe(path), before);
}

void TestMermaidCommands::importLinksOnlyKeysTheFileMarked_data()
{
    QTest::addColumn<QString>("personKey");
    QTest::addColumn<bool>("linked");
    // Person's first attribute stands in for its key; its name says nothing
    // of a reference.
    QTest::newRow("unmarked") << QString() << false;
    // " PK" is inserted after "birthdate" in Person's first attribute line through the %1
    // placeholder.
    QTest::newRow("marked") << QStringLiteral(" PK") << true;
}

// The child's attribute named like the parent's first attribute becomes its
// foreign key only where the file marked that attribute as the key.
void TestMermaidCommands::importLinksOnlyKeysTheFileMarked()
{
    QFETCH(QString, personKey);
    QFETCH(bool, linked);
    const QString path = dir.filePath(QStringLiteral("person-effort.mmd"));
    // Effort also has a "birthdate" attribute, the same name as Person's first attribute. The
    // relationship is one-to-many with an empty label.
    writeFile(path, QStringLiteral("erDiagram\n"
                                   "    Person {\n        date birthdate%1\n        string city\n    }\n"
                                   "    Effort {\n        int age\n        date birthdate\n        string wave\n    }\n"
                                   "    Person ||--o{ Effort : \"\"\n")
                        .arg(personKey)
                        .toUtf8());
    runImport(path);
    QVERIFY(warningTitles.isEmpty());
    const QJsonObject diagram = scene()->toJson();
    QCOMPARE(diagram.value(QStringLiteral("edges")).toArray().size(), 1);
    const QString edgeId = diagram.value(QStringLiteral("edges")).toArray().first()[QStringLiteral("id")].toString();
    int foreignKeys = 0;
    for (const QJsonValue& entity : diagram.value(QStringLiteral("entities")).toArray()) {
        for (const QJsonValue& attribute : entity[QStringLiteral("attributes")].toArray()) {
            // An attribute counts as foreign if either its flag is set or it carries an edge id,
            // so a link shown through only one of the two is still caught.
            const bool isForeign = attribute[QStringLiteral("isForeignKey")].toBool()
                                   || !attribute[QStringLiteral("fkEdgeId")].toString().isEmpty();
            foreignKeys += isForeign;
            // Any foreign key found must be Effort's birthdate, tied to the diagram's only edge.
            if (isForeign) {
                QCOMPARE(entity[QStringLiteral("title")].toString(), QStringLiteral("Effort"));
                QCOMPARE(attribute[QStringLiteral("name")].toString(), QStringLiteral("birthdate"));
                QCOMPARE(attribute[QStringLiteral("fkEdgeId")].toString(), edgeId);
            }
        }
    }
    // Exactly one foreign key appears when the file marked Person's key, and none otherwise.
    QCOMPARE(foreignKeys, linked ? 1 : 0);
}

QUILLMAP_TEST_MAIN(TestMermaidCommands)
#include "tst_mermaidcommands.moc"
