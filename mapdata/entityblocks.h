// The blocks of the entity text as the engine reads them: "{", quoted keys
// and values (which may hold braces), "}".
#ifndef TESSARY_MAPDATA_ENTITYBLOCKS_H
#define TESSARY_MAPDATA_ENTITYBLOCKS_H

#include <stddef.h>
#include <stdint.h>

// A block of the entity text: from its "{" to its "}" and the one line break
// after it, as offsets into the text.
struct TextBlock {
  int32_t start;
  int32_t end;
};

// The first whole block that starts at or after `from`; false when none does.
bool NextTextBlock(const char *text, int32_t length, int32_t from, TextBlock *b);

// The value of the block's first `key`, as a pointer into the text and a
// length; false when the block has no such key.
bool BlockValue(const char *text, const TextBlock &b, const char *key, const char **value, size_t *length);

// The block's first "classname" equals classname.
bool BlockHasClass(const char *text, const TextBlock &b, const char *classname);

#endif
