// The simulated Counter-Strike game library.
#include "simulator/game_library.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/host_error.h"
#include "simulator/raw.h"

namespace sim {

// Plays the game's side of the server. BuildGameLibrary fills the function tables; calls through
// them land in handlers that fetch the State from Current(), record themselves in gameCalls and
// change entities through engine helpers. Spawn chooses its work by classname, and precaches and
// model changes go back out through CallEngineHooked. The GameLibrary methods read those records
// and set switches in the same State, such as failNextSpawn, which later calls obey. The world
// must spawn before a level's other entities, because its spawn clears the class table they are
// filed in.
const char* const kPlayerModels[9] = {
    "models/player/urban/urban.mdl",   "models/player/terror/terror.mdl", "models/player/vip/vip.mdl",
    "models/player/gign/gign.mdl",     "models/player/gsg9/gsg9.mdl",     "models/player/sas/sas.mdl",
    "models/player/arctic/arctic.mdl", "models/player/guerilla/guerilla.mdl", "models/player/leet/leet.mdl",
};

// WeaponFiles cuts the weapon's name out of these strings, so each must keep the "models/w_" start
// and the ".mdl" end.
const char* const kWeaponModels[19] = {
    "models/w_mp5.mdl",   "models/w_tmp.mdl",    "models/w_p90.mdl",       "models/w_mac10.mdl",
    "models/w_ak47.mdl",  "models/w_sg552.mdl",  "models/w_m4a1.mdl",      "models/w_aug.mdl",
    "models/w_scout.mdl", "models/w_g3sg1.mdl",  "models/w_awp.mdl",       "models/w_m3.mdl",
    "models/w_xm1014.mdl", "models/w_m249.mdl",  "models/w_flashbang.mdl", "models/w_hegrenade.mdl",
    "models/w_kevlar.mdl", "models/w_assault.mdl", "models/w_smokegrenade.mdl",
};
const char kPickupSound[] = "items/gunpickup2.wav";

namespace {

// Built once: the engine may keep the game's pointers for as long as it runs.
struct WeaponFiles {
  std::string events[19], generic[19];
  WeaponFiles() {
    for (int i = 0; i < 19; ++i) {
      std::string model = kWeaponModels[i];
      // "models/w_ak47.mdl" has 17 characters; less 9 in front and 4 behind, the 4 from position 9
      // are left: "ak47".
      std::string weapon = model.substr(strlen("models/w_"), model.size() - strlen("models/w_") - strlen(".mdl"));
      events[i] = "events/" + weapon + ".sc";
      generic[i] = "sprites/weapon_" + weapon + ".txt";
    }
  }
};

// The static is built on the first call and is const, so the c_str() pointers handed out below
// stay valid until the program exits.
const WeaponFiles& Files() {
  static const WeaponFiles files;
  return files;
}

}  // namespace

// The range test comes before the array access, and a bad number gives an empty string, not null.
const char* WeaponEvent(int item) { return item < 0 || item > 18 ? "" : Files().events[item].c_str(); }
const char* WeaponGeneric(int item) { return item < 0 || item > 18 ? "" : Files().generic[item].c_str(); }

namespace detail {

// Handlers record before they act, so a call that leads to others stands ahead of them in the
// list. An edict of -1 marks a call tied to no entity.
void RecordGameCall(State& st, const char* function, int edict, std::vector<std::string> args) {
  st.gameCalls.push_back(GameCall{function, edict, std::move(args)});
}

namespace {

// Marks engine calls made from here as the game's (user message ownership).
struct InGame {
  // A counter, not a flag: when one handler is reached from inside another, leaving the inner one
  // must not end the outer one's mark.
  explicit InGame(State& s) : st(s) { ++st.inGame; }
  ~InGame() { --st.inGame; }
  State& st;
};

int IndexOf(State& st, void* e) { return EdictIndex(st, e); }

// A negative index gives "", which matches no class in Spawn, so the entity's variables are not
// read for it.
std::string Classname(State& st, int index) {
  if (index < 0) return "";
  return ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname));
}

std::string Text(const char* s) { return s != nullptr ? s : "(null)"; }

// The game's engine calls pass the host's engine hooks, as on a real server.

// A plugin loaded after the editor may answer a precache itself.
bool LaterPluginAnswers(const State& st, const char* name) {
  return name != nullptr && st.laterPluginPrecaches.count(name) != 0;
}

// The engine may keep the pointer itself, so pass a string that outlives the call: a constant, one
// from WeaponFiles, or one held in gameTexts. The const_cast only fits the engine's char*
// signature.
int HookedPrecacheModel(State& st, const char* name) {
  return CallEngineHooked<int, char*>(st, hlabi::eng::pfnPrecacheModel, -1, LaterPluginAnswers(st, name),
                                      &EnginePrecacheModel, const_cast<char*>(name));
}

int HookedPrecacheSound(State& st, const char* name) {
  return CallEngineHooked<int, char*>(st, hlabi::eng::pfnPrecacheSound, -1, LaterPluginAnswers(st, name),
                                      &EnginePrecacheSound, const_cast<char*>(name));
}

unsigned short HookedPrecacheEvent(State& st, const char* name) {
  return CallEngineHooked<unsigned short, int, const char*>(st, hlabi::eng::pfnPrecacheEvent, -1,
                                                            LaterPluginAnswers(st, name), &EnginePrecacheEvent, 1,
                                                            name);
}

int HookedPrecacheGeneric(State& st, const char* name) {
  return CallEngineHooked<int, char*>(st, hlabi::eng::pfnPrecacheGeneric, -1, LaterPluginAnswers(st, name),
                                      &EnginePrecacheGeneric, const_cast<char*>(name));
}

// Everything a weapon brings: world model, firing event, generic file.
void PrecacheWeapon(State& st, int item) {
  // The item must already be within 0 to 18: this array access is unchecked, unlike the two
  // helpers below.
  HookedPrecacheModel(st, kWeaponModels[item]);
  HookedPrecacheEvent(st, WeaponEvent(item));
  HookedPrecacheGeneric(st, WeaponGeneric(item));
}


// The walk goes on to the end so that a repeated key takes its last value: "item" sent as "3" and
// then "5" gives "5".
std::string LastKeyValue(const State& st, int index, const std::string& key) {
  std::string value;
  auto it = st.keyValues.find(index);
  if (it == st.keyValues.end()) return value;
  for (const KeyValueRecord& r : it->second) {
    if (r.key == key) value = r.value;
  }
  return value;
}

// Counter-Strike's armoury item: its world model, a pick-up trigger box
// that falls to the floor.
void ArmourySpawn(State& st, int index) {
  // A missing or non-numeric key reads as 0, and the next line turns numbers such as 25 into 0
  // too, so all of these become the MP5. "4" gives the AK-47.
  int item = atoi(LastKeyValue(st, index, "item").c_str());
  if (item < 0 || item > 18) item = 0;
  // Precaching comes first because GoldSrc's SetModel takes only models already on the precache
  // list.
  PrecacheWeapon(st, item);
  HookedPrecacheSound(st, kPickupSound);
  GameSetModel(st, index, kWeaponModels[item]);
  unsigned char* v = VarsAt(st, index);
  // The box is written after GameSetModel, since setting a model in GoldSrc also sets the bounds.
  // Size must equal maxs minus mins: 16 - (-16) = 32 across, 16 - 0 = 16 high.
  StoreVec(v, hlabi::entvars::mins, Vec3{-16.0f, -16.0f, 0.0f});
  StoreVec(v, hlabi::entvars::maxs, Vec3{16.0f, 16.0f, 16.0f});
  StoreVec(v, hlabi::entvars::size, Vec3{32.0f, 32.0f, 16.0f});
  Store<int32_t>(v, hlabi::entvars::solid, kSolidTrigger);
  Store<int32_t>(v, hlabi::entvars::movetype, kMoveTypeToss);
  // Linking comes last so that the engine files the entity by its final box and solidity.
  LinkEdict(st, index);
}

// The game's model showcase: it precaches and shows the model its key names.
// The shared maps' cyclers name models this game directory lacks, which a
// real server has: those are left alone.
void CyclerSpawn(State& st, int index) {
  std::string model = ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::model));
  struct stat info;
  // The empty test is needed: with no name the path would be the game directory itself, which stat
  // finds.
  if (model.empty() || stat((st.gameDirAbs + "/" + model).c_str(), &info) != 0) return;
  st.gameTexts.push_back(model);
  // This pointer is good only while gameTexts neither drops nor moves the string.
  const char* kept = st.gameTexts.back().c_str();
  HookedPrecacheModel(st, kept);
  GameSetModel(st, index, kept);
}

