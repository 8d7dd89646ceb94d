// File > Import from Image: the file asked for, recognition behind the busy
// indicator, the new project named after the file and without a file of
// its own, and the fixed warning when nothing could be read.

#include "common/testmain.h"
#include "app/applicationsetup.h"
#include "app/dialoghooks.h"
#include "app/mainwindow.h"
#include "app/thememanager.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "edges/edgeitem.h"

#include "common/mainwindowparts.h"
#include "common/sceneitems.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Holds the text of every message logged since init() cleared it, debug messages included, so a
// test can search for the log line that goes with a warning box.
QStringList messages;
QtMessageHandler previousHandler = nullptr;

// Records every message, then hands all but debug messages on to the handler that was installed
// before. Warnings still reach the normal test output, while debug chatter is only recorded.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    messages.append(text);
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, text);
}

// Two framed tables, each with a title and one "name : type" row, joined by a line at y=70. The
// line runs from the right edge of the first table (x=200) to the left edge of the second (x=380).
// Importing it is expected to give 2 tables and 1 relationship.
const char drawing[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"300\">"
    "<rect x=\"20\" y=\"20\" width=\"180\" height=\"100\" fill=\"none\" stroke=\"#000\"/>"
    "<text x=\"30\" y=\"40\">Customer</text><text x=\"30\" y=\"70\">id : uuid</text>"
    "<rect x=\"380\" y=\"20\" width=\"180\" height=\"100\" fill=\"none\" stroke=\"#000\"/>"
    "<text x=\"390\" y=\"40\">Orders</text><text x=\"390\" y=\"70\">customer_id : uuid</text>"
    "<line x1=\"200\" y1=\"70\" x2=\"380\" y2=\"70\" stroke=\"#000\"/></svg>";

// Two tables: one whose title reads as a row of strokes, one row without
// a type.
const char guessedDrawing[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"300\">"
    "<rect x=\"20\" y=\"20\" width=\"180\" height=\"100\" fill=\"none\" stroke=\"#000\"/>"
    "<text x=\"30\" y=\"40\">IIII</text><text x=\"30\" y=\"70\">id : uuid</text>"
    "<rect x=\"380\" y=\"20\" width=\"180\" height=\"100\" fill=\"none\" stroke=\"#000\"/>"
    "<text x=\"390\" y=\"40\">Orders</text><text x=\"390\" y=\"70\">note</text>"
    "<line x1=\"200\" y1=\"70\" x2=\"380\" y2=\"70\" stroke=\"#000\"/></svg>";

// Encodes the image as PNG in memory. If saving fails, the result is empty and the importer sees
// bytes it cannot load.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A photograph-like picture: blotches of colour under grain.
QByteArray photo()
{
    // The generator is seeded with 7, so every run draws the same picture: 60 random ellipses over
    // a flat fill, then grain. The test expects this picture to give "No rectangular entities were
    // found".
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator random(7);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(120, 140, 90));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromRgb(random.bounded(0xffffff)));
        painter.drawEllipse(QPointF(random.bounded(640), random.bounded(480)), 10 + random.bounded(80), 10 + random.bounded(60));
    }
    // Forty thousand single pixels in random colours add noise over the whole picture.
    for (int i = 0; i < 40000; ++i) {
        painter.setPen(QColor::fromRgb(random.bounded(0xffffff)));
        painter.drawPoint(random.bounded(640), random.bounded(480));
    }
    painter.end();
    return png(image);
}

// Outlines on white with a caption: empty tiles, or one frame round the
// whole picture.
QByteArray outlines(const QList<QRectF>& rects, const QString& caption = QString())
{
    // Draws 2-pixel black outlines on white. With the default empty caption, drawText adds
    // nothing, so only the boxes remain.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRects(rects);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QPointF(30, 40), caption);
    return png(image);
}

} // namespace

// A fresh MainWindow is built for each test. The dialog hooks record which file dialog and which
// message boxes were asked for: the file dialog answers with chosenFile and every message box with
// Ok.
class TestImageImport : public QObject
{
    Q_OBJECT
    std::unique_ptr<MainWindow> window;
    // Lives for the whole test case, so files written by earlier tests stay until the end; writing
    // the same name again overwrites the old file.
    QTemporaryDir dir;
    // Returned by the open-file hook; an empty value behaves as a cancelled dialog.
    QString chosenFile;
    QStringList captions, filters, warningTitles, warningTexts;

    // Returns the path even when the file could not be opened, so a write failure only shows up
    // later, as an import that cannot load the file.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Recognition runs behind the busy indicator, so this waits up to 60 s for the window to go
    // idle. A failed QVERIFY here only returns from this helper; the failure is still recorded for
    // the calling test.
    void runCommand()
    {
        windowAction(window.get(), "actionImport_from_Image")->trigger();
        QVERIFY(waitUntilIdle(window.get(), 60000));
    }

private Q_SLOTS:
    // The message handler is installed once for the whole run, and the old one is kept in
    // previousHandler so that recordMessage can forward to it.
    void initTestCase()
    {
        setUpApplication();
        ThemeManager::instance().setTheme(ThemeKind::Light);
        previousHandler = qInstallMessageHandler(recordMessage);
        QVERIFY(dir.isValid());
    }

