// The engine's server interface: entity records, globals, the engine function
// table and the game library's hook tables, laid out as the engine has them.
#ifndef TESSARY_SDK_ENGINE_H
#define TESSARY_SDK_ENGINE_H

#include "sdk/platform.h"

struct edict_t;

// Placeholder type of the engine slots the plugin never calls.
typedef void (*ts_slot_t)(void);

// The engine and the game read and write this same memory, so adding, resizing or reordering a
// field would shift those behind it. The string_t fields are offsets to resolve with STRING, not
// pointers.
struct entvars_t {
  string_t classname;
  string_t globalname;
  Vector origin;
  Vector oldorigin;
  Vector velocity;
  Vector basevelocity;
  Vector clbasevelocity;
  Vector movedir;
  Vector angles;
  Vector avelocity;
  Vector punchangle;
  Vector v_angle;
  Vector endpos;
  Vector startpos;
  float impacttime;
  float starttime;
  int fixangle;
  float idealpitch;
  float pitch_speed;
  float ideal_yaw;
  float yaw_speed;
  int modelindex;
  string_t model;
  int viewmodel;
  int weaponmodel;
  // World-space box, derived from origin plus mins and maxs when the entity is linked: origin z
  // 100 with mins z -36 gives 64, before the engine's margin of one unit.
  Vector absmin;
  Vector absmax;
  Vector mins;
  Vector maxs;
  Vector size;
  float ltime;
  float nextthink;
  int movetype;
  int solid;
  int skin;
  int body;
  int effects;
  float gravity;
  float friction;
  int light_level;
  int sequence;
  int gaitsequence;
  float frame;
  float animtime;
  float framerate;
  byte controller[4];
  // With controller this makes six bytes, and the compiler adds two so that scale is aligned to 4.
  // Packing the struct would lose them.
  byte blending[2];
  float scale;
  int rendermode;
  float renderamt;
  Vector rendercolor;
  int renderfx;
  float health;
  float frags;
  int weapons;
  float takedamage;
  int deadflag;
  Vector view_ofs;
  int button;
  int impulse;
  edict_t * chain;
  edict_t * dmg_inflictor;
  edict_t * enemy;
  edict_t * aiment;
  edict_t * owner;
  edict_t * groundentity;
  int spawnflags;
  int flags;
  int colormap;
  int team;
  float max_health;
  float teleport_time;
  float armortype;
  float armorvalue;
  int waterlevel;
  int watertype;
  string_t target;
  string_t targetname;
  string_t netname;
  string_t message;
  float dmg_take;
  float dmg_save;
  float dmg;
  float dmgtime;
  string_t noise;
  string_t noise1;
  string_t noise2;
  string_t noise3;
  float speed;
  float air_finished;
  float pain_finished;
  float radsuit_finished;
  edict_t * pContainingEntity;
  int playerclass;
  float maxspeed;
  float fov;
  int weaponanim;
  int pushmsec;
  int bInDuck;
  // Integers in spite of the fl prefix: as floats they would keep their size but misread the same
  // bits.
  int flTimeStepSound;
  int flSwimTime;
  int flDuckTime;
  int iStepLeft;
  float flFallVelocity;
  int gamestate;
  int oldbuttons;
  int groupinfo;
  int iuser1;
  int iuser2;
  int iuser3;
  int iuser4;
  float fuser1;
  float fuser2;
  float fuser3;
  float fuser4;
  Vector vuser1;
  Vector vuser2;
  Vector vuser3;
  Vector vuser4;
  edict_t * euser1;
  edict_t * euser2;
  edict_t * euser3;
  edict_t * euser4;
};

struct link_t {
  link_t *prev;
  link_t *next;
};

// Part of the layout: 48 shorts take 96 bytes, and another count would move freetime,
// pvPrivateData and v.
enum { MAX_ENT_LEAFS = 48 };

// A slot in the engine's entity array, reused after its entity is freed. A stored pointer can come
// to name another entity, so keep the serial number beside it, as EditorState does. With 4-byte
// pointers v starts at byte 128: 24 before leafnums, 96 in it, 8 behind.
struct edict_t {
  qboolean free;
  int serialnumber;
  link_t area;
  int headnode;
  int num_leafs;
  short leafnums[MAX_ENT_LEAFS];
  float freetime;
  void *pvPrivateData;
  entvars_t v;
};

