// How much of real-looking pictures the raster road reads: tables painted
// the way schema documentation tools, diagram editors and database design
// sites export them (tests/data/recognition/*.json hold the truth beside
// each picture). Every figure must stay at least at what is reached.

#include "common/testmain.h"
#include "recognitionscore.h"

#include "recognition/diagramrecognition.h"

#include <QtTest>

namespace {

// The figures of every picture, for the totals.
RecognitionScore total;
// ... and of the pictures whose links are scored.
RecognitionScore linkTotal;
// ... and of the scored half of the themes and styles set.
RecognitionScore styleTotal;

void addScore(RecognitionScore& sum, const RecognitionScore& score)
{
    sum.boxes += score.boxes;
    sum.expectedBoxes += score.expectedBoxes;
    sum.extraBoxes += score.extraBoxes;
    sum.titles += score.titles;
    sum.attributes += score.attributes;
    sum.expectedAttributes += score.expectedAttributes;
    sum.types += score.types;
    sum.expectedTypes += score.expectedTypes;
    sum.links += score.links;
    sum.expectedLinks += score.expectedLinks;
    sum.inventedLinks += score.inventedLinks;
    sum.characters += score.characters;
    sum.charactersRight += score.charactersRight;
    sum.keyed += score.keyed;
    sum.keysRight += score.keysRight;
    sum.ends += score.ends;
    sum.endsRight += score.endsRight;
}

QString dataFile(const QString& name)
{
    return QStringLiteral(QUILLMAP_TEST_DATA_DIR "/recognition/") + name;
}

// A picture read and scored against the truth file beside it.
struct Scored
{
    bool truthRead = false;
    RecognizedDiagram result;
    RecognitionScore score;
};

Scored readAndScore(const QString& picture)
{
    Scored scored;
    QList<ExpectedEntity> expected;
    QList<QPair<int, int>> joined;
    QSizeF pictureSize;
    QList<bool> oriented;
    scored.truthRead = readTruth(dataFile(picture.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".json")),
                                 expected, joined, &pictureSize, &oriented);
    QString error;
    scored.result = recognizeDiagram(dataFile(picture), &error);
    fitTruthBoxes(expected, pictureSize, scored.result.extent);
    scored.score = scoreRecognition(scored.result, expected, joined, nullptr, oriented);
    qInfo("%s: %s", qPrintable(picture), qPrintable(scored.score.describe()));
    return scored;
}

// Checks score against the floors of the current data row: at least its
// boxes, titles, attributes and links, at most its invented links.
void verifyFloors(const RecognitionScore& score)
{
    QFETCH(int, boxes);
    QFETCH(int, titles);
    QFETCH(int, attributes);
    QFETCH(int, links);
    QFETCH(int, invented);
    QVERIFY2(score.boxes >= boxes && score.titles >= titles && score.attributes >= attributes
                 && score.links >= links && score.inventedLinks <= invented,
             qPrintable(score.describe()));
}

} // namespace

class TestRecognitionFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QString>("picture");
        // Reached so far: boxes, titles, attribute names and links found at
        // least, links invented at most.
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("invented");
        // Counted in the totals below: the project's own pictures.
        QTest::addColumn<bool>("counted");
        QTest::newRow("light outlines") << "painted-light-outlines.png" << 6 << 6 << 21 << 5 << 0 << true;
        QTest::newRow("light outlines, 0.75, jpeg") << "painted-light-outlines-075.jpg" << 6 << 2 << 0 << 5 << 0 << true;
        QTest::newRow("transparent") << "painted-transparent.png" << 6 << 6 << 21 << 5 << 0 << true;
        QTest::newRow("dark, DejaVu") << "painted-dark-dejavu.png" << 6 << 6 << 20 << 5 << 0 << true;
        QTest::newRow("header bands") << "painted-header-bands.png" << 6 << 6 << 19 << 5 << 0 << true;
        QTest::newRow("header bands, 1.5, jpeg") << "painted-header-bands-150.jpg" << 6 << 6 << 19 << 5 << 0 << true;
        QTest::newRow("key columns") << "painted-key-columns.png" << 6 << 6 << 21 << 5 << 0 << true;
        QTest::newRow("neighbours") << "painted-neighbours.png" << 6 << 3 << 20 << 3 << 0 << true;
        QTest::newRow("Graphviz, schema doc") << "graphviz-schema-doc.png" << 6 << 6 << 21 << 7 << 0 << true;
        QTest::newRow("Graphviz, table doc") << "graphviz-table-doc.png" << 6 << 6 << 20 << 7 << 1 << true;
        // Mermaid renders (mermaid-cli 11, scale 1 and 0.75) of ruled tables
        // with type, name, key and comment columns, 5 to 64 tables.
        QTest::newRow("Mermaid, 64 tables") << "mermaid-events-64-s1.png" << 64 << 64 << 368 << 31 << 53 << false;
        QTest::newRow("Mermaid, 64 tables, 0.75") << "mermaid-events-64-s075.png" << 64 << 52 << 324 << 29 << 45 << false;
        QTest::newRow("Mermaid, 30 tables") << "mermaid-school-30-s1.png" << 30 << 29 << 180 << 17 << 9 << false;
        QTest::newRow("Mermaid, 30 tables, 0.75") << "mermaid-school-30-s075.png" << 30 << 29 << 165 << 13 << 9 << false;
        QTest::newRow("Mermaid, 5 tables") << "mermaid-library-5-s1.png" << 5 << 5 << 24 << 1 << 0 << false;
        QTest::newRow("Mermaid, 5 tables, 0.75") << "mermaid-library-5-s075.png" << 5 << 4 << 22 << 1 << 0 << false;
        // Tuning renders (light and dark, scale 1 and 0.75) the link rules
        // may be tuned on.
        QTest::newRow("Mermaid dark, 10 tables, tuning") << "mermaid-tune-10-dark-s1.png" << 10 << 10 << 61 << 2 << 0 << false;
        QTest::newRow("Mermaid, 24 tables, tuning") << "mermaid-tune-24-s1.png" << 24 << 24 << 142 << 19 << 18 << false;
        QTest::newRow("Mermaid dark, 24 tables, 0.75, tuning") << "mermaid-tune-24-dark-s075.png" << 24 << 20 << 123 << 9 << 2
                                                               << false;
        QTest::newRow("Mermaid, 36 tables, 0.75, tuning") << "mermaid-tune-36-s075.png" << 36 << 32 << 203 << 22 << 27 << false;
        QTest::newRow("Mermaid dark, 36 tables, tuning") << "mermaid-tune-36-dark-s1.png" << 36 << 35 << 229 << 7 << 7 << false;
        // Small titles light on bands, whose underscores are a faint row.
        QTest::newRow("bands, 11 px, tuning") << "painted-bands-tune-d.png" << 16 << 12 << 82 << 10 << 0 << false;
        // Kinds of picture that none of the reading rules were tuned on
        // (other pictures of each kind were): Mermaid's dark theme, light
        // rows and letters on tables filled dark on white paper ...
        QTest::newRow("Mermaid dark, 5 tables") << "mermaid-library-5-dark-s1.png" << 5 << 5 << 23 << 1 << 0 << false;
        QTest::newRow("Mermaid dark, 30 tables, 0.75") << "mermaid-school-30-dark-s075.png" << 30 << 28 << 160 << 2 << 1
                                                       << false;
        QTest::newRow("Mermaid dark, 64 tables, 0.75") << "mermaid-events-64-dark-s075.png" << 64 << 54 << 316 << 16 << 36
                                                       << false;
        // ... coloured title bands over white bodies without an outline on
        // tinted or dark paper, key icons and a watermark (Liberation Sans,
        // DejaVu Sans, the embedded face; 11 to 16 px; 9 to 60 tables) ...
        QTest::newRow("bands, 9 tables") << "painted-bands-score-a.png" << 9 << 9 << 53 << 6 << 0 << false;
        QTest::newRow("bands, dark, 30 tables") << "painted-bands-score-b.png" << 30 << 22 << 175 << 22 << 0 << false;
        QTest::newRow("bands, 60 tables") << "painted-bands-score-c.png" << 60 << 38 << 272 << 49 << 0 << false;
        // ... key | type | name cells under a tinted title band (12 to 18 px,
        // 8 to 64 tables) ...
        QTest::newRow("cells, 8 tables") << "painted-cells-score-a.png" << 8 << 7 << 50 << 4 << 0 << false;
        QTest::newRow("cells, dark, 28 tables") << "painted-cells-score-b.png" << 28 << 27 << 161 << 19 << 0 << false;
        QTest::newRow("cells, 64 tables") << "painted-cells-score-c.png" << 64 << 62 << 349 << 47 << 0 << false;
        // ... and Graphviz PNG drawings of schema documentation: bold titles
        // on a tinted band with a table icon, key icons, footers of counts.
        QTest::newRow("Graphviz PNG, title bands, 11 tables") << "schemaspy-school-png.png" << 11 << 10 << 52 << 5 << 6
                                                              << false;
        QTest::newRow("Graphviz PNG, title bands, 9 tables") << "schemaspy-fleet-png.png" << 9 << 8 << 40 << 7 << 7
                                                             << false;
    }
    void figures()
    {
        QFETCH(QString, picture);
        const Scored scored = readAndScore(picture);
        QVERIFY(scored.truthRead);
        const RecognitionScore& score = scored.score;
        QFETCH(bool, counted);
        if (counted)
            addScore(total, score);
        verifyFloors(score);
    }


    // Over all pictures, against the goals (in percent): titles 85,
    // attribute names 75, characters 85, invented links at most 5 % of
    // the links found. The limits are what is reached.
    void totals()
    {
        QVERIFY(total.expectedBoxes > 0);
        const auto percent = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
        const double titles = percent(total.titles, total.expectedBoxes);
        const double attributes = percent(total.attributes, total.expectedAttributes);
        const double characters = percent(total.charactersRight, total.characters);
        const double invented = percent(total.inventedLinks, total.links);
        qInfo("all pictures: %s", qPrintable(total.describe()));
        qInfo("titles %.1f %% (goal 85), attribute names %.1f %% (goal 75), characters %.1f %% (goal 85), "
              "invented links %.1f %% of found (goal at most 5)", titles, attributes, characters, invented);
        QVERIFY2(titles >= 88.3 && attributes >= 86.6 && characters >= 92.4 && invented <= 2.0,
                 qPrintable(total.describe()));
    }

    // SVG drawings of schema documentation that none of the reading rules
    // were tuned on: Graphviz tables drawn as stacks of cells (5, 17 and 41
    // tables, three faces and sizes, connector labels in one), and bordered
    // ones with tinted title bands, key icons and a footer of counts.
    void drawings_data()
    {
        QTest::addColumn<QString>("drawing");
        // Reached so far, as in figures; types are those of names read right.
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("types");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("invented");
        QTest::newRow("stacks, 5 tables") << "tbls-library.svg" << 5 << 5 << 25 << 25 << 4 << 0;
        QTest::newRow("stacks, 17 tables, edge labels") << "tbls-shop.svg" << 17 << 17 << 77 << 77 << 20 << 0;
        QTest::newRow("stacks, 41 tables") << "tbls-erp.svg" << 41 << 41 << 221 << 221 << 52 << 0;
        QTest::newRow("title bands, counts, 11 tables") << "schemaspy-school.svg" << 11 << 11 << 52 << 52 << 14 << 0;
        QTest::newRow("title bands, counts, 9 tables") << "schemaspy-fleet.svg" << 9 << 9 << 44 << 44 << 10 << 0;
    }
    void drawings()
    {
        QFETCH(QString, drawing);
        const Scored scored = readAndScore(drawing);
        QVERIFY(scored.truthRead);
        const RecognitionScore& score = scored.score;
        QFETCH(int, boxes);
        QFETCH(int, titles);
        QFETCH(int, attributes);
        QFETCH(int, types);
        QFETCH(int, links);
        QFETCH(int, invented);
        QVERIFY2(score.boxes >= boxes && score.titles >= titles && score.attributes >= attributes
                     && score.types >= types && score.links >= links && score.inventedLinks <= invented,
                 qPrintable(score.describe()));
        int read = 0;   // nothing but columns became attributes: no footer, no label
        for (const RecognizedEntity& entity : scored.result.entities)
            read += int(entity.attributes.size());
        QCOMPARE(read, score.expectedAttributes);
    }

    // Links on pictures none of the tracing rules were tuned on: Graphviz
    // drawings routed with splines, curves, right angles and polylines,
    // with bundled edges, as PNG and SVG, and painted exports whose lines
    // carry a word. Reached so far: links found at least, invented at most.
    void links_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("invented");
        QTest::newRow("splines, 7 tables") << "links-02-spline-png.png" << 7 << 0;
        QTest::newRow("splines, 7 tables, SVG") << "links-02-spline-svg.svg" << 7 << 0;
        QTest::newRow("curved, 9 tables") << "links-04-curved-png.png" << 8 << 0;
        QTest::newRow("curved, 9 tables, SVG") << "links-04-curved-svg.svg" << 9 << 0;
        QTest::newRow("right angles, 12 tables") << "links-06-ortho-png.png" << 10 << 1;
        QTest::newRow("right angles, 12 tables, SVG") << "links-06-ortho-svg.svg" << 15 << 0;
        QTest::newRow("polylines, 16 tables") << "links-08-polyline-png.png" << 15 << 4;
        QTest::newRow("polylines, 16 tables, SVG") << "links-08-polyline-svg.svg" << 23 << 0;
        QTest::newRow("bundled, 20 tables") << "links-10-bundled-png.png" << 24 << 1;
        QTest::newRow("bundled, 20 tables, SVG") << "links-10-bundled-svg.svg" << 26 << 0;
        QTest::newRow("bundled polylines, 30 tables, SVG") << "links-12-bundled-svg.svg" << 48 << 1;
        QTest::newRow("polylines, 5 tables") << "links-14-polyline-png.png" << 5 << 0;
        QTest::newRow("polylines, 5 tables, SVG") << "links-14-polyline-svg.svg" << 5 << 0;
        QTest::newRow("right angles, 24 tables") << "links-16-ortho-png.png" << 29 << 4;
        QTest::newRow("right angles, 24 tables, SVG") << "links-16-ortho-svg.svg" << 35 << 0;
        QTest::newRow("words on lines, 5 tables") << "drawn-links-02.png" << 3 << 0;
        QTest::newRow("words on lines, 12 tables") << "drawn-links-04.png" << 7 << 5;
        QTest::newRow("words on lines, dark, 10 tables") << "drawn-links-06.png" << 6 << 0;
        QTest::newRow("words on lines, 14 tables") << "drawn-links-08.png" << 14 << 0;
        QTest::newRow("words on lines, dark, 18 tables") << "drawn-links-10.png" << 13 << 1;
    }
    void links()
    {
        QFETCH(QString, picture);
        const Scored scored = readAndScore(picture);
        QVERIFY(scored.truthRead);
        addScore(linkTotal, scored.score);
        QFETCH(int, links);
        QFETCH(int, invented);
        QVERIFY2(scored.score.links >= links && scored.score.inventedLinks <= invented,
                 qPrintable(scored.score.describe()));
    }
    // Over those pictures, against the goals: 80 % of the links found,
    // invented ones at most 5 % of those found. The limits are what is
    // reached.
    void linkTotals()
    {
        QVERIFY(linkTotal.expectedLinks > 0);
        const double found = 100.0 * linkTotal.links / linkTotal.expectedLinks;
        const double invented = linkTotal.links > 0 ? 100.0 * linkTotal.inventedLinks / linkTotal.links : 0.0;
        qInfo("links found %.1f %% (goal 80), invented %.1f %% of found (goal at most 5)", found, invented);
        QVERIFY2(linkTotal.links >= 311 && linkTotal.inventedLinks <= 15, qPrintable(linkTotal.describe()));
    }

    // The scored half of the set drawn in every Mermaid theme (default,
    // dark, forest, neutral) on white and transparent paper at scale 1 and
    // 2, camelCase and snake_case names, enum tables and labelled lines;
    // Graphviz tables rounded, under coloured bands, with italic types and
    // right-aligned keys (two drawings), with wide type columns; painted
    // exports with optional ends. Its tuning half (-tune-) is read by nothing here.
    // Reached so far, as in figures.
    void styles_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("invented");
        QTest::newRow("optional ends, a") << "drawn-links-optional-score-a.png" << 9 << 9 << 33 << 5 << 1;
        QTest::newRow("optional ends, b") << "drawn-links-optional-score-b.png" << 15 << 14 << 59 << 11 << 19;
        QTest::newRow("optional ends, c") << "drawn-links-optional-score-c.png" << 12 << 11 << 46 << 5 << 10;
        QTest::newRow("Graphviz bands, PNG") << "gvstyle-bands-score-png.png" << 9 << 6 << 57 << 9 << 0;
        QTest::newRow("Graphviz bands, SVG") << "gvstyle-bands-score-svg.svg" << 9 << 9 << 59 << 9 << 0;
        QTest::newRow("Graphviz italic, PNG") << "gvstyle-italic-score-png.png" << 18 << 18 << 71 << 15 << 0;
        QTest::newRow("Graphviz italic, SVG") << "gvstyle-italic-score-svg.svg" << 18 << 18 << 91 << 15 << 0;
        QTest::newRow("Graphviz italic, sans, PNG") << "gvstyle-italicsans-score-png.png" << 12 << 12 << 63 << 13 << 1;
        QTest::newRow("Graphviz italic, sans, SVG") << "gvstyle-italicsans-score-svg.svg" << 12 << 12 << 75 << 13 << 0;
        QTest::newRow("Graphviz rounded, PNG") << "gvstyle-rounded-score-png.png" << 16 << 9 << 100 << 14 << 0;
        QTest::newRow("Graphviz rounded, SVG") << "gvstyle-rounded-score-svg.svg" << 16 << 16 << 101 << 14 << 0;
        QTest::newRow("Graphviz wide, PNG") << "gvstyle-wide-score-png.png" << 13 << 8 << 73 << 10 << 0;
        QTest::newRow("Graphviz wide, SVG") << "gvstyle-wide-score-svg.svg" << 13 << 13 << 77 << 10 << 0;
        QTest::newRow("Mermaid dark, 80 tables, white, scale 1") << "mermaid-score-erp-80-dark-white-s1.png" << 80 << 74 << 443 << 19 << 32;
        QTest::newRow("Mermaid forest, 80 tables, transparent, scale 1") << "mermaid-score-erp-80-forest-trans-s1.png" << 80 << 75 << 443 << 36 << 57;
        QTest::newRow("Mermaid dark, 27 tables, transparent, scale 1, SVG") << "mermaid-score-games-27-dark-trans-s1-svg.svg" << 27 << 27 << 174 << 25 << 0;
        QTest::newRow("Mermaid dark, 27 tables, transparent, scale 1") << "mermaid-score-games-27-dark-trans-s1.png" << 27 << 27 << 170 << 9 << 3;
        QTest::newRow("Mermaid default, 27 tables, white, scale 1") << "mermaid-score-games-27-default-white-s1.png" << 27 << 27 << 173 << 21 << 4;
        QTest::newRow("Mermaid forest, 27 tables, white, scale 1") << "mermaid-score-games-27-forest-white-s1.png" << 27 << 27 << 171 << 21 << 4;
        QTest::newRow("Mermaid neutral, 27 tables, transparent, scale 1") << "mermaid-score-games-27-neutral-trans-s1.png" << 27 << 27 << 171 << 21 << 6;
        QTest::newRow("Mermaid dark, 12 tables, white, scale 2") << "mermaid-score-hotel-12-dark-white-s2.png" << 12 << 12 << 68 << 5 << 2;
        QTest::newRow("Mermaid default, 12 tables, transparent, scale 2") << "mermaid-score-hotel-12-default-trans-s2.png" << 12 << 12 << 68 << 10 << 0;
        QTest::newRow("Mermaid forest, 12 tables, transparent, scale 2, SVG") << "mermaid-score-hotel-12-forest-trans-s2-svg.svg" << 12 << 12 << 68 << 10 << 0;
        QTest::newRow("Mermaid forest, 12 tables, transparent, scale 2") << "mermaid-score-hotel-12-forest-trans-s2.png" << 12 << 12 << 68 << 7 << 2;
        QTest::newRow("Mermaid neutral, 12 tables, white, scale 2") << "mermaid-score-hotel-12-neutral-white-s2.png" << 12 << 12 << 68 << 10 << 0;
        QTest::newRow("Mermaid dark, 5 tables, transparent, scale 2") << "mermaid-score-press-5-dark-trans-s2.png" << 5 << 5 << 23 << 2 << 1;
        QTest::newRow("Mermaid default, 5 tables, white, scale 2, SVG") << "mermaid-score-press-5-default-white-s2-svg.svg" << 5 << 5 << 23 << 5 << 0;
        QTest::newRow("Mermaid default, 5 tables, white, scale 2") << "mermaid-score-press-5-default-white-s2.png" << 5 << 5 << 23 << 5 << 0;
        QTest::newRow("Mermaid forest, 5 tables, white, scale 2") << "mermaid-score-press-5-forest-white-s2.png" << 5 << 5 << 23 << 5 << 0;
        QTest::newRow("Mermaid neutral, 5 tables, transparent, scale 2") << "mermaid-score-press-5-neutral-trans-s2.png" << 5 << 5 << 23 << 5 << 0;
    }
    void styles()
    {
        QFETCH(QString, picture);
        const Scored scored = readAndScore(picture);
        QVERIFY(scored.truthRead);
        addScore(styleTotal, scored.score);
        verifyFloors(scored.score);
    }
    // Over that half, against the goals (in percent): boxes 95, titles 90,
    // attribute names 90, characters 95, links 80, invented links at most
    // 5 % of those found, boxes that are no table at most 2 % of those
    // found, keys as drawn 90 (of the names read right where the picture
    // shows keys), links read the right way round 90 (of those found whose
    // truth tells their one end from their many end). The limits are what
    // is reached.
    void styleTotals()
    {
        QVERIFY(styleTotal.expectedBoxes > 0);
        const auto percent = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
        const RecognitionScore& t = styleTotal;
        qInfo("themes and styles: %s", qPrintable(t.describe()));
        qInfo("boxes %.1f %%, titles %.1f %%, attribute names %.1f %%, characters %.1f %%, links %.1f %%, "
              "invented %.1f %% of found, not tables %.1f %% of found, keys %.1f %%, ends right %.1f %%",
              percent(t.boxes, t.expectedBoxes), percent(t.titles, t.expectedBoxes),
              percent(t.attributes, t.expectedAttributes), percent(t.charactersRight, t.characters),
              percent(t.links, t.expectedLinks), percent(t.inventedLinks, t.links), percent(t.extraBoxes, t.boxes),
              percent(t.keysRight, t.keyed), percent(t.endsRight, t.ends));
        QVERIFY2(t.boxes >= 552 && t.titles >= 524 && t.attributes >= 3129 && t.charactersRight >= 26438
                     && t.links >= 369 && t.inventedLinks <= 135 && t.extraBoxes <= 0
                     && t.keysRight >= 2881 && t.endsRight >= 241,
                 qPrintable(t.describe()));
    }
};

QUILLMAP_TEST_MAIN(TestRecognitionFigures)
#include "tst_recognitionfigures.moc"
