/*
 * Builds route requests, obstacle sets and side advice from the plain values in RouteInputs. Its
 * only state is the two lookups given at construction. Routes come from routeTwoEntities and are
 * fitted to the slots by fitRouteToEntities. routeAround, routeAroundMarkers and fit differ in
 * which obstacles they hand that search and in how they retry when the result still meets one.
 * Entity rectangles always pass through insetObstacleRect, while marker boxes are kept whole.
 */
#include "edges/edgerouter.h"

#include "edges/routechecks.h"
#include "edges/routegeometry.h"

#include <QPolygonF>

#include <utility>

// Runs EndMarkerReach out from the slot along the side's direction and EndMarkerHalfWidth to
// either side of it. For a direction of (1, 0), slot (100, 50) gives the box from (100, 43) to
// (116, 57).
QRectF endMarkerBox(const QPointF& slot, int side)
{
    const QPointF out = sideDirection(side);
    const QPointF tip = slot + out * EndMarkerReach;
    const double acrossX = out.x() == 0.0 ? EndMarkerHalfWidth : 0.0;
    const double acrossY = out.y() == 0.0 ? EndMarkerHalfWidth : 0.0;
    return QRectF(slot, tip).normalized().adjusted(-acrossX, -acrossY, acrossX, acrossY);
}

// An empty markers lookup turns off every marker check: each member that reads m_markers tests it
// first.
EdgeRouter::EdgeRouter(EntityRectLookup lookup, EndMarkerLookup markers)
    : m_lookup(std::move(lookup))
    , m_markers(std::move(markers))
{
}

// Leaves obstacles and searchRegion at their defaults, so callers fill them in before routing.
EntityRouteRequest EdgeRouter::request(const RouteInputs& inputs)
{
    EntityRouteRequest request;
    request.from = inputs.from;
    request.to = inputs.to;
    request.fromSide = inputs.fromSide;
    request.toSide = inputs.toSide;
    request.fromRect = inputs.fromRect;
    request.toRect = inputs.toRect;
    return request;
}

QList<QRectF> EdgeRouter::entityRectsIn(const QRectF& region, const void* a, const void* b) const
{
    return m_lookup(region, a, b);
}

// Entities only, never markers: bestSides and sideImprovement weigh side choices against these.
ObstacleSet EdgeRouter::obstaclesOf(const RouteInputs& inputs) const
{
    return ObstacleSet::fromEntityRects(
        m_lookup(routeObstacleRegion(inputs.fromRect, inputs.toRect), inputs.fromKey, inputs.toKey));
}

// A marker box is dropped when it holds either slot of this connector, since the route must start
// or end inside it.
ObstacleSet EdgeRouter::obstaclesIn(const QRectF& region, const RouteInputs& inputs) const
{
    if (!m_markers)
        return ObstacleSet::fromEntityRects(m_lookup(region, inputs.fromKey, inputs.toKey));
    QList<QRectF> rects;
    for (const QRectF& r : m_lookup(region, inputs.fromKey, inputs.toKey))
        rects.append(insetObstacleRect(r));
    for (const QRectF& box : m_markers(region)) {
        if (!box.contains(inputs.from) && !box.contains(inputs.to))
            rects.append(box);
    }
    return ObstacleSet(rects);
}

EntityRouteRequest EdgeRouter::requestOf(const RouteInputs& inputs) const
{
    EntityRouteRequest result = request(inputs);
    result.obstacles = obstaclesIn(routeObstacleRegion(inputs.fromRect, inputs.toRect), inputs);
    return result;
}

// One gathering of the obstacles serves the route and its check.
QList<QPointF> EdgeRouter::routeAround(const RouteInputs& inputs) const
{
    if (!inputs.valid)
        return {};
    if (!m_markers)
        return routeAmong(inputs, false);
    // The markers give way to the entities: where keeping out of them
    // leaves no way but through an entity, the route is found as if there
    // were none.
    const QList<QPointF> marked = routeAmong(inputs, true);
    // The marked route is checked again against entities over its own bounds, which can reach past
    // the near region it was found in. When the plain search finds nothing, the marked route is
    // returned even though it crosses an entity.
    if (marked.size() >= 2 && !crossesEntities(inputs, marked))
        return marked;
    const QList<QPointF> plain = routeAmong(inputs, false);
    return plain.size() >= 2 ? plain : marked;
}

