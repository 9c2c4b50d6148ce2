#include "editing/blocktext.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "mapdata/entitytext.h"

double Whole(float v) {
  return v >= -0.5f && v <= 0.0f ? 0.0 : (double)v;
}

// "%.0f" rounds half to even, as rint does in the default rounding mode: map
// coordinates are written by hand, other values by the C library.
static char *PutWhole(char *out, double v) {
  if (!(v > -1e9 && v < 1e9)) return out + snprintf(out, 32, "%.0f", v);
  long long n = llrint(v);
  char digits[24];
  int count = 0;
  unsigned long long u = n < 0 ? (unsigned long long)(-n) : (unsigned long long)n;
  do {
    digits[count++] = (char)('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  return out;
}

void FormatWholeTriple(char *text, const Vector &v) {
  char *p = PutWhole(text, Whole(v.x));
  *p++ = ' ';
  p = PutWhole(p, Whole(v.y));
  *p++ = ' ';
  p = PutWhole(p, Whole(v.z));
  *p = '\0';
}

void FormatTenthsTriple(char *text, size_t size, const Vector &v) {
  const float *c = &v.x;
  bool whole = true;
  for (int k = 0; k < 3; k++) whole = whole && c[k] == floorf(c[k]) && c[k] > -1e9f && c[k] < 1e9f && !(c[k] == 0.0f && signbit(c[k]));
  // A whole coordinate's tenths are ".0": written by hand, as the block's are.
  if (!whole || size < 3 * 16) {
    snprintf(text, size, "%.1f, %.1f, %.1f", v.x, v.y, v.z);
    return;
  }
  char *p = text;
  for (int k = 0; k < 3; k++) {
    if (k > 0) {
      *p++ = ',';
      *p++ = ' ';
    }
    p = PutWhole(p, c[k]);
    *p++ = '.';
    *p++ = '0';
  }
  *p = '\0';
}

int FormatSpawnPointBlock(char *block, size_t size, const Vector &origin, const Vector &angles, const char *classname) {
  char at[96], facing[96];
  FormatWholeTriple(at, origin);
  FormatWholeTriple(facing, angles);
  int written = snprintf(block, size, "{\n\"origin\" \"%s\"\n\"angles\" \"%s\"\n\"classname\" \"%s\"\n}\n", at, facing,
                         classname);
  // A block cut short by its buffer would corrupt the entity text.
  return written >= 0 && (size_t)written < size ? written : -1;
}

struct Writer {
  char *out;
  size_t size;
  size_t used;
  bool fits;
};

static void Put(Writer *w, const char *text, size_t n) {
  if (!w->fits || w->used + n >= w->size) {
    w->fits = false;
    return;
  }
  memcpy(w->out + w->used, text, n);
  w->used += n;
}

// The line break the block's lines end with.
static const char *LineBreakOf(const TextBlock &b) {
  const char *p = g_EntityText + b.start + 1;
  if (p[0] == '\r' && p[1] == '\n') return "\r\n";
  return p[0] == '\r' ? "\r" : "\n";
}

static void PutPair(Writer *w, const char *key, const char *value, const char *lineBreak) {
  char line[128];
  int n = snprintf(line, sizeof(line), "\"%s\" \"%s\"%s", key, value, lineBreak);
  if (n > 0 && n < (int)sizeof(line)) Put(w, line, (size_t)n); else w->fits = false;
}

int32_t RewritePlace(const TextBlock &b, const char *origin, const char *angles, char *out, size_t size) {
  Writer w = {out, size, 0, true};
  int32_t at = 0, copied = b.start;
  bool hadOrigin = false, hadAngles = angles == NULL;
  BlockPair pair;
  while (NextBlockPair(g_EntityText, b, &at, &pair)) {
    bool isOrigin = PairKeyIsAnyCase(pair, "origin"), isAngles = angles != NULL && PairKeyIsAnyCase(pair, "angles");
    if (!isOrigin && !isAngles) continue;
    hadOrigin = hadOrigin || isOrigin;
    hadAngles = hadAngles || isAngles;
    const char *value = isOrigin ? origin : angles;
    Put(&w, g_EntityText + copied, (size_t)(pair.valueStart - copied));
    Put(&w, "\"", 1);
    Put(&w, value, strlen(value));
    Put(&w, "\"", 1);
    copied = pair.valueEnd;
  }
  // The block's "}": its last character, or the one before its line break.
  int32_t close = b.end - 1;
  while (close > copied && g_EntityText[close] != '}') close--;
  if (!hadOrigin || !hadAngles) {
    Put(&w, g_EntityText + copied, (size_t)(close - copied));
    copied = close;
    // There an "angles" also outweighs an "angle" key, which the engine would turn into angles.
    if (!hadOrigin) PutPair(&w, "origin", origin, LineBreakOf(b));
    if (!hadAngles) PutPair(&w, "angles", angles, LineBreakOf(b));
  }
  Put(&w, g_EntityText + copied, (size_t)(b.end - copied));
  return w.fits ? (int32_t)w.used : -1;
}
