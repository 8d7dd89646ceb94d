/*
 * Checks ERScene's background and grid painting, its static grid-line generator, how the scene
 * rectangle grows around items and after loads, view repaints after a load, the selection glow and
 * its pulse, silent selection release, and the teardown order of clearScene. A local
 * QGraphicsRectItem subclass returns a chosen type() so the scene handles it as an entity, edge,
 * text, group or slot. It also appends its name to a shared list when destroyed, so the deletion
 * order can be read back. pixelAt samples colours from a small one-to-one render. init puts the
 * ThemeManager singleton back to Light before each test, because some tests switch it and the
 * singleton keeps the setting between tests.
 */
#include "app/thememanager.h"
#include "common/testmain.h"
#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "diagram/erview.h"
#include "edges/edgeitem.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A stand-in for the diagram items: a selectable box of a given type code
// that records when it is destroyed.
class FakeItem : public QGraphicsRectItem
{
public:
    // type is what type() reports and what the scene sorts the item by; log may be null, in which
    // case the destruction is not recorded; name is the entry written to the log.
    FakeItem(int type, QStringList* log, QString name)
        : QGraphicsRectItem(0, 0, 100, 60)
        , m_type(type)
        , m_log(log)
        , m_name(std::move(name))
    {
        // Selectable, so setSelected takes effect and the glow and release tests find the item
        // among the scene's selected items.
        setFlag(ItemIsSelectable);
    }
    // Logs the name first and then runs the hook. A hook that re-enters the scene therefore
    // already finds this item in the log.
    ~FakeItem() override
    {
        if (m_log)
            m_log->append(m_name);
        if (onDestroy)
            onDestroy();
    }
    // Returning the stored code lets one class pose as any diagram item type without building the
    // real items.
    int type() const override { return m_type; }
    // Optional callback run from the destructor; clearSceneDeletesEdgesFirst uses it to look at
    // the scene while an edge is being deleted.
    std::function<void()> onDestroy;

private:
    int m_type;
    // Not owned; the list must outlive every item that logs into it.
    QStringList* m_log;
    QString m_name;
};

// Renders the scene square (0,0)-(40,40) onto a 40-by-40 image and reads one pixel. Source and
// target have the same size, so scene and image coordinates match and scenePoint can be used
// directly as the pixel position. The image starts magenta, so a spot the scene leaves unpainted
// cannot match an expected colour by chance.
QColor pixelAt(ERScene& scene, QPointF scenePoint)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const QRectF source(0, 0, 40, 40);
    scene.render(&painter, QRectF(0, 0, 40, 40), source);
    // Painting is ended before the image is read.
    painter.end();
    return image.pixelColor(scenePoint.toPoint());
}

} // namespace

// Each private slot is one Qt Test function; a slot named with _data supplies the rows for the
// function of the same name.
class TestERScene : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaultsForNewItems();
    void backgroundAndGrid_data();
    void backgroundAndGrid();
    void gridLinesCoverAnyRectangle_data();
    void gridLinesCoverAnyRectangle();
    void growsButNeverShrinks();
    void growsAgainAfterAnOutsideFit();
    void growsAfterEveryLoad();
    void viewFollowsAfterALoad();
    void selectedItemsGlow_data();
    void selectedItemsGlow();
    void glowPulsesBetweenLimits();
    void releaseSelectionIsSilent();
    void clearSceneDeletesEdgesFirst();
    void clearSceneTakesEdgesWithTheirSlots();
    void notifyEntityAdded();
};

// Qt Test calls this before every test function.
void TestERScene::init()
{
    ThemeManager::instance().setTheme(ThemeKind::Light);
}

// hasDefaultEntityColors turns true only once all eight entries are valid colours. A fresh scene
// has none; seven reds plus one default-constructed (invalid) QColor still count as unset; putting
// blue in the last entry makes the check pass.
void TestERScene::defaultsForNewItems()
{
    ERScene scene;
    QVERIFY(!scene.hasDefaultEntityColors());
    std::array<QColor, 8> colors;
    colors.fill(QColor(Qt::red));
    colors[7] = QColor();
    scene.setDefaultEntityColors(colors);
    QVERIFY(!scene.hasDefaultEntityColors()); // seven of eight are not enough
    colors[7] = QColor(Qt::blue);
    scene.setDefaultEntityColors(colors);
    QVERIFY(scene.hasDefaultEntityColors());
    // The text and group defaults are checked with the items they style.
}

