/*
 * Fills and grades a MapRow, and turns it into one string and back. Encode and Decode both walk
 * the row through Fields, with Writer or Reader as the visitor, so a single list fixes the order
 * of the fields for both; a field missing from it would not cross.
 */
#include "map_row.h"

#include <cstdlib>

#include "spawn_check.h"
#include "spawn_text.h"

namespace mapinspect {

void PutFigures(const SpawnCheck& check, MapRow* row) {
  row->ct.figures = check.ct;
  row->t.figures = check.t;
  if (HasTrouble(check)) row->trouble = TroubleText(check);
}

namespace {

// Every field of a row, in one order for both directions.
template <class Visit>
void Fields(MapRow& r, Visit&& visit) {
  visit(r.status);
  visit(r.reason);
  visit(r.bytes);
  for (TeamRow* team : {&r.ct, &r.t}) {
    TeamFigures& f = team->figures;
    for (int* n : {&f.players, &f.atOnce, &f.stuck, &f.crowded, &f.atOrigin, &team->asked, &team->added,
                   &team->atMost})
      visit(*n);
    visit(team->reached);
    visit(team->shortfall);
  }
  visit(r.trouble);
  visit(r.changed);
  visit(r.checksum);
  visit(r.plot);
  visit(r.lines);
}

// Each field as its length in decimal, a colon and its bytes.
struct Writer {
  std::string out;
  void operator()(const std::string& text) { out += std::to_string(text.size()) + ":" + text; }
  void operator()(int64_t n) { (*this)(std::to_string(n)); }
  void operator()(int n) { (*this)(std::to_string(n)); }
  // Without std::string the literal would convert to bool before it became a string, and the call
  // would recurse without end.
  void operator()(bool b) { (*this)(std::string(b ? "1" : "0")); }
};

struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;

  // Reads one field: from "3:abc" it takes 3 bytes and moves `at` from 0 to 5. At most 19 digits
  // are taken, so strtoull cannot overflow. After one failure `ok` stays false and every later
  // read fails too.
  bool Next(std::string* text) {
    const size_t colon = in.find(':', at);
    if (!ok || colon == std::string::npos || colon == at || colon - at > 19) return ok = false;
    char* end = nullptr;
    const unsigned long long length = std::strtoull(in.c_str() + at, &end, 10);
    if (end != in.c_str() + colon || length > in.size() - colon - 1) return ok = false;
    *text = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
  }
  void operator()(std::string& text) { Next(&text); }
  void operator()(int64_t& n) {
    std::string text;
    if (Next(&text)) n = std::strtoll(text.c_str(), nullptr, 10);
  }
  void operator()(int& n) {
    int64_t wide = 0;
    (*this)(wide);
    n = static_cast<int>(wide);
  }
  void operator()(bool& b) {
    std::string text;
    if (Next(&text)) b = text == "1";
  }
};

}  // namespace

Outcome OutcomeOf(const MapRow& row) {
  if (row.status >= 2) return Outcome::Unreadable;
  if (row.status == 1) return Outcome::RoomShort;
  return row.changed.empty() ? Outcome::Sound : Outcome::Mended;
}

std::string Encode(const MapRow& row) {
  Writer writer;
  MapRow copy = row;
  Fields(copy, writer);
  return writer.out;
}

// Fields go straight into *row, so after false it may be partly filled. Bytes left over also count
// as failure.
bool Decode(const std::string& bytes, MapRow* row) {
  Reader reader{bytes};
  Fields(*row, reader);
  return reader.ok && reader.at == bytes.size();
}

}  // namespace mapinspect
