// Damaged and hostile files, each a case that once crashed the application,
// lost data or moved something on every Save: Open must hold, and what Save
// writes must read back and write again to the same text. The fuzzers' finds
// join tests/data/hostile/ and are replayed here.

#include "app/dialoghooks.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/itemdrawing.h"
#include "diagram/slotitem.h"
#include "edges/edgeitem.h"
#include "model/filelimits.h"
#include "model/jsonfields.h"

#include "common/mainwindowparts.h"
#include "common/readerpasses.h"
#include "common/sceneitems.h"
#include "common/testfiles.h"
#include "common/testmain.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Directory of the replayed files, joined to the data directory at compile time; initTestCase
// fails if it holds no .json file, so the data-driven tests never run with zero rows.
const QString hostileDir = QStringLiteral(QUILLMAP_TEST_DATA_DIR "/hostile");

// QJsonDocument gives an empty object when the bytes are not valid JSON or their top level is not
// an object, so callers read missing keys as empty values and never fail here.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// The stored diagram contents of a saved project file, by id.
QHash<QString, QJsonObject> storedDiagrams(const QByteArray& projectFile)
{
    // Keyed by id, so two stored diagrams with one id collapse into one entry; a size of 2
    // therefore also shows that the saved ids differ.
    QHash<QString, QJsonObject> byId;
    const QJsonArray diagrams = parse(projectFile).value(QStringLiteral("diagrams")).toArray();
    for (const QJsonValue& value : diagrams)
        byId.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    return byId;
}

// Files beyond the limits, written as text.
QByteArray repeated(const QByteArray& element, qint64 count)
{
    // Reserves room for every element and a comma after each, which covers the count - 1 commas
    // used. For example, repeated("{}", 3) gives "[{},{},{}]", and a count of 0 gives "[]".
    QByteArray list;
    list.reserve(count * (element.size() + 1));
    for (qint64 i = 0; i < count; ++i) {
        if (i)
            list += ',';
        list += element;
    }
    return '[' + list + ']';
}

QByteArray entityWithRows(const QByteArray& id, qint64 rows)
{
    // For example, entityWithRows("a", 2) gives {"id":"a","attributes":[{},{}]}; each row is an
    // empty object, so only the count matters to the limits.
    return "{\"id\":\"" + id + "\",\"attributes\":" + repeated("{}", rows) + '}';
}

QByteArray diagramText(const QByteArray& entities, const QByteArray& edges = "[]")
{
    // Edges default to an empty list, so a diagram can be built from entities alone.
    return "{\"type\":\"er-diagram\",\"entities\":" + entities + ",\"edges\":" + edges + '}';
}

// bytes in gzip framing, as an .svgz holds them.
QByteArray gzipped(const QByteArray& bytes)
{
    // windowBits 15 + 16 makes zlib write a gzip header and trailer instead of zlib framing; an
    // init failure returns an empty array.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound plus slack is large enough for one deflate call with Z_FINISH to write the
    // whole stream.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // The output is trimmed to the bytes written, or to nothing if the stream did not finish, so a
    // failure shows as empty bytes and not as a truncated file.
    out.resize(status == Z_STREAM_END ? qsizetype(stream.total_out) : 0);
    deflateEnd(&stream);
    return out;
}

// Sorted so comparisons do not depend on entity order; an entity without a title contributes an
// empty string.
QStringList entityTitles(const QJsonObject& diagram)
{
    QStringList titles;
    for (const QJsonValue& entity : diagram.value(QStringLiteral("entities")).toArray())
        titles << entity.toObject().value(QStringLiteral("title")).toString();
    titles.sort();
    return titles;
}

} // namespace

// Drives a real MainWindow through the dialog hooks, so each Open, Save, import and export goes
// through the same code a user triggers, with message boxes recorded and never shown.
class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readersRoundTrip_data();
    void readersRoundTrip();
    void openSaveOpenSave_data();
    void openSaveOpenSave();
    void sharedDiagramIdKeepsBothContents();
    void sharedEntityIdKeepsEveryBox();
    void farItemsAreBounded();
    void hugeImportsAreRefused_data();
    void hugeImportsAreRefused();
    void hostileDrawingsImportFromImage_data();
    void hostileDrawingsImportFromImage();
    void oversizedFileIsRefused_data();
    void oversizedFileIsRefused();
    void parallelEdgesOpen();
    void longTitleIsShownCut();

