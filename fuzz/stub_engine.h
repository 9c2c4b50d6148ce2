// A tiny in-process engine and host for the fuzz targets: the plugin's core
// is linked in and its hooks are called directly, so one input costs
// microseconds instead of a whole simulated server.
#ifndef TESSARY_FUZZ_STUB_ENGINE_H
#define TESSARY_FUZZ_STUB_ENGINE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/metamod.h"

// A broken property: print it and stop, so libFuzzer keeps the input and the
// replay driver fails.
#define FUZZ_CHECK(cond, ...)                                              \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                   \
      std::fprintf(stderr, "\n");                                          \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

namespace stub {

enum { kMaxEdicts = 48, kClients = 4, kUserMessageLimit = 192 };

struct UserMessage {
  int type = 0;
  int recipient = -1;
  int bytes = 0;
  std::vector<std::string> strings;
};

struct Record {
  std::vector<std::string> prints;         // pfnServerPrint, in order
  std::vector<UserMessage> messages;       // user messages (SayText, ShowMenu)
  std::vector<std::string> clientCommands; // pfnClientCommand texts
  std::vector<std::string> serverCommands; // pfnServerCommand texts
  int tempEntities = 0;
  int setModelCalls = 0;
};

// Fills g_engfuncs, gpGlobals, gpMetaGlobals, gpMetaUtilFuncs and
// gpGamedllFuncs, and moves into a private game root on a memory file system
// (cstrike/maps/ inside). Once per process; later calls do nothing.
void Install();

// Frees every entity but the world, forgets the records, the arguments and
// the map image, and restores the default settings and time.
void ResetWorld();

Record& Log();
void ClearLog();
std::vector<std::string> ChatLines();   // SayText texts to anyone

// --- entities -----------------------------------------------------------
edict_t* Edict(int index);
int IndexOf(const edict_t* e);
// A new entity of that class at origin; -1 when the pool is full.
int Spawn(const char* classname, float x, float y, float z);
// What the engine does at the end of a frame.
void FreeKilledEntities();
int LiveCount();

// Connects client slot 1..kClients through the plugin's ClientConnect;
// true when admitted.
bool Connect(int slot, const char* address);
void Disconnect(int slot);

// --- engine strings -------------------------------------------------------
string_t AllocString(const char* text);

// --- inputs the plugin reads ------------------------------------------------
void SetCvar(const char* name, const std::string& value);
std::string Cvar(const char* name);
void SetArgs(const std::vector<std::string>& words);
void SetMapImage(const uint8_t* data, size_t size);   // what pfnLoadFileForMe returns
void SetModelFilesExist(bool exist);                  // for every file but the map
// Whether the loader finds that file: the map while an image is set, any
// other file while model files exist.
bool GameFileExists(const char* path);
struct ScriptedTrace {
  float fraction = 1.0f;
  float end[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
};
void SetNextTrace(const ScriptedTrace& trace);
void SetTime(float time);
int OutstandingFileLoads();

// --- hooks --------------------------------------------------------------
// Calls a hook with the result code unset and checks that the hook wrote
// one of the two codes it may use. Returns the code.
int ActivateMap();            // ServerActivate
int DeactivateMap();          // ServerDeactivate
int SpawnWorld();             // Spawn of the world entity
int SpawnEntity(int index);   // Spawn of any other entity
int Command(edict_t* sender); // ClientCommand with the arguments set
int Frame(float dt);          // StartFrame, then the killed entities go

// The whole game root file, or false when it does not exist.
bool ReadRootFile(const char* relative, std::string* out);
void RemoveRootFile(const char* relative);

}  // namespace stub

#endif
