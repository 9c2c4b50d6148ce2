#include "fill_checker.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "tool_run.h"

namespace maptest {

namespace {

constexpr float kStep = 18.0f;        // the highest a walking player climbs or drops at a time
constexpr float kWalkable = 0.7f;     // the least normal z of a floor he stands on
constexpr float kLift = 1.0f;         // a player spawns this far above the spot
constexpr float kGrid = 16.0f;        // the walk's grid, laid on the world's axes
constexpr float kSubStep = 8.0f;      // how far one step goes
constexpr size_t kMaxPlaces = 200000;

struct Map {
  std::vector<uint8_t> bytes;
  bsp::Header header{};
  bsp::Geometry geometry;
  std::vector<bsp::EntityBlock> blocks;
};

bool Load(const std::string& path, Map* m, std::vector<std::string>* faults) {
  m->bytes = ReadBytes(path);
  std::string error;
  if (!bsp::ReadHeader(m->bytes.data(), m->bytes.size(), &m->header, &error) ||
      !bsp::LoadGeometry(m->bytes.data(), m->bytes.size(), &m->geometry, &error)) {
    faults->push_back(path + ": " + error);
    return false;
  }
  m->blocks = bsp::ParseEntities(m->geometry.entities);
  return true;
}

std::string Text(const bsp::Vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%g %g %g", v[0], v[1], v[2]);
  return text;
}

bool IsSpawn(const std::string& classname) {
  return classname == "info_player_start" || classname == "info_player_deathmatch";
}

// A player stands on it at a round start: the VIP on his start too.
bool IsRoundStartSpot(const std::string& classname) { return IsSpawn(classname) || classname == "info_vip_start"; }

// Every lump but the entities the same bytes, and the entity lump's one
// NUL at its very end; the text before it.
std::string CheckLumps(const Map& a, const Map& b, std::vector<std::string>* faults) {
  for (int i = 1; i < bsp::kLumpCount; ++i) {
    const bsp::LumpEntry &la = a.header.lumps[i], &lb = b.header.lumps[i];
    if (la.length != lb.length || std::memcmp(a.bytes.data() + la.offset, b.bytes.data() + lb.offset,
                                              static_cast<size_t>(la.length)) != 0)
      faults->push_back(std::string("lump ") + bsp::LumpName(i) + " changed");
  }
  const bsp::LumpEntry& e = b.header.lumps[bsp::kEntities];
  const std::string lump(reinterpret_cast<const char*>(b.bytes.data() + e.offset), static_cast<size_t>(e.length));
  if (lump.empty() || lump.back() != '\0' || lump.find('\0') != lump.size() - 1)
    faults->push_back("the entity lump does not end with its one NUL");
  return lump.substr(0, lump.find('\0'));
}

// The lumps as CheckLumps has them; the entity lump the original text, the
// added blocks and its NUL.
std::string CheckFile(const Map& a, const Map& b, std::vector<std::string>* faults) {
  const std::string lump = CheckLumps(a, b, faults) + '\0';
  const std::string& before = a.geometry.entities;
  if (lump.compare(0, before.size(), before) != 0) {
    faults->push_back("the original entity text is not kept at the start");
    return std::string();
  }
  return lump.substr(before.size(), lump.size() - before.size() - 1);
}

// The added text: spawn point blocks in the editor's form and nothing else.
std::vector<AddedSpot> ReadAdded(const std::string& text, std::vector<std::string>* faults) {
  static const std::regex block(
      "\\{\\n\"origin\" \"(0|-?[1-9][0-9]*) (0|-?[1-9][0-9]*) (0|-?[1-9][0-9]*)\"\\n"
      "\"angles\" \"0 (0|-?[1-9][0-9]*) 0\"\\n"
      "\"classname\" \"(info_player_start|info_player_deathmatch)\"\\n\\}\\n");
  std::vector<AddedSpot> added;
  auto at = text.cbegin();
  std::smatch m;
  while (at != text.cend()) {
    if (!std::regex_search(at, text.cend(), m, block, std::regex_constants::match_continuous)) {
      faults->push_back("added text is not a spawn point block: " + std::string(at, text.cend()).substr(0, 80));
      break;
    }
    AddedSpot s;
    for (int k = 0; k < 3; ++k) s.origin[k] = std::stof(m[k + 1].str());
    s.yaw = std::stof(m[4].str());
    s.classname = m[5].str();
    added.push_back(s);
    at = m[0].second;
  }
  return added;
}

// The map's obstacles for a standing player and its buy zones.
struct World {
  const bsp::Geometry& g;
  std::vector<bsp::SolidBrush> brushes;
  struct Zone { int model; bsp::Vec3 origin; int team; };
  std::vector<Zone> zones;

