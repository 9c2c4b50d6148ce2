#include "admin/output.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "shell/editor.h"
#include "shell/services.h"
#include "shell/text.h"

const char SOUND_ERROR[] = "play items/suitchargeno1.wav\n";
const char SOUND_PLACED[] = "play weapons/mine_deploy.wav\n";
const char SOUND_REMOVED[] = "play weapons/reload1.wav\n";
const char SOUND_SAVED[] = "play buttons/bell1.wav\n";

static char g_ChatBuffer[OUTPUT_BUFFER];
static char g_MenuBuffer[OUTPUT_BUFFER];
static char g_ConsoleBuffer[OUTPUT_BUFFER];
static char g_HudBuffer[OUTPUT_BUFFER];

// The engine refuses a user message whose fields exceed 192 bytes.
enum {
  MENU_HEADER_BYTES = 2 + 1 + 1,   // keys, display time, "more follows"
  MENU_PIECE = MAX_USER_MSG_DATA - MENU_HEADER_BYTES - 1,
  CHAT_LINE_LIMIT = MAX_USER_MSG_DATA - 1 - 1
};

static bool g_ShowMenuRegistered;
static int g_ShowMenuRegisteredId;

static bool AdminIsValid() {
  return IsValidEntity(g_Editor.pAdmin);
}

static void FormatInto(char *buffer, const char *format, va_list args) {
  // vsnprintf cuts a long text at the buffer's end.
  if (vsnprintf(buffer, OUTPUT_BUFFER, format, args) < 0) buffer[0] = '\0';
}

// The host knows only the game's own messages, so the plugin registers
// "ShowMenu" at most once and falls back on that registration's id.
static void RegisterShowMenuIfUnknown() {
  int id = gpMetaUtilFuncs->pfnGetUserMsgID(PLID, "ShowMenu", NULL);
  if (id == 0 && !g_ShowMenuRegistered) {
    g_ShowMenuRegistered = true;
    g_ShowMenuRegisteredId = g_engfuncs.pfnRegUserMsg("ShowMenu", -1);
  }
}

static void SendMenuPiece(int id, const char *piece, bool moreFollows) {
  g_engfuncs.pfnMessageBegin(MSG_ONE, id, NULL, g_Editor.pAdmin);
  g_engfuncs.pfnWriteShort(0xFFFF);
  g_engfuncs.pfnWriteChar(-1);
  g_engfuncs.pfnWriteByte(moreFollows ? 1 : 0);
  g_engfuncs.pfnWriteString(piece);
  g_engfuncs.pfnMessageEnd();
}

void ShowMenuText(const char *format, ...) {
  if (!AdminIsValid()) return;
  RegisterShowMenuIfUnknown();
  va_list args;
  va_start(args, format);
  FormatInto(g_MenuBuffer, format, args);
  va_end(args);
  int id = gpMetaUtilFuncs->pfnGetUserMsgID(PLID, "ShowMenu", NULL);
  if (id == 0) id = g_ShowMenuRegisteredId;
  if (id == 0) return;
  // A long menu goes out in consecutive parts that the client joins, and
  // the client keeps no more than MENU_CLIENT_LIMIT characters of them.
  size_t length = Utf8Prefix(g_MenuBuffer, strlen(g_MenuBuffer), MENU_CLIENT_LIMIT);
  size_t at = 0;
  char piece[MENU_PIECE + 1];
  do {
    size_t n = length - at < (size_t)MENU_PIECE ? length - at : (size_t)MENU_PIECE;
    memcpy(piece, g_MenuBuffer + at, n);
    piece[n] = '\0';
    at += n;
    SendMenuPiece(id, piece, at < length);
  } while (at < length);
}

// The line is cut so that its message stays within the engine's limit,
// between characters and keeping its line break.
static void CutChatLine(char *line, const char *text) {
  size_t n = strlen(text);
  if (n <= CHAT_LINE_LIMIT) {
    memcpy(line, text, n + 1);
    return;
  }
  bool lineBreak = text[n - 1] == '\n';
  size_t keep = Utf8Prefix(text, n, CHAT_LINE_LIMIT - (lineBreak ? 1 : 0));
  memcpy(line, text, keep);
  if (lineBreak) line[keep++] = '\n';
  line[keep] = '\0';
}

