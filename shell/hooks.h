// The hook functions the plugin hands to the host.
#ifndef TESSARY_SHELL_HOOKS_H
#define TESSARY_SHELL_HOOKS_H

#include "sdk/engine.h"

// Spawn starts the precache list afresh at worldspawn, and the Precache hooks then keep it in
// pairs: the plain one can hold back a new name before the engine sees it, and its _Post partner
// records the name once the engine has given an index. SetModel obeys the same hold.
int Spawn(edict_t *pent);
qboolean ClientConnect(edict_t *pEntity, const char *pszName, const char *pszAddress, char *szRejectReason);
void ClientPutInServer(edict_t *pEntity);
void ClientDisconnect(edict_t *pEntity);
void ClientCommand(edict_t *pEntity);
void ServerActivate(edict_t *pEdictList, int edictCount, int clientMax);
void ServerDeactivate();
void StartFrame();
edict_t *CreateFakeClient(const char *netname);
int PrecacheModel(const char *s);
int PrecacheSound(const char *s);
unsigned short PrecacheEvent(int type, const char *psz);
int PrecacheGeneric(const char *s);
int PrecacheModel_Post(const char *s);
int PrecacheSound_Post(const char *s);
unsigned short PrecacheEvent_Post(int type, const char *psz);
int PrecacheGeneric_Post(const char *s);
void SetModel(edict_t *e, const char *m);
void OnFreeEntPrivateData_Post(edict_t *pEnt);

#endif