// Owned by the engine. GiveFnptrsToDll keeps a pointer, not a copy, so reads through gpGlobals
// show the current values.
struct globalvars_t {
  // Starts over with each map, so a time kept from the last one may lie far ahead; ServerActivate
  // therefore sets nextOverlayTime to 0.
  float time;
  float frametime;
  float force_retouch;
  string_t mapname;
  string_t startspot;
  float deathmatch;
  float coop;
  float teamplay;
  float serverflags;
  float found_secrets;
  Vector v_forward;
  Vector v_up;
  Vector v_right;
  float trace_allsolid;
  float trace_startsolid;
  float trace_fraction;
  Vector trace_endpos;
  Vector trace_plane_normal;
  float trace_plane_dist;
  edict_t *trace_ent;
  float trace_inopen;
  float trace_inwater;
  int trace_hitgroup;
  int trace_flags;
  int msg_entity;
  int cdAudioTrack;
  // Edict 0 is the world and 1 to maxClients are the player slots; with 32 clients other entities
  // begin at index 33.
  int maxClients;
  int maxEntities;
  const char *pStringBase;
  void *pSaveData;
  Vector vecLandmarkOffset;
};

// Filled by the trace functions through their last argument. flFraction is the part of the way
// covered: 0.25 on a 200-unit line stops at 50 units, and 1.0 means nothing was hit.
struct TraceResult {
  int fAllSolid;
  int fStartSolid;
  int fInOpen;
  int fInWater;
  float flFraction;
  Vector vecEndPos;
  float flPlaneDist;
  Vector vecPlaneNormal;
  edict_t *pHit;
  int iHitgroup;
};

struct KeyValueData {
  char *szClassName;
  char *szKeyName;
  char *szValue;
  int32 fHandled;
};

// Registering links this very struct into the engine's list through next, so it must live as long
// as the engine uses it: a static, not a local. The engine keeps value in step with string.
struct cvar_t {
  const char *name;
  const char *string;
  int flags;
  float value;
  cvar_t *next;
};