private:
    void addFileRows();
    void open(const QString& path);
    void save(const QString& path);

    // Built fresh in init and destroyed in cleanup, so no test sees another's scene.
    std::unique_ptr<MainWindow> window;
    // One temporary directory for the whole run, so files written by one test or row are still
    // present for the next; rows that reuse a name remove it first.
    QTemporaryDir dir;
    // Each message box as "title: text", in the order shown; cleared in init and compared by most
    // tests.
    QStringList warnings;
};

void TestHostileFiles::initTestCase()
{
    // The theme is set once, before any window is built, so every window is created under the same
    // theme.
    ThemeManager::instance().setTheme(ThemeKind::Light);
    // Turns off debug output from every logging category for the test process.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QVERIFY(dir.isValid());
    // Checked here so that an empty or misplaced data directory fails loudly instead of passing
    // with no rows.
    QVERIFY(!QDir(hostileDir).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
}

void TestHostileFiles::init()
{
    warnings.clear();
    // Every message box is answered Ok without showing, so no test blocks on a dialog; the text is
    // kept for comparison.
    DialogHooks::setMessageHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        warnings << title + QStringLiteral(": ") + text;
        return QMessageBox::Ok;
    });
    // A new window each test; it is shown and exposed before use so that grab and painting work on
    // a real surface.
    window = std::make_unique<MainWindow>();
    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestHostileFiles::cleanup()
{
    // Pending work must finish before the window is destroyed; the hooks are reset after it is
    // gone, so the next init installs its own.
    if (window)
        QVERIFY(waitUntilIdle(window.get()));
    window.reset();
    DialogHooks::resetHooks();
}

