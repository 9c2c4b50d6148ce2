// Entity texts of a chosen length, laid out as map compilers write them.
#ifndef TESSARY_BENCHMARKS_ENTITY_TEXT_H
#define TESSARY_BENCHMARKS_ENTITY_TEXT_H

#include <stddef.h>

#include <string>

#include "sdk/engine.h"

namespace bench {

// A worldspawn block and then blocks of the classes a map is mostly made of
// (lights, brush entities, sounds, sprites), none of them removable:
// exactly `characters` characters, every block whole.
std::string FillerText(size_t characters);

// A point entity's block as the plugin writes one.
std::string PointBlock(const char *classname, Vector origin);

}  // namespace bench

#endif
