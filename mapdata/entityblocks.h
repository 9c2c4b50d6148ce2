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

// The value of the block's last key that reads `key` without regard to
// case, as the game applies a block's keys; false when there is none.
bool BlockValueAnyCase(const char *text, const TextBlock &b, const char *key, const char **value, size_t *length);

// The integer the game reads from that value (as atoi does); `fallback`
// when the block has no such key.
int BlockIntegerAnyCase(const char *text, const TextBlock &b, const char *key, int fallback);

// One key/value pair of a block, as pointers into the text and lengths
// without the quotes, and where the value's token lies.
struct BlockPair {
  const char *key;
  size_t keyLength;
  const char *value;
  size_t valueLength;
  int32_t valueStart;   // the value's token, quotes included
  int32_t valueEnd;
};

// The pair after the one that ended at *at (start *at at 0); false after
// the last pair.
bool NextBlockPair(const char *text, const TextBlock &b, int32_t *at, BlockPair *pair);

// Whether a pair's key reads `key` without regard to case.
bool PairKeyIsAnyCase(const BlockPair &pair, const char *key);

// The block's first "classname" equals classname.
bool BlockHasClass(const char *text, const TextBlock &b, const char *classname);

#endif
