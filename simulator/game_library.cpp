// The simulated Counter-Strike game library.
#include "simulator/game_library.h"

#include <utility>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {

const char* const kPlayerModels[9] = {
    "models/player/urban/urban.mdl",   "models/player/terror/terror.mdl", "models/player/vip/vip.mdl",
    "models/player/gign/gign.mdl",     "models/player/gsg9/gsg9.mdl",     "models/player/sas/sas.mdl",
    "models/player/arctic/arctic.mdl", "models/player/guerilla/guerilla.mdl", "models/player/leet/leet.mdl",
};

namespace detail {

void RecordGameCall(State& st, const char* function, int edict, std::vector<std::string> args) {
  st.gameCalls.push_back(GameCall{function, edict, std::move(args)});
}

namespace {

// Marks engine calls made from here as the game's (user message ownership).
struct InGame {
  explicit InGame(State& s) : st(s) { ++st.inGame; }
  ~InGame() { --st.inGame; }
  State& st;
};

int IndexOf(State& st, void* e) { return EdictIndex(st, e); }

std::string Classname(State& st, int index) {
  if (index < 0) return "";
  return ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname));
}

std::string Text(const char* s) { return s != nullptr ? s : "(null)"; }

void WorldSpawn(State& st) {
  for (const char* model : kPlayerModels) PrecacheModel(st, model);
  if (!st.gameMessageIds.empty()) return;   // the game links its messages once
  RegisterUserMessage(st, "SayText", -1);
  RegisterUserMessage(st, "TextMsg", -1);
  if (st.options.gameRegistersShowMenu) RegisterUserMessage(st, "ShowMenu", -1);
}

void GameInit() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "GameInit", -1);
}

int Spawn(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  std::string cls = Classname(st, index);
  RecordGameCall(st, "Spawn", index, {cls});
  if (cls == "worldspawn") WorldSpawn(st);
  return 0;
}

void KeyValue(void* e, void* kvd) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  KeyValueRecord r{Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szClassName))),
                   Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szKeyName))),
                   Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szValue)))};
  RecordGameCall(st, "KeyValue", index, {r.className, r.key, r.value});
  st.keyValues[index].push_back(r);
  Store<int32_t>(kvd, hlabi::keyvalue::fHandled, 1);
}

int ClientConnect(void* e, const char* name, const char* address, char* /*reject reason*/) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientConnect", IndexOf(st, e), {Text(name), Text(address)});
  return 1;
}

void ClientDisconnect(void* e) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientDisconnect", IndexOf(st, e));
}

void ClientPutInServer(void* e) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientPutInServer", IndexOf(st, e));
}

void ClientCommand(void* e) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientCommand", IndexOf(st, e), st.argv);
}

void ServerActivate(void* edicts, int count, int maxClients) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ServerActivate", IndexOf(st, edicts), {std::to_string(count), std::to_string(maxClients)});
}

void ServerDeactivate() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ServerDeactivate", -1);
}

void StartFrame() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "StartFrame", -1);
}

const char* GetGameDescription() { return "Counter-Strike"; }

// Every other slot: recorded, does nothing, returns 0.
template <int N>
long OtherDllFunction() {
  RecordGameCall(Current(), hlabi::dll::kNames[N] + 3, -1);
  return 0;
}

template <int N>
long OtherNewDllFunction() {
  RecordGameCall(Current(), hlabi::newdll::kNames[N] + 3, -1);
  return 0;
}

template <int... N>
void FillDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherDllFunction<N>)), ...);
}

template <int... N>
void FillNewDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherNewDllFunction<N>)), ...);
}

}  // namespace

void BuildGameLibrary(State& st) {
  FillDll(st.gameDll, std::make_integer_sequence<int, hlabi::dll::kSlots>());
  FillNewDll(st.gameNewDll, std::make_integer_sequence<int, hlabi::newdll::kSlots>());
  void** t = st.gameDll;
  t[hlabi::dll::pfnGameInit] = reinterpret_cast<void*>(&GameInit);
  t[hlabi::dll::pfnSpawn] = reinterpret_cast<void*>(&Spawn);
  t[hlabi::dll::pfnKeyValue] = reinterpret_cast<void*>(&KeyValue);
  t[hlabi::dll::pfnClientConnect] = reinterpret_cast<void*>(&ClientConnect);
  t[hlabi::dll::pfnClientDisconnect] = reinterpret_cast<void*>(&ClientDisconnect);
  t[hlabi::dll::pfnClientPutInServer] = reinterpret_cast<void*>(&ClientPutInServer);
  t[hlabi::dll::pfnClientCommand] = reinterpret_cast<void*>(&ClientCommand);
  t[hlabi::dll::pfnServerActivate] = reinterpret_cast<void*>(&ServerActivate);
  t[hlabi::dll::pfnServerDeactivate] = reinterpret_cast<void*>(&ServerDeactivate);
  t[hlabi::dll::pfnStartFrame] = reinterpret_cast<void*>(&StartFrame);
  t[hlabi::dll::pfnGetGameDescription] = reinterpret_cast<void*>(&GetGameDescription);
  StorePtr(st.gamedllFuncs, hlabi::gamedll::dllapi_table, st.gameDll);
  StorePtr(st.gamedllFuncs, hlabi::gamedll::newapi_table, st.gameNewDll);
}

}  // namespace detail

const std::vector<GameCall>& GameLibrary::Calls() const { return state_->gameCalls; }

std::vector<GameCall> GameLibrary::Calls(const std::string& function) const {
  std::vector<GameCall> out;
  for (const GameCall& c : state_->gameCalls) {
    if (c.function == function) out.push_back(c);
  }
  return out;
}

size_t GameLibrary::CallCount(const std::string& function) const { return Calls(function).size(); }

std::vector<KeyValueRecord> GameLibrary::KeyValues(int edict) const {
  auto it = state_->keyValues.find(edict);
  return it == state_->keyValues.end() ? std::vector<KeyValueRecord>() : it->second;
}

std::string GameLibrary::KeyValue(int edict, const std::string& key) const {
  std::string value;
  for (const KeyValueRecord& r : KeyValues(edict)) {
    if (r.key == key) value = r.value;
  }
  return value;
}

void GameLibrary::ClearCalls() {
  state_->gameCalls.clear();
  state_->keyValues.clear();
}

void GameLibrary::ForgetClass(const std::string& classname) { state_->unknownClasses.insert(classname); }

void GameLibrary::KnowClass(const std::string& classname) { state_->unknownClasses.erase(classname); }

int GameLibrary::MessageId(const std::string& name) const {
  auto it = state_->gameMessageIds.find(name);
  return it == state_->gameMessageIds.end() ? 0 : it->second;
}

}  // namespace sim
