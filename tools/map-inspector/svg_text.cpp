/*
 * Copies text byte by byte into markup; the two public functions share one loop and differ only in
 * whether '\n' survives.
 */
#include "svg_text.h"

namespace mapinspect {

namespace {

std::string Escaped(std::string_view text, bool lineEnds) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Carriage returns and tabs become '?' even with lineEnds, and a multi-byte character gives
      // one '?' per byte.
      default: out += (c >= ' ' && c <= '~') || (lineEnds && c == '\n') ? c : '?';
    }
  }
  return out;
}

}  // namespace

std::string XmlText(std::string_view text) { return Escaped(text, false); }

std::string XmlLines(std::string_view text) { return Escaped(text, true); }

}  // namespace mapinspect
