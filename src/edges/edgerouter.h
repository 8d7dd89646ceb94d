#pragma once

#include "edges/entityrouter.h"
#include "edges/sidechoice.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

// What the routes and side choices of a connector between two different
// entities depend on, as plain values: gathered from the canvas on the GUI
// thread, they let the answers for many connectors be found at once on
// other threads and then be applied in order.
struct RouteInputs
{
    // The rectangles and keys are set when both ends are present and
    // distinct; valid (and the rest) when both slots exist as well.
    bool valid = false;
    QPointF from; // scene position of the from-slot
    QPointF to;
    int fromSide = 0;
    int toSide = 0;
    QRectF fromRect; // scene bounding rectangles of the two entities
    QRectF toRect;
    const void* fromKey = nullptr; // the two entities, as keys of a lookup
    const void* toKey = nullptr;
    QList<QPointF> route; // the stored route
};

// The scene bounding rectangles of the entities that meet a region, without
// the two keyed ones, in a fixed order; called from any thread.
using EntityRectLookup = std::function<QList<QRectF>(const QRectF& region, const void* a, const void* b)>;
// The boxes of the connectors' end markers (endMarkerBox) that meet a
// region, in a fixed order; called from any thread.
using EndMarkerLookup = std::function<QList<QRectF>(const QRectF& region)>;

// How far the marker drawn at a connector's end reaches out from its slot,
// and to either side of the line: the glyph is 14 long and 0.35 of that to
// each side, with its pen.
constexpr double EndMarkerReach = 16.0;
constexpr double EndMarkerHalfWidth = 7.0;

// The box the end marker of a connector takes at a slot on a side of its
// entity: a route through it would read as joining the other connector.
QRectF endMarkerBox(const QPointF& slot, int side);

// The router of connectors between entities: fed the entities' rectangles
// (through a lookup) and the ends of a connector (RouteInputs), it answers
// with routes and side pairs. It knows rectangles, slots and routes only;
// the canvas gathers the inputs, applies the answers and repaints. All
// members are const and may be called from several threads at once while
// the lookups answer alike.
//
// Given the end markers of the connectors, a route keeps out of them as it
// keeps out of the entities (the markers at its own two slots excepted).
class EdgeRouter
{
public:
    explicit EdgeRouter(EntityRectLookup lookup, EndMarkerLookup markers = {});

    // The ends, sides and rectangles of a route request between the slots;
    // the obstacles and search region are the caller's.
    static EntityRouteRequest request(const RouteInputs& inputs);

    // The scene rectangles of the entities that meet region, without the
    // two keyed ones.
    QList<QRectF> entityRectsIn(const QRectF& region, const void* a, const void* b) const;

    // A fresh route around the entities (empty: keep the route). Where every
    // route near the pair runs through an entity, the search looks further
    // out, twice at the most. The route keeps out of the other connectors'
    // end markers where that leaves a way round the entities; where it does
    // not, it is found as without them.
    QList<QPointF> routeAround(const RouteInputs& inputs) const;
    // A route kept out of the entities and of the other connectors' end
    // markers that the stored route runs through, and then of those the
    // new route runs through, two tries at the most, by the search near
    // the two entities alone: it may still run through either where no
    // clean way is near (empty: keep the route). Cheaper than routeAround
    // where the markers are many and few are in the way.
    QList<QPointF> routeAroundMarkers(const RouteInputs& inputs) const;
    // A candidate route fitted to the slots, re-routed when it does not fit
    // (empty: keep the route).
    QList<QPointF> fit(const RouteInputs& inputs, const QList<QPointF>& route) const;
    // Whether route runs through an entity other than the two keyed ones.
    bool crossesEntities(const RouteInputs& inputs, const QList<QPointF>& route) const;
    // Whether route runs through the end marker of another connector (a
    // marker whose box holds neither end of the route); never without the
    // markers.
    bool crossesEndMarkers(const RouteInputs& inputs, const QList<QPointF>& route) const;
    // The entities (inset) and the other connectors' end markers that meet
    // region, as a route keeps out of them.
    ObstacleSet obstaclesIn(const QRectF& region, const RouteInputs& inputs) const;
    // The best side pair for the two rectangles.
    SidePair bestSides(const RouteInputs& inputs) const;
    // A better route or side pair when one gains more than 12.
    SlotSideAdvice sideImprovement(const RouteInputs& inputs) const;

private:
    ObstacleSet obstaclesOf(const RouteInputs& inputs) const;
    // routeAround keeping out of the entities, and of the markers as well
    // when markers is set (then without the further searches).
    QList<QPointF> routeAmong(const RouteInputs& inputs, bool markers) const;
    // The other connectors' end markers that route runs through.
    QList<QRectF> markersCrossed(const RouteInputs& inputs, const QList<QPointF>& route) const;
    EntityRouteRequest requestOf(const RouteInputs& inputs) const;

    EntityRectLookup m_lookup;
    EndMarkerLookup m_markers;
};
