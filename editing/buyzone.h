// Which team a buy zone serves, as the game takes its "team" value.
#ifndef TESSARY_EDITING_BUYZONE_H
#define TESSARY_EDITING_BUYZONE_H

// The team a func_buyzone serves, from its "team" value: 0 both teams, 1
// terrorists, 2 counter-terrorists. The game resets any other value to 0
// at the zone's spawn (CBuyZone::Spawn), so such a zone serves both.
int BuyZoneTeam(int value);

// Whether a zone serving zoneTeam (as BuyZoneTeam gives it) lets players of
// team buy.
bool BuyZoneServes(int zoneTeam, int team);

#endif
