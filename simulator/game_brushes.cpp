// What the game's spawn of each brush entity class does with its "*N":
// how solid it makes it, how it moves, where it stands and how it is turned,
// read class by class from ReGameDLL (bmodels.cpp, doors.cpp, buttons.cpp,
// plats.cpp, func_break.cpp, func_tank.cpp, vehicle.cpp, h_battery.cpp,
// healthkit.cpp, triggers.cpp). The model is set through the engine (the
// host's hooks first, as every engine call of the game), which links it.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

namespace ev = hlabi::entvars;

// Spawnflags the classes read.
constexpr int kDoorStartOpen = 1 << 0;
constexpr int kDoorRotateBackwards = 1 << 1;
constexpr int kDoorPassable = 1 << 3;
constexpr int kDoorRotateZ = 1 << 6;
constexpr int kDoorRotateX = 1 << 7;
constexpr int kDoorActuallyWater = static_cast<int>(0x80000000u);
constexpr int kWallToggleStartOff = 1 << 0;
constexpr int kWallToggleNotSolid = 1 << 3;
constexpr int kConveyorVisual = 1 << 0;
constexpr int kConveyorNotSolid = 1 << 1;
constexpr int kRotatingZAxis = 1 << 2;
constexpr int kRotatingXAxis = 1 << 3;
constexpr int kRotatingBackwards = 1 << 1;
constexpr int kRotatingNotSolid = 1 << 6;
constexpr int kPendulumPassable = 1 << 3;
constexpr int kRotButtonNotSolid = 1 << 0;
constexpr int kMomentaryDoor = 1 << 0;
constexpr int kTrainPassable = 1 << 3;
constexpr int kPushBreakable = 1 << 7;
constexpr int kContentsLadder = -16;
constexpr int kRenderTransTexture = 2;
constexpr int kUnassigned = 0;

struct Brush {
  State& st;
  int index;
  unsigned char* v;

  int Flags() const { return Load<int32_t>(v, ev::spawnflags); }
  bool Has(int flag) const { return (Flags() & flag) != 0; }
  void Solid(int solid) const { Store<int32_t>(v, ev::solid, solid); }
  void Movetype(int movetype) const { Store<int32_t>(v, ev::movetype, movetype); }
  Vec3 Get(size_t field) const { return LoadVec(v, field); }
  void Put(size_t field, const Vec3& value) const { StoreVec(v, field, value); }
  void AddFlags(int flags) const { Store<int32_t>(v, ev::flags, Load<int32_t>(v, ev::flags) | flags); }
  float Number(const char* key) const { return static_cast<float>(atof(LastKeyValue(st, index, key).c_str())); }
  void SetModel() const { GameSetModel(st, index, ResolveString(st, Load<int32_t>(v, ev::model))); }
  void SetOrigin(const Vec3& at) const {   // UTIL_SetOrigin
    Put(ev::origin, at);
    LinkEdict(st, index);
  }
  void DefaultSpeed(float speed) const {
    if (Load<float>(v, ev::speed) == 0.0f) Store<float>(v, ev::speed, speed);
  }
};

bool ShowTriggers(State& st) { return CvarOn(st, "showtriggers"); }

// The common end of a moving brush's spawn: pushed by nothing, linked where
// it stands, its model set.
void PushModel(const Brush& b) {
  b.Movetype(kMoveTypePush);
  b.SetOrigin(b.Get(ev::origin));
  b.SetModel();
}

// SetMovedir (subs.cpp): the direction the angles give, then no angles.
void SetMovedir(const Brush& b) {
  Vec3 a = b.Get(ev::angles);
  Vec3 dir;
  if (a == Vec3{0, -1, 0}) {
    dir = Vec3{0, 0, 1};
  } else if (a == Vec3{0, -2, 0}) {
    dir = Vec3{0, 0, -1};
  } else {
    reinterpret_cast<void (*)(const float*)>(b.st.engineTable[hlabi::eng::pfnMakeVectors])(a.data());
    dir = LoadVec(b.st.globals, hlabi::globals::v_forward);
  }
  b.Put(ev::movedir, dir);
  b.Put(ev::angles, Vec3{0, 0, 0});
}