// The 155-entry engine function table. The host's copy may be longer; the
// plugin never reads or writes past these entries.
struct enginefuncs_t {
  // The number behind each entry is its index. An unused slot still has to stand here: without
  // slot 3, pfnSetSize would move from 5 to 4 and later calls would reach the wrong functions.
  int (*pfnPrecacheModel)(const char *s);  // 0
  int (*pfnPrecacheSound)(const char *s);  // 1
  void (*pfnSetModel)(edict_t *e, const char *m);  // 2
  ts_slot_t pfnModelIndex;  // 3
  ts_slot_t pfnModelFrames;  // 4
  ts_slot_t pfnSetSize;  // 5
  ts_slot_t pfnChangeLevel;  // 6
  ts_slot_t pfnGetSpawnParms;  // 7
  ts_slot_t pfnSaveSpawnParms;  // 8
  ts_slot_t pfnVecToYaw;  // 9
  ts_slot_t pfnVecToAngles;  // 10
  ts_slot_t pfnMoveToOrigin;  // 11
  ts_slot_t pfnChangeYaw;  // 12
  ts_slot_t pfnChangePitch;  // 13
  // Pass null to start and the last result to go on; the search ends with the world entity, edict
  // 0, rather than null.
  edict_t *(*pfnFindEntityByString)(edict_t *pEdictStartSearchAfter, const char *pszField, const char *pszValue);  // 14
  ts_slot_t pfnGetEntityIllum;  // 15
  edict_t *(*pfnFindEntityInSphere)(edict_t *pEdictStartSearchAfter, const float *org, float rad);  // 16
  ts_slot_t pfnFindClientInPVS;  // 17
  ts_slot_t pfnEntitiesInPVS;  // 18
  void (*pfnMakeVectors)(const float *rgflVector);  // 19
  ts_slot_t pfnAngleVectors;  // 20
  ts_slot_t pfnCreateEntity;  // 21
  ts_slot_t pfnRemoveEntity;  // 22
  // Only makes the entity with its class's object; its keys and pfnSpawn are still to come from
  // the caller. className must refer to text that lasts, as pfnAllocString gives.
  edict_t *(*pfnCreateNamedEntity)(string_t className);  // 23
  ts_slot_t pfnMakeStatic;  // 24
  ts_slot_t pfnEntIsOnFloor;  // 25
  ts_slot_t pfnDropToFloor;  // 26
  ts_slot_t pfnWalkMove;  // 27
  // Also relinks the entity for collision and visibility, which assigning v.origin alone does not
  // do.
  void (*pfnSetOrigin)(edict_t *e, const float *rgflOrigin);  // 28
  ts_slot_t pfnEmitSound;  // 29
  ts_slot_t pfnEmitAmbientSound;  // 30
  void (*pfnTraceLine)(const float *v1, const float *v2, int fNoMonsters, edict_t *pentToSkip, TraceResult *ptr);  // 31
  ts_slot_t pfnTraceToss;  // 32
  ts_slot_t pfnTraceMonsterHull;  // 33
  // hullNumber picks the size swept along the line: 0 a point, 1 a standing player, 2 a large
  // monster, 3 a crouching player.
  void (*pfnTraceHull)(const float *v1, const float *v2, int fNoMonsters, int hullNumber, edict_t *pentToSkip,
                       TraceResult *ptr);  // 34
  ts_slot_t pfnTraceModel;  // 35
  ts_slot_t pfnTraceTexture;  // 36
  ts_slot_t pfnTraceSphere;  // 37
  ts_slot_t pfnGetAimVector;  // 38
  void (*pfnServerCommand)(const char *str);  // 39
  ts_slot_t pfnServerExecute;  // 40
  void (*pfnClientCommand)(edict_t *pEdict, const char *szFmt, ...);  // 41
  ts_slot_t pfnParticleEffect;  // 42
  ts_slot_t pfnLightStyle;  // 43
  ts_slot_t pfnDecalIndex;  // 44
  ts_slot_t pfnPointContents;  // 45
  // Opens a message that the write calls fill in order and pfnMessageEnd sends; a second one must
  // not be opened in between. The client reads the fields by position, so a wrong width garbles
  // what follows.
  void (*pfnMessageBegin)(int msg_dest, int msg_type, const float *pOrigin, edict_t *ed);  // 46
  void (*pfnMessageEnd)(void);  // 47
  void (*pfnWriteByte)(int iValue);  // 48
  void (*pfnWriteChar)(int iValue);  // 49
  void (*pfnWriteShort)(int iValue);  // 50
  void (*pfnWriteLong)(int iValue);  // 51
  ts_slot_t pfnWriteAngle;  // 52
  // Sent in eighths of a unit in 16 bits: 100.3 becomes 802 and arrives as 100.25.
  void (*pfnWriteCoord)(float flValue);  // 53
  void (*pfnWriteString)(const char *sz);  // 54
  ts_slot_t pfnWriteEntity;  // 55
  void (*pfnCVarRegister)(cvar_t *pCvar);  // 56
  // Gives 0 for a cvar that does not exist, so a missing one looks the same as one set to 0.
  float (*pfnCVarGetFloat)(const char *szVarName);  // 57
  const char *(*pfnCVarGetString)(const char *szVarName);  // 58
  ts_slot_t pfnCVarSetFloat;  // 59
  ts_slot_t pfnCVarSetString;  // 60
  ts_slot_t pfnAlertMessage;  // 61
  ts_slot_t pfnEngineFprintf;  // 62
  ts_slot_t pfnPvAllocEntPrivateData;  // 63
  ts_slot_t pfnPvEntPrivateData;  // 64
  ts_slot_t pfnFreeEntPrivateData;  // 65
  ts_slot_t pfnSzFromIndex;  // 66
  // Copies the text into storage that lasts for the map and cannot be freed singly, so allocate a
  // repeated string once.
  string_t (*pfnAllocString)(const char *szValue);  // 67
  ts_slot_t pfnGetVarsOfEnt;  // 68
  ts_slot_t pfnPEntityOfEntOffset;  // 69
  int (*pfnEntOffsetOfPEntity)(const edict_t *pEdict);  // 70
  int (*pfnIndexOfEdict)(const edict_t *pEdict);  // 71
  ts_slot_t pfnPEntityOfEntIndex;  // 72
  ts_slot_t pfnFindEntityByVars;  // 73
  ts_slot_t pfnGetModelPtr;  // 74
  int (*pfnRegUserMsg)(const char *pszName, int iSize);  // 75
  ts_slot_t pfnAnimationAutomove;  // 76
  ts_slot_t pfnGetBonePosition;  // 77
  ts_slot_t pfnFunctionFromName;  // 78
  ts_slot_t pfnNameForFunction;  // 79
  ts_slot_t pfnClientPrintf;  // 80
  void (*pfnServerPrint)(const char *szMsg);  // 81
  ts_slot_t pfnCmd_Args;  // 82
  // Argument 0 is the command itself. The text lasts only while this command is handled, so copy
  // what must be kept.
  const char *(*pfnCmd_Argv)(int argc);  // 83
  int (*pfnCmd_Argc)(void);  // 84
  ts_slot_t pfnGetAttachment;  // 85
  ts_slot_t pfnCRC32_Init;  // 86
  ts_slot_t pfnCRC32_ProcessBuffer;  // 87
  ts_slot_t pfnCRC32_ProcessByte;  // 88
  ts_slot_t pfnCRC32_Final;  // 89
  ts_slot_t pfnRandomLong;  // 90
  ts_slot_t pfnRandomFloat;  // 91
  ts_slot_t pfnSetView;  // 92
  ts_slot_t pfnTime;  // 93
  ts_slot_t pfnCrosshairAngle;  // 94
  byte *(*pfnLoadFileForMe)(const char *filename, int *pLength);  // 95
  void (*pfnFreeFile)(void *buffer);  // 96
  ts_slot_t pfnEndSection;  // 97
  ts_slot_t pfnCompareFileTime;  // 98
  void (*pfnGetGameDir)(char *szGetGameDir);  // 99
  ts_slot_t pfnCvar_RegisterVariable;  // 100
  ts_slot_t pfnFadeClientVolume;  // 101
  ts_slot_t pfnSetClientMaxspeed;  // 102
  edict_t *(*pfnCreateFakeClient)(const char *netname);  // 103
  ts_slot_t pfnRunPlayerMove;  // 104
  ts_slot_t pfnNumberOfEntities;  // 105
  ts_slot_t pfnGetInfoKeyBuffer;  // 106
  ts_slot_t pfnInfoKeyValue;  // 107
  ts_slot_t pfnSetKeyValue;  // 108
  ts_slot_t pfnSetClientKeyValue;  // 109
  ts_slot_t pfnIsMapValid;  // 110
  ts_slot_t pfnStaticDecal;  // 111
  int (*pfnPrecacheGeneric)(const char *s);  // 112
  ts_slot_t pfnGetPlayerUserId;  // 113
  ts_slot_t pfnBuildSoundMsg;  // 114
  ts_slot_t pfnIsDedicatedServer;  // 115
  ts_slot_t pfnCVarGetPointer;  // 116
  ts_slot_t pfnGetPlayerWONId;  // 117
  ts_slot_t pfnInfo_RemoveKey;  // 118
  ts_slot_t pfnGetPhysicsKeyValue;  // 119
  ts_slot_t pfnSetPhysicsKeyValue;  // 120
  ts_slot_t pfnGetPhysicsInfoString;  // 121
  unsigned short (*pfnPrecacheEvent)(int type, const char *psz);  // 122
  ts_slot_t pfnPlaybackEvent;  // 123
  ts_slot_t pfnSetFatPVS;  // 124
  ts_slot_t pfnSetFatPAS;  // 125
  ts_slot_t pfnCheckVisibility;  // 126
  ts_slot_t pfnDeltaSetField;  // 127
  ts_slot_t pfnDeltaUnsetField;  // 128
  ts_slot_t pfnDeltaAddEncoder;  // 129
  ts_slot_t pfnGetCurrentPlayer;  // 130
  ts_slot_t pfnCanSkipPlayer;  // 131
  ts_slot_t pfnDeltaFindField;  // 132
  ts_slot_t pfnDeltaSetFieldByIndex;  // 133
  ts_slot_t pfnDeltaUnsetFieldByIndex;  // 134
  ts_slot_t pfnSetGroupMask;  // 135
  ts_slot_t pfnCreateInstancedBaseline;  // 136
  ts_slot_t pfnCvar_DirectSet;  // 137
  ts_slot_t pfnForceUnmodified;  // 138
  ts_slot_t pfnGetPlayerStats;  // 139
  ts_slot_t pfnAddServerCommand;  // 140
  ts_slot_t pfnVoice_GetClientListening;  // 141
  ts_slot_t pfnVoice_SetClientListening;  // 142
  ts_slot_t pfnGetPlayerAuthId;  // 143
  ts_slot_t pfnSequenceGet;  // 144
  ts_slot_t pfnSequencePickSentence;  // 145
  int (*pfnGetFileSize)(const char *filename);  // 146
  ts_slot_t pfnGetApproxWavePlayLen;  // 147
  ts_slot_t pfnIsCareerMatch;  // 148
  ts_slot_t pfnGetLocalizedStringLength;  // 149
  ts_slot_t pfnRegisterTutorMessageShown;  // 150
  ts_slot_t pfnGetTimesTutorMessageShown;  // 151
  ts_slot_t ProcessTutorMessageDecayBuffer;  // 152
  ts_slot_t ConstructTutorMessageDecayBuffer;  // 153
  ts_slot_t ResetTutorMessageDecayData;  // 154
};

