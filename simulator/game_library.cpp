// The simulated Counter-Strike game library.
#include "simulator/game_library.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/host_error.h"
#include "simulator/raw.h"

namespace sim {

// Plays the game's side of the engine interface on one shared State. BuildGameLibrary puts a
// recording stub in each slot of both function tables, then lays the real handlers over some of
// them. A typical handler fetches the State with Current(), marks itself with InGame, records the
// call and then acts, reaching the engine through CallEngineHooked so that hooks see the game's
// calls. Order matters: KeyValue has to come before Spawn, which reads the recorded keys, and
// ServerActivate refills the class table that WorldSpawn emptied. GameLibrary lets a test read
// those records and arrange failures.
const char* const kPlayerModels[9] = {
    "models/player/urban/urban.mdl",   "models/player/terror/terror.mdl", "models/player/vip/vip.mdl",
    "models/player/gign/gign.mdl",     "models/player/gsg9/gsg9.mdl",     "models/player/sas/sas.mdl",
    "models/player/arctic/arctic.mdl", "models/player/guerilla/guerilla.mdl", "models/player/leet/leet.mdl",
};

// The position is the item number. WeaponFiles cuts the weapon's name out of each path, so an
// entry must start with "models/w_" and end with ".mdl". The size 19 and the limit 18 are repeated
// in the loops and range checks below and must change together with it.
const char* const kWeaponModels[19] = {
    "models/w_mp5.mdl",   "models/w_tmp.mdl",    "models/w_p90.mdl",       "models/w_mac10.mdl",
    "models/w_ak47.mdl",  "models/w_sg552.mdl",  "models/w_m4a1.mdl",      "models/w_aug.mdl",
    "models/w_scout.mdl", "models/w_g3sg1.mdl",  "models/w_awp.mdl",       "models/w_m3.mdl",
    "models/w_xm1014.mdl", "models/w_m249.mdl",  "models/w_flashbang.mdl", "models/w_hegrenade.mdl",
    "models/w_kevlar.mdl", "models/w_assault.mdl", "models/w_smokegrenade.mdl",
};
const char kPickupSound[] = "items/gunpickup2.wav";
const char kLaserBeam[] = "sprites/laserbeam.spr";

namespace {

// Built once: the engine may keep the game's pointers for as long as it runs.
struct WeaponFiles {
  // WeaponEvent and WeaponGeneric hand out pointers into these strings, so they must not change
  // after construction.
  std::string events[19], generic[19];
  WeaponFiles() {
    for (int i = 0; i < 19; ++i) {
      std::string model = kWeaponModels[i];
      // Takes what lies between prefix and suffix: "models/w_awp.mdl" has 16 characters, less 9
      // and 4 leaves 3, "awp".
      std::string weapon = model.substr(strlen("models/w_"), model.size() - strlen("models/w_") - strlen(".mdl"));
      events[i] = "events/" + weapon + ".sc";
      generic[i] = "sprites/weapon_" + weapon + ".txt";
    }
  }
};

// The static is built on the first call and kept until the program ends, which keeps the pointers
// taken from it valid.
const WeaponFiles& Files() {
  static const WeaponFiles files;
  return files;
}

}  // namespace

// An item out of range gives an empty literal rather than null, so the result can be used as a
// string without a check.
const char* WeaponEvent(int item) { return item < 0 || item > 18 ? "" : Files().events[item].c_str(); }
const char* WeaponGeneric(int item) { return item < 0 || item > 18 ? "" : Files().generic[item].c_str(); }

namespace detail {

// Calls are appended in the order they arrive; an edict of -1 stands for a call that concerns no
// entity.
void RecordGameCall(State& st, const char* function, int edict, std::vector<std::string> args) {
  st.gameCalls.push_back(GameCall{function, edict, std::move(args)});
}

namespace {

// Marks engine calls made from here as the game's (user message ownership).
struct InGame {
  // A counter and not a flag, because handlers can nest: when an inner one returns, the outer one
  // still counts as in the game.
  explicit InGame(State& s) : st(s) { ++st.inGame; }
  ~InGame() { --st.inGame; }
  State& st;
};

int IndexOf(State& st, void* e) { return EdictIndex(st, e); }

// Accepts a negative index, so handlers can pass on what IndexOf gave them. The result is a copy,
// which stays usable even if the entity is freed or renamed while it spawns.
std::string Classname(State& st, int index) {
  if (index < 0) return "";
  return ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname));
}

// Building a std::string from a null pointer is undefined, so null is recorded as the text
// "(null)".
std::string Text(const char* s) { return s != nullptr ? s : "(null)"; }

// The game's engine calls pass the host's engine hooks, as on a real server.

// A plugin loaded after the editor may answer a precache itself.
bool LaterPluginAnswers(const State& st, const char* name) {
  // The null test has to come first, since count() would build a std::string from the pointer.
  return name != nullptr && st.laterPluginPrecaches.count(name) != 0;
}

// The pointer is passed on without a copy. A caller whose text may go away has to store it first,
// as CyclerSpawn does in st.gameTexts.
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
  // The item must already be 0 to 18: this array access is unchecked, while WeaponEvent and
  // WeaponGeneric would answer "".
  HookedPrecacheModel(st, kWeaponModels[item]);
  HookedPrecacheEvent(st, WeaponEvent(item));
  HookedPrecacheGeneric(st, WeaponGeneric(item));
}