QList<QPointF> EdgeRouter::routeAmong(const RouteInputs& inputs, bool markers) const
{
    auto gather = [this, &inputs, markers](const QRectF& region) {
        return markers ? obstaclesIn(region, inputs)
                       : ObstacleSet::fromEntityRects(m_lookup(region, inputs.fromKey, inputs.toKey));
    };
    EntityRouteRequest request = EdgeRouter::request(inputs);
    request.obstacles = gather(routeObstacleRegion(inputs.fromRect, inputs.toRect));
    QList<QPointF> fitted = fitRouteToEntities(routeTwoEntities(request), request);
    if (fitted.size() < 2 || !routeMeetsObstacle(fitted, request.obstacles))
        return fitted;
    // Around a marker the near search has its way or none: the further
    // searches are for a way round the entities.
    if (markers)
        return fitted;
    // No route leaves a slot that another entity covers: nothing to look for.
    bool slotCovered = false;
    // Each slot and stub point is tested as a zero-size region. Only a strict interior hit counts,
    // so a point on an obstacle's edge does not stop the wider searches.
    for (const QPointF& p : {request.from, request.to, fromStubPoint(request), toStubPoint(request)}) {
        request.obstacles.forEachIn(QRectF(p, QSizeF(0, 0)), [&slotCovered, &p](const QRectF& r) {
            const QRectF n = r.normalized();
            if (n.left() < p.x() && p.x() < n.right() && n.top() < p.y() && p.y() < n.bottom())
                slotCovered = true;
        });
    }
    // The margins are 640 and then 2400 around the near region. A wider route replaces the current
    // one only with strictly fewer hits, both counted on the wider obstacles. request follows it,
    // so the next round's check uses that same set.
    for (const double reach : {640.0, 2400.0}) {
        if (slotCovered || !routeMeetsObstacle(fitted, request.obstacles))
            break;
        const QRectF region = routeObstacleRegion(request.fromRect, request.toRect).adjusted(-reach, -reach, reach, reach);
        EntityRouteRequest wider = request;
        wider.searchRegion = region;
        wider.obstacles = gather(region);
        const QList<QPointF> around = fitRouteToEntities(routeTwoEntities(wider), wider);
        if (around.size() >= 2 && countObstacleHits(around, wider.obstacles) < countObstacleHits(fitted, wider.obstacles)) {
            fitted = around;
            request = wider;
        }
    }
    return fitted;
}

QList<QPointF> EdgeRouter::fit(const RouteInputs& inputs, const QList<QPointF>& route) const
{
    if (!inputs.valid || route.size() < 2)
        return {};
    return fitRouteToEntities(route, requestOf(inputs));
}

bool EdgeRouter::crossesEntities(const RouteInputs& inputs, const QList<QPointF>& route) const
{
    if (route.size() < 2)
        return false;
    // The lookup is bounded by the route's box grown by 4, so entities are checked wherever the
    // route goes, not only near its ends.
    const QRectF bounds = QPolygonF(route).boundingRect().adjusted(-4, -4, 4, 4);
    const ObstacleSet obstacles = ObstacleSet::fromEntityRects(m_lookup(bounds, inputs.fromKey, inputs.toKey));
    return routeMeetsObstacle(route, obstacles);
}

QList<QRectF> EdgeRouter::markersCrossed(const RouteInputs& inputs, const QList<QPointF>& route) const
{
    QList<QRectF> crossed;
    if (!m_markers || route.size() < 2)
        return crossed;
    // Each box is tested alone. A box holding either end of the route or either slot is never
    // reported.
    const QRectF bounds = QPolygonF(route).boundingRect().adjusted(-1, -1, 1, 1);
    for (const QRectF& box : m_markers(bounds)) {
        if (!box.contains(route.constFirst()) && !box.contains(route.constLast()) && !box.contains(inputs.from)
            && !box.contains(inputs.to) && routeMeetsObstacle(route, ObstacleSet({box})))
            crossed.append(box);
    }
    return crossed;
}

bool EdgeRouter::crossesEndMarkers(const RouteInputs& inputs, const QList<QPointF>& route) const
{
    return !markersCrossed(inputs, route).isEmpty();
}

namespace {

// The searches routeAroundMarkers makes at the most: each keeps out of the
// markers the ones before ran through as well.
constexpr int MarkerTries = 2;

} // namespace

QList<QPointF> EdgeRouter::routeAroundMarkers(const RouteInputs& inputs) const
{
    if (!inputs.valid)
        return {};
    const QRectF region = routeObstacleRegion(inputs.fromRect, inputs.toRect);
    QList<QRectF> entities;
    for (const QRectF& r : m_lookup(region, inputs.fromKey, inputs.toKey))
        entities.append(insetObstacleRect(r));
    // Only markers already seen crossed become obstacles, not every marker in the region. The
    // first pass always reroutes, even when the stored route crosses none. Avoided boxes
    // accumulate, so a later search also keeps out of the earlier ones.
    QList<QRectF> avoided;
    QList<QPointF> route = inputs.route;
    for (int attempt = 0; attempt < MarkerTries; ++attempt) {
        const QList<QRectF> crossed = markersCrossed(inputs, route);
        if (attempt > 0 && crossed.isEmpty())
            break;
        for (const QRectF& box : crossed) {
            if (!avoided.contains(box))
                avoided.append(box);
        }
        EntityRouteRequest request = EdgeRouter::request(inputs);
        request.obstacles = ObstacleSet(entities + avoided);
        route = fitRouteToEntities(routeTwoEntities(request), request);
        // A failed search drops the whole result rather than keeping a partly improved route.
        if (route.size() < 2)
            return {};
    }
    return route;
}

SidePair EdgeRouter::bestSides(const RouteInputs& inputs) const
{
    return chooseBestSidePair(inputs.fromRect, inputs.toRect, obstaclesOf(inputs));
}

SlotSideAdvice EdgeRouter::sideImprovement(const RouteInputs& inputs) const
{
    if (!inputs.valid)
        return {};
    return improveSlotSides(inputs.fromRect, inputs.toRect, inputs.from, inputs.to,
                            SidePair{inputs.fromSide, inputs.toSide}, inputs.route, obstaclesOf(inputs));
}