// Each row gives the theme, the grid switch, the custom-background switch and the colours expected
// inside a cell and on a grid line, as QColor::name strings. In the last two rows both colours are
// white, so no line may be painted there.
void TestERScene::backgroundAndGrid_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("line");
    QTest::newRow("light") << false << true << false << "#ffffff" << "#ebebeb";
    QTest::newRow("dark") << true << true << false << "#1a1a1a" << "#3c3c3c";
    QTest::newRow("dark, export look") << true << false << true << "#ffffff" << "#ffffff";
    QTest::newRow("light, no grid") << false << false << false << "#ffffff" << "#ffffff";
}

void TestERScene::backgroundAndGrid()
{
    QFETCH(bool, dark);
    QFETCH(bool, grid);
    QFETCH(bool, custom);
    QFETCH(QString, background);
    QFETCH(QString, line);
    // The theme is set before the scene is constructed.
    ThemeManager::instance().setTheme(dark ? ThemeKind::Dark : ThemeKind::Light);
    ERScene scene;
    scene.setGridVisible(grid);
    scene.setCustomBackground(custom);
    // Grid lines every 20 scene units; cells in between show the background.
    QCOMPARE(pixelAt(scene, QPointF(10, 10)).name(), background);
    QCOMPARE(pixelAt(scene, QPointF(20, 10)).name(), line);
    QCOMPARE(pixelAt(scene, QPointF(10, 20)).name(), line);
}

void TestERScene::gridLinesCoverAnyRectangle_data()
{
    // Rows of an arbitrary rectangle and the spacing the lines must keep: a positive value is
    // checked exactly, 0 demands no lines at all, and -1 demands lines within the cap but leaves
    // their positions unchecked.
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("spacing");  // the spacing expected, 0 for no lines
    // A view-sized rectangle with a fractional origin, so the first lines fall outside it at -40
    // and 0.
    QTest::newRow("a view at zoom 1") << QRectF(-35.5, 12.25, 900, 600) << 20.0;
    QTest::newRow("whole default scene") << QRectF(-2000, -2000, 4000, 4000) << 20.0;
    QTest::newRow("negative, off the grid") << QRectF(-1013, -7, 41, 39) << 20.0;
    // At spacing 20 a 3e9-wide rectangle would need 1.5e8 vertical lines. The expected spacing is
    // 20 × 65536 = 1310720, which gives about 2289 of them.
    QTest::newRow("an entity at x 3e9") << QRectF(0, -100, 3e9, 300) << 20.0 * 65536;
    // Coordinates above the 32-bit integer range; the rectangle itself is small, so the spacing
    // stays 20.
    QTest::newRow("beyond int") << QRectF(2.2e9, 2.2e9, 1000, 500) << 20.0;
    // 200000 wide at spacing 80 gives 2500 vertical lines, while the 1000-high side would still
    // fit at 20; the row expects one spacing for both axes.
    QTest::newRow("zoomed far out") << QRectF(0, 0, 200000, 1000) << 80.0;
    // Coordinates so large that adding 20 cannot change a double, so only the count and the
    // presence of lines are checked.
    QTest::newRow("vast") << QRectF(-1e300, -1e300, 1e300, 1e300) << -1.0;
    // Zero width and infinite width both have to yield an empty list.
    QTest::newRow("empty") << QRectF(10, 10, 0, 50) << 0.0;
    QTest::newRow("infinite") << QRectF(0, 0, qInf(), 10) << 0.0;
}

