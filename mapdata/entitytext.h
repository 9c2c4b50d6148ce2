// The map's entity lump, held as an editable text.
#ifndef TESSARY_MAPDATA_ENTITYTEXT_H
#define TESSARY_MAPDATA_ENTITYTEXT_H

#include <stdint.h>

enum { ENTITY_TEXT_CAPACITY = 0x80000 };

extern char g_EntityText[ENTITY_TEXT_CAPACITY];
// Bytes the save writes as the entity lump; counts the terminating NUL.
extern int32_t g_EntityTextLength;

// The number of characters before the text's terminating NUL (its first).
int32_t EntityTextCharacters();
// The buffer holds a new text (a load): where it ends is found again.
void NoteNewEntityText();

bool AppendEntityBlock(const char *block);
// Cuts [start, end) out of the text; the length then counts the NUL.
void CutEntityText(char *start, char *end);

// Writes the text to path (mode) unchanged; false when the file could not be
// opened, written or closed.
bool WriteEntityTextFile(const char *path, const char *mode);

void DumpEntityText();

#endif
