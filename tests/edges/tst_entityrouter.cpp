/*
 * Tests two-entity edge routing with three kinds of input: layouts recorded in a JSON fixture,
 * hand-built layouts for the single building blocks, and thousands of layouts drawn from a seeded
 * LayoutGenerator. Every layout, whether read by layoutFromJson or generated, becomes a Layout,
 * and requestFor turns it into an EntityRouteRequest whose ObstacleSet is indexed or scanned.
 * Several tests add farAway rectangles to force indexing and then require bit-identical routes.
 * someCandidateIsClean decides whether a clean route must exist, so the router is only held to
 * avoiding entities when one does. Environment variables optionally write SVG pictures or rewrite
 * the fixture.
 */
#include "common/testmain.h"
#include "routetestutil.h"

#include "edges/edgerouter.h"
#include "edges/entityrouter.h"
#include "edges/sidechoice.h"
#include "edges/obstacleset.h"
#include "edges/routechecks.h"
#include "edges/routegeometry.h"

#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace routetest;

// Registers Route with the meta-type system so it can serve as a QTest data column, as
// detourPenalty_data needs.
Q_DECLARE_METATYPE(routetest::Route)

namespace {

// The data directory macro is a string literal, so it joins the relative path at compile time;
// writeFixture writes back to this same path.
const char* const fixturePath = QUILLMAP_TEST_DATA_DIR "/routing/two_entity_routes.json";

// One routing case: the two entity rectangles, the side of each that the edge attaches to, the
// exact slot points and every other entity.
struct Layout
{
    QString name;
    QRectF from;
    QRectF to;
    // Defaults used when a test sets no sides, as straightWhenFacingAndAligned and
    // fitKeepsOrReroutes do.
    int fromSide = 1;
    int toSide = 0;
    QPointF fromSlot;
    QPointF toSlot;
    QList<QRectF> obstacles; // entity rectangles as they stand, not inset
};

// Copies a Layout into a router request; indexed is passed on to ObstacleSet::fromEntityRects, so
// callers can compare the two lookup modes on the same rectangles.
EntityRouteRequest requestFor(const Layout& layout, bool indexed = true)
{
    EntityRouteRequest r;
    r.from = layout.fromSlot;
    r.to = layout.toSlot;
    r.fromSide = layout.fromSide;
    r.toSide = layout.toSide;
    r.fromRect = layout.from;
    r.toRect = layout.to;
    r.obstacles = ObstacleSet::fromEntityRects(layout.obstacles, indexed);
    return r;
}

// A missing fromSide or toSide reads as 0 through toInt, and a missing slot is placed on its side
// with pointOnSideInset, aimed at the other entity's centre.
Layout layoutFromJson(const QJsonObject& o)
{
    Layout l;
    l.name = o.value("name").toString();
    l.from = rectFromJson(o.value("from"));
    l.to = rectFromJson(o.value("to"));
    l.fromSide = o.value("fromSide").toInt();
    l.toSide = o.value("toSide").toInt();
    l.fromSlot = o.contains("fromSlot") ? pointFromJson(o.value("fromSlot"))
                                        : pointOnSideInset(l.from, l.fromSide, l.to.center());
    l.toSlot = o.contains("toSlot") ? pointFromJson(o.value("toSlot"))
                                    : pointOnSideInset(l.to, l.toSide, l.from.center());
    for (const QJsonValue& r : o.value("obstacles").toArray())
        l.obstacles.append(rectFromJson(r));
    return l;
}

// Returns an empty object when the file cannot be opened, so fixtureRoutes_data then sees no
// layouts and fails with the path as its message.
QJsonObject readFixture()
{
    QFile file(fixturePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Empty when the variable is unset, and every caller then skips writing SVG files.
QString svgDirectory()
{
    return qEnvironmentVariable("QUILLMAP_ROUTE_SVG_DIR");
}

// Lowercases the name and turns each character that is not a letter or digit into '-', so "Left,
// Stacked" becomes "left--stacked".
QString fileNameFor(const QString& name)
{
    QString s = name.toLower();
    for (QChar& c : s) {
        if (!c.isLetterOrNumber())
            c = '-';
    }
    return s;
}

// Far-away rectangles that change no route but make an obstacle set large
// enough to be indexed.
QList<QRectF> farAway(int count)
{
    // Rectangles sit in 8 columns 150 apart and rows 120 apart, all from x and y 100000 onward; 60
    // of them fill 7 rows and half of an eighth.
    QList<QRectF> rects;
    for (int i = 0; i < count; ++i)
        rects.append(QRectF(100000 + 150 * (i % 8), 100000 + 120 * (i / 8), 100, 60));
    return rects;
}

// Whether the segment a -> b leaves a slot on side straight outward (or
// arrives there from outside, seen from the slot).
bool leavesOutwardFrom(int side, const QPointF& slot, const QPointF& next)
{
    // Allows 0.5 of drift on both axes. For a left slot the next point must lie within 0.5
    // vertically and at most 0.5 to the right, so a zero-length first segment passes, and an
    // unknown side always passes.
    const QPointF d = next - slot;
    switch (side) {
    case SlotLeft: return std::abs(d.y()) <= 0.5 && d.x() <= 0.5;
    case SlotRight: return std::abs(d.y()) <= 0.5 && d.x() >= -0.5;
    case SlotTop: return std::abs(d.x()) <= 0.5 && d.y() <= 0.5;
    case SlotBottom: return std::abs(d.x()) <= 0.5 && d.y() >= -0.5;
    default: return true;
    }
}

// Used where the input was finite, so NaN or infinity in the route can only come from the router.
bool allFinite(const Route& route)
{
    for (const QPointF& p : route) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

// Every candidate the router knows, built with the public pieces; true when
// one of them passes the end checks and touches no entity at all.
bool someCandidateIsClean(const EntityRouteRequest& r)
{
    // Each entry of the candidate list, after simplifyRoute, is rejected if it has fewer than two
    // points, is not axis-aligned, leaves or arrives not outward, or doubles back at an end. The
    // first survivor with no hit, end rectangles included, answers true. An empty lane search or
    // facing shortcut simply drops out.
    const QPointF p = r.from, q = r.to;
    const QPointF ps = fromStubPoint(r), qs = toStubPoint(r);
    const QList<QRectF> ends = {insetObstacleRect(r.fromRect), insetObstacleRect(r.toRect)};
    // The margin of the four detours round the outside is at least 16, and more when stubLength is
    // longer.
    const double m = std::max(16.0, stubLength(r.fromSide, r.toSide, r.fromRect, r.toRect));
    const double top = std::min(r.fromRect.top(), r.toRect.top()) - m;
    const double bottom = std::max(r.fromRect.bottom(), r.toRect.bottom()) + m;
    const double left = std::min(r.fromRect.left(), r.toRect.left()) - m;
    const double right = std::max(r.fromRect.right(), r.toRect.right()) + m;
    // Straight line, facing shortcut, lane search, the two elbows through a stub corner, then the
    // detours above, below, right of and left of both entities.
    const QList<Route> candidates = {
        {p, q},
        facingShortcutRoute(p, q, ps, qs, r.fromSide, r.toSide, r.fromRect, r.toRect, ends, r.obstacles),
        laneSearchRoute(r.fromRect, r.toRect, r.fromSide, r.toSide, r.obstacles, p, q),
        assembleRoute(p, ps, {QPointF(qs.x(), ps.y())}, qs, q),
        assembleRoute(p, ps, {QPointF(ps.x(), qs.y())}, qs, q),
        assembleRoute(p, ps, {QPointF(ps.x(), top), QPointF(qs.x(), top)}, qs, q),
        assembleRoute(p, ps, {QPointF(ps.x(), bottom), QPointF(qs.x(), bottom)}, qs, q),
        assembleRoute(p, ps, {QPointF(right, ps.y()), QPointF(right, qs.y())}, qs, q),
        assembleRoute(p, ps, {QPointF(left, ps.y()), QPointF(left, qs.y())}, qs, q),
    };
    for (const Route& c : candidates) {
        const Route route = simplifyRoute(c);
        if (route.size() < 2 || !isRouteAxisAligned(route))
            continue;
        if (!endsLeaveOutward(route, r.fromSide, r.toSide, ps, qs)
            || backtracksAtStart(r.fromSide, ps, route, r.fromRect)
            || backtracksAtEnd(r.toSide, qs, route, r.toRect))
            continue;
        if (countRouteHits(route, r.obstacles, ends) == 0)
            return true;
    }
    return false;
}

// Draws random entities, sides and slots from one QRandomGenerator, so every draw advances the
// same stream and each test fixes its own seed.
class LayoutGenerator
{
public:
    explicit LayoutGenerator(quint32 seed) : m_random(seed) {}

    double uniform(double low, double high) { return low + (high - low) * m_random.generateDouble(); }
    // Returns a value from 0 to n - 1.
    int below(int n) { return static_cast<int>(m_random.bounded(n)); }

    QRectF entity(double width, double height)
    {
        // Whole and half units, as entity boxes on a canvas mostly are, with
        // now and then an arbitrary fraction.
        auto snap = [&](double v) { return below(4) == 0 ? v : std::round(v * 2.0) / 2.0; };
        // The position lies in [0, width) by [0, height); the size is 50 to 240 wide and 26 to 220
        // high.
        return QRectF(snap(uniform(0, width)), snap(uniform(0, height)), snap(uniform(50, 240)),
                      snap(uniform(26, 220)));
    }

    QPointF slotOn(const QRectF& rect, int side, const QRectF& other)
    {
        // Half the time the slot aims at the other entity's centre, as the fixture default does;
        // otherwise it aims at a random point inside rect, so slots also land off-centre.
        if (below(2) == 0)
            return pointOnSideInset(rect, side, other.center());
        const QPointF target(uniform(rect.left(), rect.right()), uniform(rect.top(), rect.bottom()));
        return pointOnSideInset(rect, side, target);
    }

    Layout layout(int maxObstacles, double width, double height)
    {
        Layout l;
        l.from = entity(width, height);
        l.to = entity(width, height);
        // One layout in three takes the side pair chosen by chooseSidePair; the rest get two
        // independent random sides 0 to 3, often facing away from each other.
        if (below(3) == 0) {
            const SidePair pair = chooseSidePair(l.from, l.to);
            l.fromSide = pair.fromSide;
            l.toSide = pair.toSide;
        } else {
            l.fromSide = below(4);
            l.toSide = below(4);
        }
        l.fromSlot = slotOn(l.from, l.fromSide, l.to);
        l.toSlot = slotOn(l.to, l.toSide, l.from);
        // From 0 to maxObstacles obstacles, both ends included; they may overlap each other or the
        // two entities.
        const int n = below(maxObstacles + 1);
        for (int i = 0; i < n; ++i)
            l.obstacles.append(entity(width, height));
        return l;
    }

private:
    QRandomGenerator m_random;
};

} // namespace

// Each slot is a QTest test function; the _data slots feed rows to the function of the same name.
class TestEntityRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtureRoutes_data()
    {
        QTest::addColumn<QJsonObject>("layout");
        const QJsonArray layouts = readFixture().value("layouts").toArray();
        // Requires at least 20 recorded layouts, so a missing or emptied fixture cannot pass with
        // no rows.
        QVERIFY2(layouts.size() >= 20, fixturePath);
        for (const QJsonValue& v : layouts)
            QTest::newRow(qPrintable(v.toObject().value("name").toString())) << v.toObject();
    }

    // Every layout of the fixture routes exactly as recorded, with the
    // obstacles indexed or scanned.
    void fixtureRoutes()
    {
        QFETCH(QJsonObject, layout);
        const Layout l = layoutFromJson(layout);
        // The expected route and hit count come from the last writeFixture run; sameRoute compares
        // with a tolerance of 1e-6.
        const Route expected = routeFromJson(layout.value("route"));
        const Route route = routeTwoEntities(requestFor(l));
        QVERIFY2(!expected.isEmpty(), "no expected route recorded");
        QVERIFY2(sameRoute(route, expected, 1e-6), describe(route));
        // The ends must be the slots exactly, not merely close.
        QVERIFY(route.first() == l.fromSlot && route.last() == l.toSlot);
        QVERIFY(isRouteAxisAligned(route));
        // A route whose two ends coincide has no direction to check.
        if (route.size() > 1 && route.first() != route.last()) {
            QVERIFY(leavesOutwardFrom(l.fromSide, route[0], route[1]));
            QVERIFY(leavesOutwardFrom(l.toSide, route[route.size() - 1], route[route.size() - 2]));
        }
        // How many times the route touches another entity (0 unless no clean
        // route was found).
        QCOMPARE(countObstacleHits(route, requestFor(l).obstacles), layout.value("hits").toInt());

        // The same with many far-away obstacles added, which makes the
        // obstacle set indexed; the result must not move by a bit.
        Layout padded = l;
        // 60 rectangles far beyond any generated layout, enough for the set to be indexed, as the
        // next check asserts.
        padded.obstacles += farAway(60);
        const EntityRouteRequest indexedRequest = requestFor(padded, true);
        QVERIFY(indexedRequest.obstacles.isIndexed());
        // Unlike the fixture comparison, identicalRoute is exact, so any difference between
        // indexed and scanned lookup shows up.
        QVERIFY2(identicalRoute(routeTwoEntities(indexedRequest), route), "indexed obstacles changed the route");
        QVERIFY2(identicalRoute(routeTwoEntities(requestFor(padded, false)), route), "far obstacles changed the route");

        const QString dir = svgDirectory();
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            writeLayoutSvg(dir + "/" + fileNameFor(l.name) + ".svg", l.name, l.from, l.to, l.obstacles, route);
        }
    }

    // Regenerates the expected routes of the fixture (only on request:
    // QUILLMAP_WRITE_ROUTE_FIXTURE=1). Every change must be looked at.
    void writeFixture()
    {
        // Skipped by default because it overwrites the fixture file in the source data directory.
        if (qEnvironmentVariable("QUILLMAP_WRITE_ROUTE_FIXTURE") != "1")
            QSKIP("set QUILLMAP_WRITE_ROUTE_FIXTURE=1 to record the routes");
        QJsonObject root = readFixture();
        QJsonArray layouts = root.value("layouts").toArray();
        // Each layout keeps its inputs; only its route and its hit count are replaced.
        for (qsizetype i = 0; i < layouts.size(); ++i) {
            QJsonObject o = layouts[i].toObject();
            const EntityRouteRequest request = requestFor(layoutFromJson(o));
            const Route route = routeTwoEntities(request);
            o.insert("route", routeToJson(route));
            o.insert("hits", countObstacleHits(route, request.obstacles));
            layouts[i] = o;
        }
        root.insert("layouts", layouts);
        QFile file(fixturePath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    }

    // The target slot sits 0.4 lower than the source slot, yet the route stays two points with
    // both ends exactly on the slots.
    void straightWhenFacingAndAligned()
    {
        Layout l;
        l.from = QRectF(0, 0, 100, 60);
        l.to = QRectF(300, 0, 100, 60);
        l.fromSlot = QPointF(100, 30);
        l.toSlot = QPointF(300, 30.4);
        const Route route = routeTwoEntities(requestFor(l));
        QVERIFY2(identicalRoute(route, {{100, 30}, {300, 30.4}}), describe(route));
    }

    // Source rectangle a lies right of b, and p on a's right edge and q on b's left edge point
    // away from each other, so no facing shortcut exists.
    void noFacingShortcutWhenCentresDisagree()
    {
        const QRectF a(300, 0, 100, 60);
        const QRectF b(0, 0, 100, 60);
        const QPointF p(400, 30), q(0, 30);
        // Stub points lie 26 outward from each slot; the obstacle list is empty, so only the
        // geometry rejects the shortcut.
        const Route r = facingShortcutRoute(p, q, p + QPointF(26, 0), q - QPointF(26, 0), 1, 0, a, b,
                                            {insetObstacleRect(a), insetObstacleRect(b)}, {});
        QVERIFY(r.isEmpty());
        // The facing shortcut for the mirrored pair exists.
        const Route mirrored = facingShortcutRoute(q + QPointF(100, 0), p - QPointF(100, 0), q + QPointF(126, 0),
                                                   p - QPointF(126, 0), 1, 0, b, a,
                                                   {insetObstacleRect(b), insetObstacleRect(a)}, {});
        QCOMPARE(mirrored.size(), 2);
    }

    void costs()
    {
        // Slots at (100, 30) and (300, 30) face each other straight across a 200 gap.
        RouteCostContext c;
        c.fromRect = QRectF(0, 0, 100, 60);
        c.toRect = QRectF(300, 0, 100, 60);
        c.endRects = {insetObstacleRect(c.fromRect), insetObstacleRect(c.toRect)};
        c.from = QPointF(100, 30);
        c.to = QPointF(300, 30);
        // The expected values fix the cost scale: a single point costs 2e12 and a clean straight
        // route costs its length, 200.
        QCOMPARE(twoEntityRouteCost(c, {{100, 30}}), 2e12);
        QCOMPARE(twoEntityRouteCost(c, {{100, 30}, {300, 30}}), 200.0);
        // Two bends at 8000 each plus the length 26 + 20 + 174 gives 16220.
        QCOMPARE(twoEntityRouteCost(c, {{100, 30}, {126, 30}, {126, 50}, {300, 50}}), 8000.0 * 2 + 26 + 20 + 174);
        c.obstacles = QList<QRectF>{QRectF(180, 0, 40, 60)};
        // The same straight route through the obstacle at x 180 to 220 costs 1e12 + 1e6 on top of
        // its length.
        QCOMPARE(twoEntityRouteCost(c, {{100, 30}, {300, 30}}), 1e12 + 1e6 + 200);
        // Four bends through an entity: 1e15. Four bends clean: 1e11, below
        // any route that touches an entity.
        QCOMPARE(twoEntityRouteCost(c, {{100, 30}, {126, 30}, {126, 40}, {250, 40}, {250, 30}, {300, 30}}), 1e15);
        // The detour goes up to y -40, clear of the obstacle.
        const Route cleanFourBends = {{100, 30}, {126, 30}, {126, -40}, {250, -40}, {250, 30}, {300, 30}};
        QCOMPARE(countRouteBends(cleanFourBends), 4);
        QCOMPARE(twoEntityRouteCost(c, cleanFourBends), 1e11);
        // However many bends a clean route has here, it must still cost less than a straight route
        // through an entity.
        QVERIFY(twoEntityRouteCost(c, cleanFourBends) < twoEntityRouteCost(c, {{100, 30}, {300, 30}}));
    }

    void detourPenalty_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("q");
        QTest::addColumn<Route>("route");
        QTest::addColumn<double>("expected");
        // a, stacked and beside share size 100 by 60; stacked lies 200 below a and beside lies 300
        // to its right.
        const QRectF a(0, 0, 100, 60);
        const QRectF stacked(0, 200, 100, 60);
        const QRectF beside(300, 0, 100, 60);
        // Left slots of a stacked pair: the midpoint (y 130) equals the
        // pair's centre, so the wanted bulge is downward (positive).
        QTest::newRow("left, stacked, bulge left is no y bulge") << 0 << a << stacked << QPointF(0, 30) << QPointF(0, 230)
            << Route{{0, 30}, {-26, 30}, {-26, 230}, {0, 230}} << 0.0;
        // Left slots of a side-by-side pair bulging up although the slots lie
        // low: 1600.
        QTest::newRow("left, beside, bulge up, slots low") << 0 << a << beside << QPointF(0, 50) << QPointF(300, 50)
            << Route{{0, 50}, {-26, 50}, {-26, -40}, {274, -40}, {274, 50}, {300, 50}} << 1600.0;
        // Same slots and pair as the previous row, but the bulge goes down to y 100, toward the
        // side the slots lie on, so no penalty.
        QTest::newRow("left, beside, bulge down, slots low") << 0 << a << beside << QPointF(0, 50) << QPointF(300, 50)
            << Route{{0, 50}, {-26, 50}, {-26, 100}, {274, 100}, {274, 50}, {300, 50}} << 0.0;
        // Top slots of a stacked, horizontally overlapping pair: x test.
        QTest::newRow("top, stacked, bulge right, slots left") << 2 << a << stacked << QPointF(20, 0) << QPointF(20, 200)
            << Route{{20, 0}, {20, -26}, {140, -26}, {140, 174}, {20, 174}, {20, 200}} << 1600.0;
        // Unknown side: no penalty.
        QTest::newRow("unknown side") << 9 << a << beside << QPointF(0, 50) << QPointF(300, 50)
            << Route{{0, 50}, {-26, 50}, {-26, -40}, {274, -40}, {274, 50}, {300, 50}} << 0.0;
        // Within 2 on both sides: no bulge.
        QTest::newRow("balanced") << 0 << a << beside << QPointF(0, 50) << QPointF(300, 50)
            << Route{{0, 50}, {-26, 50}, {-26, -10}, {-30, -10}, {-30, 71}, {300, 71}} << 0.0;
    }
    void detourPenalty()
    {
        // Side 9 in one row is not a known side and expects 0.
        QFETCH(int, side);
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QFETCH(QPointF, p);
        QFETCH(QPointF, q);
        QFETCH(Route, route);
        QFETCH(double, expected);
        // Exact comparison, so the penalty must be 0 or 1600 with no rounding.
        QCOMPARE(detourSidePenalty(route, side, p, q, a, b), expected);
    }

    void lanes_data()
    {
        QTest::addColumn<QList<QRectF>>("obstacles");
        QTest::addColumn<double>("above");
        QTest::addColumn<double>("below");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        // U = (100, 100, 200, 100).
        QTest::newRow("none: 36 away") << QList<QRectF>{} << 64.0 << 236.0 << 64.0 << 336.0;
        // Each obstacle leaves a gap of 40 to U, for example bottom 60 against top 100, and the
        // lane takes the middle: 80, 220, 80, 320.
        QTest::newRow("gap 40: half-way") << QList<QRectF>{QRectF(150, 0, 50, 60), QRectF(150, 240, 50, 60), QRectF(0, 120, 60, 20), QRectF(340, 120, 60, 20)}
                                          << 80.0 << 220.0 << 80.0 << 320.0;
        // Gaps of 20: half-way would be 10 from U, so the lane stays 12 away, 88 above and 212
        // below.
        QTest::newRow("gap 20: at least 12") << QList<QRectF>{QRectF(150, 0, 50, 80), QRectF(150, 220, 50, 60), QRectF(0, 120, 80, 20), QRectF(320, 120, 60, 20)}
                                             << 88.0 << 212.0 << 88.0 << 312.0;
        // Gaps of 10 are too narrow and the lanes fall back to 36 away, as if the obstacles were
        // absent.
        QTest::newRow("gap 10: ignored") << QList<QRectF>{QRectF(150, 0, 50, 90), QRectF(150, 210, 50, 60), QRectF(0, 120, 90, 20), QRectF(310, 120, 60, 20)}
                                         << 64.0 << 236.0 << 64.0 << 336.0;
        // Gaps of 100 are wider than 36, so the lanes stay at 36.
        QTest::newRow("gap 100: 36") << QList<QRectF>{QRectF(150, -50, 50, 50), QRectF(150, 300, 50, 60)} << 64.0 << 236.0 << 64.0 << 336.0;
        // Right edge 91 misses U's left edge 100 widened by 8 (92), and left edge 309 misses 300 +
        // 8, so neither obstacle counts.
        QTest::newRow("beyond the extent widened by 8") << QList<QRectF>{QRectF(0, 0, 91, 60), QRectF(309, 240, 50, 60)} << 64.0 << 236.0 << 64.0 << 336.0;
        // Right edge 92 and left edge 308 reach the widened extent, so the lanes above and below
        // move to the middle of their 40 gaps.
        QTest::newRow("within the extent widened by 8") << QList<QRectF>{QRectF(0, 0, 92, 60), QRectF(308, 240, 50, 60)} << 80.0 << 220.0 << 64.0 << 336.0;
        // Bottoms at 60 and 70 leave gaps of 40 and 30; the nearer one decides, 70 + 15 = 85.
        QTest::newRow("nearest lane wins") << QList<QRectF>{QRectF(150, 0, 50, 60), QRectF(220, 30, 50, 40)} << 85.0 << 236.0 << 64.0 << 336.0;
        // The obstacle spans y 50 to 110 and so overlaps U's top at 100; it does not count as
        // lying above.
        QTest::newRow("overlapping U is not above it") << QList<QRectF>{QRectF(150, 50, 50, 60)} << 64.0 << 236.0 << 64.0 << 336.0;
    }
    void lanes()
    {
        QFETCH(QList<QRectF>, obstacles);
        QFETCH(double, above);
        QFETCH(double, below);
        QFETCH(double, left);
        QFETCH(double, right);
        const QRectF u(100, 100, 200, 100);
        // Each row runs twice; the indexed run adds 40 far rectangles so the set really indexes,
        // and both runs must give the same lanes exactly.
        for (bool indexed : {false, true}) {
            QList<QRectF> rects = obstacles;
            if (indexed)
                rects += farAway(40);
            const ObstacleSet set(rects, indexed);
            QCOMPARE(set.isIndexed(), indexed);
            QCOMPARE(laneAbove(u, set), above);
            QCOMPARE(laneBelow(u, set), below);
            QCOMPARE(laneLeft(u, set), left);
            QCOMPARE(laneRight(u, set), right);
        }
    }

    void laneSearchWithoutSlots()
    {
        // Without slot points the lane search places them toward the other
        // entity's centre: straight across between facing sides.
        const Route r = laneSearchRoute(QRectF(0, 0, 100, 60), QRectF(300, 0, 100, 60), 1, 0, {});
        // The slots land at (100, 30) and (300, 30), the edge midpoints facing each other.
        QVERIFY2(identicalRoute(r, {{100, 30}, {300, 30}}), describe(r));
        // Two right sides side by side have no usable lane route.
        QVERIFY(laneSearchRoute(QRectF(0, 0, 100, 60), QRectF(300, 0, 100, 60), 1, 1, {}).isEmpty());
    }

    void fitKeepsOrReroutes()
    {
        // The entities are 100 apart vertically, so any right-angled route between the slots needs
        // bends.
        Layout l;
        l.from = QRectF(0, 0, 100, 60);
        l.to = QRectF(300, 100, 100, 60);
        l.fromSlot = QPointF(100, 30);
        l.toSlot = QPointF(300, 130);
        const EntityRouteRequest request = requestFor(l);
        // Ends within 0.5 of the slots and right-angled: kept (simplified).
        const Route stored = {{100.4, 30}, {150, 30}, {200, 30}, {200, 130}, {300.3, 130}};
        const Route kept = fitRouteToEntities(stored, request);
        QVERIFY2(identicalRoute(kept, {{100.4, 30}, {200, 30}, {200, 130}, {300.3, 130}}), describe(kept));
        // An end 1 away from its slot: routed afresh.
        const Route moved = {{101, 30}, {200, 30}, {200, 130}, {300, 130}};
        // Rerouting gives exactly what routeTwoEntities gives for the same request.
        QVERIFY(identicalRoute(fitRouteToEntities(moved, request), routeTwoEntities(request)));
        // A diagonal route: routed afresh.
        QVERIFY(identicalRoute(fitRouteToEntities({{100, 30}, {300, 130}}, request), routeTwoEntities(request)));
        // Fewer than two points: nothing to store.
        QVERIFY(fitRouteToEntities({{100, 30}}, request).isEmpty());
    }

    void quickStraight()
    {
        // The points differ by 0.3 in x and still count as one vertical line, giving the two-point
        // route.
        const QPointF a(100, 60), b(100.3, 300);
        QVERIFY(identicalRoute(quickStraightRoute(a, b, {}), {a, b}));
        // The rectangle spans x 50 to 150 and y 150 to 210, straight across the corridor.
        QVERIFY(quickStraightRoute(a, b, {QRectF(50, 150, 100, 60)}).isEmpty());
        // Beside the corridor by more than 2: not blocking.
        QVERIFY(!quickStraightRoute(a, b, {QRectF(103, 150, 100, 60)}).isEmpty());
        // Within 2 of the corridor: blocking.
        QVERIFY(quickStraightRoute(a, b, {QRectF(101.5, 150, 100, 60)}).isEmpty());
        // Horizontal case.
        QVERIFY(!quickStraightRoute({0, 50}, {300, 50.2}, {QRectF(100, 60, 50, 50)}).isEmpty());
        // The first rectangle spans y 60 to 110, 9.8 below the corridor; this one spans 40 to 90
        // and covers it.
        QVERIFY(quickStraightRoute({0, 50}, {300, 50.2}, {QRectF(100, 40, 50, 50)}).isEmpty());
        // Not lined up.
        QVERIFY(quickStraightRoute({0, 0}, {10, 10}, {}).isEmpty());
    }

    // Properties over thousands of generated layouts.
    void generatedLayouts()
    {
        // Fixed seed, so failures name a layout index that can be regenerated.
        LayoutGenerator gen(20261209);
        int routed = 0, cleanExpected = 0, clean = 0, withObstacles = 0, manyBends = 0;
        for (int i = 0; i < 6000; ++i) {
            // Every third layout has at most 3 obstacles, the rest at most 12, on a 900 by 700
            // area.
            const Layout l = gen.layout(i % 3 == 0 ? 3 : 12, 900, 700);
            const EntityRouteRequest request = requestFor(l);
            const Route route = routeTwoEntities(request);
            QByteArray where = "layout " + QByteArray::number(i) + ": " + describe(route);
            where += QString(" from (%1 %2 %3 %4) side %5 to (%6 %7 %8 %9) side %10 obstacles %11")
                         .arg(l.from.x()).arg(l.from.y()).arg(l.from.width()).arg(l.from.height()).arg(l.fromSide)
                         .arg(l.to.x()).arg(l.to.y()).arg(l.to.width()).arg(l.to.height()).arg(l.toSide)
                         .arg(l.obstacles.size()).toUtf8();
            ++routed;
            withObstacles += l.obstacles.isEmpty() ? 0 : 1;

            // Every generated layout has both slots, so a route of at least two points is always
            // required.
            QVERIFY2(route.size() >= 2, where);
            QVERIFY2(allFinite(route), where);
            QVERIFY2(route.first() == l.fromSlot && route.last() == l.toSlot, where);
            QVERIFY2(isRouteAxisAligned(route), where);
            QVERIFY2(leavesOutwardFrom(l.fromSide, route[0], route[1]), where);
            QVERIFY2(leavesOutwardFrom(l.toSide, route[route.size() - 1], route[route.size() - 2]), where);

            const QList<QRectF> ends = {insetObstacleRect(l.from), insetObstacleRect(l.to)};
            // Only when some candidate is clean must the router's route avoid both other entities
            // and the inset end rectangles.
            if (someCandidateIsClean(request)) {
                ++cleanExpected;
                QVERIFY2(countObstacleHits(route, request.obstacles) == 0, where);
                QVERIFY2(countRouteHits(route, request.obstacles, ends) == 0, where);
            }
            if (countObstacleHits(route, request.obstacles) == 0)
                ++clean;
            if (countRouteBends(route) > 5)
                ++manyBends;

            if (i < 12 && !svgDirectory().isEmpty()) {
                QDir().mkpath(svgDirectory());
                writeLayoutSvg(svgDirectory() + QString("/generated-%1.svg").arg(i),
                               QString("generated %1").arg(i), l.from, l.to, l.obstacles, route);
            }
        }
        qInfo("%d layouts (%d with obstacles); a clean candidate existed for %d; %d routes clean, %d of more than 5 bends",
              routed, withObstacles, cleanExpected, clean, manyBends);
        // At least half the layouts must offer a clean candidate, so the clean checks above cover
        // a real share.
        QVERIFY(cleanExpected > routed / 2);
        // The search of last resort weaves round every entity near the
        // straight way unless its path is straightened: few routes need more
        // than five bends.
        QVERIFY2(manyBends * 100 <= routed, qPrintable(QString::number(manyBends)));
    }

    // Crowded layouts give the same route to the last bit whether the
    // obstacles are indexed or scanned.
    void indexedObstaclesChangeNothing()
    {
        // Up to 90 obstacles on 1600 by 1200, crowded enough for the set to index.
        LayoutGenerator gen(7);
        for (int i = 0; i < 1500; ++i) {
            const Layout l = gen.layout(90, 1600, 1200);
            const EntityRouteRequest scanned = requestFor(l, false);
            const EntityRouteRequest indexed = requestFor(l, true);
            const Route a = routeTwoEntities(scanned);
            const Route b = routeTwoEntities(indexed);
            QVERIFY2(identicalRoute(a, b), "layout " + QByteArray::number(i) + ": " + describe(a) + " / " + describe(b));
            // The counters agree on arbitrary routes too.
            const Route probe = {l.fromSlot, QPointF(l.fromSlot.x(), l.toSlot.y()), l.toSlot};
            QCOMPARE(countObstacleHits(probe, indexed.obstacles), countObstacleHits(probe, scanned.obstacles));
        }
    }

    // An edge gathers only the entities that meet routeObstacleRegion; in
    // crowded diagrams that must give exactly the route (and the side
    // choice) that all of the entities give.
    void obstacleRegionChangesNothing()
    {
        LayoutGenerator gen(424242);
        int leftOut = 0;
        for (int i = 0; i < 1500; ++i) {
            // Up to 120 obstacles on 2400 by 1800, so many lie far from both entities.
            const Layout l = gen.layout(120, 2400, 1800);
            const QRectF region = routeObstacleRegion(l.from, l.to);
            Layout near = l;
            near.obstacles.clear();
            // Keeps only obstacles that intersect the region, as the edge would gather them.
            for (const QRectF& r : l.obstacles) {
                if (r.intersects(region))
                    near.obstacles.append(r);
            }
            leftOut += static_cast<int>(l.obstacles.size() - near.obstacles.size());
            const Route all = routeTwoEntities(requestFor(l));
            const Route some = routeTwoEntities(requestFor(near));
            QVERIFY2(identicalRoute(all, some),
                     "layout " + QByteArray::number(i) + ": " + describe(all) + " / " + describe(some));
            // The side choice is slower to compare, so only every tenth layout checks it.
            if (i % 10 == 0) {
                const ObstacleSet allSet = ObstacleSet::fromEntityRects(l.obstacles);
                const ObstacleSet someSet = ObstacleSet::fromEntityRects(near.obstacles);
                QCOMPARE(chooseBestSidePair(l.from, l.to, someSet), chooseBestSidePair(l.from, l.to, allSet));
            }
        }
        // The region really leaves most of a large diagram out.
        QVERIFY(leftOut > 1500 * 20);
    }

    // Odd input never hangs or crashes the router, and both ends present
    // always give a route.
    void degenerateInputs_data()
    {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QRectF>("to");
        QTest::addColumn<int>("fromSide");
        QTest::addColumn<int>("toSide");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("q");
        QTest::addColumn<bool>("finite");
        const QRectF a(0, 0, 100, 60);
        // The same rectangle at both ends, with slots on opposite sides of it.
        QTest::newRow("same rectangle") << a << a << 1 << 0 << QPointF(100, 30) << QPointF(0, 30) << true;
        QTest::newRow("same slot") << a << a << 1 << 1 << QPointF(100, 30) << QPointF(100, 30) << true;
        QTest::newRow("empty rectangles") << QRectF(5, 5, 0, 0) << QRectF(50, 50, 0, 0) << 1 << 0 << QPointF(5, 5) << QPointF(50, 50) << true;
        // Entities 1e9 apart test that the outer detours and margins stay finite.
        QTest::newRow("far away") << a << QRectF(1e9, -1e9, 100, 60) << 3 << 2 << QPointF(50, 60) << QPointF(1e9 + 50, -1e9) << true;
        QTest::newRow("unknown sides") << a << QRectF(300, 0, 100, 60) << -3 << 12 << QPointF(100, 30) << QPointF(300, 30) << true;
        // For the rows marked false only the route's length is checked, since NaN or infinite
        // input cannot give finite, exact ends.
        QTest::newRow("not-a-number slot") << a << QRectF(300, 0, 100, 60) << 1 << 0 << QPointF(qQNaN(), 30) << QPointF(300, 30) << false;
        QTest::newRow("infinite rectangle") << QRectF(0, 0, qInf(), 60) << QRectF(300, 0, 100, 60) << 1 << 0 << QPointF(100, 30) << QPointF(300, 30) << false;
    }
    void degenerateInputs()
    {
        QFETCH(QRectF, from);
        QFETCH(QRectF, to);
        QFETCH(int, fromSide);
        QFETCH(int, toSide);
        QFETCH(QPointF, p);
        QFETCH(QPointF, q);
        QFETCH(bool, finite);
        EntityRouteRequest r;
        r.from = p;
        r.to = q;
        r.fromSide = fromSide;
        r.toSide = toSide;
        r.fromRect = from;
        r.toRect = to;
        // The small rectangle lies inside rectangle a of several rows, so the router also has to
        // cope with an obstacle overlapping an end.
        r.obstacles = ObstacleSet::fromEntityRects(farAway(30) << QRectF(40, 40, 30, 30));
        const Route route = routeTwoEntities(r);
        QVERIFY(route.size() >= 2);
        if (finite) {
            QVERIFY2(allFinite(route), describe(route));
            QVERIFY2(isRouteAxisAligned(route), describe(route));
            QCOMPARE(route.first(), p);
            QCOMPARE(route.last(), q);
        }
        // These two results are ignored; the calls only have to return without hanging or
        // crashing.
        laneSearchRoute(from, to, fromSide, toSide, r.obstacles);
        int hits = 0;
        double cost = 0.0;
        evaluateSidePair(from, to, r.obstacles, fromSide, toSide, &hits, &cost);
    }

    // Generated layouts whose entities carry the end markers of other
    // connectors: wherever a clean way exists, the router's route runs
    // through none of them.
    void routesKeepOffEndMarkers()
    {
        // A different seed from generatedLayouts, and the marker draws use the same stream, so the
        // layouts differ from that test's.
        LayoutGenerator gen(20261214);
        int checked = 0;
        for (int i = 0; i < 1500; ++i) {
            const Layout l = gen.layout(12, 900, 700);
            QList<QRectF> markers;
            // Each entity, the two routed ones included, carries 0 to 4 end markers on random
            // sides, their slots drawn through slotOn toward the source entity.
            for (const QRectF& r : l.obstacles + QList<QRectF>{l.from, l.to}) {
                for (int k = gen.below(5); k > 0; --k) {
                    const int side = gen.below(4);
                    markers.append(endMarkerBox(gen.slotOn(r, side, l.from), side));
                }
            }
            RouteInputs in;
            in.valid = true;
            in.from = l.fromSlot;
            in.to = l.toSlot;
            in.fromSide = l.fromSide;
            in.toSide = l.toSide;
            in.fromRect = l.from;
            in.toRect = l.to;
            // Returns the rectangles that intersect region, the way the router's providers are
            // asked for nearby shapes.
            auto meeting = [](const QList<QRectF>& rects, const QRectF& region) {
                QList<QRectF> found;
                std::copy_if(rects.cbegin(), rects.cend(), std::back_inserter(found),
                             [&region](const QRectF& r) { return region.intersects(r); });
                return found;
            };
            // The two pointer arguments of the entity provider are ignored here, so every entity
            // is offered, the routed two included.
            const EdgeRouter router([&](const QRectF& region, const void*, const void*) { return meeting(l.obstacles, region); },
                                    [&](const QRectF& region) { return meeting(markers, region); });
            const Route route = router.routeAround(in);
            // The markers give way to the entities: no route runs through
            // an entity to keep out of a marker.
            const EdgeRouter plain([&](const QRectF& region, const void*, const void*) { return meeting(l.obstacles, region); });
            if (!plain.crossesEntities(in, plain.routeAround(in)))
                QVERIFY2(!router.crossesEntities(in, route), "layout " + QByteArray::number(i) + ": " + describe(route));
            // Markers that contain either slot cannot be avoided by any route, so they are left
            // out of the check.
            QList<QRectF> others;
            std::copy_if(markers.cbegin(), markers.cend(), std::back_inserter(others),
                         [&l](const QRectF& box) { return !box.contains(l.fromSlot) && !box.contains(l.toSlot); });
            EntityRouteRequest request = requestFor(l);
            request.obstacles = ObstacleSet(request.obstacles.toList() + others);
            // Layouts where even the candidates cannot avoid every marker and entity are skipped.
            if (!someCandidateIsClean(request))
                continue;
            ++checked;
            QVERIFY2(countObstacleHits(route, ObstacleSet(others)) == 0,
                     "layout " + QByteArray::number(i) + ": " + describe(route));
        }
        // More than 300 of the 1500 layouts must have been checked, so the skip cannot hide the
        // test.
        QVERIFY2(checked > 300, qPrintable(QString::number(checked)));
    }

    void obstacleSetViews()
    {
        QList<QRectF> rects = farAway(30);
        // Indices 3 and 7 become two overlapping rectangles near the origin; the other 28 stay far
        // away.
        rects[3] = QRectF(0, 0, 10, 10);
        rects[7] = QRectF(5, 5, 10, 10);
        const ObstacleSet all(rects);
        QVERIFY(all.isIndexed());
        QCOMPARE(all.count(), 30);
        int seen = 0;
        all.forEachIn(QRectF(0, 0, 20, 20), [&](const QRectF&) { ++seen; });
        QCOMPARE(seen, 2);
        // Removes entries 3 and 7 by index; the region then meets nothing.
        const ObstacleSet view = all.excluding(3, 7);
        QCOMPARE(view.count(), 28);
        seen = 0;
        view.forEachIn(QRectF(0, 0, 20, 20), [&](const QRectF&) { ++seen; });
        QCOMPARE(seen, 0);
        // Passing the same index twice removes only one entry.
        QCOMPARE(all.excluding(3, 3).count(), 29);
        QCOMPARE(view.toList().size(), 28);
        // A region touching a rectangle's border counts.
        seen = 0;
        // The region starts at (15, 15), exactly the corner of rectangle 7 (5 to 15), and misses
        // rectangle 3 (0 to 10).
        all.forEachIn(QRectF(15, 15, 5, 5), [&](const QRectF&) { ++seen; });
        QCOMPARE(seen, 1);
        // Non-finite rectangles do not break the set; it scans instead.
        QList<QRectF> odd = farAway(30);
        odd.append(QRectF(qQNaN(), 0, 10, 10));
        const ObstacleSet scanned(odd);
        QVERIFY(!scanned.isIndexed());
        // The vertical line x = 100050 runs through the first column of farAway, indices 0, 8, 16
        // and 24, so 4 hits; the NaN rectangle adds none.
        QCOMPARE(countObstacleHits({{100050, -50}, {100050, 200000}}, scanned), 4);
    }
};

// Runs the tests without a GUI application.
QUILLMAP_TEST_GUILESS_MAIN(TestEntityRouter)
#include "tst_entityrouter.moc"
