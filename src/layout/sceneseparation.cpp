// The last pass of the edges over a laid-out or imported diagram: parallel
// segments of different routes pushed apart, what still lies on one line
// nudged to a free line nearby.

#include "layout/sceneseparation.h"

#include "diagram/entityitem.h"
#include "diagram/slotitem.h"
#include "edges/edgeitem.h"
#include "edges/routechecks.h"
#include "layout/entityrectindex.h"
#include "layout/linereroute.h"
#include "layout/parallelmap.h"
#include "layout/routepushing.h"
#include "layout/routeseparation.h"
#include "layout/slotspread.h"

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The clearance of the second look at segments still on one line.
constexpr double CrowdedNudgeClearance = 6.5;

// Routes still on one line with another look for another way this many
// times: the first round's new ways can free lines for the second.
constexpr int RerouteRounds = 2;
// In a diagram of more relationships than this the separation does not
// keep the routes out of the other lines' end markers: its corridors are
// too crowded to leave free lines off both the routes and the markers, what
// lies on one line weighs more than a marker passed, and the searches for
// other ways would double the time of a layout.
constexpr qsizetype MarkersKeptEdgesAtMost = 1000;
// The inset of an entity's box in which a segment runs through it (as the
// crossing count sees it), and that of its sides as walls.
constexpr double EntityInsideInset = 2.0;
constexpr double WallInset = 3.0;

QList<RoutePoints> routesOf(const QList<EdgeItem*>& edges)
{
    QList<RoutePoints> routes;
    routes.reserve(edges.size());
    for (const EdgeItem* edge : edges)
        routes.append(edge->route());
    return routes;
}

// A router over the entities of index and the end markers of the edges as
// their slots stand.
struct EndMarkerRouter
{
    EndMarkerRouter(const QList<EdgeItem*>& edges, const EntityRectIndex& index)
        : router([&index](const QRectF& region, const void* a, const void* b) { return index.rectsIn(region, a, b); },
                 [this](const QRectF& region) { return marks.rectsIn(region); })
    {
        QList<QRectF> boxes;
        for (const EdgeItem* edge : edges)
            boxes += edge->endMarkerBoxes();
        marks.build(QList<const void*>(boxes.size(), nullptr), boxes);
    }
    EndMarkerRouter(const EndMarkerRouter&) = delete;
    EndMarkerRouter& operator=(const EndMarkerRouter&) = delete;

    EntityRectIndex marks;
    const EdgeRouter router;
};

// A segment runs through an entity that is not an end of its edge when it
// meets the inside of the entity's box.
SegmentBlocked entityBlocks(const QList<EdgeItem*>& edges, const EntityRectIndex& index)
{
    return [&edges, &index](int route, const QPointF& a, const QPointF& b) {
        const EdgeItem* edge = edges.at(route);
        const QRectF span = QRectF(a, b).normalized();
        return index.anyIn(span.adjusted(-1, -1, 1, 1), edge->fromEntity(), edge->toEntity(), [&span](const QRectF& r) {
            const QRectF inner = r.adjusted(EntityInsideInset, EntityInsideInset, -EntityInsideInset, -EntityInsideInset);
            return span.left() < inner.right() && span.right() > inner.left() && span.top() < inner.bottom()
                && span.bottom() > inner.top();
        });
    };
}

// The same, and a segment runs through another line's end marker when it
// meets the inside of the marker's box shrunk by 1: a marker at one of the
// route's own ends aside, and one the route ran through already as it
// stands now (in a gap too narrow for both, a line moved to part from
// another may pass where it passed before).
SegmentBlocked entityOrMarkerBlocks(const QList<EdgeItem*>& edges, const EntityRectIndex& index,
                                    const EntityRectIndex& marks)
{
    const SegmentBlocked entity = entityBlocks(edges, index);
    const QList<RoutePoints> routes = routesOf(edges);
    return [entity, routes, &marks](int route, const QPointF& a, const QPointF& b) {
        if (entity(route, a, b))
            return true;
        const RoutePoints& now = routes.at(route);
        if (now.size() < 2)
            return false;
        const QRectF span = QRectF(a, b).normalized();
        return marks.anyIn(span.adjusted(-1, -1, 1, 1), nullptr, nullptr, [&](const QRectF& box) {
            const QRectF inner = box.adjusted(1, 1, -1, -1);
            return !box.contains(now.constFirst()) && !box.contains(now.constLast()) && span.left() < inner.right()
                && span.right() > inner.left() && span.top() < inner.bottom() && span.bottom() > inner.top()
                && !routeMeetsObstacle(now, ObstacleSet({box}));
        });
    };
}

