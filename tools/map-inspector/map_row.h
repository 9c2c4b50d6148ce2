// What one map's run in a batch gives the summary table and the report page,
// and its passage from the child process that ran it to the one that prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/spawnrules.h"

namespace mapinspect {

// One team of a map: its figures, and what a fill asked of it and got.
struct TeamRow {
  TeamFigures figures{};   // of the map written when one was, else of the map itself
  int asked = -1;          // players a fill asked for; -1 when none was asked
  int added = 0;           // spots the fill added
  bool reached = true;     // the team spawns `asked` at one round start
  int atMost = 0;          // ... or only this many, all the room there is
  std::string shortfall;   // why not, in words
};

struct MapRow {
  int status = 2;          // the verb's exit status for this map alone
  std::string reason;      // why the map could not be used or written
  int64_t bytes = -1;      // the map file's size; -1 when unknown
  TeamRow ct, t;
  std::string trouble;     // the check's words for the spots as they stand; empty when sound
  std::string changed;     // what was added or mended, in words; empty when nothing was
  std::string checksum;    // the written map's checksum against the original's; empty when none was written
  std::string plot;        // the report's picture of the map (an SVG document)
  std::string lines;       // the report's lines of `check`
};

struct SpawnCheck;
// The figures of a map as a row shows them: each team's and the trouble in
// words.
void PutFigures(const SpawnCheck& check, MapRow* row);

// How a map came out of a batch, for the last line's counts.
enum class Outcome { Sound, Mended, RoomShort, Unreadable };
Outcome OutcomeOf(const MapRow& row);

// The row as bytes and back; Decode is false on bytes Encode did not make.
std::string Encode(const MapRow& row);
bool Decode(const std::string& bytes, MapRow* row);

}  // namespace mapinspect
