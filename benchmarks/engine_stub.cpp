/*
 * Stands in for the game engine by pointing the plugin's function tables at small local functions
 * over one static array of entities. Slot 0 is the world and slot 1 the administrator; SpawnEntity
 * appends the rest, and the searches walk the slots below g_EdictCount. InstallEngine has to run
 * before plugin code calls the engine, and running it again gives a fresh set of entities. The
 * string pool, the served map, the traced world and the counters live outside that reset, so they
 * carry over from one benchmark to the next.
 */
#include "benchmarks/engine_stub.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "bsptools/bsp.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

namespace bench {
namespace {

edict_t g_Edicts[kMaxEdicts];
int g_EdictCount;   // highest index in use + 1

globalvars_t g_Globals;
meta_globals_t g_MetaGlobals;
mutil_funcs_t g_Mutil;

char g_StringPool[1 << 16];
size_t g_StringUsed = 1;   // offset 0 is the empty string
std::map<std::string, string_t> g_Strings;

const bsp::Geometry *g_World;
bool g_SpawnChecksOff;

// Borrowed from the caller of ServeMapFile and not freed here.
uint8_t *g_MapImage;
int g_MapLength;
int g_MapLoads;
char g_SaveName[128] = "bench_save.bsp";

// The engine builds each message in a buffer of its own before queueing it.
unsigned char g_Message[2048];
size_t g_MessageBytes;
long g_MessagesSent;
char g_ClientCommand[1024];

bool InUse(const edict_t &e) {
  return !e.free && e.v.classname != 0;
}

// A distance in bytes, not an index: slot 1 gives sizeof(edict_t).
int EntOffsetOfPEntity(const edict_t *e) {
  return (int)((const char *)e - (const char *)g_Edicts);
}

int IndexOfEdict(const edict_t *e) {
  return e == NULL ? 0 : (int)(e - g_Edicts);
}

// A null start begins at slot 1, so the world is not found; otherwise the walk resumes just after
// start, which lets a caller loop until NULL. Searching by a field other than classname finds
// nothing.
edict_t *FindEntityByString(edict_t *start, const char *field, const char *value) {
  if (strcmp(field, "classname") != 0) return NULL;
  for (int i = start == NULL ? 1 : IndexOfEdict(start) + 1; i < g_EdictCount; i++) {
    const edict_t &e = g_Edicts[i];
    if (InUse(e) && strcmp(g_StringPool + e.v.classname, value) == 0) return &g_Edicts[i];
  }
  return NULL;
}

// Distance to the centre of the entity's box, as the engine measures it.
edict_t *FindEntityInSphere(edict_t *start, const float *org, float radius) {
  float r2 = radius * radius;
  for (int i = start == NULL ? 1 : IndexOfEdict(start) + 1; i < g_EdictCount; i++) {
    const entvars_t &v = g_Edicts[i].v;
    if (!InUse(g_Edicts[i])) continue;
    // Brush entities may keep their origin at 0 and carry their place in the box: mins 100 and
    // maxs 200 put the centre at 150.
    float dx = org[0] - (v.origin.x + (v.mins.x + v.maxs.x) * 0.5f);
    float dy = org[1] - (v.origin.y + (v.mins.y + v.maxs.y) * 0.5f);
    float dz = org[2] - (v.origin.z + (v.mins.z + v.maxs.z) * 0.5f);
    if (dx * dx + dy * dy + dz * dz <= r2) return &g_Edicts[i];
  }
  return NULL;
}

// A write that would pass the end of the buffer is dropped whole, so the bytes already there stay
// as they are.
void Put(const void *bytes, size_t n) {
  if (g_MessageBytes + n > sizeof(g_Message)) return;
  memcpy(g_Message + g_MessageBytes, bytes, n);
  g_MessageBytes += n;
}

void MessageBegin(int, int, const float *, edict_t *) { g_MessageBytes = 0; }
void MessageEnd() { g_MessagesSent++; }
void WriteByte(int value) { unsigned char b = (unsigned char)value; Put(&b, 1); }
void WriteShort(int value) { short s = (short)value; Put(&s, 2); }
void WriteLong(int value) { Put(&value, 4); }
// Coordinates travel in eighths of a unit, cut toward zero: 12.5 is written as 100, and 0.1 as 0.
void WriteCoord(float value) { WriteShort((int)(value * 8.0f)); }
void WriteString(const char *text) { Put(text, strlen(text) + 1); }

void ClientCommand(edict_t *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(g_ClientCommand, sizeof(g_ClientCommand), format, args);
  va_end(args);
}

void ServerPrint(const char *) {}
void ServerCommand(const char *) {}
int RegUserMsg(const char *, int) { return 120; }
// The plugin's own settings read as their defaults; the engine's as 0.
float CVarGetFloat(const char *name) {
  // Tested before the table, which would answer with the default.
  if (g_SpawnChecksOff && strcmp(name, "spawnpoint_checks") == 0) return 0.0f;
  for (int i = 0; i < SETTING_COUNT; i++)
    if (strcmp(g_Settings[i].name, name) == 0) return (float)ReadInteger(g_Settings[i].string);
  return 0.0f;
}

const char *CVarGetString(const char *name) {
  if (strcmp(name, "map_save_name") == 0) return g_SaveName;
  for (int i = 0; i < SETTING_COUNT; i++)
    if (strcmp(g_Settings[i].name, name) == 0) return g_Settings[i].string;
  return "";
}

void GetGameDir(char *out) { strcpy(out, "cstrike"); }

// Every file but a map is a model the game has: one byte stands for it.
byte *LoadFileForMe(const char *path, int *length) {
  static byte model[1];
  if (strncmp(path, "maps/", 5) != 0) {
    if (length != NULL) *length = (int)sizeof(model);
    return model;
  }
  // Counted so that a benchmark can tell that each activation really asked for the file.
  g_MapLoads++;
  if (length != NULL) *length = g_MapLength;
  return g_MapImage;
}

// Nothing to release: LoadFileForMe hands out the served image or a static byte, and both must
// outlast the call.
void FreeFile(void *) {}

int GetUserMsgID(plid_t, const char *name, int *) {
  // MessageBegin ignores the message type, so these ids steer nothing inside the stub.
  if (strcmp(name, "ShowMenu") == 0) return 96;
  if (strcmp(name, "SayText") == 0) return 76;
  return 0;
}

void Log(plid_t, const char *, ...) {}

// The engine's hull trace through the world's clip hulls; open space without a world.
void TraceHull(const float *v1, const float *v2, int, int hull, edict_t *, TraceResult *tr) {
  // The result starts as an unobstructed trace, fraction 1 and ending at v2, which is the whole
  // answer when no world is set.
  memset(tr, 0, sizeof(*tr));
  tr->flFraction = 1.0f;
  tr->vecEndPos = Vector{v2[0], v2[1], v2[2]};
  if (g_World == NULL) return;
  bsp::TraceHit hit = bsp::TraceHull(*g_World, hull, {v1[0], v1[1], v1[2]}, {v2[0], v2[1], v2[2]});
  tr->fStartSolid = hit.startSolid;
  tr->fAllSolid = hit.allSolid;
  tr->flFraction = hit.fraction;
  tr->vecEndPos = Vector{hit.endPos[0], hit.endPos[1], hit.endPos[2]};
  tr->vecPlaneNormal = Vector{hit.planeNormal[0], hit.planeNormal[1], hit.planeNormal[2]};
}

// Gives NULL when the slots have run out, as SpawnEntity does.
edict_t *CreateNamedEntity(string_t classname) {
  return SpawnEntity(g_StringPool + classname, Vector{0, 0, 0}, Vector{0, 0, 0});
}

// Keeps the absolute box in step with the origin, one unit wider on each side: origin 100 with
// mins -16 and maxs 16 gives 83 to 117.
void SetOrigin(edict_t *e, const float *origin) {
  e->v.origin = Vector{origin[0], origin[1], origin[2]};
  e->v.absmin = Vector{origin[0] + e->v.mins.x - 1, origin[1] + e->v.mins.y - 1, origin[2] + e->v.mins.z - 1};
  e->v.absmax = Vector{origin[0] + e->v.maxs.x + 1, origin[1] + e->v.maxs.y + 1, origin[2] + e->v.maxs.z + 1};
}

void SetModel(edict_t *, const char *) {}

string_t AllocString(const char *text) {
  return EngineString(text);
}

// As the engine frees a slot: a new serial number, so that nothing kept of
// the last entity there is taken for the next.
void ResetEdict(int index) {
  // The serial number is saved across the memset; zeroing it would make an old reference match the
  // slot's next entity.
  int serial = g_Edicts[index].serialnumber;
  memset(&g_Edicts[index], 0, sizeof(edict_t));
  g_Edicts[index].free = 1;
  g_Edicts[index].serialnumber = serial + 1;
}

// The engine answers a precache of a model on its list with the model's
// index; the stub's list is the sprite the game loads at every map.
int PrecacheModel(const char * /*name*/) {
  return 1;
}

}  // namespace

void InstallEngine() {
  // Entries not assigned below stay null, so a measured path that calls another engine function
  // needs its entry added here first.
  memset(&g_engfuncs, 0, sizeof(g_engfuncs));
  g_engfuncs.pfnFindEntityByString = FindEntityByString;
  g_engfuncs.pfnFindEntityInSphere = FindEntityInSphere;
  g_engfuncs.pfnServerCommand = ServerCommand;
  g_engfuncs.pfnClientCommand = ClientCommand;
  g_engfuncs.pfnMessageBegin = MessageBegin;
  g_engfuncs.pfnMessageEnd = MessageEnd;
  g_engfuncs.pfnWriteByte = WriteByte;
  g_engfuncs.pfnWriteChar = WriteByte;
  g_engfuncs.pfnWriteShort = WriteShort;
  g_engfuncs.pfnWriteLong = WriteLong;
  g_engfuncs.pfnWriteCoord = WriteCoord;
  g_engfuncs.pfnWriteString = WriteString;
  g_engfuncs.pfnCVarGetFloat = CVarGetFloat;
  g_engfuncs.pfnCVarGetString = CVarGetString;
  g_engfuncs.pfnEntOffsetOfPEntity = EntOffsetOfPEntity;
  g_engfuncs.pfnIndexOfEdict = IndexOfEdict;
  g_engfuncs.pfnRegUserMsg = RegUserMsg;
  g_engfuncs.pfnServerPrint = ServerPrint;
  g_engfuncs.pfnLoadFileForMe = LoadFileForMe;
  g_engfuncs.pfnFreeFile = FreeFile;
  g_engfuncs.pfnGetGameDir = GetGameDir;
  g_engfuncs.pfnTraceHull = TraceHull;
  g_engfuncs.pfnCreateNamedEntity = CreateNamedEntity;
  g_engfuncs.pfnSetOrigin = SetOrigin;
  g_engfuncs.pfnSetModel = SetModel;
  g_engfuncs.pfnPrecacheModel = PrecacheModel;
  g_engfuncs.pfnAllocString = AllocString;

  g_Mutil.pfnLogConsole = Log;
  g_Mutil.pfnLogMessage = Log;
  g_Mutil.pfnLogError = Log;
  g_Mutil.pfnGetUserMsgID = GetUserMsgID;
  gpMetaUtilFuncs = &g_Mutil;
  gpMetaGlobals = &g_MetaGlobals;

  memset(&g_Globals, 0, sizeof(g_Globals));
  g_Globals.pStringBase = g_StringPool;
  g_Globals.maxClients = 32;
  g_Globals.maxEntities = kMaxEdicts;
  // Installing again finds this text in g_Strings and gets the same offset, as the pool is not
  // emptied.
  g_Globals.mapname = EngineString("bench");
  gpGlobals = &g_Globals;

  // Frees the whole array, beyond g_EdictCount too; the world and the administrator are then
  // brought back by hand.
  for (int i = 0; i < kMaxEdicts; i++) ResetEdict(i);
  g_Edicts[0].free = 0;
  g_Edicts[0].v.classname = EngineString("worldspawn");
  edict_t *admin = &g_Edicts[kAdminIndex];
  admin->free = 0;
  admin->v.classname = EngineString("player");
  admin->v.health = 100.0f;
  admin->v.max_health = 100.0f;
  g_EdictCount = kAdminIndex + 1;

  memset(&g_Editor, 0, sizeof(g_Editor));
  g_Editor.pAdmin = admin;
  g_Editor.menuState = MENU_MAIN;
  // Comes last because the tables are built from the settings, which are read through the
  // functions installed above.
  RebuildTypeTables();
}

edict_t *Admin() {
  return &g_Edicts[kAdminIndex];
}

edict_t *SpawnEntity(const char *classname, Vector origin, Vector halfSize) {
  // Slots are handed out only at the end: a hole left by ClearKilledEntities is not refilled, and
  // a full array gives NULL.
  if (g_EdictCount >= kMaxEdicts) return NULL;
  int index = g_EdictCount++;
  ResetEdict(index);
  edict_t &e = g_Edicts[index];
  e.free = 0;
  e.v.classname = EngineString(classname);
  e.v.origin = origin;
  e.v.mins = Vector{-halfSize.x, -halfSize.y, -halfSize.z};
  e.v.maxs = halfSize;
  e.v.absmin = Vector{origin.x - halfSize.x, origin.y - halfSize.y, origin.z - halfSize.z};
  e.v.absmax = Vector{origin.x + halfSize.x, origin.y + halfSize.y, origin.z + halfSize.z};
  return &e;
}

void RemoveLastEntity() {
  // The count drops first, so the slot reset is the last one in use; the world and the
  // administrator are never taken.
  if (g_EdictCount > kAdminIndex + 1) ResetEdict(--g_EdictCount);
}

// Only free slots at the end lower the count. With slots 2 to 5 in use and 3 and 5 marked, the
// count goes from 6 to 5 and slot 3 stays as a hole, so the entities behind it keep their indexes.
void ClearKilledEntities() {
  for (int i = kAdminIndex + 1; i < g_EdictCount; i++)
    if (!g_Edicts[i].free && (g_Edicts[i].v.flags & FL_KILLME)) ResetEdict(i);
  while (g_EdictCount > kAdminIndex + 1 && g_Edicts[g_EdictCount - 1].free) g_EdictCount--;
}

// Keeps the pointer only, so the geometry must outlive the traces made through it.
void TraceThrough(const bsp::Geometry *world) {
  g_World = world;
}

void SetSpawnChecks(bool on) {
  g_SpawnChecksOff = !on;
}

void ClearEntities() {
  for (int i = kAdminIndex + 1; i < g_EdictCount; i++) ResetEdict(i);
  g_EdictCount = kAdminIndex + 1;
}

// Equal texts share one offset, so repeated spawns do not use up the pool. In an unused pool
// "bench" goes to offset 1 and takes 6 bytes with its NUL, which puts the next text at 7. A full
// pool gives 0, which InUse reads as a slot without a class.
string_t EngineString(const char *text) {
  auto known = g_Strings.find(text);
  if (known != g_Strings.end()) return known->second;
  size_t n = strlen(text) + 1;
  if (g_StringUsed + n > sizeof(g_StringPool)) return 0;
  memcpy(g_StringPool + g_StringUsed, text, n);
  string_t s = (string_t)g_StringUsed;
  g_StringUsed += n;
  g_Strings[text] = s;
  return s;
}

void ServeMapFile(uint8_t *image, int length) {
  g_MapImage = image;
  g_MapLength = length;
}

int MapFileLoads() {
  return g_MapLoads;
}

void SetSaveName(const char *name) {
  // A longer name is cut to 127 characters and its NUL.
  snprintf(g_SaveName, sizeof(g_SaveName), "%s", name);
}

long MessagesSent() {
  return g_MessagesSent;
}

}  // namespace bench
