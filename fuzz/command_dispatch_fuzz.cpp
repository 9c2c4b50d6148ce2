// Command dispatch: arbitrary command names and arguments (any bytes, any
// length) from the administrator, other clients, the world and no entity at
// all, between frames, moves, disconnects and map restarts. Every command
// gets the result code its routing gives (one of the two), and the menu
// moves exactly as the state machine says and never leaves its values.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/stub_engine.h"
#include "mapdata/lumpstore.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "tests/support/bsp_fixture.h"

namespace {

// The slot values are edict indexes, passed as they stand to stub::Connect and stub::Edict. A run
// ends after 48 steps even when input is left.
enum { kMaxSteps = 48, kAdminSlot = 1, kOtherSlot = 2 };

struct MapEntity {
  const char* classname;
  float x, y, z;
};
// Must agree with kEntityText in class and origin. The worldspawn block has no row here, since
// LoadMap brings up the world by its own call.
const MapEntity kEntities[] = {
  {"info_player_start", 0, 0, 36},      {"info_player_deathmatch", 256, 0, 36},
  {"info_vip_start", 0, 512, 36},       {"armoury_entity", -128, 64, 0},
  {"func_buyzone", 0, 0, 0},
};
const char kEntityText[] =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 36\"\n}\n"
    "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"256 0 36\"\n}\n"
    "{\n\"classname\" \"info_vip_start\"\n\"origin\" \"0 512 36\"\n}\n"
    "{\n\"origin\" \"-128 64 0\"\n\"item\" \"14\"\n\"classname\" \"armoury_entity\"\n}\n"
    "{\n\"model\" \"*1\"\n\"classname\" \"func_buyzone\"\n}\n";

// Near misses matter as much as real names: "slot11", "slotx" and "slot" still count as keys by
// their first four letters, while "Slot1", "MENUSELECT" and "menuselect2" do not.
const char* const kNames[] = {
  "menuselect", "slot1", "slot2", "slot3", "slot4", "slot5", "slot6", "slot7", "slot8", "slot9", "slot10",
  "slot0", "slot11", "slotx", "slot", "dumpent", "Slot1", "MENUSELECT", "dumpent ", "say", "", "menuselect2",
};
const char* const kArguments[] = {"1", "2", "3", "4", "5", "6", "0", "12abc", " 3", "-1", "+4", "99999999999", ""};

struct World {
  bool adminConnected = false;
};

// Index 0 is the world, which counts as no entity here.
bool IsValid(const edict_t* e) { return e != nullptr && stub::IndexOf(e) > 0; }

// Used for the first start and for every restart, so the map image must be set and the old
// entities gone before the call.
void LoadMap(World* w) {
  for (const MapEntity& e : kEntities) (void)stub::Spawn(e.classname, e.x, e.y, e.z);
  FUZZ_CHECK(stub::SpawnWorld() == MRES_IGNORED, "Spawn must let the game run");
  FUZZ_CHECK(stub::ActivateMap() == MRES_IGNORED, "ServerActivate must let the game run");
  FUZZ_CHECK(g_MapLoaded, "the fixed map was refused");
  FUZZ_CHECK(g_Editor.menuState == MENU_MAIN && g_Editor.menuDirty, "a map start shows the main menu");
  w->adminConnected = stub::Connect(kAdminSlot, "loopback");
  FUZZ_CHECK(w->adminConnected, "the host's client was refused");
  FUZZ_CHECK(!stub::Connect(kOtherSlot, "127.0.0.1:27005"), "a second local client was admitted");
}

// The engine runs a queued "restart": map end, the entities go, map start,
// every client connects again.
void RunServerCommands(World* w) {
  // Taken out of the log first, so that the loop does not walk a list that the map end and start
  // could add to.
  std::vector<std::string> commands = stub::Log().serverCommands;
  stub::Log().serverCommands.clear();
  for (const std::string& c : commands) {
    FUZZ_CHECK(c == "restart\n", "unexpected server command \"%s\"", c.c_str());
    FUZZ_CHECK(stub::DeactivateMap() == MRES_IGNORED, "ServerDeactivate must let the game run");
    // Starts behind the world and the client edicts, which outlive a restart; LoadMap then spawns
    // the fixed entities afresh.
    for (int i = stub::kClients + 1; i < stub::kMaxEdicts; i++) stub::Edict(i)->v.flags |= FL_KILLME;
    stub::FreeKilledEntities();
    LoadMap(w);
  }
}

// A second reckoning of the menu choice, to hold against the plugin's. "slot1" to "slot9" give
// their digit and "slot10" gives 0; other names, "slot11" included, read the first argument as
// atoi would, and a missing one gives 0.
int ChoiceOf(const std::string& name, const std::vector<std::string>& words) {
  if (name == "slot10") return 0;
  if (name.size() == 5 && name.compare(0, 4, "slot") == 0 && name[4] >= '1' && name[4] <= '9') return name[4] - '0';
  std::string argument = words.size() > 1 ? words[1] : "";
  size_t i = 0;
  while (i < argument.size() && std::strchr(" \t\n\v\f\r", argument[i])) i++;
  bool negative = false;
  // One sign at most: "+4" gives 4, but "--1" stops at the second sign and gives 0.
  if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) negative = argument[i++] == '-';
  // Digits stop counting once the value reaches ten thousand million, so it cannot pass
  // 99999999999: far from overflowing, yet still beyond int, so that the clamps below see it.
  long long value = 0;
  for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; i++)
    if (value < 10000000000LL) value = value * 10 + (argument[i] - '0');
  if (negative) value = -value;
  if (value > 2147483647LL) return 2147483647;   // atoi is undefined there; the plugin saturates
  if (value < -2147483648LL) return (int)-2147483648LL;
  return (int)value;
}