    // Captured lists are emptied before every test, so each comparison only sees what that test's
    // command asked for.
    void init()
    {
        messages.clear();
        captions.clear();
        filters.clear();
        warningTitles.clear();
        warningTexts.clear();
        DialogHooks::setOpenFileNameHook([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
            captions << caption;
            filters << filter;
            return chosenFile;
        });
        DialogHooks::setMessageHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons, QMessageBox::StandardButton) {
            warningTitles << title;
            warningTexts << text;
            return QMessageBox::Ok;
        });
        // The window is built only after both hooks are in place, so any dialog it raises goes to
        // the hooks rather than to the screen.
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // The window is destroyed before the hooks are cleared, so nothing it does while closing
        // reaches a real dialog.
        window.reset();
        DialogHooks::setOpenFileNameHook({});
        DialogHooks::setMessageHook({});
    }

    // The file name holds two dots, but only the ".svg" suffix is dropped, giving the project name
    // "shop diagram.final".
    void importsADrawingAsANewProject()
    {
        chosenFile = writeFile(QStringLiteral("shop diagram.final.svg"), drawing);
        runCommand();
        QCOMPARE(captions, QStringList{"Import ER Diagram from Image"});
        QVERIFY(filters.value(0).startsWith("Images (*.png *.jpg *.jpeg *.bmp *.svg *.svgz)"));
        QVERIFY(warningTitles.isEmpty());
        ERScene* scene = canvasScene(window.get());
        QCOMPARE(scene->entityItems().size(), 2);
        QCOMPARE(itemsOfType<EdgeItem>(*scene).size(), 1);
        QCOMPARE(window->findChild<QLineEdit*>("editProjectName")->text(), QString("shop diagram.final"));
        QCOMPARE(window->findChild<QLabel*>("labelFileName")->text(), QString("No file"));
        QVERIFY(scene->currentFilePath().isEmpty());
        // Every recognised item must lie inside the scene rect, so nothing is placed where the
        // view cannot scroll to it.
        QVERIFY(scene->sceneRect().contains(scene->itemsBoundingRect()));
        QCOMPARE(window->statusBar()->currentMessage(), QString("Recognised 2 tables and 1 relationship."));
    }

    // Made-up titles and types are told, not passed off as read; a picture
    // of one table cut close is a diagram.
    void statusTellsWhatWasRead_data()
    {
        // Each row gives the SVG bytes, the expected table count and the exact status-bar text.
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("status");
        // guessedDrawing's "IIII" title counts as a title that could not be read, and its "note"
        // row, having no type, counts as one unread type. Both are named in the status text.
        QTest::newRow("a title and a type made up")
            << QByteArray(guessedDrawing) << 2
            << "Recognised 2 tables and 1 relationship; 1 title and 1 type could not be read.";
        // The box runs from (1,1) to (199,99) in a 200×100 picture. It is still read as one table,
        // and the count of zero is shown with the plural "relationships".
        QTest::newRow("one table filling the picture")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                          "<rect x=\"1\" y=\"1\" width=\"198\" height=\"98\" fill=\"none\" stroke=\"#000\"/>"
                          "<text x=\"8\" y=\"20\">Customer</text><text x=\"8\" y=\"50\">id : uuid</text>"
                          "<text x=\"8\" y=\"80\">name : text</text></svg>")
            << 1 << "Recognised 1 table and 0 relationships.";
    }
    void statusTellsWhatWasRead()
    {
        QFETCH(QByteArray, drawing);
        chosenFile = writeFile(QStringLiteral("read.svg"), drawing);
        runCommand();
        // The warning texts are joined into the failure message, so a failed row shows what the
        // import complained about.
        QVERIFY2(warningTitles.isEmpty(), qPrintable(warningTexts.join('\n')));
        // The entity count is cast to int so that it matches the type of the "tables" column that
        // QTEST compares it with.
        QTEST(int(canvasScene(window.get())->entityItems().size()), "tables");
        QTEST(window->statusBar()->currentMessage(), "status");
    }

    // Links made where ink joins tables but no line could be followed from
    // one to the other are told as guesses, not passed off as read.
    void statusTellsGuessedLinks()
    {
        // A stored PNG from the test data directory, whose path is joined at compile time.
        chosenFile = QStringLiteral(QUILLMAP_TEST_DATA_DIR "/recognition/drawn-links-11.png");
        runCommand();
        QVERIFY2(warningTitles.isEmpty(), qPrintable(warningTexts.join('\n')));
        const QString status = window->statusBar()->currentMessage();
        // Group 1 is the relationship count, group 2 the optional unread clause, group 3 the
        // guessed count and group 4 the verb. For "Recognised 5 tables and 4 relationships; 2
        // links were guessed." they are 4, none, 2 and "were". The guessed count must be from 1 up
        // to the relationship count.
        static const QRegularExpression form(QStringLiteral(
            "^Recognised \\d+ tables and (\\d+) relationships(; .+ could not be read)?; (\\d+) links? (was|were) guessed\\.$"));
        const QRegularExpressionMatch match = form.match(status);
        QVERIFY2(match.hasMatch(), qPrintable(status));
        const int guessed = match.captured(3).toInt();
        QVERIFY2(guessed >= 1 && guessed <= match.captured(1).toInt(), qPrintable(status));
        QCOMPARE(match.captured(4), guessed == 1 ? QString("was") : QString("were"));
    }

    // Tables drawn close in small print are wider in the canvas's face:
    // they are moved apart, not left standing on each other.
    void closeTablesDoNotOverlap()
    {
        // The three tables are each 124 wide and start 130 apart, at x = 10, 140 and 270, leaving
        // 6-pixel gaps. Their rows are set in 8-pixel type and start 4 pixels inside each box.
        QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"420\" height=\"100\">");
        for (int i = 0; i < 3; ++i) {
            const int x = 10 + i * 130;
            svg += QStringLiteral("<rect x=\"%1\" y=\"10\" width=\"124\" height=\"60\" fill=\"none\" stroke=\"#000\"/>"
                                  "<text x=\"%2\" y=\"24\" font-size=\"8\">table_%3</text>"
                                  "<text x=\"%2\" y=\"40\" font-size=\"8\">customer_reference_number : varchar</text>"
                                  "<text x=\"%2\" y=\"56\" font-size=\"8\">shipping_address_line : varchar</text>")
                       .arg(x)
                       .arg(x + 4)
                       .arg(i)
                       .toUtf8();
        }
        svg += "</svg>";
        chosenFile = writeFile(QStringLiteral("close.svg"), svg);
        runCommand();
        QVERIFY2(warningTitles.isEmpty(), qPrintable(warningTexts.join('\n')));
        const QList<EntityItem*> entities = canvasScene(window.get())->entityItems();
        QCOMPARE(entities.size(), 3);
        // Every pair is checked once (j > i), and the failure message names both titles.
        for (int i = 0; i < entities.size(); ++i)
            for (int j = i + 1; j < entities.size(); ++j)
                QVERIFY2(!entities.at(i)->sceneBoundingRect().intersects(entities.at(j)->sceneBoundingRect()),
                         qPrintable(entities.at(i)->title() + " / " + entities.at(j)->title()));
    }

    void picturesWithoutADiagramWarn_data()
    {
        // Each row gives the file name, its bytes and the warning text that must appear both in
        // the box and in the log.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        // Plain text under a .png name must fail at loading, before any recognition runs.
        QTest::newRow("not a picture") << "notes.png" << QByteArray("plain text") << "Could not load the image.";
        // A well-formed SVG with no elements yields no shapes to read.
        QTest::newRow("no shapes") << "empty.svg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
                                   << "Could not read shapes from the SVG.";
        QTest::newRow("photograph") << "photo.png" << photo() << "No rectangular entities were found in the image.";
        // Three empty outlines and no caption: boxes are found, but none holds text.
        QTest::newRow("empty boxes") << "tiles.png"
                                     << outlines({{40, 60, 220, 130}, {320, 60, 220, 130}, {40, 240, 220, 130}})
                                     << "No box with readable text was found, so the picture does not look like a diagram.";
        // A single frame 4 pixels in from each edge of the 600×400 picture, with the caption drawn
        // inside it.
        QTest::newRow("one frame") << "frame.png" << outlines({{4, 4, 592, 392}}, "summer_holiday")
                                   << "The only box found covers the whole picture, so it does not look like a diagram.";
    }
    void picturesWithoutADiagramWarn()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        // The entity count and the project name are taken before the command, so the checks below
        // prove that the failed import left both untouched.
        const int entitiesBefore = canvasScene(window.get())->entityItems().size();
        const QString projectBefore = window->findChild<QLineEdit*>("editProjectName")->text();
        chosenFile = writeFile(name, bytes);
        runCommand();
        QCOMPARE(warningTitles, QStringList{"Import from Image"});
        QCOMPARE(warningTexts.value(0), logged);
        // A warning only counts when a logged line starts with the "Image import failed:" prefix
        // and also contains the same text that the box showed.
        bool found = false;
        for (const QString& m : qAsConst(messages))
            found |= m.startsWith("Image import failed:") && m.contains(logged);
        QVERIFY(found);
        QCOMPARE(canvasScene(window.get())->entityItems().size(), entitiesBefore);
        QCOMPARE(window->findChild<QLineEdit*>("editProjectName")->text(), projectBefore);
    }

    // An empty chosenFile makes the open hook answer as if the dialog were cancelled. The dialog
    // must still have been asked exactly once, and no warning may follow.
    void cancelledDialogDoesNothing()
    {
        chosenFile.clear();
        windowAction(window.get(), "actionImport_from_Image")->trigger();
        QVERIFY(waitUntilIdle(window.get()));
        QCOMPARE(captions.size(), 1);
        QVERIFY(warningTitles.isEmpty());
    }
};

QUILLMAP_TEST_MAIN(TestImageImport)
#include "tst_imageimport.moc"