// Counter-Strike's armoury item: its world model, a pick-up trigger box
// that falls to the floor.
void ArmourySpawn(State& st, int index) {
  // "item" is no entvars field, so it is read from the recorded keys. Without the key, atoi("")
  // gives 0, the first model in the list.
  int item = atoi(LastKeyValue(st, index, "item").c_str());
  // Keeps the array accesses below in range: an "item" of "25" spawns as item 0.
  if (item < 0 || item > 18) item = 0;
  PrecacheWeapon(st, item);
  HookedPrecacheSound(st, kPickupSound);
  // Comes after the precache, because the engine only sets models already on its list, and before
  // the box below, so that the values stored there are the ones that stay.
  GameSetModel(st, index, kWeaponModels[item]);
  unsigned char* v = VarsAt(st, index);
  StoreVec(v, hlabi::entvars::mins, Vec3{-16.0f, -16.0f, 0.0f});
  StoreVec(v, hlabi::entvars::maxs, Vec3{16.0f, 16.0f, 16.0f});
  // Must equal maxs minus mins: 16 - (-16) = 32 on x and y, 16 - 0 = 16 on z.
  StoreVec(v, hlabi::entvars::size, Vec3{32.0f, 32.0f, 16.0f});
  Store<int32_t>(v, hlabi::entvars::solid, kSolidTrigger);
  Store<int32_t>(v, hlabi::entvars::movetype, kMoveTypeToss);
  // Last, because linking works from the box and solid type the entity has at that moment.
  LinkEdict(st, index);
}

// The game's model showcase: it precaches and shows the model its key names.
// The shared maps' cyclers name models this game directory lacks, which a
// real server has: those are left alone.
void CyclerSpawn(State& st, int index) {
  std::string model = ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::model));
  struct stat info;
  // The empty test is needed as well as stat: with no name the path would be the game directory
  // itself, which exists.
  if (model.empty() || stat((st.gameDirAbs + "/" + model).c_str(), &info) != 0) return;
  st.gameTexts.push_back(model);
  // The local string ends with this function but the engine may keep the pointer, so it is given
  // the copy stored in st.gameTexts.
  const char* kept = st.gameTexts.back().c_str();
  HookedPrecacheModel(st, kept);
  GameSetModel(st, index, kept);
}

// CWorld::Spawn and Precache: the class table emptied, no last spot, new
// game rules (the level not counted yet), the players' models, W_Precache.
void WorldSpawn(State& st) {
  EmptyClassTable(st);
  ForgetLastSpawns(st);
  // Reset together with the team capacities, so that CheckLevelInitialized, called from
  // StartFrame, starts afresh on the new map.
  st.levelInitialized = false;
  st.teamCapacity[kTeamTerrorists] = st.teamCapacity[kTeamCounterTerrorists] = 0;
  for (const char* model : kPlayerModels) HookedPrecacheModel(st, model);
  // W_Precache: every weapon's files and the laser sprite; a game without
  // it loads neither.
  if (st.options.gamePrecachesWeapons) {
    // With the option off, an armoury_entity still precaches its own weapon and the pick-up sound
    // in ArmourySpawn; the other weapons' files and the beam sprite are not requested here.
    for (int item = 0; item < 19; ++item) PrecacheWeapon(st, item);
    HookedPrecacheSound(st, kPickupSound);
    HookedPrecacheModel(st, kLaserBeam);
  }
  // Once ids are held, a later world spawn ends here. Work needed on each map has to go above this
  // line.
  if (!st.gameMessageIds.empty()) return;   // the game links its messages once
  RegisterUserMessage(st, "SayText", -1);
  RegisterUserMessage(st, "TextMsg", -1);
  if (st.options.gameRegistersShowMenu) RegisterUserMessage(st, "ShowMenu", -1);
}