void WorldSpawn(State& st) {
  // Clearing comes before anything of the new level is filed. Spawn files the world itself after
  // this function returns.
  ClearGameTable(st);
  for (const char* model : kPlayerModels) HookedPrecacheModel(st, model);
  // With the option off, a weapon's files are precached here only when an armoury item of its kind
  // spawns.
  if (st.options.gamePrecachesWeapons) {
    for (int item = 0; item < 19; ++item) PrecacheWeapon(st, item);
    HookedPrecacheSound(st, kPickupSound);
  }
  // The precaches must stay above this return, as they are repeated for every map while the
  // registrations are not.
  if (!st.gameMessageIds.empty()) return;   // the game links its messages once
  // A size of -1 declares a message of variable length.
  RegisterUserMessage(st, "SayText", -1);
  RegisterUserMessage(st, "TextMsg", -1);
  if (st.options.gameRegistersShowMenu) RegisterUserMessage(st, "ShowMenu", -1);
}

void GameInit() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "GameInit", -1);
}

// A spawn that ends in a Host_Error: nothing of the game's with a destructor
// may be alive here, the jump passes over it.
void FailSpawn(State& st, int index) {
  // The flag is dropped before the error because control does not come back here; left set, the
  // next armoury spawn would fail as well.
  st.failNextSpawn = false;
  RecordGameCall(st, "Spawn", index, {"armoury_entity"});
  HostError(st, st.failReason.c_str());
}

