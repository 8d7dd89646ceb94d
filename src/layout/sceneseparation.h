#pragma once

#include "edges/edgerouter.h"

#include <QList>

class EdgeItem;
class EntityItem;
class EntityRectIndex;

// Parallel segments of different routes that run closer than the
// separation's spacing are pushed apart, and the routes are stored. A route
// that would then run through an entity, or no longer leave its slots
// straight out, keeps what it had; in the next round it passes what stands
// still on the other side, and after that it stands still itself, while the
// segments beside it move the whole way. What still lies on one line with
// another route, or runs along the side of an entity it passes, then moves
// to a free line nearby (a first or last segment taking its slot along its
// side), and routes still on one line with another look for another way
// (rerouteOffTakenLines, two rounds). What runs through another line's end
// marker looks for another way (rerouteThroughEndMarkers) first, and what
// the separation moved into one last, then keeping off lines; nor is a
// route pushed, nudged or given another way into a marker it kept out of.
// The markers are left out of a diagram of more than 1,000 relationships.
// The entities stand still; index holds their rectangles, and the routes
// look them up there and the markers as the slots stand.
void separateSceneRoutes(const QList<EntityItem*>& entities, const QList<EdgeItem*>& edges, const EntityRectIndex& index);

// The edges of the list whose route runs through the end marker of another
// edge of the list, as the slots stand, are routed again, all at once, as
// the router does with the markers (EdgeRouter::routeAround; the entities
// stand still and index holds their rectangles). A new route is kept when
// it runs through no end marker and no entity, and, with keepOffLines,
// lies on one line with no more routes than the old one did. Self-relations
// and routes drawn by hand are left alone. Returns how many were given a new
// route.
int rerouteThroughEndMarkers(const QList<EdgeItem*>& edges, const EntityRectIndex& index, bool keepOffLines);

// Builds index over the scene bounding rectangles of the visible entities
// of the list, each keyed by its entity.
void indexEntityRects(EntityRectIndex& index, const QList<EntityItem*>& entities);