// CNullEntity::Spawn: the entity removes itself through the engine.
void NullSpawn(State& st, int index) {
  CallEngineHooked<void, void*>(st, hlabi::eng::pfnRemoveEntity, index, false, &EngineRemoveEntity, EdictAt(st, index));
}

void GameInit() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "GameInit", -1);
}

// A spawn that ends in a Host_Error: nothing of the game's with a destructor
// may be alive here, the jump passes over it.
void FailSpawn(State& st, int index) {
  // Cleared before the error is raised, because HostError does not come back here and the flag
  // would otherwise fail the next armoury spawn too.
  st.failNextSpawn = false;
  // Spawn's own record is skipped on this path, so the call is recorded here. The strings built
  // for it are destroyed at the end of this statement, before the jump.
  RecordGameCall(st, "Spawn", index, {"armoury_entity"});
  HostError(st, st.failReason.c_str());
}

// DispatchSpawn: only an entity with a game object spawns; one whose spawn
// freed it or marked it FL_KILLME asks the engine to free it (-1).
int Spawn(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  // Tested before cls exists and with strcmp on the raw text, so that no local string is alive
  // when FailSpawn jumps. Requiring an index above 0 also keeps -1 away from VarsAt.
  if (st.failNextSpawn && index > 0 && strcmp(ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname)),
                                              "armoury_entity") == 0) {
    FailSpawn(st, index);
  }
  std::string cls = Classname(st, index);
  RecordGameCall(st, "Spawn", index, {cls});
  // The call is already recorded, so a spawn of an entity without a game object still shows up in
  // Calls.
  if (index < 0 || GameObjectOf(st, index) == nullptr) return 0;
  unsigned char* v = VarsAt(st, index);
  Vec3 origin = LoadVec(v, hlabi::entvars::origin);
  // A provisional box one unit around the origin: an origin at 100 gives 99 to 101 on that axis.
  // It is set before the class's own spawn code, which may replace it.
  StoreVec(v, hlabi::entvars::absmin, Vec3{origin[0] - 1, origin[1] - 1, origin[2] - 1});
  StoreVec(v, hlabi::entvars::absmax, Vec3{origin[0] + 1, origin[1] + 1, origin[2] + 1});
  if (cls == "worldspawn") WorldSpawn(st);
  if (cls == "armoury_entity") ArmourySpawn(st, index);
  if (cls == "cycler") CyclerSpawn(st, index);
  if (cls == "info_null") NullSpawn(st, index);
  // The object is looked up again because a spawn above, such as NullSpawn, may have removed the
  // entity. The world, index 0, is left out although it has a brush model.
  if (index > 0 && HasBrushModel(st, index) && GameObjectOf(st, index) != nullptr) SpawnBrush(st, index);
  // With the object gone the answer is 0 and the flags are not read; -1 is kept for an entity that
  // still has its object and carries FL_KILLME.
  if (GameObjectOf(st, index) == nullptr) return 0;
  return (Load<int32_t>(v, hlabi::entvars::flags) & hlabi::FL_KILLME) != 0 ? -1 : 0;
}

void KeyValue(void* e, void* kvd) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  // The three texts are copied, so the records do not depend on the caller's buffers after the
  // call.
  KeyValueRecord r{Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szClassName))),
                   Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szKeyName))),
                   Text(static_cast<const char*>(LoadPtr(kvd, hlabi::keyvalue::szValue)))};
  RecordGameCall(st, "KeyValue", index, {r.className, r.key, r.value});
  // Logged whether or not the key has an entvars field, which is how ArmourySpawn later finds
  // "item".
  st.keyValues[index].push_back(r);
  if (index >= 0) ApplyEntvarsKey(st, index, r.key, r.value);
  // Set for unknown keys too, so the caller sees each key as handled.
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
  int index = IndexOf(st, e);
  RecordGameCall(st, "ClientDisconnect", index);
  // Only slots 1 to maxClients have player state to reset; index 0 is the world and -1 is no
  // edict.
  if (index >= 1 && index <= st.options.maxClients) ResetPlayer(st, index);
}