// CBaseToggle::AxisDir: the axis a rotating class turns about.
void AxisDir(const Brush& b, int zFlag, int xFlag) {
  b.Put(ev::movedir, b.Has(zFlag) ? Vec3{0, 0, 1} : b.Has(xFlag) ? Vec3{1, 0, 0} : Vec3{0, 1, 0});
}

void ReverseMovedir(const Brush& b) {
  Vec3 d = b.Get(ev::movedir);
  b.Put(ev::movedir, Vec3{-d[0], -d[1], -d[2]});
}

// Where a sliding door goes: its size less the engine's two units, along
// movedir, less the lip.
Vec3 OpenPosition(const Brush& b) {
  Vec3 d = b.Get(ev::movedir), size = b.Get(ev::size), at = b.Get(ev::origin);
  float travel = std::fabs(d[0] * (size[0] - 2)) + std::fabs(d[1] * (size[1] - 2)) + std::fabs(d[2] * (size[2] - 2)) -
                 b.Number("lip");
  return Vec3{at[0] + d[0] * travel, at[1] + d[1] * travel, at[2] + d[2] * travel};
}

// The end both sliding doors' spawns share: pushed, 100 units a second
// unless set, and open from the start when flagged so.
void SlidingDoorEnd(const Brush& b) {
  PushModel(b);
  b.DefaultSpeed(100);
  if (b.Has(kDoorStartOpen)) b.SetOrigin(OpenPosition(b));
}

void Wall(const Brush& b) {   // CFuncWall
  b.Put(ev::angles, Vec3{0, 0, 0});
  b.Movetype(kMoveTypePush);
  b.Solid(kSolidBsp);
  b.SetModel();
  b.AddFlags(kFlWorldBrush);
}

void WallToggle(const Brush& b) {   // CFuncWallToggle
  Wall(b);
  if (b.Has(kWallToggleStartOff)) {
    b.Solid(kSolidNot);
    Store<int32_t>(b.v, ev::effects, Load<int32_t>(b.v, ev::effects) | hlabi::EF_NODRAW);
    b.SetOrigin(b.Get(ev::origin));
  }
  if (b.Has(kWallToggleNotSolid)) b.Solid(kSolidNot);
}

void Conveyor(const Brush& b) {   // CFuncConveyor
  SetMovedir(b);
  Wall(b);
  if (!b.Has(kConveyorVisual)) b.AddFlags(kFlConveyor);
  if (b.Has(kConveyorNotSolid)) {
    b.Solid(kSolidNot);
    Store<int32_t>(b.v, ev::skin, 0);
  }
  b.DefaultSpeed(100);
}

void Illusionary(const Brush& b) {   // CFuncIllusionary
  b.Put(ev::angles, Vec3{0, 0, 0});
  b.Movetype(kMoveTypeNone);
  b.Solid(kSolidNot);
  b.SetModel();
}

// SOLID_BSP, but the engine's traces for anything but monsters pass it.
void MonsterClip(const Brush& b) {   // CFuncMonsterClip
  Wall(b);
  if (!ShowTriggers(b.st)) Store<int32_t>(b.v, ev::effects, hlabi::EF_NODRAW);
  b.AddFlags(kFlMonsterClip);
}

void Door(const Brush& b) {   // CBaseDoor: func_door, func_water
  SetMovedir(b);
  if (Load<int32_t>(b.v, ev::skin) == 0) {
    b.Solid(b.Has(kDoorPassable) ? kSolidNot : kSolidBsp);
  } else {
    b.Solid(kSolidNot);   // special contents: water and the like
    Store<int32_t>(b.v, ev::spawnflags, b.Flags() | kDoorActuallyWater);
  }
  SlidingDoorEnd(b);
}