// Choice 4 depends on the selection, and SendCommand asks after the command has run, so it is the
// selection the command left that counts.
int NextMainState(int choice) {
  switch (choice) {
    case 1: return MENU_ADD_SPAWN;
    case 3: return MENU_ADD_ITEM;
    case 4: return IsValid(g_Editor.pSelected) ? MENU_CONFIRM_REMOVE : MENU_MAIN;
    case 5: return MENU_CONFIRM_RELOAD;
    case 6: return MENU_CONFIRM_SAVE;
    default: return MENU_MAIN;
  }
}

// Gives none to three words. A count of zero sends a command without even a name.
std::vector<std::string> CommandWords(fuzz::Input& in) {
  std::vector<std::string> words;
  int count = in.Byte() % 4;
  for (int i = 0; i < count; i++) {
    bool known = in.Bit();
    if (i == 0)
      words.push_back(known ? kNames[in.Byte() % (sizeof(kNames) / sizeof(kNames[0]))] : in.Text(600));
    else
      words.push_back(known ? kArguments[in.Byte() % (sizeof(kArguments) / sizeof(kArguments[0]))] : in.Text(64));
  }
  return words;
}

// Kinds run from 0 to 7, so half of them fall to the default and come from the administrator's
// edict.
edict_t* Sender(int kind) {
  switch (kind) {
    case 0: return nullptr;
    case 1: return stub::Edict(0);                    // the world: offset 0
    case 2: return stub::Edict(kOtherSlot);           // a client that is not the administrator
    case 3: return stub::Edict(stub::kClients + 1);   // some entity
    default: return stub::Edict(kAdminSlot);
  }
}

void SendCommand(World* w, fuzz::Input& in) {
  edict_t* sender = Sender(in.Byte() % 8);
  std::vector<std::string> words = CommandWords(in);
  stub::SetArgs(words);
  // The cut changes no expectation: the tests below compare with names of at most ten characters
  // or look at the first four.
  std::string name = (words.empty() ? std::string() : words[0]).substr(0, 255);
  edict_t* admin = stub::Edict(kAdminSlot);
  // The edict is there even when the seat is empty, so the pointer alone does not prove an
  // administrator.
  bool fromAdmin = IsValid(sender) && w->adminConnected && sender == admin;
  bool aside = (admin->v.flags & FL_SPECTATOR) || (admin->v.effects & EF_NODRAW);
  bool key = name == "menuselect" || name.compare(0, 4, "slot") == 0;
  // The order decides: a stranger's command is swallowed whatever its name, and an administrator
  // who is aside has even "dumpent" passed on. Otherwise "slot3" passes and "say" is swallowed.
  int expected = !fromAdmin ? MRES_SUPERCEDE : aside ? MRES_IGNORED : name == "dumpent" ? MRES_SUPERCEDE
               : key ? MRES_IGNORED : MRES_SUPERCEDE;
  // State and choice are taken before the command runs, as the command may change the menu.
  int before = g_Editor.menuState;
  int choice = ChoiceOf(name, words);
  int mres = stub::Command(sender);
  FUZZ_CHECK(mres == expected, "\"%s\" from %d gave result %d, not %d", name.c_str(), stub::IndexOf(sender), mres,
             expected);
  int after = g_Editor.menuState;
  if (fromAdmin && !aside && key && name != "dumpent") {
    // From the main menu "slot3" leads to MENU_ADD_ITEM; from there any key, whatever its choice,
    // leads back to MENU_MAIN. A state outside both ranges stays put. This relies on the order of
    // the menu constants.
    int want = before == MENU_MAIN ? NextMainState(choice)
             : before >= MENU_ADD_SPAWN && before <= MENU_CONFIRM_SAVE ? MENU_MAIN : before;
    FUZZ_CHECK(after == want, "key \"%s\" choice %d moved the menu from %d to %d, not %d", name.c_str(), choice,
               before, after, want);
    if (before >= MENU_MAIN && before <= MENU_CONFIRM_SAVE)
      FUZZ_CHECK(g_Editor.menuDirty, "a handled key leaves the menu to be sent");
  } else {
    FUZZ_CHECK(after == before, "\"%s\" moved the menu from %d to %d", name.c_str(), before, after);
  }
}

