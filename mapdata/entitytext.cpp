#include "mapdata/entitytext.h"

#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "mapdata/identities.h"
#include "shell/services.h"

char g_EntityText[ENTITY_TEXT_CAPACITY];
int32_t g_EntityTextLength;

// The characters before the text's first NUL: found once when a text comes
// in, then kept by every edit, so that an append needs no scan.
static int32_t g_EntityTextEnd;
// Edits since the text was loaded or last saved, and the text as it was
// then: edits undone back to it leave nothing unsaved. A copy, not a
// digest, so that no edit pays for reading the whole text.
static bool g_EntityTextChanged;
static char g_SavedText[ENTITY_TEXT_CAPACITY];
static int32_t g_SavedTextEnd;

static void KeepSavedText() {
  memcpy(g_SavedText, g_EntityText, (size_t)g_EntityTextEnd);
  g_SavedTextEnd = g_EntityTextEnd;
  g_EntityTextChanged = false;
}

int32_t EntityTextCharacters() {
  return g_EntityTextEnd;
}

void NoteNewEntityText() {
  g_EntityTextEnd = (int32_t)strnlen(g_EntityText, sizeof(g_EntityText));
  KeepSavedText();
}

static void NoteEdit() {
  g_EntityTextChanged = true;
}

bool EntityTextChangedSinceSave() {
  return g_EntityTextChanged &&
         (g_EntityTextEnd != g_SavedTextEnd || memcmp(g_EntityText, g_SavedText, (size_t)g_EntityTextEnd) != 0);
}

void NoteEntityTextSaved() {
  KeepSavedText();
}

int32_t EntityLumpBytes() {
  // The engine reads the lump's length exactly: the text always takes its NUL along.
  return g_EntityTextLength > g_EntityTextEnd ? g_EntityTextLength : g_EntityTextEnd + 1;
}

bool AppendEntityBlock(const char *block) {
  int32_t length = g_EntityTextLength;
  size_t n = strlen(block);
  if ((int64_t)length + (int64_t)n > ENTITY_TEXT_CAPACITY) return false;
  // The text ends at its first NUL, as the engine reads it, even when the
  // lump holds padding NULs after it; a lump stored without a NUL ends at
  // the one the load placed behind it.
  size_t at = (size_t)g_EntityTextEnd;
  if (at + n + 1 > ENTITY_TEXT_CAPACITY) return false;
  NoteEdit();
  memcpy(g_EntityText + at, block, n + 1);
  // The block's NUL is the new terminator: padding after the old one is dropped.
  g_EntityTextLength = at < (size_t)length ? (int32_t)(at + n + 1) : length + (int32_t)n;
  g_EntityTextEnd = (int32_t)(at + n);
  return true;
}

bool SpliceEntityText(int32_t at, int32_t removed, const char *insert, int32_t inserted) {
  if (at < 0 || removed < 0 || inserted < 0 || at + removed > g_EntityTextEnd) return false;
  int64_t end = (int64_t)g_EntityTextEnd - removed + inserted;
  if (end + 1 > ENTITY_TEXT_CAPACITY) return false;
  NoteEdit();
  char *gap = g_EntityText + at;
  // A block rewritten at its own length (a move of a few units) leaves the rest where it is.
  if (inserted != removed) memmove(gap + inserted, gap + removed, (size_t)(g_EntityTextEnd - at - removed) + 1);
  if (inserted > 0) memcpy(gap, insert, (size_t)inserted);
  g_EntityTextEnd = (int32_t)end;
  g_EntityTextLength = g_EntityTextEnd + 1;
  NoteTextSplice(at, removed, inserted);
  return true;
}

void CutEntityText(char *start, char *end) {
  SpliceEntityText((int32_t)(start - g_EntityText), (int32_t)(end - start), NULL, 0);
}

bool WriteEntityTextFile(const char *path, const char *mode) {
  FILE *file = fopen(path, mode);
  if (file == NULL) return false;
  // A buffer of the plugin's own, so the C library allocates none for the stream.
  static char buffer[BUFSIZ];
  setvbuf(file, buffer, _IOFBF, sizeof(buffer));
  size_t n = (size_t)EntityTextCharacters();
  bool written = fwrite(g_EntityText, 1, n, file) == n;
  return fclose(file) == 0 && written;
}

enum { CONSOLE_PIECE = 254 };

// Prints the text in the pieces a 255-byte line reader would return: up to
// and including the next line break, at most 254 characters. A CR that ends
// a line by itself (maps written with CR line ends) breaks the console line
// as a newline would, and the console copy always ends with a line break.
static void PrintEntityTextPieces() {
  char piece[CONSOLE_PIECE + 2];
  const char *p = g_EntityText;
  const char *end = g_EntityText + EntityTextCharacters();
  while (p < end) {
    size_t n = 0;
    bool lineEnd = false;
    while (p + n < end && n < CONSOLE_PIECE && !lineEnd) {
      char c = p[n];
      piece[n++] = c;
      lineEnd = c == '\n' || (c == '\r' && (p + n >= end || p[n] != '\n'));
    }
    if (lineEnd) piece[n - 1] = '\n';
    p += n;
    if (p >= end && !lineEnd) piece[n++] = '\n';
    piece[n] = '\0';
    g_engfuncs.pfnServerPrint(piece);
  }
}

void DumpEntityText() {
  bool written = WriteEntityTextFile("tessary_mm-cur.txt", "w+b");
  ConsolePrint("Map entity data:\n");
  PrintEntityTextPieces();
  if (written)
    ChatPrint("Map entity data dumped to file & console.\n");
  else
    ChatPrint("Map entity data dumped to console only: \"tessary_mm-cur.txt\" could not be written !\n");
}
