/*
 * Puts the figures of a finished SpawnCheck into words and judges nothing itself. TeamText is the
 * base that TeamDetailText and FiguresLine extend, while TroubleText strings LimitText and
 * StrandText together through Join, where parts that do not apply leave no trace. No text ends in
 * a newline, so the caller ends the line.
 */
#include "spawn_text.h"

#include "number_text.h"

namespace mapinspect {

namespace {

std::string Counted(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// An empty part returns before the comma is added, so TroubleText can pass StrandText's result on
// without testing it.
void Join(std::string* text, const std::string& part) {
  if (part.empty()) return;
  if (!text->empty()) *text += ", ";
  *text += part;
}

// "CT 32 of 33 at once, T 3 of 4 at once"; empty when no team is limited.
std::string LimitText(const SpawnCheck& check) {
  std::string text;
  if (check.ct.atOnce < check.ct.players)
    Join(&text, "CT " + std::to_string(check.ct.atOnce) + " of " + std::to_string(check.ct.players) + " at once");
  if (check.t.atOnce < check.t.players)
    Join(&text, "T " + std::to_string(check.t.atOnce) + " of " + std::to_string(check.t.players) + " at once");
  return text;
}

// "CT 1 stuck, VIP 1 stuck"; empty when no spot is stuck.
std::string StrandText(const SpawnCheck& check) {
  std::string text;
  if (check.ct.stuck > 0) Join(&text, "CT " + std::to_string(check.ct.stuck) + " stuck");
  if (check.t.stuck > 0) Join(&text, "T " + std::to_string(check.t.stuck) + " stuck");
  if (check.vipStuck > 0) Join(&text, "VIP " + std::to_string(check.vipStuck) + " stuck");
  return text;
}

}  // namespace

std::string TeamText(const TeamFigures& f) {
  return Counted(f.players, "player") + ", " + std::to_string(f.atOnce) + " at once, " + std::to_string(f.stuck) +
         " stuck";
}

std::string TeamDetailText(const TeamFigures& f) {
  return TeamText(f) + ", " + std::to_string(f.crowded) + " crowded, " + std::to_string(f.atOrigin) + " at 0 0 0";
}

std::string VipText(const SpawnCheck& check) {
  return Counted(check.vipSpots, "spot") + ", " + std::to_string(check.vipStuck) + " stuck";
}

std::string FiguresLine(const SpawnCheck& check) {
  return "CT " + TeamText(check.ct) + "; T " + TeamText(check.t) + "; VIP " + VipText(check);
}

std::string FaultText(const SpotFault& fault) {
  // Blocks are held from 0 and shown from 1: index 11 reads as block 12.
  std::string text = std::string(KindLabel(fault.kind)) + " block " + std::to_string(fault.block + 1) + " at " +
                     VectorText(fault.origin) + ":";
  std::string faults;
  if (fault.stuck) faults += "; stuck";
  if (fault.crowded)
    faults += "; crowds block " + std::to_string(fault.crowdBlock + 1) + " at " + VectorText(fault.crowdOrigin) +
              ", " + Number(fault.crowdDistance) + " units apart";
  if (fault.atOrigin) faults += "; at 0 0 0, never picked";
  // Each fault was added with "; " in front, so substr(2) drops the first pair: "; stuck; at 0 0
  // 0, never picked" loses its leading "; ". With no fault set the text ends at the colon.
  return text + (faults.empty() ? std::string() : " " + faults.substr(2));
}

std::string TroubleText(const SpawnCheck& check) {
  std::string text = LimitText(check);
  Join(&text, StrandText(check));
  return text.empty() ? "none" : text;
}

}  // namespace mapinspect