void Move(fuzz::Input& in) {
  edict_t* admin = stub::Edict(kAdminSlot);
  // Braced values are evaluated left to right, so the same input always gives the same x, y and z.
  admin->v.origin = Vector{in.Coordinate(), in.Coordinate(), in.Coordinate()};
  admin->v.angles = Vector{(float)in.S16() / 100.0f, (float)in.S16() / 100.0f, 0.0f};
  admin->v.v_angle = admin->v.angles;
  stub::ScriptedTrace trace;
  trace.fraction = 0.5f;
  trace.end[0] = in.Coordinate();
  trace.end[1] = in.Coordinate();
  trace.normal[2] = (float)in.Byte() / 255.0f;
  stub::SetNextTrace(trace);
}

// adminConnected is the fuzzer's own record of the seat, which CheckState compares with
// g_Editor.pAdmin.
void ToggleSeat(World* w) {
  if (w->adminConnected) {
    stub::Disconnect(kAdminSlot);
    w->adminConnected = false;
  } else {
    w->adminConnected = stub::Connect(kAdminSlot, "loopback");
    FUZZ_CHECK(w->adminConnected, "the host's client was refused a free seat");
  }
}

void CheckState(const World& w) {
  FUZZ_CHECK(g_Editor.menuState >= MENU_NONE && g_Editor.menuState <= MENU_CONFIRM_SAVE, "menu state %d",
             g_Editor.menuState);
  if (g_Editor.menuState == MENU_CONFIRM_REMOVE)
    FUZZ_CHECK(IsValid(g_Editor.pSelected), "the removal is confirmed without a selection");
  FUZZ_CHECK(g_Editor.pAdmin == (w.adminConnected ? stub::Edict(kAdminSlot) : nullptr), "the administrator's seat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stub::Install();
  stub::ResetWorld();
  fixture::Map map;
  map.SetEntities(kEntityText);
  fixture::Bytes image = map.Build();
  stub::SetMapImage(image.data(), image.size());
  World w;
  LoadMap(&w);
  fuzz::Input in(data, size);
  // A step begun on the last byte reads zeros for the rest, so a lone 5 moves the administrator to
  // the origin.
  for (int step = 0; step < kMaxSteps && !in.Empty(); step++) {
    switch (in.Byte() % 8) {
      case 0: case 1: case 2: case 3: SendCommand(&w, in); break;
      case 4: FUZZ_CHECK(stub::Frame(0.25f) == MRES_IGNORED, "StartFrame must let the game run"); break;
      case 5: Move(in); break;
      case 6: {
        uint8_t bits = in.Byte();
        edict_t* admin = stub::Edict(kAdminSlot);
        // Both fields are overwritten whole, so a later byte with the two low bits clear brings
        // the administrator back from aside.
        admin->v.flags = (bits & 1) ? FL_SPECTATOR : 0;
        admin->v.effects = (bits & 2) ? EF_NODRAW : 0;
        break;
      }
      default: ToggleSeat(&w); break;
    }
    // A queued restart is played out before the check, so the state after it is checked too;
    // clearing the log earlier could lose the command.
    RunServerCommands(&w);
    CheckState(w);
    stub::ClearLog();
  }
  stub::DeactivateMap();
  return 0;
}