void RotatingDoor(const Brush& b) {   // CRotDoor
  AxisDir(b, kDoorRotateZ, kDoorRotateX);
  if (b.Has(kDoorRotateBackwards)) ReverseMovedir(b);
  Vec3 closed = b.Get(ev::angles), d = b.Get(ev::movedir);
  float distance = b.Number("distance");
  Vec3 open{closed[0] + d[0] * distance, closed[1] + d[1] * distance, closed[2] + d[2] * distance};
  b.Solid(b.Has(kDoorPassable) ? kSolidNot : kSolidBsp);
  PushModel(b);
  b.DefaultSpeed(100);
  if (b.Has(kDoorStartOpen)) {
    b.Put(ev::angles, open);
    ReverseMovedir(b);
    LinkEdict(b.st, b.index);
  }
}

void MomentaryDoor(const Brush& b) {   // CMomentaryDoor
  SetMovedir(b);
  b.Solid(kSolidBsp);
  SlidingDoorEnd(b);
}

void Rotating(const Brush& b) {   // CFuncRotating
  AxisDir(b, kRotatingZAxis, kRotatingXAxis);
  if (b.Has(kRotatingBackwards)) ReverseMovedir(b);
  if (b.Has(kRotatingNotSolid)) {
    b.Solid(kSolidNot);
    Store<int32_t>(b.v, ev::skin, bsp::kContentsEmpty);
  } else {
    b.Solid(kSolidBsp);
  }
  PushModel(b);
}

void Pendulum(const Brush& b) {   // CPendulum
  AxisDir(b, kDoorRotateZ, kDoorRotateX);
  b.Solid(b.Has(kPendulumPassable) ? kSolidNot : kSolidBsp);
  PushModel(b);
}

void Breakable(const Brush& b) {   // CBreakable: trigger only just takes no damage
  Store<float>(b.v, ev::takedamage, static_cast<float>(b.Has(1) ? kDamageNo : 1));
  b.Solid(kSolidBsp);
  b.Movetype(kMoveTypePush);
  Vec3 a = b.Get(ev::angles);
  b.Put(ev::angles, Vec3{a[0], 0, a[2]});
  b.SetModel();
}

void Pushable(const Brush& b) {   // CPushable: a box, lifted off the floor
  if (b.Has(kPushBreakable)) Breakable(b);
  b.Movetype(kMoveTypePushStep);
  b.Solid(kSolidBbox);
  b.SetModel();
  b.AddFlags(kFlFloat);
  Vec3 at = b.Get(ev::origin);
  at[2] += 1.0f;
  b.SetOrigin(at);
}

// Solid and pushed by nothing: buttons, plats, trains, tanks, chargers.
void SolidMover(const Brush& b) {
  b.Solid(kSolidBsp);
  b.Movetype(kMoveTypePush);
  b.SetModel();
}

// Pushed by nothing, solid unless the class's flag lets things through:
// rotating buttons and trains.
void PassableMover(const Brush& b, bool passable) {
  b.Movetype(kMoveTypePush);
  b.Solid(passable ? kSolidNot : kSolidBsp);
  b.SetModel();
}

void Button(const Brush& b) {   // CBaseButton
  SetMovedir(b);
  SolidMover(b);
}

void Plat(const Brush& b) {   // CFuncPlat::Setup (and the plats built on it)
  b.Put(ev::angles, Vec3{0, 0, 0});
  SolidMover(b);
}

void RotButton(const Brush& b) {   // CRotButton
  AxisDir(b, kDoorRotateZ, kDoorRotateX);
  PassableMover(b, b.Has(kRotButtonNotSolid));
}

void MomentaryRotButton(const Brush& b) {   // CMomentaryRotButton: solid only as a door
  AxisDir(b, kDoorRotateZ, kDoorRotateX);
  b.Solid(b.Has(kMomentaryDoor) ? kSolidBsp : kSolidNot);
  PushModel(b);
}

void Train(const Brush& b) {   // CFuncTrain, CFuncTrackTrain, CFuncVehicle
  PassableMover(b, b.Has(kTrainPassable));
}

