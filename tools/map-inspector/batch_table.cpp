/*
 * Builds the text of the batch's summary: a table with one line a map, and a line of totals. Each
 * row becomes a Line of cells, and Layout pads the cells into columns. Heading and RowLine must
 * add the same cells in the same order for the same value of writes, because Layout matches them
 * by position alone.
 */
#include "batch_table.h"

#include <algorithm>

namespace mapinspect {

namespace {

struct Cell {
  std::string text;
  // True sets the text against the right edge of its column, false against the left.
  bool number;
};

using Line = std::vector<Cell>;

// The order of the four figures is that of the headings: players, at once, stuck, crowded.
void AddTeam(const TeamFigures& f, Line* line) {
  for (int n : {f.players, f.atOnce, f.stuck, f.crowded}) line->push_back(Cell{std::to_string(n), true});
}

// "CT 15 of 16, T 0 of 16" for the teams a fill could not bring to what was asked.
std::string Shortfalls(const MapRow& r) {
  std::string text;
  // A team is passed over when asked is below 0 or when reached is set. Both teams short gives one
  // text, parted by a comma.
  for (const auto& team : {std::make_pair("CT ", &r.ct), std::make_pair("T ", &r.t)})
    if (team.second->asked >= 0 && !team.second->reached)
      text += (text.empty() ? "" : ", ") + std::string(team.first) + std::to_string(team.second->atMost) + " of " +
              std::to_string(team.second->asked);
  return text;
}

// What was changed comes first: a map with changes does not show its shortfall here.
std::string ChangedText(const MapRow& r) {
  if (!r.changed.empty()) return r.changed;
  const std::string short_ = Shortfalls(r);
  return short_.empty() ? "none" : "none: room for " + short_;
}

Line RowLine(const NamedRow& named, bool writes) {
  const MapRow& r = named.row;
  Line line = {Cell{named.map, false}};
  // Such a line has two cells only, and by that Layout knows it from a full one.
  if (OutcomeOf(r) == Outcome::Unreadable) {
    line.push_back(Cell{"unreadable: " + r.reason, false});
    return line;
  }
  AddTeam(r.ct.figures, &line);
  AddTeam(r.t.figures, &line);
  if (writes) {
    line.push_back(Cell{ChangedText(r), false});
    line.push_back(Cell{r.checksum.empty() ? "-" : r.checksum, false});
  } else {
    line.push_back(Cell{r.trouble.empty() ? "none" : r.trouble, false});
  }
  return line;
}

Line Heading(bool writes) {
  Line line;
  for (const char* name : {"map", "CT players", "at once", "stuck", "crowded", "T players", "at once", "stuck",
                           "crowded"})
    line.push_back(Cell{name, line.size() > 0});
  // Nine columns come before this, so the table has eleven when maps are written and ten
  // otherwise.
  if (writes) {
    line.push_back(Cell{"added or mended", false});
    line.push_back(Cell{"checksum", false});
  } else {
    line.push_back(Cell{"trouble", false});
  }
  return line;
}

// Columns as wide as their widest cell; the reason of an unreadable map
// runs past the columns and sets no width.
std::string Layout(const std::vector<Line>& lines) {
  // The heading sets the number of columns. SummaryTable puts it in first, so lines is never empty
  // here.
  const size_t columns = lines[0].size();
  std::vector<size_t> width(columns, 0);
  // The map's name counts towards the width even on a short line; the reason after it does not.
  const auto sized = [&](const Line& line, size_t c) { return c == 0 || line.size() == columns; };
  for (const Line& line : lines)
    for (size_t c = 0; c < line.size(); ++c)
      if (sized(line, c)) width[c] = std::max(width[c], line[c].text.size());
  std::string out;
  for (const Line& line : lines) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      const Cell& cell = line[c];
      // The pad is 0 for a cell that set no width: a longer text would make the unsigned
      // subtraction wrap round.
      const std::string pad(sized(line, c) ? width[c] - cell.text.size() : 0, ' ');
      if (c > 0) text += "  ";
      text += cell.number ? pad + cell.text : cell.text + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  return out;
}

}  // namespace

std::string SummaryTable(const std::vector<NamedRow>& rows, bool writes) {
  std::vector<Line> lines = {Heading(writes)};
  for (const NamedRow& row : rows) lines.push_back(RowLine(row, writes));
  return Layout(lines);
}

std::string CountsLine(const std::vector<NamedRow>& rows) {
  // The values of Outcome serve as indexes, so they must stay within 0 to 3 and in the order of
  // the words below. Each row adds to one count, so the four add up to the number of maps.
  int counts[4] = {};
  for (const NamedRow& row : rows) ++counts[static_cast<int>(OutcomeOf(row.row))];
  return std::to_string(rows.size()) + " maps: " + std::to_string(counts[0]) + " sound, " +
         std::to_string(counts[1]) + " mended, " + std::to_string(counts[2]) + " with room short, " +
         std::to_string(counts[3]) + " unreadable";
}

}  // namespace mapinspect
