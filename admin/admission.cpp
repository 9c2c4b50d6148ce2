// Who may connect: the host's own local client, alone; never a bot.
#include <string.h>

#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/text.h"

static const char *const g_SlotBinds[] = {
  "bind \"6\" \"slot6\"\n", "bind \"7\" \"slot7\"\n", "bind \"8\" \"slot8\"\n",
  "bind \"9\" \"slot9\"\n", "bind \"0\" \"slot10\"\n",
};

static bool IsLocalAddress(const char *address) {
  return strcmp(address, "loopback") == 0 || strcmp(address, "127.0.0.1:27005") == 0;
}

static qboolean RefuseConnection(char *szRejectReason) {
  CopyText(szRejectReason, 128, "The administrator is editing this map. Please come back later.\n");
  SetResult(MRES_SUPERCEDE);
  return 0;
}

qboolean ClientConnect(edict_t *pEntity, const char * /*pszName*/, const char *pszAddress, char *szRejectReason) {
  // The engine gives a slot to a new connection without always saying that
  // the old one left: a connection on the administrator's own slot ends
  // that session, and the newcomer is judged as a first connection.
  if (pEntity == g_Editor.pAdmin) g_Editor.pAdmin = NULL;
  if (IsValidEntity(g_Editor.pAdmin) || !IsLocalAddress(pszAddress)) return RefuseConnection(szRejectReason);
  g_Editor.pAdmin = pEntity;
  g_Editor.adminInGame = false;
  g_Editor.adminPutInTime = -1.0f;
  g_Editor.mapNoticeDue = true;
  if (g_Editor.bindSlotKeys) {
    for (size_t i = 0; i < sizeof(g_SlotBinds) / sizeof(g_SlotBinds[0]); i++)
      g_engfuncs.pfnClientCommand(pEntity, "%s", g_SlotBinds[i]);
  }
  SetResult(MRES_IGNORED);
  return 0;
}

// A client signing on drops what is sent to it, and one just put in may not
// take messages yet: the notices wait for a sign of the client (see frame).
void ClientPutInServer(edict_t *pEntity) {
  if (pEntity != NULL && pEntity == g_Editor.pAdmin) g_Editor.adminPutInTime = gpGlobals->time;
  SetResult(MRES_IGNORED);
}

void ClientDisconnect(edict_t *pEntity) {
  if (pEntity == g_Editor.pAdmin) g_Editor.pAdmin = NULL;
  SetResult(MRES_IGNORED);
}

edict_t *CreateFakeClient(const char * /*netname*/) {
  SetResult(MRES_SUPERCEDE);
  return NULL;
}