  World(const Map& m) : g(m.geometry), brushes(bsp::SolidBrushes(m.blocks, m.geometry)) {
    for (size_t i = 1; i < m.blocks.size(); ++i) {
      const bsp::EntityBlock& b = m.blocks[i];
      if (b.Get("classname") != "func_buyzone") continue;
      const int model = bsp::BrushModelIndex(b.Get("model"));
      // The game makes a team out of 0..2 the zone's 0: both teams.
      const int team = std::atoi(b.Get("team").c_str());
      if (model > 0) zones.push_back({model, bsp::ParseVec3(b.Get("origin")), team < 0 || team > 2 ? 0 : team});
    }
  }

  // The team buys only inside zones when some zone serves it; else nowhere
  // (or, on a map without zones, near its spots), and no zone holds a spot.
  bool HeldToZones(int team) const {
    for (const Zone& z : zones)
      if (z.team == 0 || z.team == team) return true;
    return false;
  }

  bsp::TraceHit Trace(const bsp::Vec3& a, const bsp::Vec3& b) const {
    return bsp::TraceHullAmong(g, bsp::kStandingHull, a, b, brushes.data(), brushes.size());
  }
  bool Solid(const bsp::Vec3& p) const {
    const bsp::TraceHit t = Trace(p, p);
    return t.startSolid || t.allSolid;
  }
  bool Buys(const bsp::Vec3& p, int team) const {
    for (const Zone& z : zones)
      if ((z.team == 0 || z.team == team) &&
          bsp::ModelHullPointContents(g, z.model, bsp::kStandingHull, z.origin, p) == bsp::kContentsSolid)
        return true;
    return false;
  }
  // Where a player at p comes to rest when he falls at most `fall`; false
  // when he does not land on a walkable floor.
  bool Land(const bsp::Vec3& p, float fall, bsp::Vec3* rest) const {
    const bsp::TraceHit t = Trace(p, {p[0], p[1], p[2] - fall});
    if (t.startSolid || t.allSolid || t.fraction >= 1.0f || t.planeNormal[2] < kWalkable) return false;
    *rest = t.endPos;
    return true;
  }
  // One step of a walking player: up, across, down no more than a step
  // below where he was.
  bool Step(const bsp::Vec3& from, float dx, float dy, bsp::Vec3* to) const {
    const bsp::TraceHit up = Trace(from, {from[0], from[1], from[2] + kStep});
    if (up.startSolid || up.allSolid) return false;
    const bsp::Vec3 high = up.endPos, across{from[0] + dx, from[1] + dy, high[2]};
    const bsp::TraceHit side = Trace(high, across);
    if (side.startSolid || side.allSolid || side.fraction < 1.0f) return false;
    const bsp::TraceHit down = Trace(across, {across[0], across[1], from[2] - kStep});
    if (down.startSolid || down.allSolid || down.fraction >= 1.0f || down.planeNormal[2] < kWalkable) return false;
    *to = down.endPos;
    return true;
  }
  // A straight walk in steps of kSubStep at the most.
  bool Walk(const bsp::Vec3& from, const bsp::Vec3& goal, bsp::Vec3* to) const {
    const float dx = goal[0] - from[0], dy = goal[1] - from[1];
    const int steps = static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy) / kSubStep));
    bsp::Vec3 at = from;
    for (int k = 0; k < steps; ++k)
      if (!Step(at, dx / steps, dy / steps, &at)) return false;
    *to = at;
    return true;
  }
};

int TeamOf(const std::string& classname) { return classname == "info_player_start" ? 2 : 1; }

