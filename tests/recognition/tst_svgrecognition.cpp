// Recognition of SVG drawings: transforms, number lists and path data, the
// shapes the element reader keeps, text runs, links and their markers,
// text drawn as paths read from a rendering, compressed drawings, and the
// drawings mermaid-cli makes.

#include "../interchange/deflatehelpers.h"
#include "common/testmain.h"
#include "recognitionscore.h"

#include "recognition/diagramrecognition.h"
#include "recognition/svgpathdata.h"
#include "model/filelimits.h"
#include "recognition/svgshapereader.h"

#include <QFont>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Joins the name straight onto the recognition folder of the test data directory, so the name must
// not start with a slash, and a name with no extension stays without one.
QString dataFile(const QString& name)
{
    return QStringLiteral(QUILLMAP_TEST_DATA_DIR "/recognition/") + name;
}

// Wraps a fragment in an SVG root element, 800 by 600 unless told otherwise; passing an empty size
// gives a root with no width or height at all, which renderingIsBounded relies on.
QByteArray svgDocument(const QByteArray& body, const QByteArray& size = "width=\"800\" height=\"600\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
}

// Runs only the element reader over an in-memory document built by svgDocument, with no file and
// no rendering, into a default-constructed result.
RecognizedDiagram readData(const QByteArray& body)
{
    RecognizedDiagram out;
    readSvgShapesFromData(svgDocument(body), out);
    return out;
}

// The outline of text as SVG path data, as drawing programs write text
// converted to curves.
QByteArray textAsPath(const QString& text, const QString& family, int pixelSize, QPointF baseline)
{
    // Qt font matching picks a substitute when the family is absent, so the outline exists on any
    // machine, but its shape depends on the fonts installed.
    QFont font(family);
    font.setPixelSize(pixelSize);
    QPainterPath path;
    path.addText(baseline, font, text);
    QByteArray d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A move after the first element closes the previous glyph outline with Z before opening
        // the next one; the Z appended on the return line closes the last one.
        if (e.isMoveTo())
            d += (i ? " Z M" : "M");
        else if (e.isLineTo())
            d += " L";
        else if (e.isCurveTo())
            d += " C";
        // A cubic is stored by QPainterPath as one CurveTo element followed by two CurveToData
        // elements, and these match none of the branches above, so only their coordinates are
        // added: the result reads "C x1 y1 x2 y2 x y" as SVG expects. Two decimals keep the
        // outlines small.
        d += ' ' + QByteArray::number(e.x, 'f', 2) + ' ' + QByteArray::number(e.y, 'f', 2);
    }
    return "<path d=\"" + d + " Z\" fill=\"#000\"/>";
}

QByteArray gzipped(const QByteArray& data)
{
    // The result is written out as .svgz files and must read back through readSvgDocument.
    return deflateBytes(data, 31);
}

} // namespace