void ClientPutInServer(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  RecordGameCall(st, "ClientPutInServer", index);
  if (index < 1 || index > st.options.maxClients) return;
  // The player's object is given first, then the state is reset, and StartAsSpectator comes last
  // so that the reset cannot undo it.
  GiveGameObject(st, index, GameKind::Player);
  ResetPlayer(st, index);
  if (st.options.spectatorStart) StartAsSpectator(st, index);
}

void ClientCommand(void* e) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ClientCommand", IndexOf(st, e), st.argv);
}

// ServerActivate (client.cpp): the class table emptied and filled with every
// entity that has a game object and is not dormant, then the map's
// conditions. Its loop passes over the world and every client slot but the
// last (it skips the indices below the client count).
void ServerActivate(void* edicts, int count, int maxClients) {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ServerActivate", IndexOf(st, edicts), {std::to_string(count), std::to_string(maxClients)});
  EmptyClassTable(st);
  for (int i = 0; i < count; ++i) {
    // With maxClients 32 this passes over 0 to 31, so slot 32, the last client, is entered if it
    // is in use and has an object.
    if (!EdictInUse(st, i) || i < maxClients || GameObjectOf(st, i) == nullptr) continue;
    if ((Load<int32_t>(VarsAt(st, i), hlabi::entvars::flags) & kFlDormant) == kFlDormant) continue;
    AddToClassTable(st, i, Classname(st, i).c_str());
  }
  // Has to follow the loop that fills the table. The answer is kept for CanBuy, so a buy zone
  // created or removed later does not change which buying rule applies.
  st.mapHasBuyZone = FindInClassTable(st, nullptr, "func_buyzone") != nullptr;
}

void ServerDeactivate() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "ServerDeactivate", -1);
}

// The game rules' think, where the level counts its spawn points.
void StartFrame() {
  State& st = Current();
  InGame scope(st);
  RecordGameCall(st, "StartFrame", -1);
  CheckLevelInitialized(st);
}

// OnFreeEntPrivateData (cbase.cpp): the entity leaves the class table under
// the class name it has now.
void OnFreeEntPrivateData(void* e) {
  State& st = Current();
  InGame scope(st);
  int index = IndexOf(st, e);
  RecordGameCall(st, "OnFreeEntPrivateData", index);
  void* object = index < 0 ? nullptr : GameObjectOf(st, index);
  if (object == nullptr) return;
  // The entity is found through the object's own pev, not through the edict passed in.
  int pev = PevOf(st, object);
  RemoveFromClassTable(st, pev, Classname(st, pev).c_str());
}

const char* GetGameDescription() { return "Counter-Strike"; }

// Every other slot: recorded, does nothing, returns 0.
template <int N>
long OtherDllFunction() {
  // A slot's function is not told which slot it was called through, so each N gets a function of
  // its own. The + 3 drops the "pfn" prefix, which makes the names match those the handlers
  // record, such as "Spawn".
  RecordGameCall(Current(), hlabi::dll::kNames[N] + 3, -1);
  return 0;
}

template <int N>
long OtherNewDllFunction() {
  RecordGameCall(Current(), hlabi::newdll::kNames[N] + 3, -1);
  return 0;
}

// The fold assigns one stub per index in the sequence, so the table needs room for as many
// pointers as the sequence is long.
template <int... N>
void FillDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherDllFunction<N>)), ...);
}

template <int... N>
void FillNewDll(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&OtherNewDllFunction<N>)), ...);
}

}  // namespace

// False means ForgetClass named this class, and the entity then gets no game object.
bool GameEntityInit(State& st, int index) {
  if (st.unknownClasses.count(Classname(st, index)) != 0) return false;
  GiveGameObject(st, index, GameKind::Entity);
  return true;
}

// Each text is allocated once and its number reused, so repeated creations of one class do not
// take new engine strings. The text must not be null, as it becomes a map key.
int32_t GameString(State& st, const char* text) {
  auto it = st.gameStrings.find(text);
  if (it != st.gameStrings.end()) return it->second;
  int32_t value = AllocEngineString(st, text);
  st.gameStrings[text] = value;
  return value;
}

// CREATE_NAMED_ENTITY: the engine's entity, then into the class table.
int GameCreateNamedEntity(State& st, const char* classname) {
  void* e = CallEngineHooked<void*, int>(st, hlabi::eng::pfnCreateNamedEntity, -1, false, &EngineCreateNamedEntity,
                                         GameString(st, classname));
  // Null comes back, for example, for a class named in ForgetClass; nothing is then added to the
  // class table.
  if (e == nullptr) return -1;
  int index = EdictIndex(st, e);
  AddToClassTable(st, index, classname);
  return index;
}