enum { ENGINE_FUNCTION_COUNT = 155 };

// The game library's 50 hooks, in the engine's order.
struct DLL_FUNCTIONS {
  void (*pfnGameInit)(void);
  // A result of -1 tells the engine that the entity is not to stay, and it is freed.
  int (*pfnSpawn)(edict_t *pent);
  void (*pfnThink)(edict_t *pent);
  void (*pfnUse)(edict_t *pentUsed, edict_t *pentOther);
  void (*pfnTouch)(edict_t *pentTouched, edict_t *pentOther);
  void (*pfnBlocked)(edict_t *pentBlocked, edict_t *pentOther);
  void (*pfnKeyValue)(edict_t *pentKeyvalue, KeyValueData *pkvd);
  ts_slot_t pfnSave;
  ts_slot_t pfnRestore;
  void (*pfnSetAbsBox)(edict_t *pent);
  ts_slot_t pfnSaveWriteFields;
  ts_slot_t pfnSaveReadFields;
  ts_slot_t pfnSaveGlobalState;
  ts_slot_t pfnRestoreGlobalState;
  ts_slot_t pfnResetGlobalState;
  // 0 turns the client away with the text put in szRejectReason. Acceptance does not mean the
  // player is in the game yet; pfnClientPutInServer comes later.
  qboolean (*pfnClientConnect)(edict_t *pEntity, const char *pszName, const char *pszAddress, char *szRejectReason);
  void (*pfnClientDisconnect)(edict_t *pEntity);
  void (*pfnClientKill)(edict_t *pEntity);
  void (*pfnClientPutInServer)(edict_t *pEntity);
  void (*pfnClientCommand)(edict_t *pEntity);
  void (*pfnClientUserInfoChanged)(edict_t *pEntity, char *infobuffer);
  void (*pfnServerActivate)(edict_t *pEdictList, int edictCount, int clientMax);
  void (*pfnServerDeactivate)(void);
  void (*pfnPlayerPreThink)(edict_t *pEntity);
  void (*pfnPlayerPostThink)(edict_t *pEntity);
  void (*pfnStartFrame)(void);
  ts_slot_t pfnParmsNewLevel;
  ts_slot_t pfnParmsChangeLevel;
  ts_slot_t pfnGetGameDescription;
  ts_slot_t pfnPlayerCustomization;
  ts_slot_t pfnSpectatorConnect;
  ts_slot_t pfnSpectatorDisconnect;
  ts_slot_t pfnSpectatorThink;
  ts_slot_t pfnSys_Error;
  ts_slot_t pfnPM_Move;
  ts_slot_t pfnPM_Init;
  ts_slot_t pfnPM_FindTextureType;
  ts_slot_t pfnSetupVisibility;
  ts_slot_t pfnUpdateClientData;
  ts_slot_t pfnAddToFullPack;
  ts_slot_t pfnCreateBaseline;
  ts_slot_t pfnRegisterEncoders;
  ts_slot_t pfnGetWeaponData;
  ts_slot_t pfnCmdStart;
  ts_slot_t pfnCmdEnd;
  ts_slot_t pfnConnectionlessPacket;
  ts_slot_t pfnGetHullBounds;
  ts_slot_t pfnCreateInstancedBaselines;
  ts_slot_t pfnInconsistentFile;
  ts_slot_t pfnAllowLagCompensation;
};

