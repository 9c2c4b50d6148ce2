// A view of one edict of the pool: its entvars read and written through the
// offsets of abi_layout.h.
#ifndef TESSARY_SIMULATOR_ENTITY_H
#define TESSARY_SIMULATOR_ENTITY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "simulator/abi_layout.h"
#include "simulator/raw.h"
#include "simulator/records.h"

namespace sim {

// Holds only pointers and an index, owns nothing and caches nothing: each getter reads the edict's
// memory as it is now, and copies of a view share that memory. Setters are const because they
// change the edict, not the view. The edict and the string base must outlive it.
class Entity {
 public:
  // Nothing is checked or derived here: the caller must pass an index that matches the edict, and
  // the base its string_t values count from.
  Entity(void* edict, const char* stringBase, int index) : edict_(edict), base_(stringBase), index_(index) {}

  int Index() const { return index_; }
  void* Raw() const { return edict_; }
  // The entvars lie inside the edict itself, so this is plain address arithmetic and follows no
  // pointer.
  void* Vars() const { return static_cast<unsigned char*>(edict_) + hlabi::edict::v; }
  // The field accessors don't consult this, so a freed edict still reads and writes; callers who
  // care must ask first.
  bool Free() const { return Load<int32_t>(edict_, hlabi::edict::free) != 0; }
  int Serial() const { return Load<int32_t>(edict_, hlabi::edict::serialnumber); }

  // Any entvars field, by its offset in entvars_t (hlabi::entvars::...).
  template <typename T>
  T Get(size_t offset) const { return Load<T>(Vars(), offset); }
  // T is deduced from the argument and must match the field's type: Set(health, 100) stores the
  // bits of an int, which Health() would read as a tiny float, while 100.0f stores what is meant.
  template <typename T>
  void Set(size_t offset, const T& value) const { Store(Vars(), offset, value); }
  Vec3 GetVec(size_t offset) const { return LoadVec(Vars(), offset); }
  void SetVec(size_t offset, const Vec3& v) const { StoreVec(Vars(), offset, v); }
  // Signed, because text may lie below the base: with a base of 0x1000, a value of -16 means
  // address 0xFF0.
  int32_t StringValue(size_t offset) const { return Get<int32_t>(offset); }
  uintptr_t StringAddress(size_t offset) const;   // 0 when the string_t is 0
  // Reads the text: not for strings that may point into an unloaded plugin
  // (use StringAddress, or Server::StringsIntoUnloadedPlugin).
  std::string GetString(size_t offset) const;     // "" for string_t 0

  // The text is copied out, so the result stays good when the field changes later.
  std::string Classname() const { return GetString(hlabi::entvars::classname); }
  std::string Model() const { return GetString(hlabi::entvars::model); }
  std::string Targetname() const { return GetString(hlabi::entvars::targetname); }
  std::string Netname() const { return GetString(hlabi::entvars::netname); }
  // Returned by value: changing the result leaves the entity alone until SetVec writes it back.
  Vec3 Origin() const { return GetVec(hlabi::entvars::origin); }
  Vec3 Angles() const { return GetVec(hlabi::entvars::angles); }
  Vec3 VAngle() const { return GetVec(hlabi::entvars::v_angle); }
  Vec3 Mins() const { return GetVec(hlabi::entvars::mins); }
  Vec3 Maxs() const { return GetVec(hlabi::entvars::maxs); }
  Vec3 AbsMin() const { return GetVec(hlabi::entvars::absmin); }
  Vec3 AbsMax() const { return GetVec(hlabi::entvars::absmax); }
  Vec3 ViewOfs() const { return GetVec(hlabi::entvars::view_ofs); }
  Vec3 Punchangle() const { return GetVec(hlabi::entvars::punchangle); }
  int Flags() const { return Get<int32_t>(hlabi::entvars::flags); }
  int Effects() const { return Get<int32_t>(hlabi::entvars::effects); }
  int Rendermode() const { return Get<int32_t>(hlabi::entvars::rendermode); }
  float Renderamt() const { return Get<float>(hlabi::entvars::renderamt); }
  float Health() const { return Get<float>(hlabi::entvars::health); }
  float MaxHealth() const { return Get<float>(hlabi::entvars::max_health); }
  int Weapons() const { return Get<int32_t>(hlabi::entvars::weapons); }
  int Viewmodel() const { return Get<int32_t>(hlabi::entvars::viewmodel); }
  int Modelindex() const { return Get<int32_t>(hlabi::entvars::modelindex); }
  int Spawnflags() const { return Get<int32_t>(hlabi::entvars::spawnflags); }

 private:
  void* edict_;
  const char* base_;
  int index_;
};

}  // namespace sim

#endif
