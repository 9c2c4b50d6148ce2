// Choosing new spawn points for a team, the way a mapper would: close to the
// team's own spots first, on a regular spacing, each one free of the world
// with a margin, standing on a walkable floor, where the team buys,
// reachable on foot from the team's spots and crowding no spawn point of
// either team. The plugin asks the engine's own traces; the map tool asks
// the map's hulls. Nothing is allocated: the search lives in fixed storage.
#ifndef TESSARY_EDITING_SPAWNFILL_H
#define TESSARY_EDITING_SPAWNFILL_H

#include "editing/spawnrules.h"

enum {
  SPAWN_FILL_MAX_ADDED = 64,     // spots one fill adds to a team at the most
  SPAWN_FILL_BLOCK_BUFFER = 256  // holds the block of an added spot of any configured class
};

// The teams as the game numbers them.
enum { FILL_TEAM_T = 1, FILL_TEAM_CT = 2 };

// A trace of the standing player's hull (hull 1) from start to end; start ==
// end tells whether the hull fits at that point.
struct FillTrace {
  bool startSolid;
  bool allSolid;
  float fraction;    // 1 when nothing was hit
  float end[3];      // where the hull stops
  float normal[3];   // the normal of what stopped it
};

// What the fill asks of the world. `traceHull` meets the world and the solid
// brush entities; `inBuyZone` tells whether a player's origin p lies in a buy
// zone serving the team, and is asked only for a team held to buy zones:
// on a map with buy zones, one that some zone serves. On a map without any
// the game lets a team buy near its spawn points, and a team no zone serves
// buys nowhere: neither holds the fill.
struct FillWorld {
  void (*traceHull)(const float start[3], const float end[3], FillTrace *out, void *context);
  bool heldToZones[3];   // by team (FILL_TEAM_T, FILL_TEAM_CT)
  bool (*inBuyZone)(const float p[3], int team, void *context);
  void *context;
};

// A team and what it should reach. own and others are the spots of the team
// and of the other team, in entity order: the origins, and stuck of the
// team's own (a stuck spot takes a player but serves none; see
// FillWorldHullInSolid); ownYaw the yaw of each of the team's spots.
struct FillRequest {
  int team;                 // FILL_TEAM_T or FILL_TEAM_CT
  const SpawnSpot *own;
  const float *ownYaw;
  int ownCount;
  const SpawnSpot *others;
  int otherCount;
  // The VIP's starts (may be none): the VIP stands on one at a round start,
  // so no new spot of either team may crowd them either.
  const SpawnSpot *vipStarts;
  int vipCount;
  int wanted;               // players that must find a free spot at one round start and move
  int spare;                // spares beyond them where room allows (see FillSpares)
  bool most;                // short of `wanted`, add the spots that fit rather than none
};

// The spares a fill to `wanted` players adds where room allows, for a
// setting: the setting itself, or below 0 a quarter of wanted rounded up.
int FillSpares(int setting, int wanted);

struct FillResult {
  int atOnceBefore;   // players of the team that find a free spot today and can move
  int needed;         // spots to add for `wanted` (0 when the team serves them already)
  int sparesAsked;    // spots beyond them for the spares (up to wanted + spare at once)
  int room;           // sound spots found (up to needed + sparesAsked, or fewer when no more exist)
  bool filled;        // the team serves `wanted` with the spots below
  int added;          // spots below: needed and the spares that fit when filled; the room
                      // when not filled and asked for the most, else 0
  int spares;         // of them, those beyond `needed`
  float origin[SPAWN_FILL_MAX_ADDED][3];   // whole numbers, as the entity text holds them
  float yaw[SPAWN_FILL_MAX_ADDED];
  int atOnceAfter;    // with the spots added (atOnceBefore when none are)
};

// The in-solid test of the standing hull (a HullInSolid) through a
// FillWorld's trace, for SpotIsStuck: context is the FillWorld.
bool FillWorldHullInSolid(const float p[3], void *context);

// Chooses the spots (the entity text and the game are the caller's). A
// `wanted` beyond what SPAWN_FILL_MAX_ADDED spots give is answered with the
// room there is, as any team without room for all.
void FillTeam(const FillWorld &world, const FillRequest &request, FillResult *result);

// Two rules every spot the fill adds meets, shared with the repair: a player
// spawned at p (a unit above the spot) stands in a buy zone of the team
// with a unit to spare, where the team is held to zones; and a spot crowds
// another spawn point, or that one it, judged with the other a hundredth
// of a unit closer so that a check that rounds agrees.
bool PlaceBuys(const FillWorld &world, int team, const float p[3]);
bool PlaceCrowds(const float spot[3], const float other[3]);

// Writes added spot k as a spawn point block of `classname`, in the form the
// editor places one, into out; the characters written, or -1 when k is not
// an added spot or the block does not fit in size bytes.
int FormatFillBlock(const FillResult &result, int k, const char *classname, char *out, int size);

#endif
