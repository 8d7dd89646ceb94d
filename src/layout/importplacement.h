#pragma once

class ERScene;

// After an import has been loaded: entities that overlap are moved apart
// (an import without overlaps keeps every place), the slots of every entity
// are spread along its sides, the edges of moved entities and moved slots
// are routed afresh, and then every edge that runs through an entity (with
// other sides where its own leave no way round); last, in an import of up
// to 500 relationships, parallel segments of different routes are pushed
// apart and routes still on one line look for another way, as after a
// layout.
void settleImportedDiagram(ERScene* scene);
