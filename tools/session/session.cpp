/*
 * Plays a script of steps against the plugin in a simulated server and writes an account of it to
 * a stream. Run loads the plugin and the map, then takes the script line by line: each step acts
 * on the server, after which the Narrator tells what has newly reached the administrator and chat
 * lines are searched for saved maps. The script has to connect before any other step. Once it has
 * ended, the saves are copied to the output folder and their checksums compared with the
 * original's; an unknown step ends the run before that.
 */
#include "tools/session/session.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "bsptools/bsp.h"
#include "simulator/sim.h"

namespace session {
namespace {

// Seconds of game time in one simulated frame; a wait is counted in these too.
constexpr float kFrame = 0.1f;

std::string Indent(const std::string& text, const std::string& prefix) {
  std::string out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out += prefix + line + "\n";
  return out;
}

// Strips the newlines at the end only; those inside a menu or banner stay for Indent to split on.
std::string Visible(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The keys keep the newline that ends a recorded command, and the match is exact. A command not
// listed gives null, and Tell then prints its text.
const char* CueName(const std::string& command) {
  static const std::map<std::string, const char*> names = {
    {"play items/suitchargeno1.wav\n", "error buzz"},
    {"play weapons/mine_deploy.wav\n", "placement click"},
    {"play weapons/reload1.wav\n", "removal clack"},
    {"play buttons/bell1.wav\n", "save bell"},
  };
  auto it = names.find(command);
  return it == names.end() ? nullptr : it->second;
}

// Colours without a name come out as numbers, so boxes of an unlisted colour still get a group of
// their own in the summary.
std::string ColourName(int r, int g, int b) {
  if (r == 255 && g == 255 && b == 255) return "white (selection)";
  if (r == 0 && g == 255 && b == 0) return "green";
  if (r == 255 && g == 0 && b == 0) return "red";
  if (r == 0 && g == 0 && b == 255) return "blue";
  return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
}

// Tells what reached the administrator since the last call.
class Narrator {
 public:
  Narrator(sim::Server& s, std::ostream& out) : s_(s), out_(out) {}

  // Goes through the server's growing lists from where the last call stopped: seen_ marks the
  // place among the messages, commandsSeen_ among the client commands. Chat and menus are printed
  // in the order they came, while boxes are counted over the whole call and told once after them.
  void Tell(int admin) {
    const std::vector<sim::NetMessage>& all = s_.Messages().All();
    std::vector<sim::NetMessage> menuParts;
    std::map<std::string, int> boxes;
    for (; seen_ < all.size(); seen_++) {
      const sim::NetMessage& m = all[seen_];
      if (m.recipient != admin) {
        out_ << "  !! a message went to another client\n";
        continue;
      }
      if (m.name == "ShowMenu") {
        menuParts.push_back(m);
        // A menu can come in several messages; a nonzero field 2 says that more follow. The parts
        // are held until the one with 0 and then told as one text.
        if (m.Int(2) == 0) TellMenu(menuParts), menuParts.clear();
      } else if (m.name == "SayText") {
        out_ << "  [chat]  " << Visible(m.Str(1)) << "\n";
      } else if (m.type == 23 && m.Count() > 0 && m.Int(0) == 31) {
        // Only the number of boxes of each colour is kept, not where they are.
        boxes[ColourName(m.Int(8), m.Int(9), m.Int(10))]++;
      } else if (m.type == 23 && m.Count() > 0 && m.Int(0) == 29) {
        // The banner is told the first time only, however often it is sent again.
        if (!bannerSeen_) out_ << "  [hud]   banner:" << Indent(Visible(m.Str(16)), "          ") << "";
        bannerSeen_ = true;
      }
    }
    if (!boxes.empty()) {
      std::string summary;
      // The map is sorted by colour name, so equal counts give an equal text, such as "2 green, 1
      // red", whatever order the boxes came in. That is what the comparison with lastBoxes_ relies
      // on.
      for (const auto& b : boxes) summary += (summary.empty() ? "" : ", ") + std::to_string(b.second) + " " + b.first;
      if (summary != lastBoxes_) out_ << "  [boxes] outlined: " << summary << "\n";
      // A call without boxes leaves this as it was, so the same outlines are not told again after
      // a pause.
      lastBoxes_ = summary;
    }
    std::vector<sim::ClientCommandRecord> commands = s_.ClientCommands(admin);
    for (; commandsSeen_ < commands.size(); commandsSeen_++) {
      const char* cue = CueName(commands[commandsSeen_].text);
      if (cue)
        out_ << "  [sound] " << cue << "\n";
      else
        out_ << "  [client runs] " << Visible(commands[commandsSeen_].text) << "\n";
    }
  }

  void Restart() { commandsSeen_ = 0; }

 private:
  void TellMenu(const std::vector<sim::NetMessage>& parts) {
    std::string text;
    // Joined before the comparison, so a resend is recognised even if the text was split
    // differently.
    for (const sim::NetMessage& p : parts) text += p.Str(3);
    if (text == lastMenu_) return;   // the once-a-second resend of the same menu
    lastMenu_ = text;
    out_ << "  [menu]\n" << Indent(Visible(text), "     | ");
  }

  sim::Server& s_;
  std::ostream& out_;
  size_t seen_ = 0;
  size_t commandsSeen_ = 0;
  std::string lastMenu_;
  std::string lastBoxes_;
  bool bannerSeen_ = false;
};

// False when the bytes are not a map that can be summed; the reason is dropped, as the caller only
// leaves out the comparison.
bool ReadChecksum(const sim::Bytes& bytes, uint32_t* crc) {
  std::string error;
  return bsp::MapChecksum(bytes.data(), bytes.size(), crc, &error);
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%08x", v);
  return buf;
}

// Takes "/srv/maps/box.bsp" to "box"; a name without ".bsp" is kept whole.
std::string MapNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind(".bsp");
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// The path of a save named in a chat line "Map saved to "..." !".
std::string SavedPathIn(const std::string& chat) {
  // From the line Map saved to "maps/a.bsp" ! this takes maps/a.bsp. Other chat lines, and one
  // without the closing quote, give an empty string.
  const std::string lead = "Map saved to \"";
  if (chat.compare(0, lead.size(), lead) != 0) return "";
  size_t end = chat.find('"', lead.size());
  return end == std::string::npos ? "" : chat.substr(lead.size(), end - lead.size());
}

}  // namespace

// The simulated server works in a folder of its own, so paths given
// relative to where the runner started are made absolute first.
static std::string Absolute(const std::string& path) {
  // An empty path stays empty instead of turning into the current folder.
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

Result Run(const Options& given, std::ostream& out) {
  Options options = given;
  // Done before the server is made, while the current folder is still the one the runner started
  // in.
  options.plugin = Absolute(options.plugin);
  options.map = Absolute(options.map);
  options.outDir = Absolute(options.outDir);
  Result result;
  sim::Server s;
  if (!s.LoadPlugin(options.plugin)) {
    result.error = "the plugin did not load: " + s.Host().Error();
    return result;
  }
  out << "Server started; the plugin " << options.plugin << " is loaded.\n";
  s.AddMapFile(options.map);
  std::string mapName = MapNameOf(options.map);
  // Read back under the name the server knows it by, and kept for the checksum comparison at the
  // end.
  sim::Bytes original = s.ReadGameFile("maps/" + mapName + ".bsp");
  s.LoadMap(mapName);
  out << "Map " << mapName << " is running.\n";

  Narrator narrator(s, out);
  // Stays negative until a connect step, which is how the steps below tell that nobody has joined
  // yet.
  int admin = -1;
  std::vector<std::string> saves;
  std::istringstream script(options.script);
  std::string line;
  int lineNumber = 0;
  // How many executed server commands have been told already.
  size_t restarts = 0;
  while (std::getline(script, line)) {
    lineNumber++;
    std::istringstream words(line);
    std::string verb;
    // Blank lines and comments are skipped after lineNumber has moved on, so errors name the line
    // as an editor shows it.
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "connect") {
      sim::ConnectResult c = s.Connect("host", "loopback");
      out << "> The host player connects from this machine: " << (c.admitted ? "admitted as the administrator" : "refused") << ".\n";
      admin = c.index;
      sim::ConnectResult other = s.Connect("visitor", "10.0.0.5:27005");
      out << "> A player from another machine tries to join: "
          << (other.admitted ? "admitted" : "refused (\"" + Visible(other.reason) + "\")") << ".\n";
      int bot = s.CreateBot("bot");
      out << "> A bot is added: " << (bot < 0 ? "refused" : "created") << ".\n";
      // One frame lets the server act on the arrivals before the Narrator looks.
      s.RunFrame(kFrame);
    } else if (admin < 0) {
      // Returning here skips the copying at the end, so result.ok stays false and no map is kept.
      result.error = "line " + std::to_string(lineNumber) + ": the script must connect first";
      return result;
    } else if (verb == "at") {
      float x, y, z, yaw;
      words >> x >> y >> z >> yaw;
      // Angles are pitch, yaw, roll: walking to a place also levels the view.
      s.SetView(admin, {x, y, z}, {0, yaw, 0});
      out << "> Walks to (" << x << ", " << y << ", " << z << ") facing " << yaw << " degrees.\n";
    } else if (verb == "look") {
      float pitch, yaw;
      words >> pitch >> yaw;
      s.SetViewAngles(admin, {pitch, yaw, 0});
      out << "> Looks " << (pitch > 0 ? "down " : "ahead ") << "(pitch " << pitch << ", yaw " << yaw << ").\n";
    } else if (verb == "key") {
      int key;
      words >> key;
      out << "> Presses " << key << ".\n";
      // The menu's 0 is the tenth slot, so it is sent as slot10; 1 to 9 go out as slot1 to slot9.
      s.ClientCommand(admin, {key == 0 ? "slot10" : "slot" + std::to_string(key)});
      // No frame is run after 0, nor when the key has left the server without a running map.
      if (key != 0 && s.MapRunning()) s.RunFrame(kFrame);
    } else if (verb == "command") {
      std::vector<std::string> cmd;
      std::string w;
      while (words >> w) cmd.push_back(w);
      out << "> Types \"" << line.substr(line.find(cmd.empty() ? "" : cmd[0])) << "\" in the console.\n";
      s.ClientCommand(admin, cmd);
      s.RunFrame(kFrame);
    } else if (verb == "set") {
      std::string name, value;
      words >> name;
      std::getline(words, value);
      // getline starts right after the name, so the value still has the separating space. Only
      // that one goes; further spaces belong to the value.
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      s.SetCvar(name, value);
      out << "> Sets " << name << " to \"" << value << "\" in the console.\n";
    } else if (verb == "wait") {
      float seconds;
      words >> seconds;
      // A part of a frame is run as a whole one: 0.25 seconds takes three frames, at 0, 0.1 and
      // 0.2.
      for (float t = 0; t < seconds; t += kFrame) s.RunFrame(kFrame);
    } else {
      result.error = "line " + std::to_string(lineNumber) + ": unknown step \"" + verb + "\"";
      return result;
    }
    narrator.Tell(admin);
    for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin)) {
      // The chat line is where the run learns of a save and its path, so the wording in
      // SavedPathIn has to match the plugin's.
      std::string path = SavedPathIn(m.Str(1));
      if (!path.empty() && (saves.empty() || saves.back() != path)) saves.push_back(path);
    }
    if (verb == "key") {
      // Any growth of this list since the last one told is reported as a restart, and only key
      // steps look at it.
      if (s.ExecutedServerCommands().size() > restarts) {
        restarts = s.ExecutedServerCommands().size();
        // Counted in the running game, not in the file, so the line shows which entities the
        // server really made.
        out << "  [server] the map restarts from its file: " << s.FindByClass("info_player_start").size()
            << " CT and " << s.FindByClass("info_player_deathmatch").size() << " T spawn points, "
            << s.FindByClass("armoury_entity").size() << " armoury items in the game.\n";
      }
    }
  }

