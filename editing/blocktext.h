// The text of the blocks the editor writes: the form in which placements,
// fills and moves put spawn points into the entity text.
#ifndef TESSARY_EDITING_BLOCKTEXT_H
#define TESSARY_EDITING_BLOCKTEXT_H

#include <stddef.h>

#include "mapdata/entityblocks.h"
#include "sdk/platform.h"

// A coordinate as "%.0f" writes it, but never as "-0".
double Whole(float v);

// Three coordinates so written, separated by blanks, into text (96 bytes).
void FormatWholeTriple(char *text, const Vector &v);
// "%.1f, %.1f, %.1f" of v, into a buffer of `size` (160 holds any).
void FormatTenthsTriple(char *text, size_t size, const Vector &v);

// A spawn point's block: "origin", "angles" and "classname" lines in braces;
// the characters written, or -1 when it does not fit size bytes.
int FormatSpawnPointBlock(char *block, size_t size, const Vector &origin, const Vector &angles, const char *classname);

// Block b of the entity text with the value of every key the game takes as
// its origin set (the game reads key names without case), and, unless
// angles is null, of every key it takes as its angles; a key the block
// lacks is added before its "}", in the block's own line ends. The bytes
// written to out, or -1 when they do not fit size.
int32_t RewritePlace(const TextBlock &b, const char *origin, const char *angles, char *out, size_t size);

#endif