void GameSetModel(State& st, int index, const char* model) {
  CallEngineHooked<void, void*, const char*>(st, hlabi::eng::pfnSetModel, index, false, &EngineSetModel, EdictAt(st, index),
                                             model);
}

void BuildGameLibrary(State& st) {
  // The stubs go in first; filled in after the assignments below, they would overwrite the
  // handlers.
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
  st.gameNewDll[hlabi::newdll::pfnOnFreeEntPrivateData] = reinterpret_cast<void*>(&OnFreeEntPrivateData);
  // Stores the addresses of tables inside the State, so the State must stay where it is while
  // these pointers are in use.
  StorePtr(st.gamedllFuncs, hlabi::gamedll::dllapi_table, st.gameDll);
  StorePtr(st.gamedllFuncs, hlabi::gamedll::newapi_table, st.gameNewDll);
}

}  // namespace detail

// Refers to the live list: a further game call or ClearCalls can invalidate iterators and
// references into it. The overload taking a name returns a copy.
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

// Drops the recorded keys as well. Called between an armoury's KeyValue and its Spawn, it makes
// the entity spawn as item 0.
void GameLibrary::ClearCalls() {
  state_->gameCalls.clear();
  state_->keyValues.clear();
}

void GameLibrary::ForgetClass(const std::string& classname) { state_->unknownClasses.insert(classname); }

void GameLibrary::KnowClass(const std::string& classname) { state_->unknownClasses.erase(classname); }

int GameLibrary::PrecacheModel(const std::string& name) {
  // The game's names live as long as the game: the list may keep this one.
  state_->gameTexts.push_back(name);
  return detail::HookedPrecacheModel(*state_, state_->gameTexts.back().c_str());
}

// Stays armed until an armoury_entity spawns; spawns of other classes leave it set, and a second
// call replaces the reason.
void GameLibrary::FailNextSpawn(const std::string& reason) {
  state_->failNextSpawn = true;
  state_->failReason = reason;
}

std::vector<int> GameLibrary::FindByClass(const std::string& classname) const {
  return detail::SearchClassTable(*state_, classname.c_str());
}

int GameLibrary::FindNext(int after, const std::string& classname) const {
  void* start = after == 0 ? nullptr : Object(after);
  // Without this check a null start would search from the first entity again, and a loop over
  // FindNext could run forever.
  if (after != 0 && start == nullptr) Fatal("FindNext: #%d has no game object to start after", after);
  void* found = detail::FindInClassTable(*state_, start, classname.c_str());
  return found == nullptr ? 0 : detail::EntityOfObject(*state_, found);
}

int GameLibrary::CountEntities(const std::string& classname) const {
  return detail::CountInClassTable(*state_, classname.c_str());
}

void* GameLibrary::Object(int edict) const {
  // The limit is the capacity, not the number of edicts in use, so a free slot passes the check.
  if (edict < 0 || edict >= state_->maxEdicts) Fatal("Object: %d is no edict", edict);
  return detail::GameObjectOf(*state_, edict);
}

int GameLibrary::LastSpawn(int team) const {
  // The team is used as an array index just below, so other values are stopped here.
  if (team != kTeamTerrorists && team != kTeamCounterTerrorists) Fatal("LastSpawn: %d is no team", team);
  const void* spot = state_->lastSpawn[team];
  return spot == nullptr ? 0 : detail::EntityOfObject(*state_, spot);
}

bool GameLibrary::LastSpawnFreed(int team) const {
  if (team != kTeamTerrorists && team != kTeamCounterTerrorists) Fatal("LastSpawnFreed: %d is no team", team);
  // Checks the block without following the pointer, so it can be asked before LastSpawn, which
  // goes through the object.
  return state_->lastSpawn[team] != nullptr && detail::BlockWasFreed(*state_, state_->lastSpawn[team]);
}

void GameLibrary::LaterPluginAnswersPrecache(const std::string& name) { state_->laterPluginPrecaches.insert(name); }

int GameLibrary::MessageId(const std::string& name) const {
  auto it = state_->gameMessageIds.find(name);
  return it == state_->gameMessageIds.end() ? 0 : it->second;
}

}  // namespace sim
