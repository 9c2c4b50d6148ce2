// `fill`: new spawn points for a team until it spawns the players asked at
// one round start, and spares beyond them where room allows, written to a
// new map whose checksum is the original's; with --repair the faulty spots
// of those teams are mended first.
#include <cstdio>

#include "commands.h"
#include "edit_map.h"
#include "fill_world.h"
#include "map_row.h"
#include "spawn_repair.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

constexpr int kNoRoom = 1;

// One team asked for: its fill and its figures before and after.
struct TeamOrder {
  Kind kind;
  const char* classname;
  int wanted;
  TeamFill fill;
  FillResult result;
};

std::string Plural(int n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string NoRoomText(const TeamOrder& o) {
  const FillResult& r = o.result;
  std::string text = "no room: " + std::to_string(r.room) + " of the " + Plural(r.needed, "spot") + " needed fit, " +
                     std::to_string(r.atOnceBefore + r.room) + " at once at most";
  if (o.fill.request.ownCount == 0) text += " (the team has no spot to walk from)";
  if (r.needed > SPAWN_FILL_MAX_ADDED) text += " (a fill adds " + std::to_string(SPAWN_FILL_MAX_ADDED) + " at most)";
  return text;
}

std::string AddedText(const TeamOrder& o, const TeamFigures& after) {
  const FillResult& r = o.result;
  std::string text = TeamText(after) + ", " + Plural(r.added, "spot") + " added";
  if (!r.filled) return text + ": " + std::to_string(r.room) + " of the " + Plural(r.needed, "spot") + " needed fit";
  if (r.sparesAsked > 0) text += " (" + std::to_string(r.spares) + " of " + Plural(r.sparesAsked, "spare") + ")";
  return text;
}

void PrintTeam(const TeamOrder& o, const TeamFigures& before, const TeamFigures& after) {
  const bool written = o.result.filled || o.result.added > 0;
  std::printf("%s, %d asked: %s -> %s\n", KindLabel(o.kind), o.wanted, TeamText(before).c_str(),
              (written ? AddedText(o, after) : NoRoomText(o)).c_str());
}

const TeamFigures& FiguresOf(const SpawnCheck& check, Kind kind) { return kind == Kind::SpawnCT ? check.ct : check.t; }

// The map's text with each team's added spots after its blocks.
std::string FilledText(const std::string& text, const std::vector<TeamOrder>& orders) {
  std::string filled = text;
  char block[SPAWN_FILL_BLOCK_BUFFER];
  for (const TeamOrder& o : orders)
    for (int k = 0; k < o.result.added; ++k)
      if (FormatFillBlock(o.result, k, o.classname, block, sizeof block) > 0) filled += block;
  return filled;
}

// The fill in a batch's row: each team's figures in the map as it comes
// out (the original when nothing is written) and what was asked and added.
void FillRow(const std::vector<TeamOrder>& orders, const SpawnCheck& figures, bool written, const MapRepair* repair,
             MapRow* row) {
  PutFigures(figures, row);
  if (written && repair != nullptr && repair->moved > 0) row->changed = std::to_string(repair->moved) + " mended";
  for (const TeamOrder& o : orders) {
    TeamRow& team = o.kind == Kind::SpawnCT ? row->ct : row->t;
    team.asked = o.wanted;
    team.added = written ? o.result.added : 0;
    team.reached = o.result.filled;
    team.atMost = o.result.filled ? o.wanted : o.result.atOnceBefore + o.result.room;
    if (!o.result.filled) team.shortfall = NoRoomText(o);
    if (team.added > 0)
      row->changed += (row->changed.empty() ? "" : ", ") + std::string(KindLabel(o.kind)) + " +" +
                      std::to_string(team.added);
  }
}

int ClassesOf(const FillOrder& order) {
  return (order.ct >= 0 ? REPAIR_CT | REPAIR_VIP : 0) | (order.t >= 0 ? REPAIR_T : 0);
}

// What the run writes and how it ends: every team filled; with --most, any
// spot added or none needed.
bool Writes(const FillOrder& order, const std::vector<TeamOrder>& orders) {
  bool filled = true, added = false;
  for (const TeamOrder& o : orders) {
    filled = filled && o.result.filled;
    added = added || o.result.added > 0;
  }
  return filled || (order.most && added);
}

std::string NoteOf(const std::vector<TeamOrder>& orders, const MapRepair* repair) {
  int added = 0;
  for (const TeamOrder& o : orders) added += o.result.added;
  std::string note = std::to_string(added) + " added";
  if (repair != nullptr) note = std::to_string(repair->moved) + " moved, " + note;
  return note;
}

}  // namespace

int RunFill(const FillOrder& order, MapRow* row) {
  EditMap map;
  std::string error;
  if (!ReadEditMapFor(order.map, order.output, "filled", &map, &error)) return CannotUse(error);
  const MapFillWorld world(map.geometry, map.brushes, map.zones);
  const SpawnTeams given = GatherSpawns(map.blocks, map.geometry, world.Brushes());
  std::printf("map: %s\n", order.map.c_str());

  std::string text = map.geometry.entities;
  std::vector<bsp::EntityBlock> blocks = map.blocks;
  SpawnTeams teams = given;
  MapRepair repair;
  if (order.repair) {
    repair = RepairMap(text, given, world.World(), ClassesOf(order), SPAWN_REPAIR_RADIUS);
    for (const std::string& line : repair.lines) std::printf("%s\n", line.c_str());
    text = repair.text;
    blocks = bsp::ParseEntities(text);
    teams = repair.teams;
  }

  std::vector<TeamOrder> orders;
  if (order.ct >= 0) orders.push_back(TeamOrder{Kind::SpawnCT, "info_player_start", order.ct, {}, {}});
  if (order.t >= 0) orders.push_back(TeamOrder{Kind::SpawnT, "info_player_deathmatch", order.t, {}, {}});
  for (size_t i = 0; i < orders.size(); ++i) {
    TeamOrder& o = orders[i];
    BuildTeamFill(teams, blocks, map.geometry, o.kind, o.wanted, &o.fill);
    o.fill.request.spare = FillSpares(order.spare, o.wanted);
    o.fill.request.most = order.most;
    // The spots a team gets here are the other team's to keep clear of.
    if (i > 0) AddRivalSpots(orders[0].result, &o.fill);
    FillTeam(world.World(), o.fill.request, &o.result);
  }

  text = FilledText(text, orders);
  const SpawnCheck before = JudgeSpawns(given);
  const SpawnCheck after = JudgeSpawns(GatherSpawns(bsp::ParseEntities(text), map.geometry, world.Brushes()));
  for (const TeamOrder& o : orders) PrintTeam(o, FiguresOf(before, o.kind), FiguresOf(after, o.kind));
  const bool writes = Writes(order, orders);
  if (row != nullptr) FillRow(orders, writes ? after : before, writes, order.repair ? &repair : nullptr, row);
  if (!writes) {
    std::printf(order.most ? "nothing written: no team has room for a spot it needs\n"
                           : "nothing written: a team has no room for the players asked\n");
    return kNoRoom;
  }
  if (order.output.empty()) return 0;
  if (!WriteEditedMap(order.map, map, order.output, text, NoteOf(orders, order.repair ? &repair : nullptr), &error,
                      row != nullptr ? &row->checksum : nullptr))
    return CannotUse(error);
  return 0;
}

}  // namespace mapinspect
