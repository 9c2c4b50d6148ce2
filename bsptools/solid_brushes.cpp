// Which brush entities of a map the game makes solid for players, and where
// they stand.
#include <charconv>
#include <cmath>

#include "bsptools/bsp.h"

namespace bsp {

namespace {

// A class the game makes solid unless one of `passable` is set in its spawnflags.
struct SolidClass {
  std::string_view name;
  int passable;
};

constexpr SolidClass kSolidClasses[] = {
    {"func_wall", 0},
    {"func_conveyor", 0},
    {"func_wall_toggle", 1},   // starts off
    {"func_door", 0},
    {"func_door_rotating", 0},
    {"momentary_door", 8},     // passable
    {"func_breakable", 1},     // trigger only
    {"func_pushable", 0},
    {"func_rotating", 64},     // not solid
    {"func_pendulum", 8},      // passable
    {"func_button", 0},
    {"func_rot_button", 0},
    {"momentary_rot_button", 0},
    {"button_target", 0},
    {"func_plat", 0},
    {"func_platrot", 0},
    {"func_train", 0},
    {"func_tracktrain", 0},
    {"func_trackchange", 0},
    {"func_trackautochange", 0},
    {"func_guntarget", 0},
    {"func_tank", 0},
    {"func_tanklaser", 0},
    {"func_tankrocket", 0},
    {"func_tankmortar", 0},
    {"func_vehicle", 0},
    {"func_recharge", 0},
    {"func_healthcharger", 0},
};

// As the game reads an integer value: leading blanks, a sign, digits; 0 when none.
int IntegerOf(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
  if (at < text.size() && text[at] == '+') ++at;
  int value = 0;
  if (std::from_chars(text.data() + at, text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

}  // namespace

bool SolidForPlayers(std::string_view classname, int spawnflags) {
  for (const SolidClass& c : kSolidClasses)
    if (c.name == classname) return (spawnflags & c.passable) == 0;
  return false;
}

int BrushModelIndex(std::string_view model) {
  if (model.size() < 2 || model[0] != '*') return -1;
  int n = -1;
  const char* end = model.data() + model.size();
  const std::from_chars_result r = std::from_chars(model.data() + 1, end, n);
  if (r.ec != std::errc() || r.ptr != end || n < 0 || model[1] == '-') return -1;
  return n;
}

bool SolidBrushOf(std::string_view classname, std::string_view spawnflags, std::string_view model,
                  std::string_view origin, size_t modelCount, SolidBrush* out) {
  if (!SolidForPlayers(classname, IntegerOf(spawnflags))) return false;
  const int n = BrushModelIndex(model);
  // Model 0 is the world itself, never an entity's own brush.
  if (n <= 0 || static_cast<size_t>(n) >= modelCount) return false;
  out->model = n;
  out->origin = ParseVec3(origin);
  // "nan" and "inf" parse as numbers; the entity is taken to stand at 0 0 0.
  if (!std::isfinite(out->origin[0]) || !std::isfinite(out->origin[1]) || !std::isfinite(out->origin[2]))
    out->origin = Vec3{};
  return true;
}

std::vector<SolidBrush> SolidBrushes(const std::vector<EntityBlock>& blocks, const Geometry& g) {
  std::vector<SolidBrush> brushes;
  SolidBrush b;
  for (size_t i = 1; i < blocks.size(); ++i) {
    const EntityBlock& e = blocks[i];
    if (SolidBrushOf(e.Get("classname"), e.Get("spawnflags"), e.Get("model"), e.Get("origin"), g.models.size(), &b))
      brushes.push_back(b);
  }
  return brushes;
}

}  // namespace bsp
