#include "svg_text.h"

namespace mapinspect {

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += (c >= ' ' && c <= '~') ? c : '?';
    }
  }
  return out;
}

}  // namespace mapinspect
