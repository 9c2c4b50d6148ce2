/*
 * Keeps map changes in a ring of records, with their old texts packed in one buffer in the same
 * order. RecordChange opens a record, evicting from the oldest end until both fit, and the noting
 * functions then fill it through the returned pointer. The oldest record owns the front of the
 * buffer and the latest its tail, so both ends must change together.
 */
#include "editing/history.h"

#include <string.h>

#include "admin/output.h"
#include "shell/text.h"

static Change g_Changes[HISTORY_CHANGES];
static int g_Oldest;   // index of the oldest change
static int g_Count;

// The old texts, oldest first, back to back.
static char g_Text[HISTORY_TEXT];
static int32_t g_TextUsed;

void ForgetChanges() {
  g_Oldest = 0;
  g_Count = 0;
  g_TextUsed = 0;
}

static Change &At(int k) {
  // Wraps an age into a slot: with the oldest at 95, k = 1 gives (95 + 1) % 96 = 0.
  return g_Changes[(g_Oldest + k) % HISTORY_CHANGES];
}

// Forgets the oldest change and moves the texts after its own down.
static void ForgetOldest() {
  Change &oldest = At(0);
  int32_t freed = oldest.oldBytes;
  g_Oldest = (g_Oldest + 1) % HISTORY_CHANGES;
  g_Count--;
  if (freed == 0) return;
  memmove(g_Text, g_Text + freed, (size_t)(g_TextUsed - freed));
  g_TextUsed -= freed;
  // g_Oldest has already advanced, so this visits only the survivors. With 300 bytes freed, a text
  // kept at 300 is now at 0.
  for (int k = 0; k < g_Count; k++) At(k).keptAt -= freed;
}

Change *RecordChange(ChangeKind kind, int32_t textAt, const char *oldText, int32_t oldBytes) {
  // Refused before any eviction, so a text that could never fit costs no history.
  if (oldBytes < 0 || oldBytes > HISTORY_TEXT) return NULL;
  while (g_Count > 0 && (g_Count == HISTORY_CHANGES || g_TextUsed + oldBytes > HISTORY_TEXT)) ForgetOldest();
  Change &c = At(g_Count);
  g_Count++;
  c.kind = kind;
  c.lineCount = 0;
  c.entityCount = 0;
  memset(&c.before, 0, sizeof(c.before));
  c.textAt = textAt;
  c.oldBytes = oldBytes;
  c.keptAt = g_TextUsed;
  if (oldBytes > 0 && oldText != NULL) memcpy(g_Text + g_TextUsed, oldText, (size_t)oldBytes);
  if (oldBytes > 0 && oldText == NULL) memset(g_Text + g_TextUsed, 0, (size_t)oldBytes);
  g_TextUsed += oldBytes;
  return &c;
}

void AddChangeLine(Change *c, const char *line) {
  if (c->lineCount >= CHANGE_LINES) return;
  char *kept = c->lines[c->lineCount++];
  CopyText(kept, CHANGE_LINE, line);
  size_t n = strlen(kept);
  if (n > 0 && kept[n - 1] == '\n') kept[n - 1] = '\0';
}

void NoteChangeLine(Change *c) {
  AddChangeLine(c, LastChatText());
}

void NoteChangedEntity(Change *c, int identity, int32_t start, int32_t length) {
  if (c->entityCount >= CHANGE_ENTITIES) return;
  c->entities[c->entityCount++] = ChangedEntity{identity, start, length, 0, 0, Vector{0.0f, 0.0f, 0.0f}};
}

bool NoteRewrittenEntity(Change *c, int identity, const TextBlock &now, const char *old, int32_t oldLength,
                         int32_t keptOffset, const Vector &origin) {
  if (c->entityCount >= CHANGE_ENTITIES || keptOffset < 0 || keptOffset + oldLength > c->oldBytes) return false;
  memcpy(g_Text + c->keptAt + keptOffset, old, (size_t)oldLength);
  c->entities[c->entityCount++] =
      ChangedEntity{identity, now.start, now.end - now.start, keptOffset, oldLength, origin};
  return true;
}

Change *LatestChange() {
  return g_Count > 0 ? &At(g_Count - 1) : NULL;
}

// Points into the shared store: a later RecordChange may shift or overwrite the text.
const char *OldTextOf(const Change *c) {
  return g_Text + c->keptAt;
}

void DropLatestChange() {
  if (g_Count == 0) return;
  // The latest text is the tail, so lowering the mark frees it without moving others. Changes
  // evicted to make room for it stay forgotten.
  g_TextUsed -= At(g_Count - 1).oldBytes;
  g_Count--;
}