// Parallel segments of different routes pushed apart (pushRoutesApart),
// what the router fitted stored on the edges; a route it cannot fit is
// stored as the edge stores any route, and taken back when it then runs
// through an entity.
void pushApart(const QList<EdgeItem*>& edges, const SegmentBlocked& blocked, const EdgeRouter& router)
{
    QList<RoutePoints> routes = routesOf(edges);
    std::vector<RouteInputs> inputs;
    inputs.reserve(static_cast<size_t>(edges.size()));
    for (const EdgeItem* edge : edges)
        inputs.push_back(edge->routeInputs());
    const StoreUnfitted storeUnfitted = [&edges](qsizetype k, const RoutePoints& pushed, const RoutePoints& before,
                                                 RoutePoints& stored) {
        EdgeItem* edge = edges.at(k);
        edge->applyRoute(pushed);
        bool kept = true;
        if (edge->countEntityCrossings()) {
            edge->applyRoute(before);
            kept = false;
        }
        stored = edge->route();
        return kept;
    };
    const std::vector<char> fitted = pushRoutesApart(routes, inputs, blocked, router, storeUnfitted);
    for (qsizetype k = 0; k < edges.size(); ++k) {
        if (fitted[static_cast<size_t>(k)])
            edges.at(k)->setRoutePoints(routes.at(k));
    }
}

// The ends of the edges at each entity: edge number and whether it starts
// there.
using EndsAt = QHash<const EntityItem*, QList<std::pair<int, bool>>>;

EndsAt endsAtEntities(const QList<EdgeItem*>& edges)
{
    EndsAt endsAt;
    for (qsizetype k = 0; k < edges.size(); ++k) {
        const EdgeItem* edge = edges.at(k);
        if (edge->isSelfRelation() || !edge->fromSlot() || !edge->toSlot())
            continue;
        endsAt[edge->fromEntity()].append({static_cast<int>(k), true});
        endsAt[edge->toEntity()].append({static_cast<int>(k), false});
    }
    return endsAt;
}

// Whether the slot at one end of a route may go along its side to the
// point to: not past another slot of the side nor nearer to one than the
// spreading leaves them, and not into the side's margin.
bool slotMayMoveTo(const QList<EdgeItem*>& edges, const EndsAt& endsAt, const QList<RoutePoints>& routes, int route,
                   bool atStart, const QPointF& to)
{
    const EdgeItem* edge = edges.at(route);
    if (edge->isSelfRelation() || !edge->fromSlot() || !edge->toSlot())
        return false;
    const EntityItem* entity = atStart ? edge->fromEntity() : edge->toEntity();
    const int side = (atStart ? edge->fromSlot() : edge->toSlot())->side();
    const bool alongY = side == SlotLeft || side == SlotRight;
    const QRectF box = entity->rect();
    const double margin = slotSideMargin(alongY ? box.height() : box.width());
    const QPointF local = entity->mapFromScene(to);
    const double at = alongY ? local.y() : local.x();
    if (at < (alongY ? box.top() : box.left()) + margin || at > (alongY ? box.bottom() : box.right()) - margin)
        return false;
    const QPointF old = entity->mapFromScene(atStart ? edge->route().constFirst() : edge->route().constLast());
    const double before = alongY ? old.y() : old.x();
    for (const auto& [other, otherAtStart] : endsAt.value(entity)) {
        if (other == route && otherAtStart == atStart)
            continue;
        const EdgeItem* otherEdge = edges.at(other);
        if ((otherAtStart ? otherEdge->fromSlot() : otherEdge->toSlot())->side() != side)
            continue;
        const RoutePoints& theirs = routes.at(other);
        const QPointF p = entity->mapFromScene(otherAtStart ? theirs.constFirst() : theirs.constLast());
        const double there = alongY ? p.y() : p.x();
        if (std::abs(there - at) < SlotSpacing - 0.5 || (there < before) != (there < at))
            return false;
    }
    return true;
}

