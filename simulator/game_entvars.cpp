// The keys the game applies to any entity before the entity's own code sees
// them: its table of entvars fields, matched without case and stored by the
// field's declared type (ReGameDLL saverestore.cpp g_EntvarsDescription and
// EntvarsKeyvalue), so "Origin" is the origin and "flags" is written as a float.
#include <strings.h>

#include <cstdlib>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

// Writes a key/value pair into an entity's entvars block and looks up values recorded earlier. A
// table pairs each key name with a byte offset and a storage kind; ApplyEntvarsKey searches it,
// and the kind picks both the parser and the form of the write. LastKeyValue does not read
// entvars: it searches st.keyValues, the log the game's KeyValue appends to before it applies a
// key. A key with no entvars field, such as the armoury's "item", can therefore still be found
// after ApplyEntvarsKey has passed it over.
enum class Field { String, Vector, Float, Integer, Edict };

// The offset counts bytes from the pointer VarsAt returns, so an entry says where a value goes as
// well as how its text is read.
struct EntvarsField {
  const char* name;
  size_t offset;
  // Decides the bits stored, not just the parser. Under Float the text "1" becomes 1.0f, which
  // code loading the field as int32_t, as Spawn does with flags, reads as 1065353216.
  Field type;
};

namespace ev = hlabi::entvars;

// Searched from the top, and the first matching name wins. A key absent from this table changes
// nothing in entvars.
const EntvarsField kEntvarsFields[] = {
    {"classname", ev::classname, Field::String},     {"globalname", ev::globalname, Field::String},
    {"origin", ev::origin, Field::Vector},           {"oldorigin", ev::oldorigin, Field::Vector},
    {"velocity", ev::velocity, Field::Vector},       {"basevelocity", ev::basevelocity, Field::Vector},
    {"movedir", ev::movedir, Field::Vector},         {"angles", ev::angles, Field::Vector},
    {"avelocity", ev::avelocity, Field::Vector},     {"punchangle", ev::punchangle, Field::Vector},
    {"v_angle", ev::v_angle, Field::Vector},         {"fixangle", ev::fixangle, Field::Float},
    {"idealpitch", ev::idealpitch, Field::Float},    {"pitch_speed", ev::pitch_speed, Field::Float},
    {"ideal_yaw", ev::ideal_yaw, Field::Float},      {"yaw_speed", ev::yaw_speed, Field::Float},
    {"modelindex", ev::modelindex, Field::Integer},  {"model", ev::model, Field::String},
    {"viewmodel", ev::viewmodel, Field::String},     {"weaponmodel", ev::weaponmodel, Field::String},
    {"absmin", ev::absmin, Field::Vector},           {"absmax", ev::absmax, Field::Vector},
    {"mins", ev::mins, Field::Vector},               {"maxs", ev::maxs, Field::Vector},
    {"size", ev::size, Field::Vector},               {"ltime", ev::ltime, Field::Float},
    {"nextthink", ev::nextthink, Field::Float},      {"solid", ev::solid, Field::Integer},
    {"movetype", ev::movetype, Field::Integer},      {"skin", ev::skin, Field::Integer},
    {"body", ev::body, Field::Integer},              {"effects", ev::effects, Field::Integer},
    {"gravity", ev::gravity, Field::Float},          {"friction", ev::friction, Field::Float},
    {"light_level", ev::light_level, Field::Float},  {"frame", ev::frame, Field::Float},
    {"scale", ev::scale, Field::Float},              {"sequence", ev::sequence, Field::Integer},
    {"animtime", ev::animtime, Field::Float},        {"framerate", ev::framerate, Field::Float},
    {"controller", ev::controller, Field::Integer},  {"blending", ev::blending, Field::Integer},
    {"rendermode", ev::rendermode, Field::Integer},  {"renderamt", ev::renderamt, Field::Float},
    {"rendercolor", ev::rendercolor, Field::Vector}, {"renderfx", ev::renderfx, Field::Integer},
    {"health", ev::health, Field::Float},            {"frags", ev::frags, Field::Float},
    {"weapons", ev::weapons, Field::Integer},        {"takedamage", ev::takedamage, Field::Float},
    {"deadflag", ev::deadflag, Field::Float},        {"view_ofs", ev::view_ofs, Field::Vector},
    {"button", ev::button, Field::Integer},          {"impulse", ev::impulse, Field::Integer},
    {"chain", ev::chain, Field::Edict},              {"dmg_inflictor", ev::dmg_inflictor, Field::Edict},
    {"enemy", ev::enemy, Field::Edict},              {"aiment", ev::aiment, Field::Edict},
    {"owner", ev::owner, Field::Edict},              {"groundentity", ev::groundentity, Field::Edict},
    {"spawnflags", ev::spawnflags, Field::Integer},  {"flags", ev::flags, Field::Float},
    {"colormap", ev::colormap, Field::Integer},      {"team", ev::team, Field::Integer},
    {"max_health", ev::max_health, Field::Float},    {"teleport_time", ev::teleport_time, Field::Float},
    {"armortype", ev::armortype, Field::Float},      {"armorvalue", ev::armorvalue, Field::Float},
    {"waterlevel", ev::waterlevel, Field::Integer},  {"watertype", ev::watertype, Field::Integer},
    {"target", ev::target, Field::String},           {"targetname", ev::targetname, Field::String},
    {"netname", ev::netname, Field::String},         {"message", ev::message, Field::String},
    {"dmg_take", ev::dmg_take, Field::Float},        {"dmg_save", ev::dmg_save, Field::Float},
    {"dmg", ev::dmg, Field::Float},                  {"dmgtime", ev::dmgtime, Field::Float},
    {"noise", ev::noise, Field::String},             {"noise1", ev::noise1, Field::String},
    {"noise2", ev::noise2, Field::String},           {"noise3", ev::noise3, Field::String},
    {"speed", ev::speed, Field::Float},              {"air_finished", ev::air_finished, Field::Float},
    {"pain_finished", ev::pain_finished, Field::Float}, {"radsuit_finished", ev::radsuit_finished, Field::Float},
};

}  // namespace

