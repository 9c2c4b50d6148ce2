/*
 * Copies, measures, parses and searches plain C text without depending on the locale. The two
 * readers share the blank and digit tests, and ReadFloat first measures a number and then converts
 * a private copy of it. The macro has to be set before the first system header, or memmem stays
 * undeclared.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE   // memmem
#endif
#include "shell/text.h"

#include <stdlib.h>
#include <string.h>

bool CopyText(char *dst, size_t capacity, const char *src) {
  if (capacity == 0) return false;
  size_t n = 0;
  while (n + 1 < capacity && src[n] != '\0') {
    dst[n] = src[n];
    n++;
  }
  dst[n] = '\0';
  // src[n] is the first character not copied: "abc" into 4 bytes stops at the terminator and gives
  // true, into 3 bytes it stops at 'c' and gives false.
  return src[n] == '\0';
}

bool AppendText(char *dst, size_t capacity, const char *src) {
  // If dst has no terminator within capacity, used equals capacity and the test below refuses the
  // append.
  size_t used = strnlen(dst, capacity);
  size_t add = strlen(src);
  if (used + add + 1 > capacity) return false;
  memcpy(dst + used, src, add + 1);
  return true;
}

size_t Utf8Prefix(const char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  // For the bytes 61 C3 A9 with limit 2, text[2] is a continuation byte, so n drops to 1 and the
  // whole two-byte character is left out.
  size_t n = limit;
  // A continuation byte (10xxxxxx) right after the cut means the cut splits a character.
  while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) n--;
  return n;
}

static bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int ReadInteger(const char *text) {
  while (IsBlank(*text)) text++;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; IsDigit(*text); text++) {
    // Once value reaches ten billion, further digits are skipped; it is already past the int
    // range, so the clamp below still applies and the long long cannot overflow.
    if (value < 10000000000LL) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL - 1) return -2147483647 - 1;
  return (int)value;
}

// Length of the decimal number at text, 0 when there is none.
static size_t MeasureNumber(const char *text) {
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') i++;
  size_t digits = 0;
  while (IsDigit(text[i])) i++, digits++;
  if (text[i] == '.') {
    i++;
    while (IsDigit(text[i])) i++, digits++;
  }
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') j++;
    // An exponent counts only when it has a digit: "3em" measures 1 and "3e+2" measures 4.
    if (IsDigit(text[j])) {
      while (IsDigit(text[j])) j++;
      i = j;
    }
  }
  return i;
}

float ReadFloat(const char *text, const char **end) {
  const char *start = text;
  while (IsBlank(*start)) start++;
  size_t length = MeasureNumber(start);
  if (length == 0) {
    if (end) *end = text;
    return 0.0f;
  }
  // A bounded copy keeps the conversion to plain decimal syntax and short.
  char number[64];
  size_t copy = length < sizeof(number) - 1 ? length : sizeof(number) - 1;
  memcpy(number, start, copy);
  number[copy] = '\0';
  // Counted from the measured length, not the copied one, so the caller resumes after the whole
  // number.
  if (end) *end = start + length;
  return (float)strtod(number, NULL);
}

bool SameBytesAnyCase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

const char *FindBytes(const char *from, size_t length, const char *needle, size_t n) {
  if (n == 0 || length < n) return NULL;
#if defined(__GLIBC__)
  // The C library's search is several times faster on entity text, where
  // the first letter of a class name recurs every few characters.
  return (const char *)memmem(from, length, needle, n);
#endif
  const char *last = from + (length - n);
  const char *p = from;
  while (p <= last) {
    // The last possible start is included: with length 10 and n 3 there are 8 starts, offsets 0 to
    // 7.
    p = (const char *)memchr(p, needle[0], (size_t)(last - p) + 1);
    if (p == NULL) return NULL;
    if (memcmp(p, needle, n) == 0) return p;
    p++;
  }
  return NULL;
}
