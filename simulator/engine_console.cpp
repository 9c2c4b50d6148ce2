// Console side of the engine: server and client command texts, prints, the
// words of the client command being run, and console variables.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

// Keeps the engine's console state in State: command texts and prints are appended to lists,
// argument reads come from st.argv and st.args, and cvars live in a map keyed by name. The table
// functions take no State parameter, so they fetch it with Current(). Cvar reads go through
// FindCvar, which gives a pointer to the map's own entry, or nullptr for an unknown name.
Cvar* FindCvar(State& st, const std::string& name) {
  auto it = st.cvars.find(name);
  return it == st.cvars.end() ? nullptr : &it->second;
}

// An unknown cvar counts as off. atof turns "0.5" into on, but "" and a word such as "yes" parse
// to 0 and are off.
bool CvarOn(State& st, const std::string& name) {
  Cvar* c = FindCvar(st, name);
  return c != nullptr && atof(c->value.c_str()) != 0.0;
}

namespace {

// The length test comes first because text[n - 1] on an empty string would read before the buffer.
bool EndsCommand(const char* text) {
  size_t n = strlen(text);
  return n > 0 && (text[n - 1] == '\n' || text[n - 1] == ';');
}

void EngineServerCommand(char* text) {
  State& st = Current();
  if (text == nullptr) Fatal("ServerCommand: NULL text");
  if (!EndsCommand(text)) Fatal("ServerCommand: bad server command '%s' (must end in \\n or ;)", text);
  st.serverCommands.push_back(text);
  st.commandQueue.push_back(text);
}

void EngineClientCommand(void* e, char* format, ...) {
  State& st = Current();
  int index = EdictIndex(st, e);
  if (index < 1 || index > st.options.maxClients) Fatal("PF_stuffcmd_I: Parm 0 (%p) not a client", e);
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // The ending is checked on the formatted text, not on the format. Output is cut to 1023
  // characters, so a longer text can lose its ending and be refused.
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (!EndsCommand(text)) Fatal("ClientCommand: tried to stuff bad command '%s' (must end in \\n or ;)", text);
  st.clientCommands.push_back(ClientCommandRecord{index, text});
}

void EngineServerPrint(const char* text) { Current().serverPrints.push_back(text != nullptr ? text : ""); }

// An index out of range gives "", not NULL. The pointer is valid only while that st.argv entry is
// unchanged.
const char* EngineCmdArgv(int i) {
  State& st = Current();
  if (i < 0 || static_cast<size_t>(i) >= st.argv.size()) return "";
  return st.argv[static_cast<size_t>(i)].c_str();
}

int EngineCmdArgc() { return static_cast<int>(Current().argv.size()); }

const char* EngineCmdArgs() { return Current().args.c_str(); }

// Under the host the cvar is copied: the caller's record is never written again.
void EngineCVarRegister(void* record) {
  State& st = Current();
  if (record == nullptr) Fatal("CVarRegister: NULL cvar");
  const char* name = static_cast<const char*>(LoadPtr(record, hlabi::cvar::name));
  const char* value = static_cast<const char*>(LoadPtr(record, hlabi::cvar::string));
  int flags = Load<int32_t>(record, hlabi::cvar::flags);
  if (name == nullptr) Fatal("CVarRegister: cvar without a name");
  CvarRecord r{name, value != nullptr ? value : "", flags, record, ""};
  Cvar* existing = FindCvar(st, name);
  // The first registration wins: a cvar holding "5" that is registered again with default "1"
  // keeps "5", and the record shows both.
  if (existing == nullptr) {
    st.cvars[name] = Cvar{name, r.defaultValue, flags, record};
    existing = FindCvar(st, name);
  }
  r.value = existing->value;
  st.cvarRegistrations.push_back(r);
}

float EngineCVarGetFloat(const char* name) {
  Cvar* c = name != nullptr ? FindCvar(Current(), name) : nullptr;
  return c == nullptr ? 0.0f : static_cast<float>(atof(c->value.c_str()));
}

const char* EngineCVarGetString(const char* name) {
  Cvar* c = name != nullptr ? FindCvar(Current(), name) : nullptr;
  return c == nullptr ? "" : c->value.c_str();
}

}  // namespace

// The casts to void* drop the signatures, so the compiler cannot notice a function that no longer
// fits its slot.
void InstallConsoleFunctions(void** table) {
  table[hlabi::eng::pfnServerCommand] = reinterpret_cast<void*>(&EngineServerCommand);
  table[hlabi::eng::pfnClientCommand] = reinterpret_cast<void*>(&EngineClientCommand);
  table[hlabi::eng::pfnServerPrint] = reinterpret_cast<void*>(&EngineServerPrint);
  table[hlabi::eng::pfnCmd_Argv] = reinterpret_cast<void*>(&EngineCmdArgv);
  table[hlabi::eng::pfnCmd_Argc] = reinterpret_cast<void*>(&EngineCmdArgc);
  table[hlabi::eng::pfnCmd_Args] = reinterpret_cast<void*>(&EngineCmdArgs);
  table[hlabi::eng::pfnCVarRegister] = reinterpret_cast<void*>(&EngineCVarRegister);
  table[hlabi::eng::pfnCVarGetFloat] = reinterpret_cast<void*>(&EngineCVarGetFloat);
  table[hlabi::eng::pfnCVarGetString] = reinterpret_cast<void*>(&EngineCVarGetString);
}

}  // namespace detail
}  // namespace sim
