// What the game does with an entity's keys: the common ones fill entvars
// fields, whatever the entity's class.
#include <cstdlib>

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

}  // namespace detail
}  // namespace sim
