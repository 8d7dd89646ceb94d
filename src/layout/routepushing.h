#pragma once

#include "edges/edgerouter.h"
#include "layout/routeseparation.h"

#include <QList>

#include <functional>
#include <vector>

// Stores route k, which the pushing apart changed but the router cannot
// fit (its ends are not two different entities with slots): pushed is the
// route pushed apart, before the route it had. Sets stored to the route
// now held and returns whether pushed was kept.
using StoreUnfitted =
    std::function<bool(qsizetype k, const RoutePoints& pushed, const RoutePoints& before, RoutePoints& stored)>;

// Parallel segments of different routes that run closer than the
// separation's spacing are pushed apart (separateParallelSegments, with
// blocked), in rounds. Each changed route is fitted to its slots by the
// router (inputs hold each route's ends); a route that would then run
// through an entity, or no longer leave its slots straight out, keeps what
// it had. In the next round it passes what stands still on the other side,
// and after that it stands still itself, while the segments beside it move
// the whole way. The routes are changed in place; the routes the router
// fitted are marked in the result (the others went to storeUnfitted).
std::vector<char> pushRoutesApart(QList<RoutePoints>& routes, const std::vector<RouteInputs>& inputs,
                                  const SegmentBlocked& blocked, const EdgeRouter& router,
                                  const StoreUnfitted& storeUnfitted);