void TestHostileFiles::addFileRows()
{
    QTest::addColumn<QString>("path");
    // Sorted by name so row order is stable between runs; each row's tag is the file name.
    const QStringList files = QDir(hostileDir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        QTest::newRow(qPrintable(file)) << QDir(hostileDir).filePath(file);
}

// Open, then the first repaint of the canvas.
void TestHostileFiles::open(const QString& path)
{
    // The open dialog is replaced by a hook returning the given path, so loadDiagram opens that
    // file without prompting.
    DialogHooks::setOpenFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    window->loadDiagram();
    QVERIFY(waitUntilIdle(window.get()));
    (void)window->grab();
}

void TestHostileFiles::save(const QString& path)
{
    // Same as open: the save dialog hook supplies the path, and saveDiagramAs writes there.
    DialogHooks::setSaveFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    window->saveDiagramAs();
    QVERIFY(waitUntilIdle(window.get()));
}

void TestHostileFiles::readersRoundTrip_data()
{
    addFileRows();
}

// The passes the fuzzers make: read, paint, write, read, write.
void TestHostileFiles::readersRoundTrip()
{
    // The bytes are first tried as a project; if the project reader accepts them, its two writes
    // must match and the diagram pass is skipped.
    QFETCH(QString, path);
    const QByteArray bytes = fileContents(path);
    const readerpasses::RoundTrip project = readerpasses::projectRoundTrip(bytes);
    if (project.read()) {
        QCOMPARE(project.second, project.first);
        return;
    }
    // A fresh scene, so the diagram pass starts from nothing left by the window.
    ERScene scene;
    const readerpasses::RoundTrip diagram = readerpasses::diagramRoundTrip(bytes, scene);
    // A file neither reader accepts fails here, because every replayed file must read as one or
    // the other.
    QVERIFY(diagram.read());
    QCOMPARE(diagram.second, diagram.first);
}

void TestHostileFiles::openSaveOpenSave_data()
{
    addFileRows();
}

// Through the window, as a user would: what Save wrote after Open is what
// the next Save writes after opening that.
void TestHostileFiles::openSaveOpenSave()
{
    QFETCH(QString, path);
    // Both outputs go to the shared temporary directory and are overwritten by each row.
    const QString first = dir.filePath(QStringLiteral("first.json"));
    const QString second = dir.filePath(QStringLiteral("second.json"));
    open(path);
    save(first);
    open(first);
    save(second);
    // Any message box during the four steps fails the row, with the recorded texts shown.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    // Guards the final comparison, which two empty files would pass.
    QVERIFY(!fileContents(first).isEmpty());
    // The first Save may normalise the hostile file; only the second must reproduce it exactly.
    QCOMPARE(fileContents(second), fileContents(first));
}

// Two models that both hold a diagram of one id, each with its own stored
// content: both contents survive Save and reopen, each on its own diagram.
void TestHostileFiles::sharedDiagramIdKeepsBothContents()
{
    // Two full cycles run, so the check covers what a saved file turns into, not only what the
    // hostile file turns into.
    open(QDir(hostileDir).filePath(QStringLiteral("shared-diagram-id-two-contents.json")));
    const QString saved = dir.filePath(QStringLiteral("shared.json"));
    save(saved);
    open(saved);
    const QString again = dir.filePath(QStringLiteral("shared-again.json"));
    save(again);

    const QHash<QString, QJsonObject> diagrams = storedDiagrams(fileContents(again));
    // Two entries after keying by id means the two diagrams left with distinct ids, one of them
    // still "d".
    QCOMPARE(diagrams.size(), 2);
    QVERIFY(diagrams.contains(QStringLiteral("d")));
    // Each diagram's contents are reduced to its sorted titles joined by commas; sorting the pair
    // makes the check indifferent to which diagram kept the id.
    QStringList contents;
    for (const QJsonObject& diagram : diagrams)
        contents << entityTitles(diagram).join(',');
    contents.sort();
    QCOMPARE(contents, (QStringList{QStringLiteral("bins"), QStringLiteral("orders")}));

    // Each model lists exactly one of the two diagrams.
    QSet<QString> listed;
    // Models live under data.models, apart from the stored diagram contents under the top-level
    // diagrams key.
    const QJsonArray models = parse(fileContents(again)).value("data").toObject().value("models").toArray();
    for (const QJsonValue& model : models) {
        const QJsonArray own = model.toObject().value(QStringLiteral("diagrams")).toArray();
        QCOMPARE(own.size(), 1);
        listed.insert(own.at(0).toObject().value(QStringLiteral("id")).toString());
    }
    // The listed ids must equal the stored ids, so each stored diagram belongs to one model and no
    // model points at a missing one.
    QCOMPARE(listed, QSet<QString>(diagrams.keyBegin(), diagrams.keyEnd()));
}

// Boxes sharing one id stay apart: each its own id and its own table, and
// two edges sharing one id stay two relationships.
void TestHostileFiles::sharedEntityIdKeepsEveryBox()
{
    // The file holds three boxes sharing one id and two edges sharing another.
    open(QDir(hostileDir).filePath(QStringLiteral("shared-entity-id.json")));
    const QList<EntityItem*> entities = itemsOfType<EntityItem>(*canvasScene(window.get()));
    QCOMPARE(entities.size(), 3);
    QSet<QString> ids;
    for (const EntityItem* entity : entities) {
        ids.insert(entity->id());
        // The last of the array keeps the id, and the edges go to it.
        if (entity->id() == QLatin1String("t"))
            QCOMPARE(entity->title(), QStringLiteral("third"));
    }
    // Three distinct ids among three boxes: each duplicate received an id of its own.
    QCOMPARE(ids.size(), 3);
    const QList<EdgeItem*> edges = itemsOfType<EdgeItem>(*canvasScene(window.get()));
    QCOMPARE(edges.size(), 2);
    // With only two edges, one inequality proves their ids differ.
    QVERIFY(edges.at(0)->id() != edges.at(1)->id());
    for (const EdgeItem* edge : edges)
        QCOMPARE(edge->fromEntity()->title(), QStringLiteral("third"));

    const QString saved = dir.filePath(QStringLiteral("entities.json"));
    save(saved);
    // The first model of the saved project; one table per box and one relationship per edge must
    // survive Save.
    const QJsonObject model =
        parse(fileContents(saved)).value("data").toObject().value("models").toArray().at(0).toObject();
    QCOMPARE(model.value(QStringLiteral("tables")).toArray().size(), 3);
    QCOMPARE(model.value(QStringLiteral("relationships")).toArray().size(), 2);
}

// Items a file puts absurdly far out are brought within the scene's bounds,
// and the grid over any exposed rectangle stays a bounded number of lines.
void TestHostileFiles::farItemsAreBounded()
{
    open(QDir(hostileDir).filePath(QStringLiteral("far-items.json")));
    ERScene* scene = canvasScene(window.get());
    // The bounds of every item after Open; empty would mean the far items were dropped instead of
    // brought in.
    const QRectF bounds = scene->itemsBoundingRect();
    QVERIFY(!bounds.isEmpty());
    // A square centred on the origin, 2.5 times the coordinate limit in each direction, must hold
    // everything.
    const double reach = jsonfields::CoordinateLimit * 2.5;
    QVERIFY2(QRectF(-reach, -reach, 2 * reach, 2 * reach).contains(bounds),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
    // The bound is checked on the items' own rectangle, on one of billions of units, and on one so
    // large that a per-unit line count would overflow; each must stay within twice MaxGridLines +
    // 1.
    for (const QRectF& exposed : {bounds, QRectF(-3e9, -3e9, 6e9, 6e9), QRectF(0, 0, 1e300, 1e300)})
        QVERIFY(ERScene::gridLines(exposed).size() <= 2 * (ERScene::MaxGridLines + 1));
}

// Each import stops with one sentence and leaves the canvas as it was.
void TestHostileFiles::hugeImportsAreRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");

    // Repeats a line with each index in place of %d, for example lines("E%d\n", 3) gives
    // "E0\nE1\nE2\n"; 100001 is one past the 100,000 the messages name.
    const auto lines = [](const char* format, int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray(format).replace("%d", QByteArray::number(i));
        return text;
    };
    const QString mermaid = QStringLiteral("Import from Mermaid: The file is too large to open: it holds over ");
    const char* const mermaidAction = "actionImport_from_Mermaid";
    QTest::newRow("mermaid entities") << mermaidAction << "mmd" << "erDiagram\n" + lines("E%d\n", 100001)
                                      << mermaid + "100,000 entities; at most 100,000 are supported.";
    QTest::newRow("mermaid rows") << mermaidAction << "mmd" << "erDiagram\nT {\n" + lines("int c%d\n", 100001) + "}\n"
                                  << mermaid + "100,000 rows in one entity; at most 100,000 are supported.";
    QTest::newRow("mermaid relationships") << mermaidAction << "mmd" << "erDiagram\n" + lines("A ||--o{ B : x\n", 100001)
                                           << mermaid + "100,000 relationships; at most 100,000 are supported.";

    // The page name "Big" is what the per-page message quotes.
    const QByteArray head = "<mxfile><diagram name=\"Big\">";
    QTest::newRow("draw.io tables")
        << "actionImport_from_Drawio" << "drawio"
        << head + "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
               + lines("<mxCell id=\"t%d\" value=\"T\" style=\"shape=table;\" vertex=\"1\" parent=\"1\"/>", 100001)
               + "</root></mxGraphModel></diagram></mxfile>"
        << "Import from draw.io: The file is too large to open: it holds over 100,000 entities; at most 100,000 are "
           "supported.";
    // zlib framing: qCompress without its four-byte length.
    QTest::newRow("draw.io page inflating past 64 MiB")
        << "actionImport_from_Drawio" << "drawio"
        << head + qCompress(QByteArray(65 * 1024 * 1024, ' ')).mid(4).toBase64() + "</diagram></mxfile>"
        << "Import from draw.io: The file is too large to open: page \"Big\" holds over 64 MiB once inflated; at most "
           "64 MiB are supported.";
    // Each page within its own limit, all of them beyond the file's.
    QByteArray pages = "<mxfile>";
    // 60 MiB each stays under the 64 MiB page limit, while five pages make 300 MiB, past the 256
    // MiB total.
    const QByteArray blank = qCompress(QByteArray(60 * 1024 * 1024, ' ')).mid(4).toBase64();
    for (int i = 0; i < 5; ++i)
        pages += "<diagram name=\"P\">" + blank + "</diagram>";
    QTest::newRow("draw.io pages inflating past 256 MiB together")
        << "actionImport_from_Drawio" << "drawio" << pages + "</mxfile>"
        << "Import from draw.io: The file is too large to open: its pages hold over 256 MiB once inflated; at most "
           "256 MiB are supported.";
    // Groups nested far deeper than any drawing, refused before the reader's
    // state grows with them; compressed, the same from a small file.
    const QByteArray nested = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + QByteArray("<g>").repeated(20000)
        + "<rect width=\"120\" height=\"60\"/>" + QByteArray("</g>").repeated(20000) + "</svg>";
    // One expected message serves both rows, so the compressed file must be refused with the same
    // sentence as the plain one.
    const QString tooDeep = QStringLiteral("Import from Image: The drawing cannot be read: its elements nest over 256 "
                                           "levels deep; at most 256 are supported.");
    QTest::newRow("SVG of 20,000 nested groups") << "actionImport_from_Image" << "svg" << nested << tooDeep;
    QTest::newRow("SVGZ of 20,000 nested groups") << "actionImport_from_Image" << "svgz" << gzipped(nested) << tooDeep;
    // Pipes and devices are refused unopened: opening a pipe waits for ever.
    const QString notRegular = QStringLiteral(" is not a regular file (it is a device, a pipe or a socket); only "
                                              "regular files are read and written.");
    // "fifo" and "/dev/zero" are not file contents: hugeImportsAreRefused turns them into a FIFO
    // at the row's path or into that device path.
    QTest::newRow("FIFO as Mermaid") << mermaidAction << "mmd" << QByteArray("fifo") << "Import from Mermaid: " + notRegular;
    QTest::newRow("FIFO as draw.io") << "actionImport_from_Drawio" << "drawio" << QByteArray("fifo")
                                     << "Import from draw.io: " + notRegular;
    QTest::newRow("FIFO as image") << "actionImport_from_Image" << "png" << QByteArray("fifo")
                                   << "Import from Image: " + notRegular;
    QTest::newRow("/dev/zero as Mermaid") << mermaidAction << "mmd" << QByteArray("/dev/zero")
                                          << "Import from Mermaid: " + notRegular;
    // A PNG whose header says 60,000 x 60,000 pixels: refused by its size,
    // with the sentence that says so, before anything is decoded.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(data.size());
        const QByteArray body = type + data;
        out.writeRawData(body.constData(), int(body.size()));
        out << quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        return bytes;
    };
    // Built here but used by the last row; both headers follow the PNG header layout of width,
    // height, bit depth, colour type and three zero method bytes.
    QByteArray header;
    QDataStream dimensions(&header, QIODevice::WriteOnly);
    dimensions << quint32(60000) << quint32(60000) << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    // 16 bits a channel: read one byte a pixel like any PNG file, and
    // refused by its size alone.
    QByteArray deepHeader;
    QDataStream deep(&deepHeader, QIODevice::WriteOnly);
    // Each side, 16,000, is under 20,000, but 16,000 x 16,000 is 256 million pixels, over the 200
    // million in all, so this row tests the total alone.
    deep << quint32(16000) << quint32(16000) << quint8(16) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    QTest::newRow("PNG of 16,000 x 16,000 pixels of 64 bits")
        << "actionImport_from_Image" << "png"
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", deepHeader)
               + chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + chunk("IEND", QByteArray())
        << "Import from Image: The image is too large to read: 16000 x 16000 pixels (at most 20000 on a side and "
           "200 million in all).";
    // 60,000 exceeds 20,000 on a side, so this row is refused by the per-side limit.
    QTest::newRow("PNG of 60,000 x 60,000 pixels")
        << "actionImport_from_Image" << "png"
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
               + chunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + chunk("IEND", QByteArray())
        << "Import from Image: The image is too large to read: 60000 x 60000 pixels (at most 20000 on a side and "
           "200 million in all).";
}

