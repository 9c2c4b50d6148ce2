// A minimal engine for running the plugin's code in-process: only the
// functions the measured paths call, each doing what the engine's own does
// and no more, so that a figure is the plugin's and not a harness's.
#ifndef TESSARY_BENCHMARKS_ENGINE_STUB_H
#define TESSARY_BENCHMARKS_ENGINE_STUB_H

#include <stdint.h>

#include "sdk/engine.h"

namespace bsp {
struct Geometry;
}

namespace bench {

enum { kMaxEdicts = 2304, kAdminIndex = 1 };

// Fills g_engfuncs, gpGlobals, gpMetaGlobals and gpMetaUtilFuncs, frees every
// entity but the world and the administrator, records the administrator in
// the editor state and builds the type tables from the default settings.
void InstallEngine();

edict_t *Admin();
edict_t *SpawnEntity(const char *classname, Vector origin, Vector halfSize);
// The edicts after the administrator's are freed.
void ClearEntities();
// The entity made last is freed.
void RemoveLastEntity();
// The entities marked FL_KILLME are freed, as the engine does after a frame.
void ClearKilledEntities();

// pfnTraceHull walks this world's clip hulls from now on (null: open space).
void TraceThrough(const bsp::Geometry *world);
// "spawnpoint_checks" reads as its default (on) or as 0.
void SetSpawnChecks(bool on);

// An engine string holding text.
string_t EngineString(const char *text);

// What pfnLoadFileForMe hands out from now on: the image itself, as an
// engine that already holds the file in memory would.
void ServeMapFile(uint8_t *image, int length);
int MapFileLoads();

// The value pfnCVarGetString gives for "map_save_name".
void SetSaveName(const char *name);

// Messages completed with pfnMessageEnd since the start.
long MessagesSent();

}  // namespace bench

#endif
