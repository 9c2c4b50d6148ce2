/*
 * Builds entity text from whole blocks: a fixed worldspawn block first, then numbered filler
 * blocks until the next one would leave too little room, then one padding block that makes up the
 * exact length. The contents depend on the block number alone, so two texts of the same length are
 * identical and runs can be compared. A request too small for the worldspawn block and a padding
 * block gets the worldspawn block by itself.
 */
#include "benchmarks/entity_text.h"

#include <stdio.h>

namespace bench {
namespace {

const char kWorldspawn[] =
    "{\n\"wad\" \"\\half-life\\valve\\halflife.wad;\\half-life\\cstrike\\cstrike.wad\"\n"
    "\"mapversion\" \"220\"\n\"skyname\" \"desert\"\n\"MaxRange\" \"4096\"\n\"classname\" \"worldspawn\"\n}\n";

// The block of the n-th filler entity; classes and numbers vary as in a map.
std::string FillerBlock(unsigned n) {
  // The remainder is taken unsigned and made an int before 2000 is subtracted, so x and y run from
  // -2000 to 1999. Block 5 is a light at -1815 -1545 65 with 105 as its last light value.
  int x = (int)(n * 37 % 4000) - 2000, y = (int)(n * 91 % 4000) - 2000, z = (int)(n * 13 % 512);
  char block[512];
  switch (n % 5) {
  case 0:
    snprintf(block, sizeof(block), "{\n\"origin\" \"%d %d %d\"\n\"_light\" \"255 224 160 %u\"\n\"classname\" \"light\"\n}\n",
             x, y, z, 100 + n % 150);
    break;
  case 1:
    snprintf(block, sizeof(block), "{\n\"model\" \"*%u\"\n\"rendermode\" \"4\"\n\"renderamt\" \"255\"\n"
             "\"classname\" \"func_wall\"\n}\n", 1 + n % 300);
    break;
  case 2:
    snprintf(block, sizeof(block), "{\n\"origin\" \"%d %d %d\"\n\"message\" \"ambience/wind%u.wav\"\n\"health\" \"10\"\n"
             "\"spawnflags\" \"2\"\n\"classname\" \"ambient_generic\"\n}\n", x, y, z, n % 3);
    break;
  case 3:
    snprintf(block, sizeof(block), "{\n\"model\" \"*%u\"\n\"speed\" \"100\"\n\"wait\" \"4\"\n\"lip\" \"2\"\n"
             "\"targetname\" \"door_%u\"\n\"classname\" \"func_door\"\n}\n", 1 + n % 300, n);
    break;
  default:
    snprintf(block, sizeof(block), "{\n\"origin\" \"%d %d %d\"\n\"model\" \"sprites/glow01.spr\"\n\"scale\" \"0.5\"\n"
             "\"rendermode\" \"5\"\n\"classname\" \"env_sprite\"\n}\n", x, y, z);
    break;
  }
  return block;
}

// A block of exactly `characters` characters (at least kPadBlockMinimum).
const char kPadHead[] = "{\n\"message\" \"";
const char kPadTail[] = "\"\n\"classname\" \"info_target\"\n}\n";
// Each sizeof counts the array's NUL, hence the two subtractions: 13 + 30 = 43 characters.
const size_t kPadBlockMinimum = sizeof(kPadHead) - 1 + sizeof(kPadTail) - 1;

std::string PadBlock(size_t characters) {
  std::string block = kPadHead;
  // A request of 50 gives seven w's. Below the minimum the unsigned subtraction would wrap to a
  // huge count, so callers must test the room first.
  block.append(characters - kPadBlockMinimum, 'w');
  return block + kPadTail;
}

}  // namespace

std::string FillerText(size_t characters) {
  std::string text = kWorldspawn;
  for (unsigned n = 0;; n++) {
    std::string block = FillerBlock(n);
    // Stop while the rest still fits a pad block of its own.
    if (text.size() + block.size() + kPadBlockMinimum > characters) break;
    text += block;
  }
  // The loop stops with at least 43 characters left, unless the worldspawn block alone had already
  // used them up.
  if (characters >= text.size() + kPadBlockMinimum) text += PadBlock(characters - text.size());
  return text;
}

std::string PointBlock(const char *classname, Vector origin) {
  char block[512];
  // Coordinates are rounded to whole units. The class name must be short enough for the block to
  // fit in 511 characters, or its end is cut off.
  snprintf(block, sizeof(block), "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"0 90 0\"\n\"classname\" \"%s\"\n}\n",
           origin.x, origin.y, origin.z, classname);
  return block;
}

}  // namespace bench
