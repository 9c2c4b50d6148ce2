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
// zone serving the team (only asked when hasBuyZones).
struct FillWorld {
  void (*traceHull)(const float start[3], const float end[3], FillTrace *out, void *context);
  bool hasBuyZones;
  bool (*inBuyZone)(const float p[3], int team, void *context);
  void *context;
};

// A team and what it should reach. own and others are the spots of the team
// and of the other team, in entity order (the origin is all that is read;
// stuck feeds no figure the fill gives); ownYaw the yaw of each of the
// team's spots.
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
  int wanted;               // players that must find a free spot at one round start
};

struct FillResult {
  int atOnceBefore;   // players of the team that find a free spot today
  int needed;         // spots to add for `wanted` (0 when the team serves them already)
  int room;           // sound spots found for the team (up to `needed`, or fewer when no more exist)
  bool filled;        // room reached needed: the spots below are the fill
  int added;          // spots below: `needed` when filled, else 0
  float origin[SPAWN_FILL_MAX_ADDED][3];   // whole numbers, as the entity text holds them
  float yaw[SPAWN_FILL_MAX_ADDED];
  int atOnceAfter;    // with the spots added (atOnceBefore when none are)
};

// Chooses the spots (the entity text and the game are the caller's). A
// `wanted` beyond what SPAWN_FILL_MAX_ADDED spots give is answered with the
// room there is, as any team without room for all.
void FillTeam(const FillWorld &world, const FillRequest &request, FillResult *result);

// Writes added spot k as a spawn point block of `classname`, in the form the
// editor places one, into out; the characters written, or -1 when k is not
// an added spot or the block does not fit in size bytes.
int FormatFillBlock(const FillResult &result, int k, const char *classname, char *out, int size);

#endif
