// `fill`: new spawn points for a team until it spawns the players asked at
// one round start, written to a new map whose checksum is the original's.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "fill_world.h"
#include "hull_file.h"
#include "map_rewrite.h"
#include "mapped_file.h"
#include "map_verdict.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

constexpr int kNoRoom = 1;
constexpr int kCannotUse = 2;

int CannotUse(const std::string& error) {
  std::fflush(stdout);
  ReportFailure(error);
  return kCannotUse;
}

// What the fill reads of a map: all its bytes (they are written again) and
// the lumps its hulls and entities need.
struct FillMap {
  MappedFile bytes;
  bsp::Header header{};
  bsp::Geometry geometry;
  std::vector<bsp::EntityBlock> blocks;
  std::vector<bsp::SolidBrush> brushes;
  std::vector<BuyZone> zones;
  bool hasBuyZones = false;
  uint32_t checksum = 0;
};

bool SameDirectory(const bsp::Header& a, const bsp::Header& b) {
  return a.version == b.version && std::memcmp(a.lumps, b.lumps, sizeof a.lumps) == 0;
}

// The zones' models are traced as the brushes' are: their heads must lie in the clipnodes.
bool CheckZoneHulls(const std::string& path, const FillMap& m, std::string* error) {
  std::vector<bsp::SolidBrush> models;
  for (const BuyZone& z : m.zones) models.push_back(bsp::SolidBrush{z.model, z.origin});
  return CheckBrushHulls(path, m.geometry, models, error);
}

bool ReadFillMap(const std::string& path, FillMap* m, std::string* error) {
  if (!ReadHullFile(path, &m->geometry, error) || !m->bytes.Open(path, error)) return false;
  std::string reason;
  if (!bsp::ReadHeader(m->bytes.Data(), m->bytes.Size(), &m->header, &reason) ||
      !SameDirectory(m->header, m->geometry.header)) {
    *error = path + ": changed while it was read";
    return false;
  }
  m->blocks = bsp::ParseEntities(m->geometry.entities);
  m->brushes = bsp::SolidBrushes(m->blocks, m->geometry);
  m->zones = BuyZonesOf(m->blocks, m->geometry, &m->hasBuyZones);
  if (!CheckBrushHulls(path, m->geometry, m->brushes, error) || !CheckZoneHulls(path, *m, error)) return false;
  if (!bsp::MapChecksum(m->bytes.Data(), m->bytes.Size(), &m->checksum, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  return true;
}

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

void PrintTeam(const TeamOrder& o, const TeamFigures& before, const TeamFigures& after) {
  const std::string after_text = o.result.filled ? TeamText(after) + ", " + Plural(o.result.added, "spot") + " added"
                                                 : NoRoomText(o);
  std::printf("%s, %d asked: %s -> %s\n", KindLabel(o.kind), o.wanted, TeamText(before).c_str(), after_text.c_str());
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

}  // namespace

int RunFill(const FillOrder& order) {
  FillMap map;
  std::string error;
  if (!ReadFillMap(order.map, &map, &error)) return CannotUse(error);
  if (SameFile(order.map, order.output))
    return CannotUse(order.output + " is the map itself: write the filled map to another file");
  const SpawnTeams teams = GatherSpawns(map.blocks, map.geometry, map.brushes);
  const MapFillWorld world(map.geometry, map.brushes, map.zones, map.hasBuyZones);

  std::vector<TeamOrder> orders;
  if (order.ct >= 0) orders.push_back(TeamOrder{Kind::SpawnCT, "info_player_start", order.ct, {}, {}});
  if (order.t >= 0) orders.push_back(TeamOrder{Kind::SpawnT, "info_player_deathmatch", order.t, {}, {}});
  bool filled = true;
  for (size_t i = 0; i < orders.size(); ++i) {
    TeamOrder& o = orders[i];
    BuildTeamFill(teams, map.blocks, map.geometry, o.kind, o.wanted, &o.fill);
    // The spots a team gets here are the other team's to keep clear of.
    if (i > 0) AddRivalSpots(orders[0].result, &o.fill);
    FillTeam(world.World(), o.fill.request, &o.result);
    filled = filled && o.result.filled;
  }

  const std::string text = FilledText(map.geometry.entities, orders);
  const std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(text);
  const SpawnCheck before = JudgeSpawns(teams);
  const SpawnCheck after = JudgeSpawns(GatherSpawns(blocks, map.geometry, map.brushes));
  std::printf("map: %s\n", order.map.c_str());
  for (const TeamOrder& o : orders) PrintTeam(o, FiguresOf(before, o.kind), FiguresOf(after, o.kind));
  if (!filled) {
    std::printf("nothing written: a team has no room for the players asked\n");
    return kNoRoom;
  }

  if (!WriteWithEntityLump(order.output, map.bytes.Data(), map.header, text, &error)) return CannotUse(error);
  // What players will meet is what reached the disk.
  MappedFile written;
  if (!written.Open(order.output, &error)) return CannotUse(error);
  const MapBytes a{order.map, map.bytes.Data(), map.header, map.checksum};
  MapBytes b{order.output, written.Data(), {}, 0};
  std::string reason;
  if (!bsp::ReadHeader(written.Data(), written.Size(), &b.header, &reason))
    return CannotUse(order.output + ": " + reason);
  const std::vector<std::string> differing = DifferingLumps(a, b);
  // The checksum runs over those lumps alone: found equal byte for byte,
  // they give the original's.
  b.checksum = a.checksum;
  if (!differing.empty() && !bsp::MapChecksum(written.Data(), written.Size(), &b.checksum, &reason))
    return CannotUse(order.output + ": " + reason);
  std::printf("written: %s (%zu entity blocks, %zu added)\n", order.output.c_str(), blocks.size(),
              blocks.size() - map.blocks.size());
  std::printf("%s\n", VerdictLine(a, b, differing).c_str());
  return 0;
}

}  // namespace mapinspect
