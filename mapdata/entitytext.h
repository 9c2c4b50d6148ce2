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

// Whether the text differs from what it was when loaded or last saved:
// edits undone back to that text are none.
bool EntityTextChangedSinceSave();
void NoteEntityTextSaved();
// The bytes a save writes as the entity lump: its count, and never less
// than the text with its NUL.
int32_t EntityLumpBytes();

bool AppendEntityBlock(const char *block);
// Replaces `removed` bytes at `at` with `inserted` bytes of insert; false,
// with the text unchanged, when the result would not fit. The length then
// counts the NUL.
bool SpliceEntityText(int32_t at, int32_t removed, const char *insert, int32_t inserted);
// Cuts [start, end) out of the text.
void CutEntityText(char *start, char *end);

// Writes the text to path (mode, a binary one: the bytes are the text's on
// every system) unchanged; false when the file could not be opened, written
// or closed.
bool WriteEntityTextFile(const char *path, const char *mode);

void DumpEntityText();

#endif
