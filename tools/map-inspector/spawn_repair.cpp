#include "spawn_repair.h"

#include <algorithm>
#include <string_view>

#include "number_text.h"

namespace mapinspect {

namespace {

// A spawn point of the repair's list, and where its block is.
struct ListedSpot {
  size_t block;
  Kind kind;
  SpawnSpot spot;
};

int ClassOfKind(Kind kind) {
  return kind == Kind::SpawnCT ? REPAIR_SPOT_CT : kind == Kind::SpawnT ? REPAIR_SPOT_T : REPAIR_SPOT_VIP;
}

// Every kept spot of the three classes, in block order: the order the game meets them in.
std::vector<ListedSpot> ListSpots(const SpawnTeams& teams) {
  std::vector<ListedSpot> list;
  for (Kind kind : {Kind::SpawnCT, Kind::SpawnT, Kind::SpawnVIP})
    for (const TeamSpot& s : teams.Of(kind)) list.push_back(ListedSpot{s.block, kind, s.spot});
  std::sort(list.begin(), list.end(), [](const ListedSpot& a, const ListedSpot& b) { return a.block < b.block; });
  if (list.size() > SPAWN_REPAIR_MAX_SPOTS) list.resize(SPAWN_REPAIR_MAX_SPOTS);
  return list;
}

bsp::Vec3 Vec(const float v[3]) { return {v[0], v[1], v[2]}; }

std::string SpotName(const ListedSpot& s, const float at[3]) {
  return std::string(KindLabel(s.kind)) + " block " + std::to_string(s.block + 1) + " at " + VectorText(Vec(at));
}

std::string LineOf(const RepairedSpot& r, const std::vector<ListedSpot>& list, float radius) {
  std::string why = r.reason == REPAIR_STUCK ? "stuck"
                                             : "crowds block " + std::to_string(list[r.crowds].block + 1) + " at " +
                                                   VectorText(Vec(list[r.crowds].spot.origin));
  const std::string head = SpotName(list[r.index], r.from) + ": " + why;
  if (r.moved) return head + " -> moved to " + VectorText(Vec(r.to)) + " (" + Number(r.distance) + " units)";
  return head + ": no sound place within " + Number(radius) + " units, " +
         (r.reason == REPAIR_STUCK ? "left" : "both left");
}

// Where a block's first "origin" value sits in the text, or, when it has
// none, where a new pair goes: on a line of its own after the last pair,
// in the block's own line ends.
struct OriginSlot {
  size_t at = std::string::npos, length = 0;
  std::string before, after;   // round a new pair; empty for a value
};

OriginSlot SlotOf(const std::string& text, const std::vector<bsp::PairView>& pairs) {
  OriginSlot slot;
  for (const bsp::PairView& p : pairs)
    if (p.key == "origin") {
      slot.at = static_cast<size_t>(p.value.data() - text.data());
      slot.length = p.value.size();
      return slot;
    }
  if (pairs.empty()) return slot;
  size_t end = static_cast<size_t>(pairs.back().value.data() - text.data()) + pairs.back().value.size() + 1;
  const size_t lineEnd = end;
  while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
  slot.at = end;
  slot.before = "\"origin\" \"";
  slot.after = "\"" + (end > lineEnd ? text.substr(lineEnd, end - lineEnd) : std::string(" "));
  return slot;
}

// The slots of the given blocks (in block order), found in one walk of the text.
std::vector<OriginSlot> FindOrigins(const std::string& text, const std::vector<size_t>& blocks) {
  std::vector<OriginSlot> slots;
  bsp::EntityScan scan(text);
  size_t next = 0;
  for (size_t i = 0; next < blocks.size() && scan.Next(); ++i)
    if (i == blocks[next]) {
      slots.push_back(SlotOf(text, scan.Pairs()));
      ++next;
    }
  slots.resize(blocks.size());
  return slots;
}

// Moves a mended spot in the gathered teams: where it went it is not stuck.
void MoveInTeams(const ListedSpot& s, const float to[3], SpawnTeams* teams) {
  for (std::vector<TeamSpot>& spots : teams->spots)
    for (TeamSpot& t : spots)
      if (t.block == s.block) {
        for (int k = 0; k < 3; ++k) t.spot.origin[k] = to[k];
        t.spot.stuck = false;
      }
}

std::string WholeText(const float v[3]) {
  return Number(v[0], 0) + " " + Number(v[1], 0) + " " + Number(v[2], 0);
}

}  // namespace

MapRepair RepairMap(const std::string& text, const SpawnTeams& teams, const FillWorld& world, int classes,
                    float radius) {
  const std::vector<ListedSpot> list = ListSpots(teams);
  std::vector<SpawnSpot> spots;
  std::vector<int> classOf;
  for (const ListedSpot& s : list) {
    spots.push_back(s.spot);
    classOf.push_back(ClassOfKind(s.kind));
  }
  const RepairRequest request{spots.data(), classOf.data(), static_cast<int>(spots.size()), classes, radius};
  static RepairResult result;
  RepairSpawnPoints(world, request, &result);

  MapRepair repair;
  repair.text = text;
  repair.moved = result.moved;
  repair.left = result.left;
  repair.teams = teams;
  std::vector<size_t> blocks;
  std::vector<const RepairedSpot*> moved;
  for (int k = 0; k < result.count; ++k) {
    const RepairedSpot& r = result.spot[k];
    repair.lines.push_back(LineOf(r, list, radius));
    if (!r.moved) continue;
    blocks.push_back(list[r.index].block);
    moved.push_back(&r);
    MoveInTeams(list[r.index], r.to, &repair.teams);
  }
  const std::vector<OriginSlot> slots = FindOrigins(text, blocks);
  // From the last block back, so that the places found earlier stay where they are.
  for (size_t k = slots.size(); k-- > 0;)
    if (slots[k].at != std::string::npos)
      repair.text.replace(slots[k].at, slots[k].length, slots[k].before + WholeText(moved[k]->to) + slots[k].after);
  return repair;
}

}  // namespace mapinspect
