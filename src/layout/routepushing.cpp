// The rounds in which parallel segments of different routes are pushed
// apart, each changed route fitted to its slots and checked against the
// entities by the router.

#include "layout/routepushing.h"

#include "layout/parallelmap.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The rounds of pushing apart: the first moves every route, and after it
// only the routes that had to keep what they had, and those beside them,
// move again; every other route stands still for them.
constexpr int SeparationRounds = 3;
// Whether a route edited by the separation still starts and ends on its
// slots and leaves both the way it did, by at least a short stub: a segment moved too far would turn the
// first or last segment back into its own entity.
bool endsKeepTheirWay(const RoutePoints& before, const RoutePoints& after)
{
    if (before.size() != after.size() || before.size() < 2)
        return false;
    // The ends stay on their slots.
    if (QLineF(before.constFirst(), after.constFirst()).length() > 0.5
        || QLineF(before.constLast(), after.constLast()).length() > 0.5)
        return false;
    auto sameWay = [](QPointF a0, QPointF a1, QPointF b0, QPointF b1) {
        const QPointF da = a1 - a0;
        const QPointF db = b1 - b0;
        constexpr double shortest = 6.0;
        if (std::abs(da.x()) >= std::abs(da.y()))
            return std::abs(db.y()) < 0.5 && (da.x() > 0) == (db.x() > 0) && std::abs(db.x()) >= std::min(shortest, std::abs(da.x()));
        return std::abs(db.x()) < 0.5 && (da.y() > 0) == (db.y() > 0) && std::abs(db.y()) >= std::min(shortest, std::abs(da.y()));
    };
    const qsizetype n = before.size();
    return sameWay(before.at(0), before.at(1), after.at(0), after.at(1))
        && sameWay(before.at(n - 2), before.at(n - 1), after.at(n - 2), after.at(n - 1));
}

// Marks in near every route with a segment that lies less than the
// separation's spacing from a parallel segment of a route marked in of,
// overlapping it along.
void markRoutesBeside(const QList<RoutePoints>& routes, const std::vector<char>& of, std::vector<char>& near)
{
    struct Line
    {
        double across;
        double low;
        double high;
    };
    std::vector<Line> lines[2]; // vertical, horizontal
    for (qsizetype k = 0; k < routes.size(); ++k) {
        if (!of[static_cast<size_t>(k)])
            continue;
        const RoutePoints& route = routes.at(k);
        for (qsizetype i = 0; i + 1 < route.size(); ++i) {
            const QPointF a = route.at(i);
            const QPointF b = route.at(i + 1);
            if (std::abs(a.x() - b.x()) < 0.5)
                lines[0].push_back({a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y())});
            else if (std::abs(a.y() - b.y()) < 0.5)
                lines[1].push_back({a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x())});
        }
    }
    for (std::vector<Line>& list : lines)
        std::sort(list.begin(), list.end(), [](const Line& p, const Line& q) { return p.across < q.across; });
    auto beside = [](const std::vector<Line>& list, double across, double low, double high) {
        auto it = std::lower_bound(list.begin(), list.end(), across - ParallelSegmentSpacing,
                                   [](const Line& l, double v) { return l.across < v; });
        for (; it != list.end() && it->across < across + ParallelSegmentSpacing; ++it) {
            if (it->low < high && low < it->high)
                return true;
        }
        return false;
    };
    for (qsizetype k = 0; k < routes.size(); ++k) {
        char& mark = near[static_cast<size_t>(k)];
        const RoutePoints& route = routes.at(k);
        for (qsizetype i = 0; !mark && i + 1 < route.size(); ++i) {
            const QPointF a = route.at(i);
            const QPointF b = route.at(i + 1);
            if (std::abs(a.x() - b.x()) < 0.5)
                mark = beside(lines[0], a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y()));
            else if (std::abs(a.y() - b.y()) < 0.5)
                mark = beside(lines[1], a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x()));
        }
    }
}

// What a round works with besides the routes.
struct Pushing
{
    const SegmentBlocked& blocked;
    const EdgeRouter& router;
    const StoreUnfitted& storeUnfitted;
    std::vector<char>& fitted;
};

// What became of a route the pushing apart changed: whether it is kept,
// and the route to store, if any.
struct SeparationOutcome
{
    bool kept = false;
    bool stored = false;
    RoutePoints route;
};

