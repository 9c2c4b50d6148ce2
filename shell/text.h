// Bounded text helpers: nothing here writes past its destination or reads
// past a terminator.
#ifndef TESSARY_SHELL_TEXT_H
#define TESSARY_SHELL_TEXT_H

#include <stddef.h>

// Copies src into dst of capacity bytes, cut to capacity - 1 characters and
// terminated. Returns false when src had to be cut.
bool CopyText(char *dst, size_t capacity, const char *src);

// Appends src to the terminated text in dst; false (dst unchanged) when the
// result would not fit.
bool AppendText(char *dst, size_t capacity, const char *src);

// The length of the longest prefix of text (length bytes) that holds at most
// limit bytes and does not end inside a UTF-8 character.
size_t Utf8Prefix(const char *text, size_t length, size_t limit);

// The integer at the start of text, read like atoi: leading white space, an
// optional sign, decimal digits; 0 without digits. Saturates instead of
// overflowing.
int ReadInteger(const char *text);

// The decimal number at the start of text (blanks, sign, digits, fraction,
// exponent) as a float; 0 when there is none. *end receives the first
// character after it, or text when there was no number.
float ReadFloat(const char *text, const char **end);

// Whether the n bytes at a and at b are the same, ASCII letters compared
// without case (entvars keys, file names).
bool SameBytesAnyCase(const char *a, const char *b, size_t n);

// The first occurrence of needle (n > 0 bytes) in [from, from + length), or
// null.
const char *FindBytes(const char *from, size_t length, const char *needle, size_t n);

#endif