// Lines on the multiples of the spacing from one edge of the rectangle to
// the other, never more than MaxGridLines each way, computed without
// leaving floating point.
void TestERScene::gridLinesCoverAnyRectangle()
{
    QFETCH(QRectF, rect);
    QFETCH(double, spacing);
    // gridLines is static, so no scene is needed.
    const QList<QLineF> lines = ERScene::gridLines(rect);
    if (spacing == 0) {
        QVERIFY(lines.isEmpty());
        return;
    }
    QList<double> xs;
    QList<double> ys;
    for (const QLineF& line : lines) {
        // A line with equal x ends is vertical and must run exactly from top to bottom. Every
        // other line must be horizontal and run exactly from left to right.
        if (line.x1() == line.x2()) {
            QCOMPARE(line.y1(), rect.top());
            QCOMPARE(line.y2(), rect.bottom());
            xs << line.x1();
        } else {
            QCOMPARE(line.y1(), line.y2());
            QCOMPARE(line.x1(), rect.left());
            QCOMPARE(line.x2(), rect.right());
            ys << line.y1();
        }
    }
    // A cap of MaxGridLines + 1 positions per axis; both axes must have at least one line.
    QVERIFY(xs.size() <= ERScene::MaxGridLines + 1);
    QVERIFY(ys.size() <= ERScene::MaxGridLines + 1);
    QVERIFY(!xs.isEmpty() && !ys.isEmpty());
    if (spacing < 0)
        return;  // beyond the precision of the coordinates
    // On each axis, every position must be an exact multiple of the spacing (fmod gives 0) and
    // neighbours must differ by exactly one spacing, so there are neither gaps nor duplicates.
    for (const QList<double>& at : {xs, ys}) {
        for (qsizetype i = 0; i < at.size(); ++i) {
            QCOMPARE(std::fmod(at[i], spacing), 0.0);
            if (i > 0)
                QCOMPARE(at[i] - at[i - 1], spacing);
        }
    }
    // The first line lies at or before the near edge, by less than one spacing; the last lies
    // strictly before the far edge, within one spacing of it. For the row (-1013, -7, 41, 39): the
    // x lines are -1020, -1000, -980 against edges -1013 and -972, and the y lines are -20, 0, 20
    // against -7 and 32.
    QVERIFY(xs.first() <= rect.left() && xs.first() > rect.left() - spacing);
    QVERIFY(xs.last() < rect.right() && xs.last() + spacing >= rect.right());
    QVERIFY(ys.first() <= rect.top() && ys.first() > rect.top() - spacing);
    QVERIFY(ys.last() < rect.bottom() && ys.last() + spacing >= rect.bottom());
}

// A rectangle item moved to x 1900 has a right edge of 2050, so with a 300 margin the scene has to
// reach 2350. The left edge stays at -2000, and moving the item back afterwards must not shrink
// anything.
void TestERScene::growsButNeverShrinks()
{
    ERScene scene;
    auto* item = scene.addRect(0, 0, 150, 70);
    item->setPos(1900, 0);
    // The item's bounds widened by 300 on every side, (1600, -300, 750, 670). QTRY_VERIFY polls,
    // because the growth is not expected synchronously.
    QTRY_VERIFY(scene.sceneRect().contains(QRectF(1900 - 300, -300, 150 + 600, 70 + 600)));
    const QRectF grown = scene.sceneRect();
    QVERIFY(grown.right() >= 2350);
    QCOMPARE(grown.left(), -2000.0);
    item->setPos(0, 0);
    // Gives any deferred rectangle update time to run before checking that nothing shrank.
    QTest::qWait(20);
    QCOMPARE(scene.sceneRect(), grown);
}

// Fitting the rectangle tightly around the items (as the window does after
// a load) leaves them without their margin; the next change anywhere, even
// far from the border, gives it back.
void TestERScene::growsAgainAfterAnOutsideFit()
{
    ERScene scene;
    scene.addRect(0, 0, 150, 70);
    scene.addRect(2000, 2000, 150, 70);
    auto* middle = scene.addRect(1000, 1000, 150, 70);
    // The target: the bounds of all three items widened by 300 each way.
    const QRectF withMargin = scene.itemsBoundingRect().adjusted(-300, -300, 300, 300);
    QTRY_VERIFY(scene.sceneRect().contains(withMargin));

    // A tighter fit with only a 100 margin, set from outside the scene.
    scene.setSceneRect(scene.itemsBoundingRect().adjusted(-100, -100, 100, 100));
    // A repaint request on the middle item, far from every border, is the only change. The
    // rectangle must then come back to exactly the 300 margin, no more and no less.
    middle->update();
    QTRY_COMPARE(scene.sceneRect(), withMargin);
}

