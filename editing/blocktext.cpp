#include "editing/blocktext.h"

#include <math.h>
#include <stdio.h>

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

int FormatSpawnPointBlock(char *block, size_t size, const Vector &origin, const Vector &angles, const char *classname) {
  char at[96], facing[96];
  FormatWholeTriple(at, origin);
  FormatWholeTriple(facing, angles);
  int written = snprintf(block, size, "{\n\"origin\" \"%s\"\n\"angles\" \"%s\"\n\"classname\" \"%s\"\n}\n", at, facing,
                         classname);
  // A block cut short by its buffer would corrupt the entity text.
  return written >= 0 && (size_t)written < size ? written : -1;
}
