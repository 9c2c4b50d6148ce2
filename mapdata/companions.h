// The files the game finds by a map's name beside the map file, and how
// they follow a map written under a new name: each only when the original
// has it and the new name has none (nothing an owner made is overwritten).
#ifndef TESSARY_MAPDATA_COMPANIONS_H
#define TESSARY_MAPDATA_COMPANIONS_H

#include <stddef.h>
#include <stdint.h>

enum { COMPANION_FILES = 6, NAV_REASON_BUFFER = 64, COMPANION_LINE_BUFFER = 512 };

struct CompanionFile {
  const char *folder;      // under the game folder: "maps" or "overviews"
  const char *extension;   // after the map's name
  const char *label;       // its short name in the administrator's line
  bool nav;                // the bots' navigation mesh, whose header holds the map's size
};

// The bots' navigation mesh, the briefing, the resource list, the radar's
// overview and its picture in either form.
extern const CompanionFile g_CompanionFiles[COMPANION_FILES];

// What became of one companion file.
enum CompanionResult {
  COMPANION_ABSENT,        // the original has none
  COMPANION_WRITTEN,
  COMPANION_LEFT,          // the new name has one already
  COMPANION_NOT_NAV,       // the original's nav file is none the game reads
  COMPANION_NOT_WRITTEN,
};

// Whether bytes are a nav file the game reads, as its loader checks the
// header: the magic, a version it knows, the map's size from version 4
// on. *sizeAt gets the offset of that size, or -1 for a version without
// one; on false, why holds the reason ("wrong magic").
bool CheckNavHeader(const uint8_t *bytes, int32_t length, int32_t *sizeAt, char *why, size_t whySize);

// The map file's name less a last ".bsp" of any case, into name; false
// when it does not fit.
bool MapNameOf(const char *file, char *name, size_t nameSize);

// Copies the companion files of the running map `from`, read through the
// engine's file functions (the game's other folders count), to those of
// the map just written as toFile in the maps folder (at toPath), under the
// game folder, the nav file with its map size set to that file's. line gets
// the administrator's line of what was written and what was left, empty
// when the original has none; nothing is copied when toFile is the running
// map itself.
void CopyCompanionFiles(const char *from, const char *toFile, const char *toPath, char *line, size_t lineSize);

#endif