void TestHostileFiles::hugeImportsAreRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    // Replaces init's hook for these rows: a prompt about unsaved changes is answered Discard and
    // not recorded, so the warnings hold only the refusal.
    DialogHooks::setMessageHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        if (title == QLatin1String("Unsaved Changes"))
            return QMessageBox::Discard;
        warnings << title + QStringLiteral(": ") + text;
        return QMessageBox::Ok;
    });
    ERScene* scene = canvasScene(window.get());
    // The canvas holds one entity, "Kept", so the last check can show that a refused import left
    // it untouched.
    scene->loadFromJson(QJsonObject{{"entities", QJsonArray{QJsonObject{{"id", "kept"}, {"title", "Kept"}}}}});
    QString path = dir.filePath(QStringLiteral("huge.") + suffix);
    // The device is opened by its own path; nothing is written.
    if (content == "/dev/zero") {
        path = QString::fromLatin1(content);
    } else if (content == "fifo") {
        // mkfifo fails if the name exists, and an earlier row may have left a file or FIFO there;
        // 0600 makes it owner read and write.
        QFile::remove(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        // An earlier row may have left a FIFO of the same name.
        QFile::remove(path);
        writeFile(path, content);
    }
    // The not-a-regular-file messages name the path, which differs per row, so it is inserted
    // after the first ": ", giving "Import from Mermaid: <path> is not a regular file...".
    if (warning.startsWith(QLatin1String("Import from")) && warning.contains(QLatin1String(" is not a regular")))
        warning.insert(warning.indexOf(QLatin1String(": ")) + 2, path);
    DialogHooks::setOpenFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    windowAction(window.get(), qPrintable(action))->trigger();
    // A minute, since some rows must read or inflate tens of megabytes before refusing.
    QVERIFY(waitUntilIdle(window.get(), 60000));
    // Exactly one message, with the exact text: a second warning or a different sentence fails the
    // row.
    QCOMPARE(warnings, QStringList{warning});
    QCOMPARE(entityTitles(scene->toJson()), QStringList{QStringLiteral("Kept")});
}

