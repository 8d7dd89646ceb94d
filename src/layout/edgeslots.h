#pragma once

#include <QList>

class EdgeItem;
class EntityItem;

// Spreads the slots of the entity's edges along each side of its box (only
// along onlySide when it is a side code), ordered by where the other end of
// each edge lies, so that no two edges end at one point; free slots stay.
// Returns the edges whose slot moved (each once); the caller routes them.
QList<EdgeItem*> spreadEdgeSlots(EntityItem* entity, int onlySide = -1);

// Edges among those given whose route, though found afresh, still runs
// through an entity that is not one of their ends (two entities standing so
// close that no way leaves between them from the side a slot faces): each
// takes the best pair of sides for its two entities, whose slots are then
// spread again, and every edge whose slot moved is routed again. Routes
// drawn by hand are left alone.
void resideEdgesThroughEntities(const QList<EdgeItem*>& edges);