// The sides of the entities as walls, and the entity numbers of each
// route's ends.
void entityWalls(const QList<EntityItem*>& entities, const QList<EdgeItem*>& edges, QList<SeparationWall>& walls,
                 std::vector<std::pair<int, int>>& routeEntities)
{
    QHash<const EntityItem*, int> number;
    for (const EntityItem* entity : entities) {
        const int n = static_cast<int>(number.size());
        number.insert(entity, n);
        const QRectF box = entity->sceneBoundingRect().adjusted(WallInset, WallInset, -WallInset, -WallInset);
        walls.append({box.topLeft(), box.topRight(), n});
        walls.append({box.bottomLeft(), box.bottomRight(), n});
        walls.append({box.topLeft(), box.bottomLeft(), n});
        walls.append({box.topRight(), box.bottomRight(), n});
    }
    routeEntities.reserve(static_cast<size_t>(edges.size()));
    for (const EdgeItem* edge : edges)
        routeEntities.emplace_back(number.value(edge->fromEntity(), -1), number.value(edge->toEntity(), -1));
}

// The nudged route now in place of was, the slots following the ends that
// moved; all back as it was when the route then runs through an entity.
void applyNudged(EdgeItem* edge, const RoutePoints& was, const RoutePoints& now)
{
    struct Moved
    {
        SlotItem* slot;
        QPointF from;
    };
    QList<Moved> movedSlots;
    auto follow = [&movedSlots](EntityItem* entity, SlotItem* slot, const QPointF& to) {
        movedSlots.append({slot, slot->pos()});
        slot->setPos(entity->mapFromScene(to));
        slot->snapToBorder();
    };
    if (now.constFirst() != was.constFirst())
        follow(edge->fromEntity(), edge->fromSlot(), now.constFirst());
    if (now.constLast() != was.constLast())
        follow(edge->toEntity(), edge->toSlot(), now.constLast());
    edge->applyRoute(now);
    if (edge->countEntityCrossings()) {
        for (const Moved& m : std::as_const(movedSlots)) {
            m.slot->setPos(m.from);
            m.slot->snapToBorder();
        }
        edge->applyRoute(was);
    }
}

// What is still on one line moves to a free line nearby; a first or last
// segment takes its slot along (slotMayMoveTo). Nor does a route run along
// the side of an entity it passes, so near that it reads as a second
// border. blocked says where a segment may not go; in a corridor too
// crowded for that, crowdedBlocked (the entities alone: two lines parted
// there weigh more than a marker passed).
void nudgeSceneRoutes(const QList<EntityItem*>& entities, const QList<EdgeItem*>& edges, const SegmentBlocked& blocked,
                      const SegmentBlocked& crowdedBlocked)
{
    const EndsAt endsAt = endsAtEntities(edges);
    const SlotMayMove slotMayMove = [&edges, &endsAt](const QList<RoutePoints>& routes, int route, bool atStart,
                                                      const QPointF& to) {
        return slotMayMoveTo(edges, endsAt, routes, route, atStart, to);
    };
    QList<SeparationWall> walls;
    std::vector<std::pair<int, int>> routeEntities;
    entityWalls(entities, edges, walls, routeEntities);
    const QList<RoutePoints> snapshot = routesOf(edges);
    QList<RoutePoints> working = snapshot;
    // Every route may be nudged, those that the pushing apart had to leave
    // where they were above all: a corridor too narrow for the pushing's
    // spacing often still has a free line nearer by, and the nudge checks
    // the entities itself.
    nudgeCoincidentSegments(working, {}, blocked, slotMayMove, NudgeClearance, walls, routeEntities);
    // In a corridor too crowded for that, a line a little nearer to its
    // neighbours still keeps two routes apart to the eye.
    nudgeCoincidentSegments(working, {}, crowdedBlocked, slotMayMove, CrowdedNudgeClearance);
    for (qsizetype k = 0; k < edges.size(); ++k) {
        const RoutePoints& was = snapshot.at(k);
        const RoutePoints& now = working.at(k);
        if (now != was && now.size() == was.size())
            applyNudged(edges.at(k), was, now);
    }
}