// Drawings shaped to exhaust memory or to make the renderer open files
// outside them are read within bounds: a box with readable text imports as
// one table, boxes without any are refused with the reason.
void TestHostileFiles::hostileDrawingsImportFromImage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("entities");
    // A box with a title and one row of text, the shape that imports as a single table.
    const QByteArray box = "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" fill=\"none\" stroke=\"#000\"/>"
                           "<text x=\"20\" y=\"30\">Order</text><text x=\"20\" y=\"50\">id int</text>";
    // A huge box with no text: nothing to import, so the row expects zero entities and the
    // refusal.
    QTest::newRow("rect of 1e10") << QByteArray("<rect width=\"1e10\" height=\"1e10\" fill=\"none\" stroke=\"#000\"/>") << 0;
    // The box still imports when a vast rectangle lies far outside the drawing.
    QTest::newRow("rect of 1e300 far out")
        << QByteArray("<rect x=\"-1e300\" y=\"-1e300\" width=\"1e300\" height=\"1e300\"/>") + box << 1;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // An existing FIFO is accepted, since the name in the shared directory may have been made
    // already.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || QFileInfo::exists(fifo));
    QByteArray images;
    // Each target is referenced three ways: as an image href, as an image xlink:href and as a use
    // reference with a fragment.
    for (const QByteArray& target : {QFile::encodeName(fifo), QByteArray("/dev/zero"), QByteArray("/etc/passwd"),
                                     QByteArray("http://127.0.0.1:9/x.png")})
        images += "<image x=\"200\" y=\"10\" width=\"50\" height=\"50\" href=\"" + target + "\"/><image xlink:href=\""
            + target + "\" width=\"50\" height=\"50\"/><use xlink:href=\"" + target + "#x\"/>";
    QByteArray bands = "<rect width=\"300\" height=\"200\" fill=\"none\" stroke=\"#000\"/>";
    // Fifty thousand thin bands inside one 300 x 200 box, their y cycling from 30 to 179 by i %
    // 150, so they overlap heavily.
    for (int i = 0; i < 50000; ++i)
        bands += "<rect x=\"5\" y=\"" + QByteArray::number(30 + i % 150) + "\" width=\"290\" height=\"10\"/>";
    QTest::newRow("50,000 row bands in one box") << bands << 0;
    // A box without text: its title is looked for in a rendering.
    QTest::newRow("images of a FIFO, a device, a file and a URL")
        << images + "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" fill=\"none\" stroke=\"#000\"/>" << 0;
}

