/*
 * Splits the entity text into tokens and builds everything else on that walk: blocks from tokens,
 * key/value pairs from a block, single values from pairs. It keeps no state; the caller carries
 * the position, as an offset into the text. Results are offsets or pointers into the caller's
 * text, so an edit of that text makes them stale.
 */
#include "mapdata/entityblocks.h"

#include <string.h>

#include "shell/text.h"

// The character after the token that begins at i: a quoted string runs to
// its closing quote (or the end), a brace is one character, anything else
// runs to white space, a quote or a brace.
static int32_t TokenEnd(const char *text, int32_t length, int32_t i) {
  if (text[i] == '"') {
    const char *close = (const char *)memchr(text + i + 1, '"', (size_t)(length - i - 1));
    return close ? (int32_t)(close - text) + 1 : length;
  }
  if (text[i] == '{' || text[i] == '}') return i + 1;
  int32_t start = i;
  while (i < length && (unsigned char)text[i] > ' ' && text[i] != '"' && text[i] != '{' && text[i] != '}') i++;
  // Every token is a character at least: a walk always moves on.
  return i > start ? i : start + 1;
}

static int32_t SkipBlanks(const char *text, int32_t length, int32_t i) {
  while (i < length && (unsigned char)text[i] <= ' ') i++;
  return i;
}

bool NextTextBlock(const char *text, int32_t length, int32_t from, TextBlock *b) {
  // Stepping by whole tokens keeps a brace inside a quoted string from opening or closing a block.
  // A stray "}" between blocks is passed over.
  int32_t i = SkipBlanks(text, length, from);
  while (i < length && text[i] != '{') i = SkipBlanks(text, length, TokenEnd(text, length, i));
  if (i >= length) return false;
  b->start = i;
  for (i = SkipBlanks(text, length, i + 1); i < length; i = SkipBlanks(text, length, TokenEnd(text, length, i))) {
    // This ends the search, even when whole blocks follow; b->start is already set by then.
    if (text[i] == '{') return false;   // a block that never closed
    if (text[i] != '}') continue;
    b->end = i + 1;
    if (b->end < length && (text[b->end] == '\n' || text[b->end] == '\r')) b->end++;
    return true;
  }
  return false;
}

// The token at i without its quotes.
static void TokenText(const char *text, int32_t i, int32_t end, const char **p, size_t *n) {
  // A closed "ab" from 10 to 14 gives 14 - 10 - 2 = 2 characters. A lone quote at the text's end
  // is one byte, so the length test keeps it from counting as its own closing quote, and the
  // result is 0.
  if (text[i] == '"') {
    *p = text + i + 1;
    *n = (size_t)(end - i - (text[end - 1] == '"' && end - i >= 2 ? 2 : 1));
  } else {
    *p = text + i;
    *n = (size_t)(end - i);
  }
}

bool NextBlockPair(const char *text, const TextBlock &b, int32_t *at, BlockPair *pair) {
  int32_t last = b.end;
  // Any *at up to b.start begins just behind the "{", which is why 0 works for every block.
  int32_t i = SkipBlanks(text, last, *at > b.start ? *at : b.start + 1);
  if (i >= last || text[i] == '}') return false;
  int32_t keyEnd = TokenEnd(text, last, i);
  int32_t v = SkipBlanks(text, last, keyEnd);
  // A last key without a value is no pair; *at and pair stay as they were.
  if (v >= last || text[v] == '}') return false;
  int32_t valueEnd = TokenEnd(text, last, v);
  TokenText(text, i, keyEnd, &pair->key, &pair->keyLength);
  TokenText(text, v, valueEnd, &pair->value, &pair->valueLength);
  pair->valueStart = v;
  pair->valueEnd = valueEnd;
  *at = valueEnd;
  return true;
}

bool BlockValue(const char *text, const TextBlock &b, const char *key, const char **value, size_t *length) {
  size_t keyLength = strlen(key);
  int32_t at = 0;
  BlockPair pair;
  while (NextBlockPair(text, b, &at, &pair)) {
    if (pair.keyLength == keyLength && memcmp(pair.key, key, keyLength) == 0) {
      *value = pair.value;
      *length = pair.valueLength;
      return true;
    }
  }
  return false;
}

bool PairKeyIsAnyCase(const BlockPair &pair, const char *key) {
  size_t n = strlen(key);
  return pair.keyLength == n && SameBytesAnyCase(pair.key, key, n);
}

bool BlockValueAnyCase(const char *text, const TextBlock &b, const char *key, const char **value, size_t *length) {
  int32_t at = 0;
  BlockPair pair;
  bool found = false;
  while (NextBlockPair(text, b, &at, &pair)) {
    // No return on a match: "spawnflags" "1" followed by "SpawnFlags" "2" leaves 2.
    if (!PairKeyIsAnyCase(pair, key)) continue;
    *value = pair.value;
    *length = pair.valueLength;
    found = true;
  }
  return found;
}

int BlockIntegerAnyCase(const char *text, const TextBlock &b, const char *key, int fallback) {
  const char *value;
  size_t n;
  if (!BlockValueAnyCase(text, b, key, &value, &n)) return fallback;
  char number[16];
  // The value has no NUL of its own, so at most 15 characters are copied and terminated here.
  size_t k = n < sizeof(number) - 1 ? n : sizeof(number) - 1;
  memcpy(number, value, k);
  number[k] = '\0';
  return ReadInteger(number);
}

bool BlockHasClass(const char *text, const TextBlock &b, const char *classname) {
  const char *value;
  size_t n;
  return BlockValue(text, b, "classname", &value, &n) && n == strlen(classname) && memcmp(value, classname, n) == 0;
}