int Spawn(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  // This test works on plain C strings and stands before cls is built, so no std::string is alive
  // when FailSpawn jumps. Index 0, the world, cannot fail this way.
  if (st.failNextSpawn && index > 0 && strcmp(ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname)),
                                              "armoury_entity") == 0) {
    FailSpawn(st, index);
  }
  std::string cls = Classname(st, index);
  RecordGameCall(st, "Spawn", index, {cls});
  if (cls == "worldspawn") WorldSpawn(st);
  if (cls == "armoury_entity") ArmourySpawn(st, index);
  if (cls == "cycler") CyclerSpawn(st, index);
  // This is apart from the class branches: an entity handled above still gets its brush setup if
  // it has such a model.
  if (index > 0 && HasBrushModel(st, index)) SpawnBrush(st, index);
  // What the level's own spawns see is what the game finds by class later.
  if (st.loading && index >= 0) AddToClassTable(st, index);
  // In the Half-Life interface, -1 would ask the engine to remove the entity; 0 keeps it.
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
  // ArmourySpawn reads "item" from this list, so an entity's keys must arrive before its Spawn.
  st.keyValues[index].push_back(r);
  // A key for an unknown entity is still recorded, but there are no variables to write it to.
  if (index >= 0) ApplyEntvarsKey(st, index, r.key, r.value);
  // Every key is reported as handled, whether or not the game has a use for it.
  Store<int32_t>(kvd, hlabi::keyvalue::fHandled, 1);
}

int ClientConnect(void* e, const char* name, const char* address, char* /*reject reason*/) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientConnect", IndexOf(st, e), {Text(name), Text(address)});
  // 1 accepts the client. Nobody is turned away, so the reject reason is left unwritten.
  return 1;
}

void ClientDisconnect(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  RecordGameCall(st, "ClientDisconnect", index);
  // Player slots run from 1 to maxClients. The reset keeps the slot's next client from inheriting
  // a team or VIP role.
  if (index >= 1 && index <= st.options.maxClients) ResetPlayer(st, index);
}

