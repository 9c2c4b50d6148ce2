// Which brush entities of a map the game makes solid for players, and where
// and how turned they stand once spawned, class by class as the game
// library's spawn functions leave them (ReGameDLL_CS doors.cpp, bmodels.cpp,
// buttons.cpp, plats.cpp, func_break.cpp, func_tank.cpp, vehicle.cpp,
// h_battery.cpp, healthkit.cpp).
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "bsptools/angle_vectors.h"
#include "bsptools/bsp.h"

namespace bsp {

namespace {

// What a class's spawn does with the angles the entity was given.
enum class Turn {
  kCleared,      // set to zero (SetMovedir, CFuncWall::Spawn, CFuncPlat::Setup)
  kKept,         // the entity stays turned as the map says
  kYawCleared,   // CBreakable::Spawn clears the yaw alone
};

// Where a class's spawn puts the entity.
enum class Place {
  kAtOrigin,
  kDoorMove,      // CBaseDoor / CMomentaryDoor: at its open position with spawnflags 1
  kDoorTurn,      // CRotDoor: turned open with spawnflags 1
  kPlat,          // CFuncPlat: at the bottom unless something targets it
  kPlatTurn,      // CFuncPlatRot: as a plat, and turned up when targeted
  kTrackChange,   // CFuncTrackChange: at the top, turned, unless spawnflags 8
};

struct BrushClass {
  std::string_view name;
  int passable;      // spawnflags that leave it not solid
  int solidOnly;     // when set, it is solid only with one of these spawnflags
  bool skinPasses;   // a nonzero "skin" (special contents, e.g. water) leaves it not solid
  bool box;          // SOLID_BBOX: met as its model's bounds
  Turn turn;
  Place place;
};

constexpr int kStartOpen = 1;            // SF_DOOR_START_OPEN
constexpr int kDoorRotateBack = 2;       // SF_DOOR_ROTATE_BACKWARDS
constexpr int kRotateZ = 64;             // SF_DOOR_ROTATE_Z (CBaseToggle::AxisDir)
constexpr int kRotateX = 128;            // SF_DOOR_ROTATE_X
constexpr int kTrackStartBottom = 8;     // SF_TRACK_STARTBOTTOM
constexpr int kTrackDontMove = 16;       // SF_TRACK_DONT_MOVE

constexpr BrushClass kBrushClasses[] = {
    {"func_wall", 0, 0, false, false, Turn::kCleared, Place::kAtOrigin},
    {"func_wall_toggle", 1 | 8, 0, false, false, Turn::kCleared, Place::kAtOrigin},   // starts off; not solid
    {"func_conveyor", 2, 0, false, false, Turn::kCleared, Place::kAtOrigin},          // not solid
    {"func_door", 8, 0, true, false, Turn::kCleared, Place::kDoorMove},               // passable
    {"func_water", 8, 0, true, false, Turn::kCleared, Place::kDoorMove},              // the door's class
    {"func_door_rotating", 8, 0, false, false, Turn::kKept, Place::kDoorTurn},
    {"momentary_door", 0, 0, false, false, Turn::kCleared, Place::kDoorMove},
    {"func_breakable", 0, 0, false, false, Turn::kYawCleared, Place::kAtOrigin},      // trigger only still blocks
    {"func_pushable", 0, 0, false, true, Turn::kKept, Place::kAtOrigin},
    {"func_rotating", 64, 0, false, false, Turn::kKept, Place::kAtOrigin},            // not solid
    {"func_pendulum", 8, 0, false, false, Turn::kKept, Place::kAtOrigin},             // passable
    {"func_button", 0, 0, false, false, Turn::kCleared, Place::kAtOrigin},
    {"func_rot_button", 1, 0, false, false, Turn::kKept, Place::kAtOrigin},           // not solid
    {"momentary_rot_button", 0, 1, false, false, Turn::kKept, Place::kAtOrigin},      // solid as a door only
    {"button_target", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_plat", 0, 0, false, false, Turn::kCleared, Place::kPlat},
    {"func_platrot", 0, 0, false, false, Turn::kCleared, Place::kPlatTurn},
    {"func_train", 8, 0, false, false, Turn::kKept, Place::kAtOrigin},                // passable
    {"func_tracktrain", 8, 0, false, false, Turn::kKept, Place::kAtOrigin},           // passable
    {"func_trackchange", 0, 0, false, false, Turn::kCleared, Place::kTrackChange},
    {"func_trackautochange", 0, 0, false, false, Turn::kCleared, Place::kTrackChange},
    {"func_guntarget", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_tank", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_tanklaser", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_tankrocket", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_tankmortar", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_vehicle", 8, 0, false, false, Turn::kKept, Place::kAtOrigin},              // passable
    {"func_recharge", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
    {"func_healthcharger", 0, 0, false, false, Turn::kKept, Place::kAtOrigin},
};

const BrushClass* ClassNamed(std::string_view classname) {
  for (const BrushClass& c : kBrushClasses)
    if (c.name == classname) return &c;
  return nullptr;
}

bool IsSolid(const BrushClass& c, int spawnflags, int skin) {
  if (c.skinPasses && skin != 0) return false;
  if (c.solidOnly != 0) return (spawnflags & c.solidOnly) != 0;
  return (spawnflags & c.passable) == 0;
}

// As the game reads an integer value: leading blanks, a sign, digits; 0 when none.
int IntegerOf(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
  if (at < text.size() && text[at] == '+') ++at;
  int value = 0;
  if (std::from_chars(text.data() + at, text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

// As the game reads a float value (atof); 0 when none.
float FloatOf(std::string_view text) {
  const std::string copy(text);
  return static_cast<float>(std::atof(copy.c_str()));
}

bool Finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The entity's angles as the engine hands them to the game: "angles", or
// the old "angle" (ReHLDS ED_ParseEdict: a yaw, -1 straight up, any other
// negative value straight down).
Vec3 EntityAngles(const BrushKeys& keys) {
  if (!keys.angles.empty()) return ParseVec3(keys.angles);
  if (keys.angle.empty()) return Vec3{};
  const float value = FloatOf(keys.angle);
  if (value >= 0.0f) return Vec3{0.0f, value, 0.0f};
  return static_cast<int>(value) == -1 ? Vec3{-90.0f, 0.0f, 0.0f} : Vec3{90.0f, 0.0f, 0.0f};
}

// SetMovedir (ReGameDLL subs.cpp): the special yaws -1 and -2 move up and
// down, any other angles along their forward vector.
Vec3 MoveDirection(const Vec3& angles) {
  if (angles == Vec3{0.0f, -1.0f, 0.0f}) return Vec3{0.0f, 0.0f, 1.0f};
  if (angles == Vec3{0.0f, -2.0f, 0.0f}) return Vec3{0.0f, 0.0f, -1.0f};
  return AngleVectors(angles).forward;
}

// CBaseToggle::AxisDir: the axis a turning brush turns about, as angles.
Vec3 TurnAxis(int spawnflags) {
  if (spawnflags & kRotateZ) return Vec3{0.0f, 0.0f, 1.0f};
  if (spawnflags & kRotateX) return Vec3{1.0f, 0.0f, 0.0f};
  return Vec3{0.0f, 1.0f, 0.0f};
}

Vec3 Size(const Model& m) { return {m.maxs[0] - m.mins[0], m.maxs[1] - m.mins[1], m.maxs[2] - m.mins[2]}; }

// CBaseDoor::Spawn's open position: along the move direction by the
// model's size (less the 2 units the engine's bounds add) less the lip.
Vec3 DoorOpenOrigin(const Vec3& origin, const Vec3& angles, const Model& m, float lip) {
  const Vec3 dir = MoveDirection(angles), size = Size(m);
  const float travel = std::fabs(dir[0] * (size[0] - 2)) + std::fabs(dir[1] * (size[1] - 2)) +
                       std::fabs(dir[2] * (size[2] - 2)) - lip;
  return {origin[0] + dir[0] * travel, origin[1] + dir[1] * travel, origin[2] + dir[2] * travel};
}

// CRotDoor::Spawn's open angles: turned by "distance" about its axis,
// the other way with spawnflags 2.
Vec3 DoorOpenAngles(const Vec3& angles, int spawnflags, float distance) {
  Vec3 axis = TurnAxis(spawnflags);
  if (spawnflags & kDoorRotateBack)
    for (float& a : axis) a = a * -1;
  return {angles[0] + axis[0] * distance, angles[1] + axis[1] * distance, angles[2] + axis[2] * distance};
}

// CFuncPlat::Setup's bottom: "height" below, or the model's height less 8.
Vec3 PlatBottom(const Vec3& origin, const Model& m, float height) {
  Vec3 bottom = origin;
  bottom[2] = height != 0 ? origin[2] - height : origin[2] - Size(m)[2] + 8;
  return bottom;
}

// CFuncPlatRot::SetupRotation's top angles: "rotation" about the axis.
Vec3 PlatTopAngles(int spawnflags, float rotation) {
  if (rotation == 0) return Vec3{};
  const Vec3 axis = TurnAxis(spawnflags);
  return {axis[0] * rotation, axis[1] * rotation, axis[2] * rotation};
}

void PlaceAsSpawned(const BrushClass& c, const BrushKeys& keys, int spawnflags, const Model& m, SolidBrush* b) {
  const Vec3 angles = EntityAngles(keys);
  if (c.turn == Turn::kKept) b->angles = angles;
  if (c.turn == Turn::kYawCleared) b->angles = Vec3{angles[0], 0.0f, angles[2]};
  const bool targeted = !keys.targetname.empty();
  switch (c.place) {
    case Place::kAtOrigin:
      break;
    case Place::kDoorMove:
      if (spawnflags & kStartOpen) b->origin = DoorOpenOrigin(b->origin, angles, m, FloatOf(keys.lip));
      break;
    case Place::kDoorTurn:
      if (spawnflags & kStartOpen) b->angles = DoorOpenAngles(angles, spawnflags, FloatOf(keys.distance));
      break;
    case Place::kPlat:
    case Place::kPlatTurn:
      if (!targeted) b->origin = PlatBottom(b->origin, m, FloatOf(keys.height));
      if (c.place == Place::kPlatTurn && targeted) b->angles = PlatTopAngles(spawnflags, FloatOf(keys.rotation));
      break;
    case Place::kTrackChange:
      if (spawnflags & kTrackStartBottom) {
        if (!(spawnflags & kTrackDontMove)) b->origin = PlatBottom(b->origin, m, FloatOf(keys.height));
      } else {
        b->angles = PlatTopAngles(spawnflags, FloatOf(keys.rotation));
      }
      break;
  }
  if (!Finite(b->angles)) b->angles = Vec3{};
}

// The first value of each key the spawn reads, in any pairs of views.
template <typename Pairs, typename KeyOf, typename ValueOf>
BrushKeys KeysOf(const Pairs& pairs, KeyOf key, ValueOf value) {
  BrushKeys k;
  struct Slot {
    std::string_view name;
    std::string_view BrushKeys::*field;
  };
  static constexpr Slot kSlots[] = {
      {"classname", &BrushKeys::classname}, {"spawnflags", &BrushKeys::spawnflags}, {"model", &BrushKeys::model},
      {"origin", &BrushKeys::origin},       {"angles", &BrushKeys::angles},         {"angle", &BrushKeys::angle},
      {"skin", &BrushKeys::skin},           {"lip", &BrushKeys::lip},               {"distance", &BrushKeys::distance},
      {"height", &BrushKeys::height},       {"rotation", &BrushKeys::rotation},     {"targetname", &BrushKeys::targetname},
  };
  bool seen[sizeof kSlots / sizeof kSlots[0]] = {};
  for (const auto& pair : pairs) {
    const std::string_view name = key(pair);
    for (size_t s = 0; s < sizeof kSlots / sizeof kSlots[0]; ++s)
      // Length and first letter first: a block has many keys, few of them these.
      if (!seen[s] && name.size() == kSlots[s].name.size() && name[0] == kSlots[s].name[0] && name == kSlots[s].name) {
        k.*kSlots[s].field = value(pair);
        seen[s] = true;
      }
  }
  return k;
}

}  // namespace

bool SpawnLeavesSolid(std::string_view classname, int spawnflags, int skin) {
  const BrushClass* c = ClassNamed(classname);
  return c != nullptr && IsSolid(*c, spawnflags, skin);
}

int BrushModelIndex(std::string_view model) {
  if (model.size() < 2 || model[0] != '*') return -1;
  int n = -1;
  const char* end = model.data() + model.size();
  const std::from_chars_result r = std::from_chars(model.data() + 1, end, n);
  if (r.ec != std::errc() || r.ptr != end || n < 0 || model[1] == '-') return -1;
  return n;
}

BrushKeys BrushKeysOf(const EntityBlock& block) {
  using Pair = std::pair<std::string, std::string>;
  return KeysOf(
      block.pairs, [](const Pair& p) { return std::string_view(p.first); },
      [](const Pair& p) { return std::string_view(p.second); });
}

BrushKeys BrushKeysOf(const std::vector<PairView>& pairs) {
  return KeysOf(
      pairs, [](const PairView& p) { return p.key; }, [](const PairView& p) { return p.value; });
}

bool SolidBrushOf(const BrushKeys& keys, const Geometry& g, SolidBrush* out) {
  const BrushClass* c = ClassNamed(keys.classname);
  const int spawnflags = IntegerOf(keys.spawnflags);
  if (c == nullptr || !IsSolid(*c, spawnflags, IntegerOf(keys.skin))) return false;
  const int n = BrushModelIndex(keys.model);
  // Model 0 is the world itself, never an entity's own brush.
  if (n <= 0 || static_cast<size_t>(n) >= g.models.size()) return false;
  SolidBrush b;
  b.model = n;
  b.origin = ParseVec3(keys.origin);
  // "nan" and "inf" parse as numbers; the entity is taken to stand at 0 0 0.
  if (!Finite(b.origin)) b.origin = Vec3{};
  b.box = c->box;
  PlaceAsSpawned(*c, keys, spawnflags, g.models[static_cast<size_t>(n)], &b);
  if (!Finite(b.origin)) b.origin = Vec3{};
  *out = b;
  return true;
}

std::vector<SolidBrush> SolidBrushes(const std::vector<EntityBlock>& blocks, const Geometry& g) {
  std::vector<SolidBrush> brushes;
  SolidBrush b;
  for (size_t i = 1; i < blocks.size(); ++i)
    if (SolidBrushOf(BrushKeysOf(blocks[i]), g, &b)) brushes.push_back(b);
  return brushes;
}

}  // namespace bsp
