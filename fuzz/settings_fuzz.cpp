// Settings: arbitrary values for the thirteen type settings, read at a world
// spawn. Every table field stays terminated within its capacity and holds
// what the grammar gives (fields cut at ';', empty fields absent, missing
// members kept from before, texts cut to their capacity, colours read like
// atoi); a spawning entity of a configured class gets each matching row's
// model; the two menus built from the tables fit the engine's messages and
// read as the tables say.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "admin/menu.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/stub_engine.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/settings.h"

namespace {

// The tables as the grammar says they must be; like the plugin's, they live
// as long as the process and start empty.
struct Tables {
  std::string spawnClass[5], spawnModel[5];
  std::string itemName[5], itemCount[5], itemItem[5];
  std::string zoneClass[6];
  int zoneColour[6][3] = {};
};
Tables g_Expected;

std::vector<std::string> Fields(const std::string& value) {
  std::string work = value.substr(0, 127);
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < work.size()) {
    size_t end = work.find(';', at);
    if (end == std::string::npos) end = work.size();
    if (end > at) fields.push_back(work.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

int Atoi(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
    if (value < 10000000000LL) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  // Out of range atoi is undefined; the plugin saturates.
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483648LL) return (int)-2147483648LL;
  return (int)value;
}

void Store(std::string* member, const std::string& field, size_t capacity) {
  *member = field.substr(0, capacity - 1);
}

void ApplyGrammar(const std::string values[13]) {
  Tables& t = g_Expected;
  for (int row = 1; row <= 4; row++) {
    std::vector<std::string> f = Fields(values[row - 1]);
    if (f.size() > 0) Store(&t.spawnClass[row], f[0], 256);
    if (f.size() > 1) Store(&t.spawnModel[row], f[1], 256);
  }
  for (int row = 1; row <= 4; row++) {
    std::vector<std::string> f = Fields(values[3 + row]);
    if (f.size() > 0) Store(&t.itemName[row], f[0], 96);
    if (f.size() > 1) Store(&t.itemCount[row], f[1], 32);
    if (f.size() > 2) Store(&t.itemItem[row], f[2], 32);
  }
  for (int row = 1; row <= 5; row++) {
    std::vector<std::string> f = Fields(values[7 + row]);
    if (f.size() > 0) Store(&t.zoneClass[row], f[0], 256);
    for (int c = 0; c < 3; c++)
      if (f.size() > (size_t)(1 + c)) t.zoneColour[row][c] = Atoi(f[1 + c]);
  }
}

void CheckField(const char* field, size_t capacity, const std::string& expected, const char* what, int row) {
  FUZZ_CHECK(std::memchr(field, '\0', capacity) != nullptr, "%s of row %d is not terminated within %zu bytes", what,
             row, capacity);
  FUZZ_CHECK(expected == field, "%s of row %d is \"%s\", the grammar gives \"%s\"", what, row, field, expected.c_str());
}

void CheckTables() {
  const Tables& t = g_Expected;
  for (int row = 1; row <= 4; row++) {
    CheckField(g_SpawnPointTypes[row].classname, 256, t.spawnClass[row], "spawn point classname", row);
    CheckField(g_SpawnPointTypes[row].model, 256, t.spawnModel[row], "spawn point model", row);
    CheckField(g_ItemTypes[row].name, 96, t.itemName[row], "item name", row);
    CheckField(g_ItemTypes[row].count, 32, t.itemCount[row], "item count", row);
    CheckField(g_ItemTypes[row].item, 32, t.itemItem[row], "item item", row);
  }
  for (int row = 1; row <= 5; row++) {
    CheckField(g_ZoneTypes[row].classname, 256, t.zoneClass[row], "zone classname", row);
    const int got[3] = {g_ZoneTypes[row].red, g_ZoneTypes[row].green, g_ZoneTypes[row].blue};
    for (int c = 0; c < 3; c++)
      FUZZ_CHECK(got[c] == t.zoneColour[row][c], "zone row %d colour %d is %d, the grammar gives %d", row, c, got[c],
                 t.zoneColour[row][c]);
  }
}

// Each row whose class matches gives its model, when the model file exists.
void CheckSpawnVisual(const std::string& cls) {
  int index = stub::Spawn(cls.c_str(), 0, 0, 0);
  FUZZ_CHECK(index > 0, "no room for a spawning entity");
  int expected = 0;
  for (int row = 1; row <= 4; row++)
    if (!g_Expected.spawnModel[row].empty() && stub::GameFileExists(g_Expected.spawnModel[row].c_str()) &&
        g_Expected.spawnClass[row] == cls)
      expected++;
  stub::Log().setModelCalls = 0;
  FUZZ_CHECK(stub::SpawnEntity(index) == MRES_IGNORED, "Spawn must let the game run");
  FUZZ_CHECK(stub::Log().setModelCalls == expected, "a %s got %d models, %d rows name its class", cls.c_str(),
             stub::Log().setModelCalls, expected);
  const edict_t* e = stub::Edict(index);
  if (expected > 0)
    FUZZ_CHECK(e->v.rendermode == kRenderTransAlpha && e->v.renderamt == 150.0f, "a spawn point is not see-through");
  stub::Edict(index)->v.flags |= FL_KILLME;
  stub::FreeKilledEntities();
}

std::string Joined(const char* f, const std::string a[5]) {
  char text[4096];
  std::snprintf(text, sizeof(text), f, a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str());
  return std::string(text).substr(0, 1023);   // the plugin's text bound
}

void CheckMenu(int state, const std::string& expected) {
  stub::ClearLog();
  g_Editor.menuState = state;
  SendCurrentMenu();
  std::string shown;
  for (const stub::UserMessage& m : stub::Log().messages)
    if (m.type == 96 && !m.strings.empty()) shown += m.strings.back();
  FUZZ_CHECK(shown == expected, "menu %d shows \"%s\"", state, shown.c_str());
}

const char* const kNames[13] = {
  "spawnpoint_type_1", "spawnpoint_type_2", "spawnpoint_type_3", "spawnpoint_type_4", "customitem_type_1",
  "customitem_type_2", "customitem_type_3", "customitem_type_4", "specialzone_type_1", "specialzone_type_2",
  "specialzone_type_3", "specialzone_type_4", "specialzone_type_5",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stub::Install();
  stub::ResetWorld();
  fuzz::Input in(data, size);
  stub::SetModelFilesExist(in.Bit());
  // Values are separated by NUL; a value the input does not reach is empty.
  std::string values[13];
  for (int i = 0; i < 13; i++) {
    values[i] = in.Text();
    stub::SetCvar(kNames[i], values[i]);
  }
  FUZZ_CHECK(stub::SpawnWorld() == MRES_IGNORED, "Spawn must let the game run");
  ApplyGrammar(values);
  CheckTables();
  // A class named "worldspawn" would rebuild the tables instead.
  for (int row = 1; row <= 4; row++)
    if (std::strcmp(g_SpawnPointTypes[row].classname, "worldspawn") != 0)
      CheckSpawnVisual(g_SpawnPointTypes[row].classname);

  FUZZ_CHECK(stub::Connect(1, "loopback"), "the host's client was refused");
  CheckMenu(MENU_ADD_SPAWN, Joined("Add spawn point\n\nSpawn point types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n",
                                   g_Expected.spawnClass));
  CheckMenu(MENU_ADD_ITEM, Joined("Add item\n\nItem types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n",
                                  g_Expected.itemName));
  stub::Disconnect(1);
  return 0;
}
