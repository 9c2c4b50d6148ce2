// The map's entity lump, held as an editable text.
#ifndef TESSARY_MAPDATA_ENTITYTEXT_H
#define TESSARY_MAPDATA_ENTITYTEXT_H

#include <stdint.h>

enum { ENTITY_TEXT_CAPACITY = 0x80000 };

extern char g_EntityText[ENTITY_TEXT_CAPACITY];
// Bytes the save writes as the entity lump; counts the terminating NUL.
extern int32_t g_EntityTextLength;

// The number of characters before the text's terminating NUL.
int32_t EntityTextCharacters();

bool AppendEntityBlock(const char *block);

// Writes the text to path (mode) unchanged; false when the file could not be
// opened, written or closed.
bool WriteEntityTextFile(const char *path, const char *mode);

void DumpEntityText();

#endif