void TestHostileFiles::hostileDrawingsImportFromImage()
{
    QFETCH(QByteArray, body);
    QFETCH(int, entities);
    // The file is named from the row's tag with spaces turned to dashes, for example
    // "rect-of-1e10.svg".
    const QString path = dir.filePath(QStringLiteral("%1.svg").arg(QTest::currentDataTag()).replace(' ', '-'));
    writeFile(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"400\" "
                    "height=\"300\">" + body + "</svg>");
    DialogHooks::setOpenFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    // Counted before the import, so a refused row can check that nothing was added.
    const int before = int(itemsOfType<EntityItem>(*canvasScene(window.get())).size());
    windowAction(window.get(), "actionImport_from_Image")->trigger();
    QVERIFY(waitUntilIdle(window.get(), 60000));
    // A positive count means the import must succeed silently with that many entities on the
    // canvas.
    if (entities > 0) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QCOMPARE(itemsOfType<EntityItem>(*canvasScene(window.get())).size(), entities);
    } else {
        // Otherwise exactly one warning, ending with the not-a-diagram reason, and the entity
        // count unchanged.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith("does not look like a diagram."), qPrintable(warnings.first()));
        QCOMPARE(itemsOfType<EntityItem>(*canvasScene(window.get())).size(), before);
    }
}