// The least distance from p to the box of a player spawned on `spot`, whose
// bounds the engine takes a unit wider every way.
float ToPlayerBox(const bsp::Vec3& p, const bsp::Vec3& spot) {
  const float half[3] = {17, 17, 37};
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    const float centre = spot[k] + (k == 2 ? kLift : 0.0f);
    const float d = std::fmax(0.0f, std::fabs(p[k] - centre) - half[k]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The walk from the team's old spots, on the world's 16-unit grid: each
// place is a grid column and the height a standing player rests at there.
// It grows only as far as the targets asked need.
class Reach {
 public:
  Reach(const World& w, const std::vector<bsp::Vec3>& spawns) : w_(&w) {
    for (const bsp::Vec3& s : spawns) {
      bsp::Vec3 rest;
      if (w.Solid(s) || !w.Land(s, 8192, &rest)) continue;
      starts_.push_back(rest);
      const float gx = std::floor(rest[0] / kGrid) * kGrid, gy = std::floor(rest[1] / kGrid) * kGrid;
      for (int c = 0; c < 4; ++c) {
        bsp::Vec3 to;
        if (w.Walk(rest, {gx + kGrid * (c & 1), gy + kGrid * (c >> 1), rest[2]}, &to)) Add(to);
      }
    }
  }

  // Whether a player resting at `target` is reached.
  bool Reaches(const bsp::Vec3& target) {
    for (const bsp::Vec3& s : starts_)
      if (Joins(s, target)) return true;
    const long cx = Column(target[0]), cy = Column(target[1]);
    for (long x = cx - 1; x <= cx + 1; ++x)
      for (long y = cy - 1; y <= cy + 1; ++y)
        for (size_t k : Places(x, y))
          if (Joins(places_[k], target)) return true;
    while (next_ < places_.size() && places_.size() < kMaxPlaces) {
      const bsp::Vec3 p = places_[next_++];
      const float d[4][2] = {{kGrid, 0}, {-kGrid, 0}, {0, kGrid}, {0, -kGrid}};
      for (const auto& step : d) {
        bsp::Vec3 to;
        if (w_->Walk(p, {p[0] + step[0], p[1] + step[1], p[2]}, &to) && Add(to) && Joins(to, target)) return true;
      }
    }
    return false;
  }

 private:
  static long Column(float v) { return std::lround(v / kGrid); }

  std::vector<size_t> Places(long x, long y) const {
    const auto it = columns_.find({x, y});
    return it == columns_.end() ? std::vector<size_t>() : it->second;
  }

  // A new place; places of one column closer than half a player's height are one.
  bool Add(const bsp::Vec3& p) {
    std::vector<size_t>& column = columns_[{Column(p[0]), Column(p[1])}];
    for (size_t k : column)
      if (std::fabs(places_[k][2] - p[2]) < 36.0f) return false;
    column.push_back(places_.size());
    places_.push_back(p);
    return true;
  }

  bool Joins(const bsp::Vec3& p, const bsp::Vec3& t) const {
    if (std::fabs(p[0] - t[0]) > kGrid || std::fabs(p[1] - t[1]) > kGrid || std::fabs(p[2] - t[2]) > kStep)
      return false;
    bsp::Vec3 end;
    return w_->Walk(p, t, &end) && std::fabs(end[2] - t[2]) <= 1.0f;
  }

  const World* w_;
  std::vector<bsp::Vec3> starts_, places_;
  size_t next_ = 0;
  std::map<std::pair<long, long>, std::vector<size_t>> columns_;
};

struct OldSpot {
  std::string classname;
  bsp::Vec3 origin;
  float yaw;
};

float YawOf(const bsp::EntityBlock& b) {
  if (b.Has("angles")) return bsp::ParseVec3(b.Get("angles"))[1];
  return b.Has("angle") ? std::strtof(b.Get("angle").c_str(), nullptr) : 0.0f;
}

// The yaws the nearest old spots of the class give, whole as the text holds them.
std::set<long> NearestYaws(const std::vector<OldSpot>& old, const AddedSpot& s) {
  std::set<long> yaws;
  double best = -1;
  for (const OldSpot& o : old) {
    if (o.classname != s.classname) continue;
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (double(o.origin[k]) - s.origin[k]) * (double(o.origin[k]) - s.origin[k]);
    if (best >= 0 && d > best + 1e-6) continue;
    if (best < 0 || d < best - 1e-6) yaws.clear();
    best = best < 0 || d < best ? d : best;
    yaws.insert(std::lround(std::floor(o.yaw + 0.5)));
  }
  return yaws;
}

// The rules of a new place for a spawn point of `classname` at `origin`:
// free, on the floor, in a zone of `zoneTeam` (0: none asked), reached on
// foot (when `reach` is given) and crowding none of everySpot but itself.
void CheckPlace(const World& w, const std::vector<bsp::Vec3>& everySpot, size_t self, Reach* reach, int zoneTeam,
                const std::string& classname, const bsp::Vec3& origin, std::vector<std::string>* faults) {
  const std::string name = classname + " at " + Text(origin) + ": ";
  const bsp::Vec3 p{origin[0], origin[1], origin[2] + kLift};
  // Free: the hull clear a unit around the spawn position, checked densely.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz)
        if (w.Solid({p[0] + dx, p[1] + dy, p[2] + dz})) {
          faults->push_back(name + "the standing hull meets solid within a unit of the spawn position");
          dx = dy = dz = 2;
        }
  bsp::Vec3 rest;
  if (!w.Land(p, kStep, &rest)) faults->push_back(name + "no walkable floor within a step below");
  if (zoneTeam != 0 && !w.Buys(p, zoneTeam)) faults->push_back(name + "outside the team's buy zones");
  if (reach != nullptr && w.Land(p, kStep, &rest) && !reach->Reaches(rest))
    faults->push_back(name + "not reached on foot from the team's spots");
  for (size_t k = 0; k < everySpot.size(); ++k) {
    if (k == self) continue;
    if (ToPlayerBox(origin, everySpot[k]) <= 64.0f || ToPlayerBox(everySpot[k], origin) <= 64.0f)
      faults->push_back(name + "crowds the spawn point at " + Text(everySpot[k]));
  }
}

void CheckSpot(const World& w, const std::vector<OldSpot>& old, const std::vector<bsp::Vec3>& everySpot, size_t self,
               std::map<std::string, Reach>* reaches, const AddedSpot& s, std::vector<std::string>* faults) {
  const int team = TeamOf(s.classname);
  CheckPlace(w, everySpot, self, &reaches->at(s.classname), w.HeldToZones(team) ? team : 0, s.classname, s.origin,
             faults);
  const std::string name = s.classname + " at " + Text(s.origin) + ": ";
  const std::set<long> yaws = NearestYaws(old, s);
  if (yaws.count(std::lround(s.yaw)) == 0) faults->push_back(name + "does not face as the nearest old spot");
}

}  // namespace

FillJudgement JudgeFill(const std::string& originalPath, const std::string& filledPath) {
  FillJudgement j;
  Map a, b;
  if (!Load(originalPath, &a, &j.faults) || !Load(filledPath, &b, &j.faults)) return j;
  j.readable = true;
  j.added = ReadAdded(CheckFile(a, b, &j.faults), &j.faults);
  const World world(a);
  std::vector<OldSpot> old;
  std::map<std::string, std::vector<bsp::Vec3>> sources;
  std::vector<bsp::Vec3> everySpot;
  for (size_t i = 1; i < a.blocks.size(); ++i) {
    const std::string c = a.blocks[i].Get("classname");
    if (!IsRoundStartSpot(c)) continue;
    const bsp::Vec3 o = bsp::ParseVec3(a.blocks[i].Get("origin"));
    everySpot.push_back(o);
    if (!IsSpawn(c)) continue;
    old.push_back({c, o, YawOf(a.blocks[i])});
    sources[c].push_back({o[0], o[1], o[2] + kLift});
  }
  std::map<std::string, Reach> reaches;
  for (const char* c : {"info_player_start", "info_player_deathmatch"}) reaches.emplace(c, Reach(world, sources[c]));
  const size_t first = everySpot.size();
  for (const AddedSpot& s : j.added) everySpot.push_back(s.origin);
  for (size_t k = 0; k < j.added.size(); ++k) CheckSpot(world, old, everySpot, first + k, &reaches, j.added[k], &j.faults);
  return j;
}

namespace {

bool Whole(const bsp::Vec3& v) {
  for (float x : v)
    if (x != std::floor(x)) return false;
  return true;
}

// The first earlier spot of either team that the spot at index self, of a
// team too, is crowded by or crowds; -1 for none.
long CrowdedByEarlier(const std::vector<std::string>& classes, const std::vector<bsp::Vec3>& at, size_t self) {
  if (!IsSpawn(classes[self])) return -1;
  for (size_t k = 0; k < self; ++k)
    if (IsSpawn(classes[k]) && (ToPlayerBox(at[self], at[k]) <= 64.0f || ToPlayerBox(at[k], at[self]) <= 64.0f))
      return static_cast<long>(k);
  return -1;
}

// The text the repaired map must hold: the original with each moved
// origin's value, and nothing else, changed.
std::string WithMovedOrigins(const std::string& text, const std::map<size_t, std::string>& values) {
  std::string out;
  size_t copied = 0;
  bsp::EntityScan scan(text);
  for (size_t i = 0; scan.Next(); ++i) {
    const auto it = values.find(i);
    if (it == values.end()) continue;
    for (const bsp::PairView& p : scan.Pairs()) {
      if (p.key != "origin") continue;
      const size_t at = static_cast<size_t>(p.value.data() - text.data());
      out += text.substr(copied, at - copied) + it->second;
      copied = at + p.value.size();
      break;
    }
  }
  return out + text.substr(copied);
}

}  // namespace

RepairJudgement JudgeRepair(const std::string& originalPath, const std::string& repairedPath, float radius) {
  RepairJudgement j;
  Map a, b;
  if (!Load(originalPath, &a, &j.faults) || !Load(repairedPath, &b, &j.faults)) return j;
  j.readable = true;
  const std::string text = CheckLumps(a, b, &j.faults);
  if (a.blocks.size() != b.blocks.size()) {
    j.faults.push_back("the repaired map has " + std::to_string(b.blocks.size()) + " blocks, the original " +
                       std::to_string(a.blocks.size()));
    return j;
  }
  // The spawn points in block order, where each stood and stands.
  std::vector<size_t> blockOf;
  std::vector<std::string> classes;
  std::vector<bsp::Vec3> before, after;
  std::map<size_t, std::string> values;
  for (size_t i = 1; i < a.blocks.size(); ++i) {
    const bsp::EntityBlock &x = a.blocks[i], &y = b.blocks[i];
    const std::string c = x.Get("classname");
    if (!IsRoundStartSpot(c)) continue;
    blockOf.push_back(i);
    classes.push_back(c);
    before.push_back(bsp::ParseVec3(x.Get("origin")));
    after.push_back(bsp::ParseVec3(y.Get("origin")));
    if (x.Get("origin") != y.Get("origin")) values[i] = y.Get("origin");
  }
  if (WithMovedOrigins(a.geometry.entities, values) != text)
    j.faults.push_back("the text changed beyond the origins of the moved spawn points");
  const World world(a);
  std::vector<bool> sound(before.size());
  for (size_t k = 0; k < before.size(); ++k)
    sound[k] = !world.Solid({before[k][0], before[k][1], before[k][2] + kLift}) &&
               CrowdedByEarlier(classes, before, k) < 0 && values.count(blockOf[k]) == 0;
  std::map<std::string, Reach> reaches;
  for (const char* c : {"info_player_start", "info_player_deathmatch", "info_vip_start"}) {
    std::vector<bsp::Vec3> sources;
    for (size_t k = 0; k < before.size(); ++k)
      if (classes[k] == c && sound[k]) sources.push_back({before[k][0], before[k][1], before[k][2] + kLift});
    if (!sources.empty()) reaches.emplace(c, Reach(world, sources));
  }
  for (size_t k = 0; k < before.size(); ++k) {
    if (values.count(blockOf[k]) == 0) continue;
    j.moved.push_back({classes[k], blockOf[k], before[k], after[k]});
    const std::string name = classes[k] + " block " + std::to_string(blockOf[k] + 1) + ": ";
    const bsp::Vec3 lifted{before[k][0], before[k][1], before[k][2] + kLift};
    if (!world.Solid(lifted) && CrowdedByEarlier(classes, before, k) < 0)
      j.faults.push_back(name + "moved, but it was neither in solid nor crowded by an earlier spot");
    if (!Whole(after[k])) j.faults.push_back(name + "moved to a place of no whole numbers");
    const double dx = double(after[k][0]) - before[k][0], dy = double(after[k][1]) - before[k][1];
    if (std::sqrt(dx * dx + dy * dy) > radius + 1e-3) j.faults.push_back(name + "moved beyond the radius");
    // Held to the team's zones when it stood in one; the VIP buys nowhere.
    const int team = IsSpawn(classes[k]) ? TeamOf(classes[k]) : 0;
    const int zoneTeam = team != 0 && world.HeldToZones(team) && world.Buys(lifted, team) ? team : 0;
    const auto reach = reaches.find(classes[k]);
    CheckPlace(world, after, k, reach == reaches.end() ? nullptr : &reach->second, zoneTeam, classes[k], after[k],
               &j.faults);
  }
  return j;
}

}  // namespace maptest