  uint32_t originalCrc = 0;
  bool originalOk = ReadChecksum(original, &originalCrc);
  // Makes the last folder of the path only, so its parents must exist; a folder that is already
  // there is left alone.
  mkdir(options.outDir.c_str(), 0755);
  for (const std::string& path : saves) {
    sim::Bytes saved = s.ReadRootFile(path);
    // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
    std::string file = path.substr(path.find_last_of('/') + 1);
    std::string copy = options.outDir + "/" + file;
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), (std::streamsize)saved.size());
    uint32_t crc = 0;
    bool ok = ReadChecksum(saved, &crc);
    out << "Saved map: " << copy << " (" << saved.size() << " bytes).\n";
    // A checksum that could not be read is still 0, so nothing is said unless both were.
    if (ok && originalOk)
      out << "Map checksum " << Hex(crc) << (crc == originalCrc ? " matches" : " differs from") << " the original's ("
          << Hex(originalCrc) << "): "
          << (crc == originalCrc ? "players who have the original map can join without a download.\n"
                                 : "players would have to download the new map.\n");
    result.savedMaps.push_back(copy);
  }
  if (saves.empty()) out << "No map was saved.\n";
  // Set only once the whole script has run, whether or not it saved a map.
  result.ok = true;
  return result;
}

}  // namespace session
