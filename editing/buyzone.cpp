/*
 * Turns team values outside 0 to 2 into 0, which then matches every team.
 */
#include "editing/buyzone.h"

int BuyZoneTeam(int value) {
  return value < 0 || value > 2 ? 0 : value;
}

bool BuyZoneServes(int zoneTeam, int team) {
  return zoneTeam == 0 || zoneTeam == team;
}