// Each changed route fitted to its slots and checked against the entities,
// all at once.
std::vector<SeparationOutcome> fitSeparated(const QList<qsizetype>& moved, const std::vector<RouteInputs>& inputs,
                                            const QList<RoutePoints>& snapshot, const QList<RoutePoints>& working,
                                            const EdgeRouter& router)
{
    return mapInParallel<SeparationOutcome>(moved.size(), [&](qsizetype i) {
        const qsizetype k = moved.at(i);
        const RouteInputs& in = inputs[static_cast<size_t>(i)];
        SeparationOutcome outcome;
        outcome.kept = endsKeepTheirWay(snapshot.at(k), working.at(k));
        if (!in.valid || !outcome.kept)
            return outcome;
        RoutePoints now = in.route;
        const RoutePoints fitted = router.fit(in, working.at(k));
        if (fitted.size() >= 2) {
            now = fitted;
            outcome.stored = true;
        }
        // Nor may a segment pushed aside come to run through another
        // line's end marker the route kept out of.
        if (router.crossesEntities(in, now)
            || (router.crossesEndMarkers(in, now) && !router.crossesEndMarkers(in, snapshot.at(k)))) {
            const RoutePoints back = router.fit(in, snapshot.at(k));
            if (back.size() >= 2) {
                now = back;
                outcome.stored = true;
            }
            outcome.kept = false;
        }
        outcome.route = now;
        return outcome;
    });
}

// One round of pushing apart over the routes that roundStates lets move;
// the outcomes are stored in order. A route that had to keep what it had
// asks for another round (marked in again), in which it passes the other
// way or stands still. Whether any did.
bool separationRound(QList<RoutePoints>& routes, const std::vector<RouteInputs>& inputs, const Pushing& pushing,
                     const std::vector<char>& roundStates, std::vector<char>& states, std::vector<char>& again)
{
    const QList<RoutePoints> snapshot = routes;
    QList<RoutePoints> working = snapshot;
    separateParallelSegments(working, roundStates, pushing.blocked);
    QList<qsizetype> moved;
    std::vector<RouteInputs> movedInputs;
    for (qsizetype k = 0; k < routes.size(); ++k) {
        if (working.at(k) == snapshot.at(k))
            continue;
        moved.append(k);
        RouteInputs in = inputs[static_cast<size_t>(k)];
        if (in.valid)
            in.route = routes.at(k);
        movedInputs.push_back(std::move(in));
    }
    const std::vector<SeparationOutcome> outcomes = fitSeparated(moved, movedInputs, snapshot, working, pushing.router);
    bool changed = false;
    for (qsizetype i = 0; i < moved.size(); ++i) {
        const qsizetype k = moved.at(i);
        const SeparationOutcome& outcome = outcomes[static_cast<size_t>(i)];
        bool kept = outcome.kept;
        if (!movedInputs[static_cast<size_t>(i)].valid && kept) {
            kept = pushing.storeUnfitted(k, working.at(k), snapshot.at(k), routes[k]);
        } else if (outcome.stored) {
            routes[k] = outcome.route;
            pushing.fitted[static_cast<size_t>(k)] = 1;
        }
        char& state = states[static_cast<size_t>(k)];
        if (!kept) {
            state = state == SeparationFree ? SeparationOtherWay : SeparationFrozen;
            again[static_cast<size_t>(k)] = 1;
            changed = true;
        }
    }
    return changed;
}

} // namespace

std::vector<char> pushRoutesApart(QList<RoutePoints>& routes, const std::vector<RouteInputs>& inputs,
                                  const SegmentBlocked& blocked, const EdgeRouter& router,
                                  const StoreUnfitted& storeUnfitted)
{
    std::vector<char> fitted(static_cast<size_t>(routes.size()), 0);
    const Pushing pushing{blocked, router, storeUnfitted, fitted};
    std::vector<char> states(static_cast<size_t>(routes.size()), SeparationFree);
    std::vector<char> again(static_cast<size_t>(routes.size()), 1);
    for (int round = 0; round < SeparationRounds; ++round) {
        std::vector<char> roundStates = states;
        if (round > 0) {
            std::vector<char> near = again;
            markRoutesBeside(routes, again, near);
            for (size_t k = 0; k < roundStates.size(); ++k) {
                if (!near[k])
                    roundStates[k] = SeparationFrozen;
            }
        }
        std::fill(again.begin(), again.end(), 0);
        if (!separationRound(routes, inputs, pushing, roundStates, states, again))
            break;
    }
    return fitted;
}