// A load grows the rectangle once around what it read, without listening
// to each of its steps; afterwards the scene follows its items again, and
// every later load (from a repeated Open) does the same.
void TestERScene::growsAfterEveryLoad()
{
    ERScene scene;
    // Builds a minimal entity object: id and title both set to the given id, a position, and one
    // INT attribute named id.
    const auto entity = [](const QString& id, double x, double y) {
        return QJsonObject{{"id", id},
                           {"title", id},
                           {"x", x},
                           {"y", y},
                           {"attributes", QJsonArray{QJsonObject{{"name", "id"}, {"type", "INT"}}}}};
    };
    for (int load = 0; load < 3; ++load) {
        // b is placed at 4000, 8000 and then 12000, so every load reaches past what the previous
        // one covered.
        const double far = 4000.0 * (load + 1);
        const QJsonObject diagram{{"type", "er-diagram"},
                                  {"entities", QJsonArray{entity("a", 0, 0), entity("b", far, far)}},
                                  {"edges", QJsonArray()}};
        // Right after loadFromJson returns, with no waiting, the rectangle must already cover what
        // was read plus the 300 margin.
        QVERIFY(scene.loadFromJson(diagram));
        QCOMPARE(scene.entityItems().size(), qsizetype(2));
        const QRectF read = scene.itemsBoundingRect();
        QVERIFY(read.right() > far);
        QVERIFY(scene.sceneRect().contains(read.adjusted(-300, -300, 300, 300)));

        EntityItem* moved = scene.entityItems().first();
        // In the first round this moves a to (-12000, 8000). Polling until the rectangle covers it
        // shows that the scene tracks item changes again after the load.
        moved->setPos(-3 * far, 2 * far);
        QTRY_VERIFY(scene.sceneRect().contains(moved->sceneBoundingRect().adjusted(-300, -300, 300, 300)));
    }
}

namespace {

// A view that counts its paint events, so the test can tell whether a scene change reached the
// screen.
class CountingView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QGraphicsView::paintEvent(event);
    }
};

} // namespace

// A load holds the views back; afterwards they follow every change again.
void TestERScene::viewFollowsAfterALoad()
{
    ERScene scene;
    CountingView view(&scene);
    view.resize(400, 300);
    view.show();
    // Paint events only arrive once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    scene.addRect(0, 0, 50, 50)->update();
    // Confirms the view paints at all before any load.
    QTRY_VERIFY(view.paints > 0);
    const QJsonObject diagram{
        {"type", "er-diagram"},
        {"entities", QJsonArray{QJsonObject{{"id", "a"}, {"title", "a"}, {"x", 0}, {"y", 0}}}}};
    for (int load = 0; load < 2; ++load) {
        QVERIFY(scene.loadFromJson(diagram));
        // Lets the load's own repaint through and drains pending events, then zeroes the count so
        // only the coming move is measured.
        QTRY_VERIFY(view.paints > 0);
        QCoreApplication::processEvents();
        view.paints = 0;
        // (10,10) in the first round and (11,10) in the second, so the second move is a real
        // change.
        scene.entityItems().first()->setPos(10 + load, 10);
        QTRY_VERIFY(view.paints > 0);
    }
}

void TestERScene::selectedItemsGlow_data()
{
    // Rows of item type, whether a drop-shadow glow is expected, its blur radius and the ThemeSlot
    // its colour comes from. Edges glow with blur 14 in the Highlight colour; entities, text and
    // groups with blur 20 in the Selection colour; slot handles get no effect.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("glows");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<int>("slot");
    QTest::newRow("entity") << int(DiagramItemType::Entity) << true << qreal(20) << int(ThemeSlot::Selection);
    QTest::newRow("edge") << int(DiagramItemType::Edge) << true << qreal(14) << int(ThemeSlot::Highlight);
    QTest::newRow("text") << int(DiagramItemType::Text) << true << qreal(20) << int(ThemeSlot::Selection);
    QTest::newRow("group") << int(DiagramItemType::Group) << true << qreal(20) << int(ThemeSlot::Selection);
    QTest::newRow("slot handle") << int(DiagramItemType::Slot) << false << qreal(0) << 0;
}

void TestERScene::selectedItemsGlow()
{
    QFETCH(int, type);
    QFETCH(bool, glows);
    QFETCH(qreal, blur);
    QFETCH(int, slot);
    ThemeManager::instance().setTheme(ThemeKind::Dark);
    ERScene scene;
    // With a null log and an empty name, destruction goes unrecorded.
    auto* item = new FakeItem(type, nullptr, QString());
    scene.addItem(item);
    item->setSelected(true);
    QCoreApplication::processEvents(); // the handling is deferred

    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(item->graphicsEffect());
    QCOMPARE(effect != nullptr, glows);
    QCOMPARE(scene.isGlowActive(), glows);
    if (glows) {
        QCOMPARE(effect->blurRadius(), blur);
        QCOMPARE(effect->offset(), QPointF(0, 0));
        QColor expected = ThemeManager::instance().color(slot);
        // Only the RGB part is compared, because the alpha changes with the pulse and must stay
        // within 70 to 200.
        QCOMPARE(effect->color().rgb(), expected.rgb());
        QVERIFY(effect->color().alpha() >= 70 && effect->color().alpha() <= 200);
    }

    // Deselecting must remove the effect and turn the glow flag off once events have run.
    scene.clearSelection();
    QCoreApplication::processEvents();
    QVERIFY(!item->graphicsEffect());
    QVERIFY(!scene.isGlowActive());
}

