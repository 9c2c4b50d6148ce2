// The six channels through which the plugin speaks to the administrator
// and to the server console. Formats are always the plugin's own literals.
#ifndef TESSARY_ADMIN_OUTPUT_H
#define TESSARY_ADMIN_OUTPUT_H

#include "sdk/engine.h"

#if defined(__GNUC__)
#define TS_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TS_PRINTF(fmt, args)
#endif

enum {
  OUTPUT_BUFFER = 1024,
  MENU_CLIENT_LIMIT = 511   // characters of a menu the client keeps, across its parts
};

void ShowMenuText(const char *format, ...) TS_PRINTF(1, 2);
void ChatPrint(const char *format, ...) TS_PRINTF(1, 2);
// A chat line that must arrive, sent on the reliable channel: a notice told once.
void NoticePrint(const char *format, ...) TS_PRINTF(1, 2);
void ConsolePrint(const char *format, ...) TS_PRINTF(1, 2);
void ShowHudText(const char *format, ...) TS_PRINTF(1, 2);
void DrawBox(Vector mins, Vector maxs, int life, int red, int green, int blue);
// A line from start to end drawn with a sprite the engine has precached.
void DrawBeam(Vector start, Vector end, int sprite, int life, int red, int green, int blue);
void PlayAdminSound(const char *command);

// The text of the last chat line, as formatted (with its line break).
const char *LastChatText();

// The four sound cues.
extern const char SOUND_ERROR[];
extern const char SOUND_PLACED[];
extern const char SOUND_REMOVED[];
extern const char SOUND_SAVED[];

#endif
