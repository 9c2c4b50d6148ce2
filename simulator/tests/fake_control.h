// The control block of the fake plugin: the tests set what each hook does and
// read back what the plugin saw. Exported by the plugin as "fake_control".
#ifndef TESSARY_SIMULATOR_TESTS_FAKE_CONTROL_H
#define TESSARY_SIMULATOR_TESTS_FAKE_CONTROL_H

#include "simulator/abi_layout.h"

namespace fake {

// What StartFrame does besides answering (to drive the engine from plugin code).
enum FrameAction : int {
  kNothing = 0,
  kCreateStaticClassEntity = 1,   // classname = its own static text minus pStringBase
  kCreateAllocatedClassEntity = 2,  // classname from pfnAllocString
};

// What ClientCommand does besides answering.
enum CommandAction : int {
  kNoCommandAction = 0,
  kSpawnArmouryThroughGame = 1,   // pfnCreateNamedEntity, the game's KeyValue ("item" "10") and Spawn
};

struct Control {
  int mres[hlabi::dll::kSlots];     // written into mres by each hook; 0 leaves mres unset
  int ret[hlabi::dll::kSlots];      // what int-returning hooks return
  int calls[hlabi::dll::kSlots];    // hook calls per slot
  int fakeClientMres;
  int fakeClientCalls;
  int precacheEventMres;          // the pfnPrecacheEvent hook: what it answers, how often it ran
  int precacheEventCalls;
  char rejectReason[128];
  char ifvers[16];
  int frameAction;
  char worldSpawnPrecache[64];    // precached from the worldspawn Spawn hook when set
  int createdIndex;               // edict index of what a frame action created
  int commandAction;
  int gameSpawnsReturned;         // the command action's game Spawn came back
  // Seen by the entry points.
  char order[64];                 // one letter per entry point call, in order
  char queryVersion[32];
  int mutilWasGiven;
  int dllTableWasZero;
  int engineTableWasZero;
  int entityApiVersionIn;
  int engineVersionIn;
  int exportedGetterCalls;        // the exported GetEntityAPI2 decoy (hosts never call it by name)
  char firstSpawnClass[64];
  char argv0[32], argv1[32], args[64];   // what Cmd_Argv/Cmd_Args said in the last ClientCommand
  int argc;
  int detachResult;
  // NEW_DLL_FUNCTIONS pfnOnFreeEntPrivateData, pre hook and post hook (from
  // the _Post getter of META_FUNCTIONS): what each answers (0 leaves mres
  // unset), how often each ran, the status the post hook was told.
  int onFreeMres;
  int onFreePostMres;
  int onFreeCalls;
  int onFreePostCalls;
  int onFreePostStatus;
  int onFreeLastEdict;
  // The post hook sets this edict's pvPrivateData to NULL (0: none), so the
  // engine frees nothing of it.
  int keepObjectOf;
};

}  // namespace fake

#endif
