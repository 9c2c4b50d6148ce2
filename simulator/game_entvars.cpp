// What the game does with an entity's keys and its brush model: the common
// keys fill entvars fields whatever the entity's class; a brush entity's
// spawn sets its model through the engine and makes it as solid as its
// class is.
#include <cstdlib>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

// The keys of entvars fields, which the game applies to any entity before
// the entity's own code sees the key.
void ApplyEntvarsKey(State& st, int index, const std::string& key, const std::string& value) {
  static const struct { const char* key; size_t offset; } kStrings[] = {
      {"classname", hlabi::entvars::classname}, {"model", hlabi::entvars::model},
      {"targetname", hlabi::entvars::targetname}, {"target", hlabi::entvars::target},
      {"message", hlabi::entvars::message},     {"netname", hlabi::entvars::netname},
      {"globalname", hlabi::entvars::globalname},
  };
  static const struct { const char* key; size_t offset; } kVectors[] = {
      {"origin", hlabi::entvars::origin}, {"angles", hlabi::entvars::angles}, {"rendercolor", hlabi::entvars::rendercolor}};
  static const struct { const char* key; size_t offset; } kInts[] = {
      {"spawnflags", hlabi::entvars::spawnflags}, {"rendermode", hlabi::entvars::rendermode},
      {"renderfx", hlabi::entvars::renderfx},     {"skin", hlabi::entvars::skin},
      {"body", hlabi::entvars::body}};
  static const struct { const char* key; size_t offset; } kFloats[] = {
      {"renderamt", hlabi::entvars::renderamt}, {"scale", hlabi::entvars::scale}, {"health", hlabi::entvars::health}};
  unsigned char* v = VarsAt(st, index);
  for (const auto& f : kStrings) {
    if (key == f.key) Store<int32_t>(v, f.offset, AllocEngineString(st, value.c_str()));
  }
  for (const auto& f : kVectors) {
    if (key == f.key) StoreVec(v, f.offset, bsp::ParseVec3(value));
  }
  for (const auto& f : kInts) {
    if (key == f.key) Store<int32_t>(v, f.offset, atoi(value.c_str()));
  }
  for (const auto& f : kFloats) {
    if (key == f.key) Store<float>(v, f.offset, static_cast<float>(atof(value.c_str())));
  }
}

namespace {

// Triggers and Counter-Strike's zones: touched, never walked against.
bool IsTrigger(const char* classname) {
  static const char* const kZones[] = {"func_buyzone", "func_bomb_target", "func_hostage_rescue",
                                       "func_vip_safetyzone", "func_escapezone"};
  if (strncmp(classname, "trigger_", 8) == 0) return true;
  for (const char* zone : kZones) {
    if (strcmp(classname, zone) == 0) return true;
  }
  return false;
}

}  // namespace

bool HasBrushModel(const State& st, int index) {
  const char* model = ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::model));
  return bsp::BrushModelIndex(model) > 0;
}

// What the class's own spawn does with its "*N": solid for players only
// where the game makes it so, then SetModel (through the host, as every
// engine call of the game), which links it; triggers are hidden unless
// showtriggers is on.
void SpawnBrush(State& st, int index) {
  unsigned char* v = VarsAt(st, index);
  const char* classname = ResolveString(st, Load<int32_t>(v, hlabi::entvars::classname));
  int solid = kSolidNot, movetype = kMoveTypeNone;
  if (bsp::SolidForPlayers(classname, Load<int32_t>(v, hlabi::entvars::spawnflags))) {
    solid = kSolidBsp;
    movetype = kMoveTypePush;
  } else if (IsTrigger(classname)) {
    solid = kSolidTrigger;
    Store<int32_t>(v, hlabi::entvars::effects, Load<int32_t>(v, hlabi::entvars::effects) | hlabi::EF_NODRAW);
  }
  Store<int32_t>(v, hlabi::entvars::solid, solid);
  Store<int32_t>(v, hlabi::entvars::movetype, movetype);
  GameSetModel(st, index, ResolveString(st, Load<int32_t>(v, hlabi::entvars::model)));
}

}  // namespace detail
}  // namespace sim