void TestHostileFiles::oversizedFileIsRefused_data()
{
    using namespace filelimits;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // "sparse" is not content: the test body makes a file one byte past the size limit without
    // writing it.
    QTest::newRow("bytes") << QByteArray("sparse") << tooLargeText(Measure::FileBytes, MaxFileBytes + 1);
    QTest::newRow("entities") << diagramText(repeated("{}", MaxEntities + 1))
                              << tooLargeText(Measure::Entities, MaxEntities + 1);
    QTest::newRow("rows of one entity") << diagramText('[' + entityWithRows("a", MaxRowsPerEntity + 1) + ']')
                                        << tooLargeText(Measure::RowsInEntity, MaxRowsPerEntity + 1);
    // Each entity within its own limit, all of them beyond the total.
    const qint64 full = MaxRows / MaxRowsPerEntity + 1;
    QTest::newRow("rows in all") << diagramText(repeated(entityWithRows("b", MaxRowsPerEntity), full))
                                 << tooLargeText(Measure::Rows, full * MaxRowsPerEntity);
    // Two entities, both of id "c" with one row each, and one edge more than allowed, each from
    // "c" to "c"; only the edge count is over.
    QTest::newRow("edges") << diagramText(repeated(entityWithRows("c", 1), 2),
                                          repeated("{\"from\":\"c\",\"to\":\"c\"}", MaxEdges + 1))
                           << tooLargeText(Measure::Edges, MaxEdges + 1);
    // An object with only annotations, one more than allowed.
    QTest::newRow("annotations") << QByteArray("{\"annotations\":" + repeated("{\"kind\":\"text-item\"}", MaxAnnotations + 1)
                                               + '}')
                                 << tooLargeText(Measure::Annotations, MaxAnnotations + 1);
    QTest::newRow("project columns")
        << QByteArray("{\"type\":\"quill-project\",\"data\":{\"models\":[{\"tables\":[{\"columns\":"
                      + repeated("{}", MaxRowsPerEntity + 1) + "}]}]}}")
        << tooLargeText(Measure::RowsInEntity, MaxRowsPerEntity + 1);
    QTest::newRow("project diagram")
        << QByteArray("{\"type\":\"quill-project\",\"data\":{},\"diagrams\":[{\"id\":\"d\",\"entities\":"
                      + repeated("{}", MaxEntities + 1) + "}]}")
        << tooLargeText(Measure::Entities, MaxEntities + 1);
    // Lists of the wrong JSON type would read as empty: refused, saying which.
    QTest::newRow("diagram entities not a list")
        << QByteArray("{\"type\":\"er-diagram\",\"entities\":{\"id\":\"a\"}}")
        << QStringLiteral("The diagram cannot be opened: its \"entities\" is not a list of objects.");
    QTest::newRow("project data not an object") << QByteArray("{\"type\":\"quill-project\",\"data\":[]}")
                                                 << QStringLiteral("The project cannot be opened: its \"data\" is not an object.");
    QTest::newRow("project models of numbers")
        << QByteArray("{\"type\":\"quill-project\",\"data\":{\"models\":[1,2]}}")
        << QStringLiteral("The project cannot be opened: its \"models\" is not a list of objects.");
    // The model number counts from 1, so the second model is model 2.
    QTest::newRow("model tables a text")
        << QByteArray("{\"type\":\"quill-project\",\"data\":{\"models\":[{},{\"tables\":\"t\"}]}}")
        << QStringLiteral("The project cannot be opened: its \"tables\" of model 2 is not a list of objects.");
}

