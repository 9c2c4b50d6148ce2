// The entity lump text: { "key" "value" ... } blocks.
#include "bsptools/bsp.h"

namespace bsp {

namespace {

struct Token {
  std::string_view text;
  bool quoted = false;
  bool Is(char brace) const { return !quoted && text.size() == 1 && text[0] == brace; }
};

// Splits the text into quoted strings, braces and bare words. Any byte up to
// the space (line ends of every kind, tabs, NUL padding) separates tokens.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDelimiter(char c) { return c == '{' || c == '}' || c == '"'; }

// false at the end of the text or on an unterminated quote.
bool NextToken(std::string_view text, size_t* at, Token* token) {
  size_t pos = *at;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  if (text[pos] == '"') {
    const size_t close = text.find('"', pos + 1);
    if (close == std::string_view::npos) return false;
    *token = Token{text.substr(pos + 1, close - pos - 1), true};
    *at = close + 1;
    return true;
  }
  size_t end = pos + 1;
  if (text[pos] != '{' && text[pos] != '}')
    while (end < text.size() && !IsSpace(text[end]) && !IsDelimiter(text[end])) ++end;
  *token = Token{text.substr(pos, end - pos), false};
  *at = end;
  return true;
}

}  // namespace

bool EntityScan::Next() {
  pairs_.clear();
  Token open, key, value;
  if (NextToken(text_, &at_, &open) && open.Is('{')) {
    while (NextToken(text_, &at_, &key)) {
      if (key.Is('}')) return true;
      if (key.Is('{') || !NextToken(text_, &at_, &value) || value.Is('}') || value.Is('{')) break;
      pairs_.push_back({key.text, value.text});
    }
  }
  // The end of the text, or a broken block, which ends it too.
  at_ = text_.size();
  pairs_.clear();
  return false;
}

std::string_view ValueOf(const std::vector<PairView>& pairs, std::string_view key) {
  for (const PairView& pair : pairs)
    if (pair.key == key) return pair.value;
  return std::string_view();
}

std::string EntityBlock::Get(std::string_view key) const {
  for (const auto& pair : pairs)
    if (pair.first == key) return pair.second;
  return std::string();
}

bool EntityBlock::Has(std::string_view key) const {
  for (const auto& pair : pairs)
    if (pair.first == key) return true;
  return false;
}

std::vector<EntityBlock> ParseEntities(std::string_view text) {
  std::vector<EntityBlock> blocks;
  EntityScan scan(text);
  while (scan.Next()) {
    EntityBlock block;
    for (const PairView& pair : scan.Pairs()) block.pairs.emplace_back(std::string(pair.key), std::string(pair.value));
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace bsp
