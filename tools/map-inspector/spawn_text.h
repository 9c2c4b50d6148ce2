// The spawn check in words, shared by `check`, `info` and `diff`.
#pragma once

#include <string>

#include "spawn_check.h"

namespace mapinspect {

// "33 players, 32 at once, 0 stuck"
std::string TeamText(const TeamFigures& f);
// TeamText and ", 2 crowded, 0 at 0 0 0"
std::string TeamDetailText(const TeamFigures& f);
// "1 spot, 0 stuck"
std::string VipText(const SpawnCheck& check);
// "CT 33 players, 32 at once, 0 stuck; T ...; VIP 1 spot, 0 stuck"
std::string FiguresLine(const SpawnCheck& check);

// "CT block 12 at 100 200 36: stuck; crowds block 30 at 100 200 36, 0 units
// apart; at 0 0 0, never picked", with only the faults the spot has.
std::string FaultText(const SpotFault& fault);

// "CT 32 of 33 at once, T 3 of 4 at once, CT 1 stuck, VIP 1 stuck", each
// part only when it applies, or "none".
std::string TroubleText(const SpawnCheck& check);

}  // namespace mapinspect