void TestERScene::glowPulsesBetweenLimits()
{
    ERScene scene;
    auto* item = new FakeItem(DiagramItemType::Entity, nullptr, QString());
    scene.addItem(item);
    item->setSelected(true);
    QCoreApplication::processEvents();
    int low = 255;
    int high = 0;
    // updateSelectionGlow is called directly instead of waiting on a timer, keeping the lowest and
    // highest alpha seen.
    for (int step = 0; step < 50; ++step) { // one full 2 s cycle of 40 ms steps
        scene.updateSelectionGlow();
        const int alpha = qobject_cast<QGraphicsDropShadowEffect*>(item->graphicsEffect())->color().alpha();
        low = qMin(low, alpha);
        high = qMax(high, alpha);
    }
    // Each extreme must come within 2 of its limit, 70 and 200.
    QVERIFY(low >= 70 && low <= 72);
    QVERIFY(high >= 198 && high <= 200);

    // The colour follows a theme switch.
    ThemeManager::instance().setTheme(ThemeKind::Dark);
    // The theme switch alone has to recolour the existing effect; there is no further
    // updateSelectionGlow call before the check.
    QCOMPARE(qobject_cast<QGraphicsDropShadowEffect*>(item->graphicsEffect())->color().rgb(),
             QColor(0x50, 0xaa, 0xff).rgb());
}

// releaseSelection must deselect both items and drop their glow at once, without emitting
// selectionChanged, even after events are processed, and leave the scene on BspTreeIndex.
void TestERScene::releaseSelectionIsSilent()
{
    ERScene scene;
    auto* a = new FakeItem(DiagramItemType::Entity, nullptr, QString());
    auto* b = new FakeItem(DiagramItemType::Text, nullptr, QString());
    scene.addItem(a);
    scene.addItem(b);
    a->setSelected(true);
    b->setSelected(true);
    QCoreApplication::processEvents();
    QVERIFY(a->graphicsEffect());

    // The spy is attached after the selection is made, so it counts only what the release emits.
    QSignalSpy spy(&scene, &QGraphicsScene::selectionChanged);
    scene.releaseSelection();
    QVERIFY(scene.selectedItems().isEmpty());
    QVERIFY(!a->graphicsEffect());
    QVERIFY(!b->graphicsEffect());
    QVERIFY(!scene.isGlowActive());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
}

