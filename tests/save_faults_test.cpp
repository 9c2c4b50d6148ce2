// A save must never lose a map: whichever file operation of the save fails,
// a map already under the target name stays byte for byte as it was, no
// temporary file is left behind, and the administrator hears of the failure
// (error line and cue), never "Map saved".
#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bsp_fixture.h"
#include "tests/support/faults_interposer.h"
#include "tests/support/harness.h"

namespace {

const char kTarget[] = "maps/new_map.bsp";   // under the game directory
const char kSavedLine[] = "Map saved to \"cstrike/maps/new_map.bsp\" !\n";
const char kErrorLine[] = "Error saving map to \"cstrike/maps/new_map.bsp\" !\n";

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

// What the administrator got back from one save.
struct SaveOutcome {
  faults::Plan plan;
  std::vector<std::string> chat;
  std::vector<std::string> cues;
};

// Confirms a save from the main menu with the k-th file call failing.
SaveOutcome SaveWithFault(harness::Session& session, int failAt) {
  sim::Server& s = session.s();
  size_t cuesBefore = s.ClientCommands(session.admin).size();
  s.Messages().Clear();
  s.ClientCommand(session.admin, {"slot6"});
  faults::Arm(failAt);
  s.ClientCommand(session.admin, {"slot1"});
  SaveOutcome out;
  out.plan = faults::Disarm();
  out.chat = harness::ChatLines(s, session.admin);
  std::vector<std::string> cues = harness::CommandsTo(s, session.admin);
  out.cues.assign(cues.begin() + (long)std::min(cuesBefore, cues.size()), cues.end());
  return out;
}

// The calls of a save that goes through, as the plugin makes them.
std::vector<faults::Call> CallsOfAGoodSave(harness::Session& session) {
  SaveOutcome good = SaveWithFault(session, 0);
  EXPECT_EQ(good.chat, std::vector<std::string>{kSavedLine});
  EXPECT_EQ(good.cues, std::vector<std::string>{harness::kSavedCue});
  return good.plan.seen;
}

std::string Describe(const std::vector<faults::Call>& calls) {
  std::string text;
  for (faults::Call c : calls) text += std::string(text.empty() ? "" : " ") + faults::NameOf(c);
  return text;
}

TEST(SaveFaults, TheSaveUsesTheInterposedFunctions) {
  harness::Session session = harness::StartSession();
  std::vector<faults::Call> calls = CallsOfAGoodSave(session);
  // Without these the sweep below would prove nothing.
  for (faults::Call needed : {faults::Call::Open, faults::Call::Write, faults::Call::Seek, faults::Call::Tell,
                              faults::Call::Flush, faults::Call::Sync, faults::Call::Close, faults::Call::Rename})
    EXPECT_NE(std::find(calls.begin(), calls.end(), needed), calls.end())
        << "the save makes no " << faults::NameOf(needed) << " call: " << Describe(calls);
  EXPECT_EQ(std::find(calls.begin(), calls.end(), faults::Call::Remove), calls.end()) << Describe(calls);
}

struct SweepCase {
  const char* name;
  bool targetExists;
};

TEST(SaveFaults, EveryFailingCallLeavesWhatWasThere) {
  const SweepCase cases[] = {{"over an existing map", true}, {"to a new name", false}};
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    const std::string maps = s.GameDirPath() + "/maps";
    std::vector<faults::Call> calls = CallsOfAGoodSave(session);
    ASSERT_GE(calls.size(), 8u) << Describe(calls);
    // Something recognisable that is not a map the plugin would write.
    const sim::Bytes previous = {'o', 'l', 'd', ' ', 'm', 'a', 'p', 0, 1, 2, 3, 0xff};
    for (size_t k = 1; k <= calls.size(); k++) {
      SCOPED_TRACE("failing call " + std::to_string(k) + " (" + faults::NameOf(calls[k - 1]) + ")");
      if (c.targetExists)
        s.AddGameFile(kTarget, previous);
      else
        s.RemoveGameFile(kTarget);
      const std::set<std::string> before = FilesIn(maps);
      SaveOutcome out = SaveWithFault(session, (int)k);
      ASSERT_TRUE(out.plan.injected) << "the save made only " << out.plan.seen.size() << " calls";
      EXPECT_EQ(out.plan.seen[k - 1], calls[k - 1]) << "the save's calls are not the same each time";
      EXPECT_EQ(FilesIn(maps), before) << "a file was left behind or taken away";
      if (c.targetExists)
        EXPECT_EQ(s.ReadGameFile(kTarget), previous);
      else
        EXPECT_FALSE(s.GameFileExists(kTarget));
      EXPECT_EQ(out.chat, std::vector<std::string>{kErrorLine});
      EXPECT_EQ(out.cues, std::vector<std::string>{harness::kErrorCue});
    }
  }
}

TEST(SaveFaults, ASaveAfterFailuresWritesTheWholeMap) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  std::vector<faults::Call> calls = CallsOfAGoodSave(session);
  for (size_t k = 1; k <= calls.size(); k++) (void)SaveWithFault(session, (int)k);
  s.RemoveGameFile(kTarget);
  SaveOutcome good = SaveWithFault(session, 0);
  EXPECT_EQ(good.chat, std::vector<std::string>{kSavedLine});
  const sim::Bytes original = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
  const sim::Bytes saved = s.ReadGameFile(kTarget);
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  for (int i = 0; i < fixture::kLumps; i++)
    EXPECT_EQ(fixture::LumpOf(saved, i), fixture::WholeElements(fixture::LumpOf(original, i), i)) << "lump " << i;
}

TEST(SaveFaults, ADumpWhoseFileFailsSaysSo) {
  // Any failing call of the dump file (open, write, close): the console
  // still gets the text, and the chat line says the file was not written.
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  faults::Arm(0);
  s.ClientCommand(session.admin, {"dumpent"});
  std::vector<faults::Call> calls = faults::Disarm().seen;
  ASSERT_GE(calls.size(), 3u) << Describe(calls);
  for (size_t k = 1; k <= calls.size(); k++) {
    SCOPED_TRACE("failing call " + std::to_string(k) + " (" + faults::NameOf(calls[k - 1]) + ")");
    s.Messages().Clear();
    size_t printsBefore = s.ServerPrints().size();
    faults::Arm((int)k);
    s.ClientCommand(session.admin, {"dumpent"});
    ASSERT_TRUE(faults::Disarm().injected);
    EXPECT_EQ(harness::ChatLines(s, session.admin),
              std::vector<std::string>{"Map entity data dumped to console only: \"tessary_mm-cur.txt\" could not be written !\n"});
    EXPECT_GT(s.ServerPrints().size(), printsBefore + 1) << "the console dump still follows";
  }
}

}  // namespace