// rerouteOffTakenLines over the edges' routes, its new ways stored. What
// the searches read of the items is read here, on the GUI thread: the
// helpers see these values only.
void rerouteSceneOffTakenLines(const QList<EdgeItem*>& edges, const EdgeRouter& router)
{
    QList<RoutePoints> routes = routesOf(edges);
    std::vector<RouteInputs> inputs;
    inputs.reserve(static_cast<size_t>(edges.size()));
    for (const EdgeItem* edge : edges)
        inputs.push_back(edge->routeInputs());
    for (const qsizetype k : rerouteOffTakenLines(routes, inputs, router))
        edges.at(k)->setRoutePoints(routes.at(k));
}

} // namespace

void separateSceneRoutes(const QList<EntityItem*>& entities, const QList<EdgeItem*>& edges, const EntityRectIndex& index)
{
    const bool markers = edges.size() <= MarkersKeptEdgesAtMost;
    const QList<EdgeItem*> marking = markers ? edges : QList<EdgeItem*>();
    // A route through a marker looks for another way before the pushing
    // apart, which then finds the new ways too; what the pushing and the
    // nudge moved into a marker after.
    if (markers)
        rerouteThroughEndMarkers(edges, index, false);
    const EndMarkerRouter marked(marking, index);
    auto blocked = [&] { return markers ? entityOrMarkerBlocks(edges, index, marked.marks) : entityBlocks(edges, index); };
    pushApart(edges, blocked(), marked.router);
    nudgeSceneRoutes(entities, edges, blocked(), entityBlocks(edges, index));
    // The nudge took slots along, and their markers with them.
    const EndMarkerRouter nudged(marking, index);
    for (int round = 0; round < RerouteRounds; ++round)
        rerouteSceneOffTakenLines(edges, nudged.router);
    if (markers)
        rerouteThroughEndMarkers(edges, index, true);
}

int rerouteThroughEndMarkers(const QList<EdgeItem*>& edges, const EntityRectIndex& index, bool keepOffLines)
{
    const EndMarkerRouter marked(edges, index);
    const EdgeRouter& router = marked.router;
    QList<EdgeItem*> through;
    std::vector<int> at;
    std::vector<RouteInputs> inputs;
    for (qsizetype k = 0; k < edges.size(); ++k) {
        EdgeItem* edge = edges.at(k);
        if (edge->isSelfRelation() || edge->isRouteEditedByHand())
            continue;
        RouteInputs in = edge->routeInputs();
        if (in.valid && router.crossesEndMarkers(in, in.route)) {
            through.append(edge);
            at.push_back(static_cast<int>(k));
            inputs.push_back(std::move(in));
        }
    }
    const std::vector<RoutePoints> routes = mapInParallel<RoutePoints>(
        through.size(), [&inputs, &router](qsizetype i) { return router.routeAroundMarkers(inputs[static_cast<size_t>(i)]); });
    QList<RoutePoints> all = routesOf(edges);
    int rerouted = 0;
    for (qsizetype i = 0; i < through.size(); ++i) {
        const RouteInputs& in = inputs[static_cast<size_t>(i)];
        const RoutePoints& route = routes[static_cast<size_t>(i)];
        if (route.size() < 2 || router.crossesEndMarkers(in, route) || router.crossesEntities(in, route))
            continue;
        // Nor does the new way lie on one line with more routes than the
        // old one did, when that counts.
        const int k = at[static_cast<size_t>(i)];
        const int lyingBefore = keepOffLines ? coincidentSegmentPairs(all, k) : 0;
        const RoutePoints was = all.at(k);
        all[k] = route;
        if (keepOffLines && coincidentSegmentPairs(all, k) > lyingBefore) {
            all[k] = was;
            continue;
        }
        through.at(i)->setRoutePoints(route);
        all[k] = through.at(i)->route();
        ++rerouted;
    }
    return rerouted;
}

void indexEntityRects(EntityRectIndex& index, const QList<EntityItem*>& entities)
{
    QList<const void*> keys;
    QList<QRectF> rects;
    for (const EntityItem* entity : entities) {
        if (entity->isVisible()) {
            keys.append(entity);
            rects.append(entity->sceneBoundingRect());
        }
    }
    index.build(keys, rects);
}