void ClientPutInServer(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  RecordGameCall(st, "ClientPutInServer", index);
  if (index < 1 || index > st.options.maxClients) return;
  ResetPlayer(st, index);
  // Without this option the client is not placed in the world here; JoinTeam does that later.
  if (st.options.spectatorStart) StartAsSpectator(st, index);
}

void ClientCommand(void* e) {
  State& st = Current();
  InGame scope(st);
  // The arguments come from argv, which must hold the command before this is called; the record
  // keeps its own copy.
  RecordGameCall(st, "ClientCommand", IndexOf(st, e), st.argv);
}

void ServerActivate(void* edicts, int count, int maxClients) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ServerActivate", IndexOf(st, edicts), {std::to_string(count), std::to_string(maxClients)});
  // This counts spawn spots in the class table, so the level's entities must have spawned by now.
  // JoinTeam uses the result as a limit: with three info_player_start spots, a fourth
  // counter-terrorist is refused.
  CountTeamCapacity(st);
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
  // A bare function pointer carries no slot number, so each N has its own function. The + 3 skips
  // the "pfn" of the slot's name, to match names recorded by hand such as "GameInit".
  RecordGameCall(Current(), hlabi::dll::kNames[N] + 3, -1);
  return 0;
}

template <int N>
long OtherNewDllFunction() {
  RecordGameCall(Current(), hlabi::newdll::kNames[N] + 3, -1);
  return 0;
}

// The fold makes one assignment per N, and taking each address is what creates that slot's
// function.
template <int... N>
void FillDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherDllFunction<N>)), ...);
}

template <int... N>
void FillNewDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherNewDllFunction<N>)), ...);
}

}  // namespace

// The false means no later plugin answers this call, unlike the precaches.
void GameSetModel(State& st, int index, const char* model) {
  CallEngineHooked<void, void*, const char*>(st, hlabi::eng::pfnSetModel, index, false, &EngineSetModel, EdictAt(st, index),
                                             model);
}

void BuildGameLibrary(State& st) {
  // The fillers must run first, as the assignments below replace their entries. The casts hide the
  // types from the compiler, so each handler's signature has to match its slot by hand.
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
  // Only the addresses of the tables are stored, so the tables must outlive every use of
  // gamedllFuncs.
  StorePtr(st.gamedllFuncs, hlabi::gamedll::dllapi_table, st.gameDll);
  StorePtr(st.gamedllFuncs, hlabi::gamedll::newapi_table, st.gameNewDll);
}

}  // namespace detail

// This is the live list: later game calls add to it and can invalidate iterators, and ClearCalls
// empties it. The overload below returns a copy.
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
  // Looking up with find, not [], keeps a query from adding an empty entry for an entity that
  // received no keys.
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
  // The keys go too: an armoury entity spawned after this without new keys finds no "item" and
  // becomes item 0.
  state_->keyValues.clear();
}

void GameLibrary::ForgetClass(const std::string& classname) { state_->unknownClasses.insert(classname); }

void GameLibrary::KnowClass(const std::string& classname) { state_->unknownClasses.erase(classname); }

int GameLibrary::PrecacheModel(const std::string& name) {
  // The game's names live as long as the game: the list may keep this one.
  state_->gameTexts.push_back(name);
  return detail::HookedPrecacheModel(*state_, state_->gameTexts.back().c_str());
}

// There is one flag and one reason, not a queue: a second call before the spawn only replaces the
// reason.
void GameLibrary::FailNextSpawn(const std::string& reason) {
  state_->failNextSpawn = true;
  state_->failReason = reason;
}

std::vector<int> GameLibrary::FindByClass(const std::string& classname) const {
  return detail::SearchClassTable(*state_, classname.c_str());
}

// The name is matched exactly and for models, sounds, events and generic files alike.
void GameLibrary::LaterPluginAnswersPrecache(const std::string& name) { state_->laterPluginPrecaches.insert(name); }

int GameLibrary::MessageId(const std::string& name) const {
  auto it = state_->gameMessageIds.find(name);
  return it == state_->gameMessageIds.end() ? 0 : it->second;
}

}  // namespace sim
