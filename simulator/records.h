// What the simulated engine, host and game library write down while a test runs.
#ifndef TESSARY_SIMULATOR_RECORDS_H
#define TESSARY_SIMULATOR_RECORDS_H

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

using Vec3 = std::array<float, 3>;
using Bytes = std::vector<uint8_t>;

// One field of a network message, in write order.
enum class FieldKind { Byte, Char, Short, Long, Angle, Coord, String, Entity };
const char* FieldKindName(FieldKind kind);

struct MessageField {
  FieldKind kind = FieldKind::Byte;
  int32_t i = 0;    // the int argument (Byte, Char, Short, Long, Entity)
  float f = 0.0f;   // the float argument (Angle, Coord)
  std::string s;    // the text (String)
};

struct NetMessage {
  int dest = 0;            // MSG_ONE, MSG_ONE_UNRELIABLE, MSG_BROADCAST, ...
  int type = 0;            // engine message number or user message id (64 and up)
  std::string name;        // user message name, "svc_temp_entity" for 23, else ""
  int recipient = -1;      // edict index of the target, -1 for none
  bool hasOrigin = false;
  Vec3 origin{};
  std::vector<MessageField> fields;
  int bytes = 0;           // the size the engine counts against its limits
  float time = 0.0f;       // server time when it was sent

  // Field access for tests; an index past the last field is a fatal error naming the message.
  size_t Count() const { return fields.size(); }
  int Int(size_t index) const;
  float Float(size_t index) const;
  std::string Str(size_t index) const;
  FieldKind Kind(size_t index) const;
  std::vector<FieldKind> Kinds() const;
};

struct CvarRecord {
  std::string name;
  std::string defaultValue;   // the string the record carried when registered
  int flags = 0;
  const void* record = nullptr;  // address of the caller's cvar_t
  std::string value;          // the engine's current value
};

struct UserMessageRecord {
  std::string name;
  int size = 0;
  int id = 0;          // what pfnRegUserMsg returned (0 = refused)
  bool byGame = false; // registered by the game library, not the plugin
};

struct LogLine {
  std::string function;  // "LogConsole", "LogMessage", "LogError"
  std::string text;      // formatted, as the caller gave it
  const void* plid = nullptr;
};

struct ClientCommandRecord {
  int client = 0;
  std::string text;
};

// A string the plugin handed the engine, and where it was seen.
struct EngineString {
  std::string where;      // "CreateNamedEntity", "SetModel", "entvars classname of #37", ...
  uintptr_t address = 0;  // resolved address of the text
  std::string text;       // the text when it was seen
};

struct SetModelCall {
  int edict = 0;
  std::string model;
  uintptr_t pointer = 0;
};

struct TraceCall {
  Vec3 start{};
  Vec3 end{};
  int noMonsters = 0;
  int skip = -1;       // edict index, -1 for none
  bool scripted = false;
  float fraction = 1.0f;
  Vec3 endPos{};
  Vec3 planeNormal{};
};

// One pfnTraceHull: through that hull of the loaded map's world and its solid brush entities.
struct HullTraceCall {
  Vec3 start{};
  Vec3 end{};
  int noMonsters = 0;
  int hull = 0;
  int skip = -1;
  bool startSolid = false;
  bool allSolid = false;
  float fraction = 1.0f;
};

// A scripted trace result; overrides the map geometry while queued.
struct TraceScript {
  float fraction = 1.0f;
  Vec3 endPos{};
  Vec3 planeNormal{};
  bool hitWorld = true;   // pHit = the world edict when fraction < 1
  bool startSolid = false;
  bool allSolid = false;
};

// One call that reached the simulated game library.
struct GameCall {
  std::string function;   // "Spawn", "KeyValue", "ClientConnect", ...
  int edict = -1;
  std::vector<std::string> args;
};

struct KeyValueRecord {
  std::string className;
  std::string key;
  std::string value;
};

// How one dispatch of a hook went.
struct HookOutcome {
  std::string hook;      // "ClientConnect", "pfnCreateFakeClient", ...
  int edict = -1;        // the entity argument, when the hook has one
  bool hooked = false;   // the plugin had a function in that slot
  int mres = 0;          // what the plugin left in meta_globals_t::mres
  bool originalRan = false;  // the game's (or engine's) own function ran
};

// The engine's precache lists.
enum class PrecacheKind { Model, Sound, Event, Generic };

struct FileLoad {
  std::string path;
  bool found = false;
  int length = 0;
};

}  // namespace sim

#endif
