// The world the spawn fill and repair ask about, as the engine has it: its
// hull traces (the world and the solid brush entities) and the buy zones of
// the map's entities.
#ifndef TESSARY_EDITING_ENGINEWORLD_H
#define TESSARY_EDITING_ENGINEWORLD_H

#include "editing/spawnfill.h"

// The engine's traces and zones, and which teams the map's zones hold.
void EngineFillWorld(FillWorld *world);

#endif