// The tests that need files write them into one temporary directory, which QTemporaryDir deletes
// when the test object is destroyed.
class TestSvgRecognition : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // When the file cannot be opened, the path is still returned, so the test then meets a missing
    // file rather than stopping here.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private Q_SLOTS:
    // Worked rows. In "translate then scale", SVG applies the rightmost transform first: (5,5)
    // scaled by 2 is (10,10), and shifted by 10 it becomes (20,10). In "rotate about a point",
    // (60,50) lies 10 to the right of the centre (50,50) and turns to 10 below it, (50,60). In
    // "skew ignored", skewX is expected to be dropped, and translate with one number moves x only:
    // (3,4) goes to (4,4).
    void transforms_data()
    {
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("mapped");
        QTest::newRow("translate then scale") << "translate(10,0) scale(2)" << QPointF(5, 5) << QPointF(20, 10);
        QTest::newRow("rotate") << "rotate(90)" << QPointF(10, 0) << QPointF(0, 10);
        QTest::newRow("rotate about a point") << "rotate(90 50 50)" << QPointF(60, 50) << QPointF(50, 60);
        QTest::newRow("matrix") << "matrix(1 0 0 1 5 7)" << QPointF(1, 1) << QPointF(6, 8);
        QTest::newRow("short matrix") << "matrix(1 0 0 1)" << QPointF(3, 4) << QPointF(3, 4);
        QTest::newRow("skew ignored") << "skewX(30) translate(1)" << QPointF(3, 4) << QPointF(4, 4);
        QTest::newRow("scale one number") << "scale(3)" << QPointF(1, 2) << QPointF(3, 6);
        QTest::newRow("empty") << "" << QPointF(3, 4) << QPointF(3, 4);
    }
    void transforms()
    {
        QFETCH(QString, transform);
        QFETCH(QPointF, point);
        QFETCH(QPointF, mapped);
        // The comparison uses distance rather than exact equality, because rotations leave
        // rounding residue near zero; on failure the point actually got is printed.
        const QPointF got = parseSvgTransform(transform).map(point);
        QVERIFY2(QLineF(got, mapped).length() < 1e-9, qPrintable(QStringLiteral("%1,%2").arg(got.x()).arg(got.y())));
    }

    // Worked example: the translation moves the 40 by 30 rect at (5,5) to (15,5), and the group's
    // scale of 2 doubles both position and size, giving (30,10,80,60).
    void nestedGroupTransforms()
    {
        // A group scaled by 2 around a rectangle translated by (10, 0).
        const RecognizedDiagram out =
            readData("<g transform=\"scale(2)\"><rect transform=\"translate(10,0)\" x=\"5\" y=\"5\" width=\"40\" height=\"30\"/></g>"
                     "<text x=\"0\" y=\"0\">t</text>");
        QCOMPARE(out.entities.size(), 1);
        QCOMPARE(out.entities[0].box, QRectF(30, 10, 80, 60));
    }

    // Rows on how numbers are split apart. In "1.5.5" the second dot starts a new number, 0.5. In
    // "- 4" the lone sign is dropped. In "3 1e" the number with nothing after its exponent is
    // dropped whole, and the 3 is kept.
    void numberLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("numbers");
        QTest::newRow("pairs") << "10,20 30,40" << QList<double>{10, 20, 30, 40};
        QTest::newRow("sign separates") << "1-2" << QList<double>{1, -2};
        QTest::newRow("second point") << "1.5.5" << QList<double>{1.5, 0.5};
        QTest::newRow("exponent") << "2e3" << QList<double>{2000};
        QTest::newRow("letters separate") << "x1y-2.5z" << QList<double>{1, -2.5};
        QTest::newRow("lone sign") << "- 4" << QList<double>{4};
        QTest::newRow("dangling exponent") << "3 1e" << QList<double>{3};
    }
    void numberLists()
    {
        QFETCH(QString, text);
        QTEST(parseSvgNumberList(text), "numbers");
    }

    // Each row gives the path data and the expected count of boxes, header bands and polylines,
    // plus the lengths of the segments kept in order. The rows mark thresholds: a closed 100 by 50
    // rectangle is a box, 80 by 20 is a header band, and 80 by 30 is neither. A straight stroke of
    // 300 is kept, one of 20 is not. An open path gives one segment per stroke.
    void pathData_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("polylines");
        QTest::addColumn<QList<double>>("segmentLengths");
        QTest::addColumn<bool>("filled");
        QTest::newRow("closed rectangle") << "M 10 10 H 110 V 60 H 10 Z" << 1 << 0 << 0 << QList<double>{} << false;
        QTest::newRow("open rectangle") << "M 10 10 H 110 V 60 H 10" << 0 << 0 << 1 << QList<double>{100, 50, 100} << false;
        QTest::newRow("relative pairs") << "m 10 10 l 100 0 0 50 -100 0 z" << 1 << 0 << 0 << QList<double>{} << false;
        QTest::newRow("header band") << "M0 0 H80 V20 H0 Z" << 0 << 1 << 0 << QList<double>{} << false;
        QTest::newRow("80 x 30 nothing") << "M0 0 H80 V30 H0 Z" << 0 << 0 << 0 << QList<double>{} << false;
        // Long straight strokes are connectors, not small shapes.
        QTest::newRow("straight stroke") << "M0 0 L300 0" << 0 << 0 << 1 << QList<double>{300} << false;
        QTest::newRow("short straight stroke") << "M0 0 L20 0" << 0 << 0 << 0 << QList<double>{} << false;
        QTest::newRow("elbow") << "M0 0 L100 0 L100 50" << 0 << 0 << 1 << QList<double>{100, 50} << false;
        // The diagonal from (0,0) to (30,30) is kept as one segment of length sqrt(1800), about
        // 42.4, although it is shorter than the 300 stroke above.
        QTest::newRow("diagonal") << "M0 0 L30 30" << 0 << 0 << 1 << QList<double>{std::sqrt(1800.0)} << false;
        // The curve's control points are ignored: only the chord from (0,0) to the end point
        // (100,100) is kept, length sqrt(20000), about 141.4.
        QTest::newRow("curve keeps its end") << "M0 0 C 20 0 80 100 100 100" << 0 << 0 << 1
                                            << QList<double>{std::sqrt(20000.0)} << false;
        QTest::newRow("small triangle") << "M0 0 L12 5 L0 10 Z" << 0 << 0 << 0 << QList<double>{} << false;
        QTest::newRow("two subpaths") << "M0 0 H100 V50 H0 Z M200 0 H300 V50 H200 Z" << 2 << 0 << 0 << QList<double>{} << false;
        // The open first subpath is emitted as a polyline of 100 and 60 when the next M begins,
        // and the closed second one as a box.
        QTest::newRow("M without Z flushes") << "M0 0 L100 0 L100 60 M200 0 H300 V50 H200 Z" << 1 << 0 << 1
                                             << QList<double>{100, 60} << false;
        QTest::newRow("numbers before a command") << "10 10 L 110 10 110 60 10 60 Z" << 1 << 0 << 0 << QList<double>{} << false;
        // The arc is reduced to a straight segment from (0,0) to its end point (0,100), length
        // 100, whatever its radii.
        QTest::newRow("arc end point") << "M0 0 A 5 5 0 0 1 0 100" << 0 << 0 << 1 << QList<double>{100} << false;
        // With the fill flag set, the same open outline that would be a polyline counts as an
        // enclosed 100 by 60 box.
        QTest::newRow("filled open path encloses its area") << "M0 0 L100 0 L100 60 L0 60" << 1 << 0 << 0
                                                            << QList<double>{} << true;
        QTest::newRow("garbage") << "M x y L ,, Q" << 0 << 0 << 0 << QList<double>{} << false;
    }
    void pathData()
    {
        QFETCH(QString, d);
        QFETCH(QList<double>, segmentLengths);
        QFETCH(bool, filled);
        SvgShapeLists shapes;
        // An identity transform keeps the coordinates as written, so the expected lengths can be
        // read straight off the path data.
        parseSvgPathData(d, QTransform(), shapes, filled);
        QTEST(int(shapes.boxes.size()), "boxes");
        QTEST(int(shapes.headerBands.size()), "bands");
        QTEST(int(shapes.polylines.size()), "polylines");
        // Segments are checked by length only, in the order produced, with a tolerance of 1e-6.
        QCOMPARE(shapes.segments.size(), segmentLengths.size());
        for (int i = 0; i < segmentLengths.size(); ++i)
            QVERIFY(std::abs(shapes.segments[i].length() - segmentLengths[i]) < 1e-6);
    }

    // Thresholds of the element classes. A 60 by 36 rect is a box, but 59.9 wide is not. A 2 by 12
    // bar counts in either orientation, while 2 by 4 does not. A triangle 10 long and 8 wide is an
    // arrowhead, and one 30 long is not.
    void elementClasses_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("arrows");
        QTest::addColumn<int>("bars");
        QTest::newRow("60 x 36 box") << QByteArray("<rect width=\"60\" height=\"36\"/>") << 1 << 0 << 0;
        QTest::newRow("59.9 x 100 nothing") << QByteArray("<rect width=\"59.9\" height=\"100\"/>") << 0 << 0 << 0;
        QTest::newRow("vertical bar") << QByteArray("<rect width=\"2\" height=\"12\"/>") << 0 << 0 << 1;
        QTest::newRow("horizontal bar") << QByteArray("<rect width=\"12\" height=\"2\"/>") << 0 << 0 << 1;
        QTest::newRow("2 x 4 nothing") << QByteArray("<rect width=\"2\" height=\"4\"/>") << 0 << 0 << 0;
        // Rotated by 45 degrees, the 100 by 20 rect has bounds about 84.9 square, large enough to
        // be a box.
        QTest::newRow("rotated rect by its bounds")
            << QByteArray("<rect transform=\"rotate(45)\" width=\"100\" height=\"20\"/>") << 1 << 0 << 0;
        QTest::newRow("polygon box") << QByteArray("<polygon points=\"0,0 100,0 100,50 0,50\"/>") << 1 << 0 << 0;
        QTest::newRow("small polygon box") << QByteArray("<polygon points=\"0,0 40,0 40,30 0,30\"/>") << 0 << 0 << 0;
        QTest::newRow("arrowhead") << QByteArray("<polygon points=\"0,0 10,4 0,8\"/>") << 0 << 1 << 0;
        QTest::newRow("wide triangle") << QByteArray("<polygon points=\"0,0 30,4 0,8\"/>") << 0 << 0 << 0;
    }
    void elementClasses()
    {
        QFETCH(QByteArray, element);
        // Every row appends the same text run far off in the corner, so the rows differ only in
        // the element under test.
        const RecognizedDiagram out = readData(element + "<text x=\"700\" y=\"500\">z</text>");
        QTEST(int(out.entities.size()), "boxes");
        QTEST(int(out.arrowMarkers.size()), "arrows");
        QTEST(int(out.barMarkers.size()), "bars");
    }

    void textRuns()
    {
        // The runs come back in document order, with the whitespace-only fourth run missing.
        RecognizedDiagram out = readData("<text x=\"10\" y=\"50\" font-size=\"14px\">Name</text>"
                                         "<text x=\"10\" y=\"100\">Hello</text>"
                                         "<text x=\"0\" y=\"200\">Name<tspan x=\"80\"> Type</tspan></text>"
                                         "<text x=\"0\" y=\"300\">   </text>");
        QCOMPARE(out.texts.size(), 3); // the blank run is dropped
        // The second run has no font size, and its rect reaches 12 above its baseline at y 100.
        QCOMPARE(out.texts[1].rect.top(), 88.0); // the baseline is at the bottom
        QCOMPARE(out.texts[2].text, QString("Name Type"));
        // The rect of the joined run starts at the tspan's x of 80, not at the text element's x of
        // 0.
        QCOMPARE(out.texts[2].rect.x(), 80.0);
    }

    void headerBandsAndRows()
    {
        // A band 2 above the top of a box belongs to it, one 4 above does not.
        RecognizedDiagram out = readData("<rect x=\"0\" y=\"20\" width=\"200\" height=\"100\"/><rect x=\"0\" y=\"3\" width=\"200\" height=\"30\"/>");
        QCOMPARE(out.entities[0].header, QRectF(4, 4, 192, 28));
        // With the band moved up to y 1, the header expected instead starts at y 22, 2 below the
        // box's top at y 20.
        out = readData("<rect x=\"0\" y=\"20\" width=\"200\" height=\"100\"/><rect x=\"0\" y=\"1\" width=\"200\" height=\"30\"/>");
        QCOMPARE(out.entities[0].header.y(), 22.0);
    }

    void linksKeepOnePerPair()
    {
        // One entry per unordered pair of entities: (0,1) and (1,0) share an entry. A longer line
        // replaces the kept one together with its direction, so links[0] ends up from 1 at length
        // 60.
        QList<RecognizedLink> links;
        QMap<QPair<int, int>, int> index;
        addRecognizedLink(links, index, 0, 1, QLineF(0, 0, 50, 0));
        addRecognizedLink(links, index, 1, 0, QLineF(0, 0, 40, 0));   // shorter: kept out
        addRecognizedLink(links, index, 1, 0, QLineF(0, 0, 60, 0));   // longer: replaces, direction included
        // The self-link and the link with index -1 add nothing, since the final count of 2 is the
        // pair (0,1) plus the line-less (0,2).
        addRecognizedLink(links, index, 2, 2, QLineF(0, 0, 60, 0));
        addRecognizedLink(links, index, -1, 2, QLineF(0, 0, 60, 0));
        addRecognizedLink(links, index, 0, 2, QLineF());
        QCOMPARE(links.size(), 2);
        QCOMPARE(links[0].from, 1);
        QCOMPARE(links[0].line.length(), 60.0);
        QVERIFY(!links[1].hasLine);

        // A line shorter than 14 is never a link.
        const RecognizedDiagram out = readData("<rect x=\"0\" y=\"0\" width=\"100\" height=\"60\"/>"
                                               "<rect x=\"110\" y=\"0\" width=\"100\" height=\"60\"/>"
                                               "<line x1=\"100\" y1=\"30\" x2=\"113.9\" y2=\"30\"/>");
        QCOMPARE(out.links.size(), 0);
    }

    // The same drawing, once plain and once compressed, must give the same reading.
    void handWrittenDrawings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("svg") << "rect-text.svg";
        QTest::newRow("svgz") << "rect-text.svgz";
    }
    void handWrittenDrawings()
    {
        QFETCH(QString, file);
        QString error;
        // The font list names the family used when text has to be read from a rendering.
        const RecognizedDiagram result = recognizeDiagram(dataFile(file), &error, {QStringLiteral("Liberation Sans")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList titles;
        for (const RecognizedEntity& e : result.entities)
            titles.append(e.title);
        // Entities keep the order of their boxes in the drawing, so the indexes checked below
        // refer to this order.
        QCOMPARE(titles, (QStringList{"Orders", "Customer", "OrderLine"}));
        QCOMPARE(result.entities[2].attributes.size(), 2);
        QCOMPARE(result.entities[2].attributes[0].name, QString("order_id"));
        QCOMPARE(result.entities[2].attributes[0].type, QString("uuid"));
        QCOMPARE(result.entities[1].attributes[1].type, QString("varchar(80)"));
        QCOMPARE(result.links.size(), 2);
        // Arrowheads mark the Many ends: Customer to Orders, Orders to OrderLine.
        QCOMPARE(result.links[0].from, 0);
        QCOMPARE(result.links[0].to, 2);
        QCOMPARE(result.links[1].from, 1);
        QCOMPARE(result.links[1].to, 0);
        QCOMPARE(result.arrowMarkers.size(), 2);
        QCOMPARE(result.barMarkers.size(), 1);
    }

    // Boxes drawn as paths inside nested groups, their text only as glyph
    // outlines: the text is read from a rendering of the drawing.
    void textDrawnAsPaths()
    {
        const QString family = QStringLiteral("Liberation Sans");
        // Both tables sit inside two nested translations, (30,30) and then (10,0), so a box
        // written at x 0 lands at (40,30) in drawing space.
        QByteArray body = "<g transform=\"translate(30,30)\"><g transform=\"translate(10,0)\">";
        const QList<QPair<QString, QStringList>> tables{{"Invoice", {"invoice_id uuid", "total decimal"}},
                                                        {"Payment", {"payment_id uuid", "invoice_id uuid"}}};
        for (int t = 0; t < tables.size(); ++t) {
            // The tables are 260 apart. Each has an outer path 200 by 80, a title path 26 tall,
            // and rows 22 tall starting at y 26, each with its text as glyph outlines.
            const double x = t * 260;
            const QByteArray left = QByteArray::number(x);
            body += "<path fill=\"none\" stroke=\"#000\" d=\"M" + left + " 0 h200 v80 h-200 Z\"/>";
            body += "<path fill=\"none\" stroke=\"#000\" d=\"M" + left + " 0 h200 v26 h-200 Z\"/>";
            body += textAsPath(tables[t].first, family, 16, QPointF(x + 12, 19));
            for (int r = 0; r < tables[t].second.size(); ++r) {
                body += "<rect fill=\"none\" x=\"" + left + "\" y=\"" + QByteArray::number(26 + r * 22)
                    + "\" width=\"200\" height=\"22\"/>";
                body += textAsPath(tables[t].second[r], family, 14, QPointF(x + 10, 42 + r * 22));
            }
        }
        // This connector lies outside the groups, so its coordinates are in drawing space: it runs
        // from the first box's right edge at 40 + 200 = 240 to the second's left edge at 40 + 260
        // = 300, at y 70, inside both boxes' span of 30 to 110.
        body += "</g></g><path fill=\"none\" stroke=\"#000\" d=\"M240 70 L300 70\"/>";
        const QString path = writeFile("paths.svg", svgDocument(body, "width=\"900\" height=\"260\""));
        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error, {family});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(result.entities.size(), 2);
        QCOMPARE(result.entities[0].box, QRectF(40, 30, 200, 80));
        QCOMPARE(result.links.size(), 1);
        QList<ExpectedEntity> expected;
        for (int t = 0; t < tables.size(); ++t) {
            QStringList names;
            for (const QString& row : tables[t].second)
                names.append(row.section(' ', 0, 0));
            expected.append({tables[t].first, names, QRectF(40 + t * 260, 30, 200, 80)});
        }
        // The expected link is between the two tables, indexes 0 and 1.
        const RecognitionScore score = scoreRecognition(result, expected, {{0, 1}});
        qInfo("%s", qPrintable(score.describe()));
        // Read from the rendering so far: one title and one of the four
        // names; this must not go down.
        QVERIFY2(score.titles + score.attributes >= 2, qPrintable(score.describe()));
        QCOMPARE(score.links, 1);
    }

    // Rendered sizes. A viewBox of 500 by 250 renders at 2400 by 1200, which is scale 4.8. A
    // drawing with no size and nothing drawn renders at 2400 by 1920. A 100 by 50 drawing renders
    // at scale 6. A 20000 square drawing is held to 5656 square, and the very wide one keeps its
    // 200 to 1 shape at 7200 by 36.
    void renderingIsBounded_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("view box only") << QByteArray("viewBox=\"0 0 500 250\"") << QSize(2400, 1200);
        QTest::newRow("nothing drawn, no size") << QByteArray() << QSize(2400, 1920);
        QTest::newRow("small drawing at scale 6") << QByteArray("width=\"100\" height=\"50\"") << QSize(600, 300);
        QTest::newRow("huge drawing") << QByteArray("width=\"20000\" height=\"20000\"") << QSize(5656, 5656);
        QTest::newRow("wide drawing") << QByteArray("width=\"20000\" height=\"100\"") << QSize(7200, 36);
    }
    void renderingIsBounded()
    {
        QFETCH(QByteArray, size);
        QRectF viewBox;
        const QImage image =
            renderSvgForRecognition(svgDocument(size.isEmpty() ? "" : "<rect width=\"5\" height=\"5\"/>", size), &viewBox);
        QTEST(image.size(), "pixels");
        QVERIFY(double(image.width()) * image.height() <= MaxSvgRenderPixels);
        QVERIFY(viewBox.width() >= 1);
        // Bytes that are not SVG give a null image.
        QVERIFY(renderSvgForRecognition("not svg").isNull());
    }

    void compressedDrawingsAreCapped()
    {
        const QByteArray svg = svgDocument("<rect x=\"0\" y=\"0\" width=\"100\" height=\"60\"/><text x=\"5\" y=\"20\">Solo</text>");
        // A small compressed drawing reads back byte for byte as the uncompressed document.
        QCOMPARE(readSvgDocument(writeFile("small.svgz", gzipped(svg))), svg);
        // Beyond the cap once inflated: read as nothing at all.
        QByteArray bomb = svg;
        // Padding with MaxSvgDocumentBytes spaces takes the inflated size past the cap, while the
        // compressed file stays under 1 MiB. The limit must therefore apply to the inflated bytes,
        // not to the file size.
        bomb.append(QByteArray(int(MaxSvgDocumentBytes), ' '));
        const QString path = writeFile("bomb.svgz", gzipped(bomb));
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        QVERIFY(readSvgDocument(path).isEmpty());
        QString error;
        QVERIFY(recognizeDiagram(path, &error).entities.isEmpty());
        QCOMPARE(error, QString("Could not read shapes from the SVG."));
        // Truncated and damaged compressed data.
        QByteArray cut = gzipped(svg);
        // Dropping the last 10 bytes cuts off the end of the compressed stream.
        cut.chop(10);
        QVERIFY(readSvgDocument(writeFile("cut.svgz", cut)).isEmpty());
        QVERIFY(readSvgDocument(writeFile("junk.svgz", QByteArray("\x1f\x8b junk", 7))).isEmpty());
    }

    void roadsBySuffix()
    {
        // A single stroked box holding one text run.
        const QByteArray svg = svgDocument("<rect x=\"0\" y=\"0\" width=\"100\" height=\"60\" fill=\"none\" stroke=\"#000\"/>"
                                           "<text x=\"5\" y=\"20\">Solo</text>");
        QString error;
        // The suffix decides, whatever its case.
        RecognizedDiagram result = recognizeDiagram(writeFile("upper.SVG", svg), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(result.entities.size(), 1);
        QCOMPARE(result.entities[0].title, QString("Solo"));
        QVERIFY(!result.entities[0].attributes.isEmpty());
        // The same SVG bytes under a .png name go to the raster reader. Any error it gives is
        // allowed, as long as it is not the SVG reader's message.
        recognizeDiagram(writeFile("drawing.png", svg), &error);
        QVERIFY2(!error.contains("SVG"), qPrintable(error));  // the raster road, whatever it makes of it
        // Malformed XML and a path that does not exist both produce the same SVG error.
        for (const QString& bad : {writeFile("broken.svg", "<svg><rect"), dir.filePath("missing.svg")}) {
            error.clear();
            recognizeDiagram(bad, &error);
            QCOMPARE(error, QString("Could not read shapes from the SVG."));
        }
    }

    // Shapes far larger than the drawing: rows stay bounded, the box ends at
    // the drawing's edge.
    void hugeBoxesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<QByteArray>("size");
        const QByteArray e10 = "width=\"1e10\" height=\"1e10\"";
        QTest::newRow("1e10 in a small drawing") << e10 << QByteArray("width=\"100\" height=\"100\"");
        QTest::newRow("1e10 in a drawing sized in points") << e10 << QByteArray("width=\"75pt\" height=\"75pt\"");
        // With no drawing size there is no edge to clip to, so only the row bound is checked.
        QTest::newRow("1e20 in a drawing of no size") << QByteArray("width=\"1e20\" height=\"1e20\"") << QByteArray();
    }
    void hugeBoxesAreBounded()
    {
        QFETCH(QByteArray, rect);
        QFETCH(QByteArray, size);
        QString error;
        const RecognizedDiagram result = recognizeDiagram(
            writeFile("huge.svg", svgDocument("<rect " + rect + " fill=\"none\" stroke=\"#000\"/>", size)), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(result.entities.size(), 1);
        // Whatever the box's height, at most 1000 rows may be produced.
        QVERIFY(result.entities[0].rows.size() <= 1000);
        QVERIFY(size.isEmpty() || result.entities[0].box == QRectF(0, 0, 100, 100));
    }

    // Nothing outside the drawing reaches the renderer: links to files and
    // URLs, style sheet instructions, the document type.
    void externalReferencesAreDropped()
    {
        // The processing instruction, the DOCTYPE with its entity, external image and use
        // references and the outside link target must all be dropped. The same-document use
        // reference, the data URL image and the svg root must survive.
        const QByteArray svg =
            "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"/etc/passwd\"?>"
            "<!DOCTYPE svg [<!ENTITY pic \"<image href='/etc/passwd' width='9' height='9'/>\">]>"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
            "<image xlink:href=\"file:///etc/passwd\"/><image href=\" http://127.0.0.1:9/a.png\"><title>t</title></image>"
            "<use xlink:href=\"other.svg#a\"/><use xlink:href=\"#kept\"/><a href=\"https://x.invalid\"><rect id=\"kept\"/></a>"
            "<image xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"/>&pic;</svg>";
        // The checks are made on the filtered text itself, without rendering it.
        const QString kept = QString::fromUtf8(svgWithoutExternalReferences(svg));
        for (const char* gone : {"passwd", "127.0.0.1", "other.svg", "x.invalid", "stylesheet", "DOCTYPE"})
            QVERIFY2(!kept.contains(QLatin1String(gone)), qPrintable(kept));
        for (const char* stays : {"<use xlink:href=\"#kept\"/>", "<rect id=\"kept\"/>", "data:image/png", "<svg xmlns="})
            QVERIFY2(kept.contains(QLatin1String(stays)), qPrintable(kept));
    }

    // A page or canvas under the diagram is not an entity; a lone box is
    // one whatever its size.
    void backgroundsAreNotEntities_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entities");
        QTest::addColumn<double>("width");
        const QByteArray page = "<rect width=\"800\" height=\"600\" fill=\"#fff\"/>";
        const QByteArray a = "<rect x=\"50\" y=\"50\" width=\"120\" height=\"80\"/><text x=\"55\" y=\"70\">A</text>";
        const QByteArray two = a + "<rect x=\"400\" y=\"300\" width=\"120\" height=\"80\"/><text x=\"405\" y=\"320\">B</text>";
        // An 800 by 600 white page under two 120 by 80 boxes is not an entity.
        QTest::newRow("page rect") << page + two << 2 << 120.0;
        QTest::newRow("page polygon, then its outline")
            << "<polygon points=\"0,0 800,0 800,600 0,600\"/>" + page + two << 2 << 120.0;
        // The 490 by 350 rect at (40,40) reaches to x 530 and y 390, so it encloses both boxes,
        // which span x 50 to 520 and y 50 to 380; it counts as a canvas, not an entity.
        QTest::newRow("canvas under all boxes") << "<rect x=\"40\" y=\"40\" width=\"490\" height=\"350\"/>" + two << 2 << 120.0;
        // With only one box on the page, the page is still not counted.
        QTest::newRow("one box on a page") << page + a << 1 << 120.0;
        // With no other box present, the page itself becomes the entity, 800 wide.
        QTest::newRow("lone box filling the drawing") << page + "<text x=\"55\" y=\"70\">A</text>" << 1 << 800.0;
    }
    void backgroundsAreNotEntities()
    {
        QFETCH(QByteArray, body);
        const RecognizedDiagram out = readData(body);
        QTEST(int(out.entities.size()), "entities");
        for (const RecognizedEntity& entity : out.entities)
            QTEST(entity.box.width(), "width");
    }

    // A connector ends on the boxes its ends face, not on those it passes
    // or whose corners it grazes.
    void connectorsEndWhereTheyFace_data()
    {
        QTest::addColumn<QByteArray>("connector");
        QTest::addColumn<int>("links");
        // A at (0,0), B at (400,0), C at (200,150), each 120 x 80.
        QTest::newRow("straight A to B") << QByteArray("<path d=\"M120 40 L400 40\"/>") << 1;
        QTest::newRow("past C's corner") << QByteArray("<path d=\"M120 40 L190 140 L330 140 L400 40\"/>") << 1;
        // Two lines meeting end to end at one point join into a single connector from A to B.
        QTest::newRow("lines end to end, past C's corner") << QByteArray("<line x1=\"120\" y1=\"60\" x2=\"190\" y2=\"145\"/>"
                                                                         "<line x1=\"400\" y1=\"60\" x2=\"190\" y2=\"145\"/>") << 1;
        // Three lines meeting at one point form a branch with no single pair of ends, so no link
        // is made.
        QTest::newRow("lines branching at C's corner") << QByteArray("<line x1=\"120\" y1=\"60\" x2=\"190\" y2=\"145\"/>"
                                                                     "<line x1=\"190\" y1=\"145\" x2=\"400\" y2=\"60\"/>"
                                                                     "<line x1=\"190\" y1=\"145\" x2=\"250\" y2=\"300\"/>") << 0;
        // The end point (390,90) lies left of and below B's bottom-left corner at (400,80), facing
        // no side of B.
        QTest::newRow("ending off a corner") << QByteArray("<path d=\"M120 40 L300 40 L390 90\"/>") << 0;
        // From A's bottom edge at (60,80) down to y 190 and across to C's left side at x 200,
        // where y 190 is within C's span of 150 to 230.
        QTest::newRow("A to C's side") << QByteArray("<path d=\"M60 80 L60 190 L200 190\"/>") << 1;
    }
    void connectorsEndWhereTheyFace()
    {
        QFETCH(QByteArray, connector);
        QByteArray body;
        for (const QByteArray& at : {QByteArray("x=\"0\" y=\"0\""), QByteArray("x=\"400\" y=\"0\""), QByteArray("x=\"200\" y=\"150\"")})
            body += "<rect " + at + " width=\"120\" height=\"80\"/>";
        // The far text run stays outside every box and connector.
        const RecognizedDiagram out = readData(body + connector + "<text x=\"700\" y=\"500\">z</text>");
        QCOMPARE(out.entities.size(), 3);
        QTEST(int(out.links.size()), "links");
    }

    // Bundled connectors: pieces drawn into a junction go on along the piece
    // drawn out of it, so each box on one side is linked to the box on the
    // other, never two boxes of the same side; a connector heading into a
    // corner with a marker before it ends there, and so do connectors that
    // all end at one point there.
    void bundledConnectors_data()
    {
        QTest::addColumn<QByteArray>("connectors");
        QTest::addColumn<QString>("links");
        // A at (0,0), B at (0,200), C at (400,100), each 120 x 80.
        QTest::newRow("merging into C") << QByteArray("<path d=\"M120 40 C180 40 200 140 250 140\"/>"
                                                      "<path d=\"M120 240 C180 240 200 142 250 142\"/>"
                                                      "<path d=\"M252 141 C300 141 350 140 400 140\"/>")
                                        << "0-2 1-2";
        // The same bundle drawn in reverse gives links from C to each box: a link's direction
        // follows the direction the pieces are drawn in.
        QTest::newRow("fanning out of C") << QByteArray("<path d=\"M400 140 C350 140 300 141 252 141\"/>"
                                                        "<path d=\"M250 140 C200 140 180 40 120 40\"/>"
                                                        "<path d=\"M250 142 C200 142 180 240 120 240\"/>")
                                          << "2-0 2-1";
        // The path ends at (392,96), just before a small ellipse at (396,98) next to C's top-left
        // corner at (400,100).
        QTest::newRow("into C's corner past a marker")
            << QByteArray("<path d=\"M120 40 C250 50 330 80 392 96\"/><ellipse cx=\"396\" cy=\"98\" rx=\"4\" ry=\"4\"/>")
            << "0-2";
        // The end point (390,60) lies above C's top at y 100, so nothing is linked.
        QTest::newRow("past C's corner") << QByteArray("<path d=\"M120 240 C250 230 330 70 390 60\"/>") << "";
        // Two connectors ending at the same point (395,95) near C's corner both count as reaching
        // C.
        QTest::newRow("two ending together at C's corner")
            << QByteArray("<path d=\"M120 40 L300 40 L395 95\"/><path d=\"M120 240 L200 240 L330 30 L395 95\"/>")
            << "0-2 1-2";
    }
    void bundledConnectors()
    {
        QFETCH(QByteArray, connectors);
        QByteArray body;
        for (const QByteArray& at : {QByteArray("x=\"0\" y=\"0\""), QByteArray("x=\"0\" y=\"200\""), QByteArray("x=\"400\" y=\"100\"")})
            body += "<rect " + at + " width=\"120\" height=\"80\"/>";
        const RecognizedDiagram out = readData(body + connectors + "<text x=\"700\" y=\"500\">z</text>");
        QCOMPARE(out.entities.size(), 3);
        QStringList links;
        for (const RecognizedLink& link : out.links)
            links.append(QStringLiteral("%1-%2").arg(link.from).arg(link.to));
        QTEST(links.join(QLatin1Char(' ')), "links");
    }

    // A drawing of more boxes than a diagram may hold is read no further
    // than its boxes: no text is given to them and no connector traced.
    void boxesBeyondTheLimit()
    {
        QByteArray body;
        // Reserves about 64 bytes per rect to cut reallocation while building the body.
        body.reserve(int(filelimits::MaxEntities + 1) * 64);
        // MaxEntities + 1 rects, 400 to a row at 100 apart with rows 60 apart, all inside the
        // 40000-wide drawing.
        for (int i = 0; i <= filelimits::MaxEntities; ++i)
            body += "<rect x=\"" + QByteArray::number((i % 400) * 100) + "\" y=\"" + QByteArray::number((i / 400) * 60)
                + "\" width=\"80\" height=\"40\"/>";
        // The text and the path sit in and against the first box; under the limit they would give
        // it a title and a traced connector.
        body += "<text x=\"5\" y=\"20\">table</text><path d=\"M80 20 L100 20 L100 80 L80 80\"/>";
        RecognizedDiagram out;
        readSvgShapesFromData(svgDocument(body, "width=\"40000\" height=\"16000\""), out);
        QCOMPARE(out.entities.size(), qsizetype(filelimits::MaxEntities + 1));
        QVERIFY(out.entities.first().title.isEmpty());
        QVERIFY(out.entities.first().rows.isEmpty());
        QVERIFY(out.links.isEmpty());
    }

    // Schema documentation drawn by Graphviz: HTML-like table nodes over a
    // page-sized background, crow's feet at the Many ends; one table border
    // round the cells, or (the stacks) only the cells' own borders, each
    // row a name and a grey "[type]"; or tinted title bands with icons,
    // types with sizes ("int4[10]") and a footer of counts under each table.
    void graphvizTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("bordered tables") << "graphviz-tables.svg";
        QTest::newRow("stacks, 8 tables") << "tbls-blog.svg";
        QTest::newRow("stacks, 13 tables, edge labels") << "tbls-staff.svg";
        QTest::newRow("stacks, 25 tables") << "tbls-saas.svg";
        QTest::newRow("title bands, key icons, counts, 15 tables") << "schemaspy-rental.svg";
        QTest::newRow("title bands, key icons, counts, 7 tables") << "schemaspy-clinic.svg";
    }
    void graphvizTables()
    {
        // Each drawing has a truth file of the same base name, such as tbls-blog.json, listing the
        // tables, their columns and their links.
        QFETCH(QString, file);
        QList<ExpectedEntity> expected;
        QList<QPair<int, int>> links;
        QVERIFY(readTruth(dataFile(file.section('.', 0, 0) + ".json"), expected, links));
        QString error;
        const RecognizedDiagram result = recognizeDiagram(dataFile(file), &error, {QStringLiteral("Liberation Sans")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const RecognitionScore score = scoreRecognition(result, expected, links);
        // Each table must be found exactly, with every title, attribute and type read, every link
        // found and none invented.
        QVERIFY2(score.boxes == expected.size() && score.extraBoxes == 0 && score.titles == expected.size()
                     && score.attributes == score.expectedAttributes && score.types == score.expectedTypes
                     && score.links == links.size() && score.inventedLinks == 0,
                 qPrintable(score.describe()));
        int read = 0;   // no footer or label became a column
        for (const RecognizedEntity& entity : result.entities)
            read += int(entity.attributes.size());
        QCOMPARE(read, score.expectedAttributes);
        QStringList names;
        for (const ExpectedEntity& entity : expected)
            names.append(entity.title);
        // Each link must match a truth pair in its direction, with entities mapped to truth
        // indexes by title. A link whose title is unknown gets index -1 and matches no pair.
        for (const RecognizedLink& link : result.links)   // from the One end to the Many end
            QVERIFY(links.contains({int(names.indexOf(result.entities[link.from].title)),
                                    int(names.indexOf(result.entities[link.to].title))}));
    }

    // mermaid-cli's drawings: boxes as filled open paths, labels as text.
    void realRenders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("titles");
        // The table's numbers are floors, not targets: the counts reached may rise but must not
        // fall.
        QTest::addColumn<int>("attributes");        // attribute rows in the source
        QTest::addColumn<QStringList>("links");     // "One-Many"
        QTest::addColumn<int>("titlesRight");       // reached so far
        QTest::addColumn<int>("attributesRight");
        QTest::addColumn<int>("linksRight");        // found and oriented
        QTest::newRow("cardinality symbols")
            << "01-cardinality-symbols.svg"
            << QStringList{"AUTHOR", "BOOK", "PUBLISHER", "EDITION", "COPY", "BRANCH", "MEMBER", "LIBRARY-CARD",
                           "LOAN", "RESERVATION", "ADDRESS", "FINE", "PAYMENT"}
            << 0
            << QStringList{"AUTHOR-BOOK", "PUBLISHER-BOOK", "BOOK-EDITION", "EDITION-COPY", "BRANCH-COPY",
                           "MEMBER-LIBRARY-CARD", "LIBRARY-CARD-LOAN", "COPY-LOAN", "MEMBER-RESERVATION",
                           "EDITION-RESERVATION", "ADDRESS-MEMBER", "ADDRESS-BRANCH", "LOAN-FINE", "PAYMENT-FINE"}
            << 13 << 0 << 6;
        QTest::newRow("attributes and keys")
            << "03-attributes-and-keys.svg"
            << QStringList{"CUSTOMER", "ORDER", "CUSTOMER-PROFILE", "ORDER-LINE", "PRODUCT", "CATEGORY", "INVOICE"}
            << 35
            << QStringList{"CUSTOMER-ORDER", "CUSTOMER-CUSTOMER-PROFILE", "ORDER-ORDER-LINE", "PRODUCT-ORDER-LINE",
                           "CATEGORY-PRODUCT", "ORDER-INVOICE"}
            << 7 << 34 << 5;
    }
    void realRenders()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, titles);
        QFETCH(int, attributes);
        QFETCH(QStringList, links);
        QString error;
        const RecognizedDiagram result = recognizeDiagram(dataFile(file), &error, {QStringLiteral("Liberation Sans")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        int gotTitles = 0, gotAttributes = 0, gotLinks = 0, foundLinks = 0;
        QFile f(dataFile(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The raw source is read only to check attribute names against it.
        const QString source = QString::fromUtf8(f.readAll());
        for (const RecognizedEntity& e : result.entities) {
            // A title counts when it is one of the expected names, whatever entity it sits on.
            gotTitles += titles.contains(e.title);
            // Attributes the recognizer made up rather than read are not counted.
            if (e.attributesSynthesized)
                continue;
            for (const RecognizedAttribute& a : e.attributes)
                gotAttributes += source.contains(QStringLiteral(">%1<").arg(a.name));
        }
        for (const RecognizedLink& link : result.links) {
            const QString one = result.entities[link.from].title, many = result.entities[link.to].title;
            gotLinks += links.contains(one + '-' + many);
            // A link counts as found in either direction, and as oriented only when it runs from
            // the One end to the Many end.
            foundLinks += links.contains(one + '-' + many) || links.contains(many + '-' + one);
        }
        qInfo("boxes %d/%d, titles %d/%d, attribute names %d/%d, links found %d/%d, oriented %d", int(result.entities.size()),
              int(titles.size()), gotTitles, int(titles.size()), gotAttributes, attributes, foundLinks,
              int(links.size()), gotLinks);
        // The entity count must match exactly, even though the other counts only have floors.
        QCOMPARE(result.entities.size(), titles.size());
        QFETCH(int, titlesRight);
        QFETCH(int, attributesRight);
        QFETCH(int, linksRight);
        QVERIFY(gotTitles >= titlesRight);
        QVERIFY(gotAttributes >= attributesRight);
        QVERIFY(gotLinks >= linksRight);
    }
};

// The moc include is required because the Q_OBJECT class is declared in this .cpp file.
QUILLMAP_TEST_MAIN(TestSvgRecognition)
#include "tst_svgrecognition.moc"