// The index must be a valid edict; KeyValue checks for a negative one before calling. A key that
// matches no entry falls out of the loop without a note.
void ApplyEntvarsKey(State& st, int index, const std::string& key, const std::string& value) {
  unsigned char* v = VarsAt(st, index);
  for (const EntvarsField& f : kEntvarsFields) {
    // The whole name has to match, so "noise1" passes over "noise" and reaches its own entry.
    if (strcasecmp(f.name, key.c_str()) != 0) continue;
    switch (f.type) {
      // The field holds a number that ResolveString turns back into text, not the text itself.
      case Field::String: Store<int32_t>(v, f.offset, AllocEngineString(st, value.c_str())); break;
      case Field::Vector: StoreVec(v, f.offset, bsp::ParseVec3(value)); break;
      // Text that does not start with a number gives 0, so a malformed value overwrites the field
      // instead of leaving it alone.
      case Field::Float: Store<float>(v, f.offset, static_cast<float>(atof(value.c_str()))); break;
      // atoi stops at the first character that is no digit: "1.9" stores 1 and "abc" stores 0.
      case Field::Integer: Store<int32_t>(v, f.offset, atoi(value.c_str())); break;
      // An edict reference cannot be given as text, so the field keeps its value and only the note
      // is added.
      case Field::Edict: st.engineNotes.push_back("Bad field in entity!!"); break;
    }
    return;
  }
}

// Names are compared with case here, unlike in ApplyEntvarsKey: a recorded "Item" is not found as
// "item". The result is "" both for a key never sent and for one sent empty, so callers cannot
// tell the two apart.
std::string LastKeyValue(const State& st, int index, const std::string& key) {
  std::string value;
  auto it = st.keyValues.find(index);
  if (it == st.keyValues.end()) return value;
  for (const KeyValueRecord& r : it->second) {
    // The loop runs on after a match so that the latest record wins: "item" sent as "3" and then
    // as "7" gives "7".
    if (r.key == key) value = r.value;
  }
  return value;
}

}  // namespace detail
}  // namespace sim
