// One server frame: time advances, clients signing on move on, the
// players' moves, StartFrame, the
// engine's physics, the queued server commands, then entities flagged
// FL_KILLME are freed.
#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

// Splits console text into commands at newlines and at ';' outside quotes.
std::vector<std::string> SplitCommands(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' || (c == ';' && !quoted)) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

std::string FirstWord(const std::string& command) {
  size_t b = command.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = command.find_first_of(" \t", b);
  return command.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

}  // namespace

void FreeKilledEntities(State& st) {
  for (int i = st.options.maxClients + 1; i < st.numEdicts; ++i) {
    if (EdictInUse(st, i) && (Load<int32_t>(VarsAt(st, i), hlabi::entvars::flags) & hlabi::FL_KILLME) != 0) {
      FreeEdict(st, i);
    }
  }
}

void RunServerCommands(State& st) {
  bool restart = false;
  while (!st.commandQueue.empty()) {
    std::string text = st.commandQueue.front();
    st.commandQueue.pop_front();
    for (const std::string& command : SplitCommands(text)) {
      std::string word = FirstWord(command);
      if (word.empty()) continue;
      st.executedCommands.push_back(command);
      if (word == "restart") {
        restart = true;
      } else {
        st.engineNotes.push_back("Unknown command: " + word);
      }
    }
  }
  if (restart && st.mapRunning) LoadMap(st, st.mapName);
}

void RunFrame(State& st, float dt) {
  float time = Load<float>(st.globals, hlabi::globals::time) + dt;
  Store<float>(st.globals, hlabi::globals::time, time);
  Store<float>(st.globals, hlabi::globals::frametime, dt);
  AdvanceSignOn(st);
  RunPlayerMoves(st);
  DispatchGame<void>(st, hlabi::dll::pfnStartFrame, -1);
  RunPhysics(st);
  RunServerCommands(st);
  FreeKilledEntities(st);
}

}  // namespace detail
}  // namespace sim