// A refused file leaves the open project and its Save path as they were.
void TestHostileFiles::oversizedFileIsRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    // A known file is opened and saved first, so the window has an open project and a Save path to
    // keep.
    open(QDir(hostileDir).filePath(QStringLiteral("shared-entity-id.json")));
    const QString before = dir.filePath(QStringLiteral("before.json"));
    save(before);
    // Messages from that setup are dropped, so only the refusal is compared.
    warnings.clear();

    const QString hostile = dir.filePath(QStringLiteral("oversized.json"));
    if (file == "sparse") {
        QFile sparse(hostile);
        // resize extends the file to one byte past the limit without writing its contents, so the
        // size check is reached without building a large buffer.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(filelimits::MaxFileBytes + 1));
    } else {
        writeFile(hostile, file);
    }
    open(hostile);
    // Open prefixes its message box title, so the whole warning is "Open: " followed by the
    // limit's text.
    QCOMPARE(warnings, QStringList(QStringLiteral("Open: ") + message));
    // The Save path still points at the file saved before the refused Open.
    QCOMPARE(canvasScene(window.get())->currentFilePath(), before);

    const QString after = dir.filePath(QStringLiteral("after.json"));
    save(after);
    // Saving again writes the same bytes as before, showing the refused file changed nothing in
    // the project.
    QCOMPARE(fileContents(after), fileContents(before));
}

// Parallel relationships each get slots of their own; the next Open clears them.
void TestHostileFiles::parallelEdgesOpen()
{
    const int count = 3000;
    const QString path = dir.filePath(QStringLiteral("parallel.json"));
    // Two entities 600 apart and 3000 edges, all from a to b.
    writeFile(path, diagramText("[{\"id\":\"a\",\"x\":0},{\"id\":\"b\",\"x\":600}]",
                                repeated("{\"from\":\"a\",\"to\":\"b\"}", count)));
    open(path);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    const QList<EdgeItem*> edges = itemsOfType<EdgeItem>(*canvasScene(window.get()));
    QCOMPARE(edges.size(), count);
    QSet<const SlotItem*> ends;
    for (const EdgeItem* edge : edges) {
        QVERIFY(edge->fromSlot() && edge->toSlot());
        ends << edge->fromSlot() << edge->toSlot();
    }
    // Each edge has two ends; 6000 distinct slots means no two edges share a slot.
    QCOMPARE(ends.size(), 2 * count);
    // Lines that cover the diagram thousands of times over are painted and
    // clicked without the item index, which would file each of them in
    // nearly every cell; what lies under a point is still found.
    ERScene* scene = canvasScene(window.get());
    QCOMPARE(scene->itemIndexMethod(), QGraphicsScene::NoIndex);
    EntityItem* entity = edges.first()->toEntity();
    // Without an index, a point query at the entity's centre must still return it.
    QVERIFY(scene->items(entity->sceneBoundingRect().center()).contains(entity));

    // A small file replaces the diagram; the scene is back on the BSP index once the parallel
    // edges are gone.
    open(QDir(hostileDir).filePath(QStringLiteral("shared-entity-id.json")));
    QCOMPARE(itemsOfType<EdgeItem>(*canvasScene(window.get())).size(), 2);
    QCOMPARE(canvasScene(window.get())->itemIndexMethod(), QGraphicsScene::BspTreeIndex);
}


// A title far longer than a line shows (a paste brings it) stays whole, but
// the canvas lays out and outlines only what a line shows: the box keeps a
// bounded width, and the exported glyphs are those of the cut line.
void TestHostileFiles::longTitleIsShownCut()
{
    ERScene* scene = canvasScene(window.get());
    // A new table added straight to the scene, with no file involved.
    EntityItem* entity = scene->addTableAt(QPointF(0, 0));
    // Two hundred thousand characters, far more than one line shows.
    const QString title(200000, QLatin1Char('N'));
    entity->setTitle(title);
    // The stored title stays whole; only the shown line is cut.
    QCOMPARE(entity->title(), title);
    // The width is bounded by 30 units per shown character, independent of the title's length.
    QVERIFY2(entity->sceneBoundingRect().width() < ShownLineCharacters * 30,
             qPrintable(QString::number(entity->sceneBoundingRect().width())));
    const QString path = dir.filePath(QStringLiteral("long-title.svg"));
    // The save dialog hook supplies the export path, as save does for Save.
    DialogHooks::setSaveFileNameHook([path](QWidget*, const QString&, const QString&, const QString&) { return path; });
    windowAction(window.get(), "actionExport_to_SVG")->trigger();
    QVERIFY(waitUntilIdle(window.get()));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QVERIFY(QFileInfo::exists(path));
    // Under 4 MiB: an export of the whole title as outlined glyphs would be far larger.
    QVERIFY2(QFileInfo(path).size() < 4 * 1024 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
}

QUILLMAP_TEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