struct NEW_DLL_FUNCTIONS {
  void (*pfnOnFreeEntPrivateData)(edict_t *pEnt);
  ts_slot_t pfnGameShutdown;
  ts_slot_t pfnShouldCollide;
  ts_slot_t pfnCvarValue;
  ts_slot_t pfnCvarValue2;
};

// Flags and message constants used by the plugin.
enum {
  SOLID_NOT = 0,
  FL_DUCKING = 1 << 14,   // the player crouches: its origin is 18 below the standing one
  FL_SPECTATOR = 1 << 26,
  // The engine is to free the entity, but its edict stays in use until then, so one that looks
  // live may carry this bit.
  FL_KILLME = 1 << 30,
  EF_NODRAW = 128,
  MSG_ONE = 1,
  MSG_ONE_UNRELIABLE = 8,
  SVC_TEMPENTITY = 23,
  TE_BEAMPOINTS = 0,
  TE_TEXTMESSAGE = 29,
  TE_BOX = 31,
  kRenderTransAlpha = 4,
  FCVAR_EXTDLL = 1 << 3,
  INTERFACE_VERSION = 140,
  ENGINE_INTERFACE_VERSION = 138,
  // The most bytes one user message may carry; going over it stops the server with an error.
  MAX_USER_MSG_DATA = 192
};

#endif
