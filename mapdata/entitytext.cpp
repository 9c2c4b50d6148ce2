#include "mapdata/entitytext.h"

#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "shell/services.h"

char g_EntityText[ENTITY_TEXT_CAPACITY];
int32_t g_EntityTextLength;

int32_t EntityTextCharacters() {
  return (int32_t)strnlen(g_EntityText, sizeof(g_EntityText));
}

bool AppendEntityBlock(const char *block) {
  int32_t length = g_EntityTextLength;
  size_t n = strlen(block);
  if ((int64_t)length + (int64_t)n > ENTITY_TEXT_CAPACITY) return false;
  // Under the length rule the terminator is at length - 1; a lump stored
  // without one ends at the NUL the load placed at length.
  int32_t from = length > 0 ? length - 1 : 0;
  const char *end = (const char *)memchr(g_EntityText + from, '\0', (size_t)(ENTITY_TEXT_CAPACITY - from));
  if (end == NULL) return false;
  size_t at = (size_t)(end - g_EntityText);
  if (at + n + 1 > ENTITY_TEXT_CAPACITY) return false;
  memcpy(g_EntityText + at, block, n + 1);
  g_EntityTextLength = length + (int32_t)n;
  return true;
}

void WriteEntityTextFile(const char *path, const char *mode) {
  FILE *file = fopen(path, mode);
  if (file == NULL) return;
  // A buffer of the plugin's own, so the C library allocates none for the stream.
  static char buffer[BUFSIZ];
  setvbuf(file, buffer, _IOFBF, sizeof(buffer));
  fwrite(g_EntityText, 1, (size_t)EntityTextCharacters(), file);
  fclose(file);
}

enum { CONSOLE_PIECE = 254 };

// Prints the text in the pieces a 255-byte line reader would return.
static void PrintEntityTextPieces() {
  char piece[CONSOLE_PIECE + 1];
  const char *p = g_EntityText;
  const char *end = g_EntityText + EntityTextCharacters();
  while (p < end) {
    size_t n = 0;
    while (p + n < end && n < CONSOLE_PIECE) {
      if (p[n++] == '\n') break;
    }
    memcpy(piece, p, n);
    piece[n] = '\0';
    g_engfuncs.pfnServerPrint(piece);
    p += n;
  }
}

void DumpEntityText() {
  WriteEntityTextFile("tessary_mm-cur.txt", "w+");
  ConsolePrint("Map entity data:\n");
  PrintEntityTextPieces();
  ChatPrint("Map entity data dumped to file & console.\n");
}
