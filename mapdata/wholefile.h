// A new file put on disk whole or not at all: built beside its target under
// a temporary name and moved over it only once it is whole on disk, so a
// failed write never damages a file that was there.
#ifndef TESSARY_MAPDATA_WHOLEFILE_H
#define TESSARY_MAPDATA_WHOLEFILE_H

#include <stdio.h>

// Writes what is meant to be in the file; false on a failed write.
typedef bool (*FileContents)(FILE *file, const void *context);

// Writes the file at path through contents(file, context); false, with any
// file of that name untouched, when anything fails.
bool WriteWholeFile(const char *path, FileContents contents, const void *context);

#endif