void Ladder(const Brush& b) {   // CLadder
  b.Solid(kSolidNot);
  Store<int32_t>(b.v, ev::skin, kContentsLadder);
  if (!ShowTriggers(b.st)) {
    Store<int32_t>(b.v, ev::rendermode, kRenderTransTexture);
    Store<float>(b.v, ev::renderamt, 0.0f);
  }
  Store<int32_t>(b.v, ev::effects, Load<int32_t>(b.v, ev::effects) & ~hlabi::EF_NODRAW);
  b.SetModel();
  b.Movetype(kMoveTypePush);
}

// CBaseTrigger::InitTrigger: touched, never walked against.
void Trigger(const Brush& b) {
  if (b.Get(ev::angles) != Vec3{0, 0, 0}) SetMovedir(b);
  b.Solid(kSolidTrigger);
  b.Movetype(kMoveTypeNone);
  b.SetModel();
  if (!ShowTriggers(b.st)) Store<int32_t>(b.v, ev::effects, Load<int32_t>(b.v, ev::effects) | hlabi::EF_NODRAW);
}

void BuyZone(const Brush& b) {   // CBuyZone: a team out of range serves both
  Trigger(b);
  int team = Load<int32_t>(b.v, ev::team);
  if (team > kTeamCounterTerrorists || team < kUnassigned) {
    b.st.engineNotes.push_back("Bad team number (" + std::to_string(team) + ") in func_buyzone");
    Store<int32_t>(b.v, ev::team, kUnassigned);
  }
}

void Friction(const Brush& b) {   // CFrictionModifier
  b.Solid(kSolidTrigger);
  b.SetModel();
  b.Movetype(kMoveTypeNone);
}

// A class whose spawn the simulation does not follow: set, never solid.
void Passive(const Brush& b) {
  b.Solid(kSolidNot);
  b.Movetype(kMoveTypeNone);
  b.SetModel();
}

struct BrushClass {
  const char* classname;
  void (*spawn)(const Brush& b);
};

const BrushClass kBrushClasses[] = {
    {"func_wall", Wall},
    {"func_wall_toggle", WallToggle},
    {"func_conveyor", Conveyor},
    {"func_illusionary", Illusionary},
    {"func_monsterclip", MonsterClip},
    {"func_door", Door},
    {"func_water", Door},
    {"func_door_rotating", RotatingDoor},
    {"momentary_door", MomentaryDoor},
    {"func_rotating", Rotating},
    {"func_pendulum", Pendulum},
    {"func_breakable", Breakable},
    {"func_pushable", Pushable},
    {"func_button", Button},
    {"func_rot_button", RotButton},
    {"momentary_rot_button", MomentaryRotButton},
    {"button_target", SolidMover},
    {"func_plat", Plat},
    {"func_platrot", Plat},
    {"func_trackchange", Plat},
    {"func_trackautochange", Plat},
    {"func_train", Train},
    {"func_tracktrain", Train},
    {"func_vehicle", Train},
    {"func_guntarget", SolidMover},
    {"func_tank", SolidMover},
    {"func_tanklaser", SolidMover},
    {"func_tankrocket", SolidMover},
    {"func_tankmortar", SolidMover},
    {"func_recharge", SolidMover},
    {"func_healthcharger", SolidMover},
    {"func_ladder", Ladder},
    {"func_friction", Friction},
    {"func_buyzone", BuyZone},
    {"func_bomb_target", Trigger},
    {"func_hostage_rescue", Trigger},
    {"func_vip_safetyzone", Trigger},
    {"func_escapezone", Trigger},
};

}  // namespace

bool HasBrushModel(const State& st, int index) {
  const char* model = ResolveString(st, Load<int32_t>(VarsAt(st, index), ev::model));
  return bsp::BrushModelIndex(model) > 0;
}

void SpawnBrush(State& st, int index) {
  const Brush b{st, index, VarsAt(st, index)};
  const char* classname = ResolveString(st, Load<int32_t>(b.v, ev::classname));
  for (const BrushClass& c : kBrushClasses) {
    if (strcmp(c.classname, classname) == 0) return c.spawn(b);
  }
  if (strncmp(classname, "trigger_", 8) == 0) return Trigger(b);
  Passive(b);
}

}  // namespace detail
}  // namespace sim
