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
class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  // false at the end of the text or on an unterminated quote.
  bool Next(Token* token) {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') {
      const size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) return false;
      *token = Token{text_.substr(pos_ + 1, close - pos_ - 1), true};
      pos_ = close + 1;
      return true;
    }
    size_t end = pos_ + 1;
    if (c != '{' && c != '}')
      while (end < text_.size() && !IsSpace(text_[end]) && !IsDelimiter(text_[end])) ++end;
    *token = Token{text_.substr(pos_, end - pos_), false};
    pos_ = end;
    return true;
  }

 private:
  static bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
  static bool IsDelimiter(char c) { return c == '{' || c == '}' || c == '"'; }

  std::string_view text_;
  size_t pos_ = 0;
};

// Reads the pairs of one block after its '{'; false when the block is broken.
bool ReadBlock(Tokenizer& tokens, EntityBlock* block) {
  Token key, value;
  while (tokens.Next(&key)) {
    if (key.Is('}')) return true;
    if (key.Is('{')) return false;
    if (!tokens.Next(&value) || value.Is('}') || value.Is('{')) return false;
    block->pairs.emplace_back(std::string(key.text), std::string(value.text));
  }
  return false;
}

}  // namespace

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
  Tokenizer tokens(text);
  Token open;
  while (tokens.Next(&open) && open.Is('{')) {
    EntityBlock block;
    if (!ReadBlock(tokens, &block)) break;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace bsp
