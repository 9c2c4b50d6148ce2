// The simulated Counter-Strike game library: its DLL_FUNCTIONS and its
// NEW_DLL_FUNCTIONS pfnOnFreeEntPrivateData record what reaches them. At
// world spawn it empties its class table, forgets its last spawn points,
// precaches the CS player models, the weapons and the beam sprite
// (W_Precache) and registers its user messages through the engine, like the
// real one. Its class table (ReGameDLL cbase.cpp / util.cpp): 2048 slots by a
// hash of the class name without case, probed past slots whose first entry
// has another name now (exactly, case and all); each slot a chain sorted by
// entity index, walked without names; emptied at world spawn and at
// ServerActivate, which fills it with every entity holding a game object;
// entries added by the game's own CREATE_NAMED_ENTITY and MAKE_STRING_CLASS
// (a player's spawn), removed only in its pfnOnFreeEntPrivateData, under the
// class name the entity has then.
#ifndef TESSARY_SIMULATOR_GAME_LIBRARY_H
#define TESSARY_SIMULATOR_GAME_LIBRARY_H

#include <string>
#include <vector>

#include "simulator/records.h"

namespace sim {

namespace detail { struct State; }

// The models the game precaches at every world spawn.
extern const char* const kPlayerModels[9];
// The world model of each armoury item number, 0 to 18, and the pick-up sound.
extern const char* const kWeaponModels[19];
extern const char kPickupSound[];
// The beam sprite the game precaches at every world spawn (W_Precache).
extern const char kLaserBeam[];
// The event script and the generic file that go with an item number's
// weapon: "events/<weapon>.sc" and "sprites/weapon_<weapon>.txt", <weapon>
// as in its world model ("ak47" for "models/w_ak47.mdl"). Out of range: "".
const char* WeaponEvent(int item);
const char* WeaponGeneric(int item);

class GameLibrary {
 public:
  explicit GameLibrary(detail::State* state) : state_(state) {}

  const std::vector<GameCall>& Calls() const;
  std::vector<GameCall> Calls(const std::string& function) const;
  size_t CallCount(const std::string& function) const;
  // Key/values the game's KeyValue received for that entity, in order.
  std::vector<KeyValueRecord> KeyValues(int edict) const;
  std::string KeyValue(int edict, const std::string& key) const;   // last value, "" if none
  void ClearCalls();

  // Entity classes the game has no code for: pfnCreateNamedEntity returns
  // null for them and map entities of that class are dropped.
  void ForgetClass(const std::string& classname);
  void KnowClass(const std::string& classname);

  // The game's own precache of a model, through the host's engine hooks as
  // every engine call of the game goes; a new name after the map loaded
  // stops the engine.
  int PrecacheModel(const std::string& name);

  // The game's own search by class (UTIL_FindEntityByString through its
  // class table, see ClassTable below): every entity it finds, from the
  // first, in its order.
  std::vector<int> FindByClass(const std::string& classname) const;
  // One step of that search: the entity found after `after`'s game object
  // (0: from the first), 0 when it finds none. `after` must have an object.
  int FindNext(int after, const std::string& classname) const;
  // UTIL_CountEntities: how many the search walks through.
  int CountEntities(const std::string& classname) const;
  // The entity's game object (the edict's pvPrivateData), nullptr with none:
  // its kind where the real object's vtable is, then the entity's pev.
  void* Object(int edict) const;
  // Where the game's pointer to the spot a team used last leads (its object
  // -> pev -> edict), 0 when it has none; an object freed since stops the
  // server ("IndexOfEdict: bad entity"), as on ReHLDS.
  int LastSpawn(int team) const;
  // The object of the game's last spot for that team was freed by the engine.
  bool LastSpawnFreed(int team) const;

  // The game's next armoury spawn ends in a Host_Error with that reason (on
  // a listen server it never returns to its caller): the engine notes
  // "Host_Error: <reason>", shuts the server down (ServerDeactivate, every
  // client dropped, every entity gone) and jumps back to the client command
  // the test is running, which returns false. A new map may be loaded
  // afterwards. With no client command running the error is fatal.
  void FailNextSpawn(const std::string& reason = "armoury_entity: the game's spawn failed");

  // A plugin loaded after the editor answers the game's precaches of this
  // name itself: the engine never gets the name on its list.
  void LaterPluginAnswersPrecache(const std::string& name);

  // User message ids the game got from the engine ("SayText", ...); 0 if none.
  int MessageId(const std::string& name) const;

 private:
  detail::State* state_;
};

}  // namespace sim

#endif