// The chat buffer's text to the administrator, or to the console without one.
static void SendChatLine(int destination) {
  if (g_Editor.pAdmin == NULL) {
    g_engfuncs.pfnServerPrint(g_ChatBuffer);
    return;
  }
  char line[CHAT_LINE_LIMIT + 1];
  CutChatLine(line, g_ChatBuffer);
  int id = gpMetaUtilFuncs->pfnGetUserMsgID(PLID, "SayText", NULL);
  g_engfuncs.pfnMessageBegin(destination, id, NULL, g_Editor.pAdmin);
  g_engfuncs.pfnWriteByte(g_engfuncs.pfnIndexOfEdict(g_Editor.pAdmin));
  g_engfuncs.pfnWriteString(line);
  g_engfuncs.pfnMessageEnd();
}

void ChatPrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(g_ChatBuffer, format, args);
  va_end(args);
  SendChatLine(MSG_ONE_UNRELIABLE);
}

void NoticePrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(g_ChatBuffer, format, args);
  va_end(args);
  SendChatLine(MSG_ONE);
}

const char *LastChatText() {
  return g_ChatBuffer;
}

void ConsolePrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatInto(g_ConsoleBuffer, format, args);
  va_end(args);
  g_engfuncs.pfnServerPrint(g_ConsoleBuffer);
}

void ShowHudText(const char *format, ...) {
  if (!AdminIsValid()) return;
  va_list args;
  va_start(args, format);
  FormatInto(g_HudBuffer, format, args);
  va_end(args);
  g_engfuncs.pfnMessageBegin(MSG_ONE_UNRELIABLE, SVC_TEMPENTITY, NULL, g_Editor.pAdmin);
  g_engfuncs.pfnWriteByte(TE_TEXTMESSAGE);
  g_engfuncs.pfnWriteByte(1);       // text channel
  g_engfuncs.pfnWriteShort(0);      // x: left edge
  g_engfuncs.pfnWriteShort(0);      // y: top edge
  g_engfuncs.pfnWriteByte(0);       // effect: fade in, hold, fade out
  static const int colours[8] = {128, 0, 0, 1, 255, 255, 255, 1};
  for (int i = 0; i < 8; i++) g_engfuncs.pfnWriteByte(colours[i]);
  g_engfuncs.pfnWriteShort(256);    // fade-in 1.0 s
  g_engfuncs.pfnWriteShort(256);    // fade-out 1.0 s
  g_engfuncs.pfnWriteShort(128);    // hold 0.5 s
  g_engfuncs.pfnWriteString(g_HudBuffer);
  g_engfuncs.pfnMessageEnd();
}

// A temporary entity of two points to the administrator alone; its other
// fields follow.
static void BeginTwoPointEffect(int type, const Vector &a, const Vector &b) {
  g_engfuncs.pfnMessageBegin(MSG_ONE_UNRELIABLE, SVC_TEMPENTITY, NULL, g_Editor.pAdmin);
  g_engfuncs.pfnWriteByte(type);
  const float coords[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
  for (int k = 0; k < 6; k++) g_engfuncs.pfnWriteCoord(coords[k]);
}

void DrawBox(Vector mins, Vector maxs, int life, int red, int green, int blue) {
  if (!AdminIsValid()) return;
  BeginTwoPointEffect(TE_BOX, mins, maxs);
  g_engfuncs.pfnWriteShort(life);
  g_engfuncs.pfnWriteByte(red);
  g_engfuncs.pfnWriteByte(green);
  g_engfuncs.pfnWriteByte(blue);
  g_engfuncs.pfnMessageEnd();
}

void DrawBeam(Vector start, Vector end, int sprite, int life, int red, int green, int blue) {
  if (!AdminIsValid()) return;
  BeginTwoPointEffect(TE_BEAMPOINTS, start, end);
  g_engfuncs.pfnWriteShort(sprite);
  g_engfuncs.pfnWriteByte(0);      // starting frame
  g_engfuncs.pfnWriteByte(0);      // frame rate
  g_engfuncs.pfnWriteByte(life);   // tenths of a second
  g_engfuncs.pfnWriteByte(10);     // width, tenths of a unit
  g_engfuncs.pfnWriteByte(0);      // noise
  g_engfuncs.pfnWriteByte(red);
  g_engfuncs.pfnWriteByte(green);
  g_engfuncs.pfnWriteByte(blue);
  g_engfuncs.pfnWriteByte(255);    // brightness
  g_engfuncs.pfnWriteByte(0);      // scroll speed
  g_engfuncs.pfnMessageEnd();
}

void PlayAdminSound(const char *command) {
  g_engfuncs.pfnClientCommand(g_Editor.pAdmin, "%s", command);
}
