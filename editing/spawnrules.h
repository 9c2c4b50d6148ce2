// How the game uses the teams' spawn points at a round start, worked out from
// their positions alone: which spot is stuck in the world, which spots crowd
// one another, and how many of a team's players find a free spot. The
// plugin asks the engine's hull trace whether a point is in solid; the map
// tool asks the map's own clip hulls.
#ifndef TESSARY_EDITING_SPAWNRULES_H
#define TESSARY_EDITING_SPAWNRULES_H

enum {
  SPAWN_RULES_MAX_SPOTS = 512,   // spots of one team that are checked; more are counted only
  STUCK_NUDGES = 54,             // the player movement's stuck table
  STUCK_MOVES_FROM = 27          // the server moves a stuck player only to a nudge from here on
};

// A player spawns this high above the spot's origin.
extern const float SPAWN_LIFT;
// The game skips a spot while any player is within this distance of it.
extern const float SPAWN_CROWD_RADIUS;
// The standing player's hull around its origin.
extern const float STANDING_HULL_MINS[3];
extern const float STANDING_HULL_MAXS[3];
// The offsets the player movement tries, one a frame, to free a stuck player.
extern const float STUCK_NUDGE[STUCK_NUDGES][3];

// Whether the standing hull at point p is in solid.
typedef bool (*HullInSolid)(const float p[3], void *context);

struct SpawnSpot {
  float origin[3];
  bool stuck;       // set by the caller, with SpotIsStuck
  bool crowded;     // set by CheckTeamSpots: another spot of either team crowds this one, or it that one
  bool atOrigin;    // exactly 0 0 0: the game never picks it
};

struct TeamFigures {
  int players;    // the team takes as many players as it has spots
  int atOnce;     // how many of them find a free spot at one round start and can move there
  int stuck;
  int crowded;
  int atOrigin;
};

// A player spawning on the spot stays in solid for good. The server tests
// one nudge a frame, in table order, and starts the table again at the
// first free one, moving the player there only from STUCK_MOVES_FROM on:
// a spot whose first free nudge comes earlier, or that has none, never
// lets its player go.
bool SpotIsStuck(const float origin[3], HullInSolid inSolid, void *context);

// The square of the distance from `spot` to the bounds of a player who
// spawned at `stand`, as the engine's sphere search measures it.
float SpotToPlayerSquared(const float spot[3], const float stand[3]);
// A player who spawned at `stand` is within the crowd radius of `spot`.
bool PlayerCrowdsSpot(const float spot[3], const float stand[3]);
// Either of two spots is taken by a player standing on the other.
bool SpotsCrowd(const float a[3], const float b[3]);

// Fills crowded and atOrigin of the first SPAWN_RULES_MAX_SPOTS spots of a
// team (in entity order, stuck already set) and gives the team's figures.
// `others` are the other team's spots (the game's search for a free spot
// finds players of either team); only their origins are read. The round
// start follows the game: each player takes the first spot after the one
// used last, in order and round, that no player crowds and that is not at
// 0 0 0; the count ends at the first player who finds none. A stuck spot
// takes its player and crowds others but serves nobody. The game carries
// the spot used last from round to round, so the figure is the least over
// every spot the first search may start after. The other team is taken to
// have spawned on the spots its own round start from its first spot gives it.
TeamFigures CheckTeamSpots(SpawnSpot *spots, int count, const SpawnSpot *others, int otherCount);

// Whether the figures show anything wrong: a player who cannot spawn at a
// round start, or a stuck spot.
bool TeamHasTrouble(const TeamFigures &f);

#endif