// Six logged items: an edge, two entities (one owning a slot child), a text and a group, with one
// entity selected. clearScene is expected to delete the edge first, then the entities, with text
// and group after them. A nested clearScene call from inside the edge's destructor has to do
// nothing. Afterwards the clearing flag is off, signals are unblocked, the index is BSP again and
// no selectionChanged was emitted.
void TestERScene::clearSceneDeletesEdgesFirst()
{
    ERScene scene;
    ERView view(&scene);
    QStringList log;
    auto* group = new FakeItem(DiagramItemType::Group, &log, QStringLiteral("group"));
    auto* entityA = new FakeItem(DiagramItemType::Entity, &log, QStringLiteral("entity"));
    auto* edge = new FakeItem(DiagramItemType::Edge, &log, QStringLiteral("edge"));
    auto* text = new FakeItem(DiagramItemType::Text, &log, QStringLiteral("text"));
    auto* entityB = new FakeItem(DiagramItemType::Entity, &log, QStringLiteral("entity"));
    // The slot is a child of entityB, so it is not added to the scene on its own and is destroyed
    // with its parent.
    auto* slot = new FakeItem(DiagramItemType::Slot, &log, QStringLiteral("slot"));
    slot->setParentItem(entityB);
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(group), static_cast<QGraphicsItem*>(entityA),
                                static_cast<QGraphicsItem*>(edge), static_cast<QGraphicsItem*>(text),
                                static_cast<QGraphicsItem*>(entityB)})
        scene.addItem(item);
    // A selection exists, so the spy can show that clearing emits no selectionChanged.
    entityA->setSelected(true);

    bool nestedWasClearing = false;
    // Runs while the edge is being destroyed: it records whether the scene reports itself as
    // clearing, then calls clearScene again.
    edge->onDestroy = [&] {
        nestedWasClearing = scene.isClearing();
        scene.clearScene(); // a nested call returns at once
    };
    QSignalSpy spy(&scene, &QGraphicsScene::selectionChanged);
    scene.clearScene();

    QVERIFY(nestedWasClearing);
    QVERIFY(scene.items().isEmpty());
    QCOMPARE(log.first(), QStringLiteral("edge"));
    // Entries 1 to 3 must include both entities; the slot can fall among them, since it goes with
    // entityB.
    QCOMPARE(log.mid(1, 3).count(QStringLiteral("entity")), 2);
    QVERIFY(log.indexOf(QStringLiteral("slot")) < log.indexOf(QStringLiteral("text")));
    QVERIFY(log.indexOf(QStringLiteral("text")) > log.lastIndexOf(QStringLiteral("entity")));
    QVERIFY(log.indexOf(QStringLiteral("group")) > log.lastIndexOf(QStringLiteral("entity")));
    // Six entries for six items: every item was destroyed exactly once, and the nested call
    // deleted nothing twice.
    QCOMPARE(log.size(), 6);
    QVERIFY(!scene.isClearing());
    QVERIFY(!scene.signalsBlocked());
    QCOMPARE(scene.itemIndexMethod(), QGraphicsScene::BspTreeIndex);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);

    // Clearing an empty scene completes as well.
    scene.clearScene();
    QVERIFY(!scene.isClearing());
}

// Many edges between two tables, loops, a view link and slots handed on
// from a deleted edge to a new one: clearing takes every edge and slot,
// whatever the order the slots stand in.
void TestERScene::clearSceneTakesEdgesWithTheirSlots()
{
    ERScene scene;
    ERView view(&scene);
    EntityItem* a = scene.addTableAt(QPointF(0, 0));
    EntityItem* b = scene.addTableAt(QPointF(400, 0));
    EntityItem* v = scene.addViewAt(QPointF(0, 300));
    QList<QPointer<EdgeItem>> edges;
    // Forty edges: every fifth starts at b and the rest at a; every seventh is a self-loop, the
    // rest go to the other table. So i = 0 and i = 35 loop on b, i = 7 loops on a, and i = 5 runs
    // b to a. Even i pass true as the third argument.
    for (int i = 0; i < 40; ++i) {
        EntityItem* from = i % 5 == 0 ? b : a;
        EntityItem* to = i % 7 == 0 ? from : (from == a ? b : a);
        edges.append(scene.createEdge(from, to, i % 2 == 0));
    }
    // One link from table a to view v.
    edges.append(scene.createEdge(a, v, false));
    // Deletes the edge at index 3, then the one at index 10 of the shortened list. This frees
    // slots mid-list, which the final b-to-a edge can take, so the slots no longer stand in
    // creation order.
    delete edges.takeAt(3).data();
    delete edges.takeAt(10).data();
    edges.append(scene.createEdge(b, a, true));
    qsizetype slotCount = 0;
    for (const EntityItem* entity : {a, b, v})
        slotCount += entity->slotHandles().size();
    // At least two slot handles per live edge, and more items in the scene than slots plus edges,
    // because the entities count as items too.
    QVERIFY(slotCount >= 2 * edges.size());
    QVERIFY(scene.items().size() > slotCount + edges.size());

    scene.clearScene();
    QVERIFY(scene.items().isEmpty());
    QVERIFY(scene.entityItems().isEmpty());
    // A null QPointer shows that the edge object was deleted, not just removed from the scene.
    for (const QPointer<EdgeItem>& edge : std::as_const(edges))
        QVERIFY(edge.isNull());
}

// A null entity must not emit entityAdded.
void TestERScene::notifyEntityAdded()
{
    ERScene scene;
    QSignalSpy spy(&scene, &ERScene::entityAdded);
    scene.notifyEntityAdded(nullptr);
    QCOMPARE(spy.count(), 0);
}

QUILLMAP_TEST_MAIN(TestERScene)
#include "tst_erscene.moc"
