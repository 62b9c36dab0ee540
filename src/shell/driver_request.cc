#include "shell/driver_request.h"

#include <optional>

namespace qn::shell {
namespace {

// The arguments sit one level below the line's own object; one level more keeps the depth a
// value may have the same as in the window's bridge, which reads the arguments alone.
constexpr json::ReadOptions line_options{.max_depth = 129};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A walk over the outline of a document that does not read: strings, nesting and separators
// only, so that a fault inside one member does not hide the others.
class Outline {
 public:
  explicit Outline(std::string_view text) : text_(text) {}

  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  bool take(char c) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // The source text of the string starting here, quotes included.
  std::optional<std::string_view> string() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    const std::size_t start = at_++;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\') {
        ++at_;
      } else if (c == '"') {
        return text_.substr(start, at_ - start);
      }
    }
    return std::nullopt;
  }
  // The source text of the value starting here: a scalar up to its separator, a string or a
  // container up to its close.
  std::optional<std::string_view> value() {
    skip_space();
    const std::size_t start = at_;
    std::size_t depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        if (!string()) return std::nullopt;
      } else if (c == '[' || c == '{') {
        ++depth;
        ++at_;
      } else if (c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
        ++at_;
      } else if (depth == 0 && (c == ',' || is_space(c))) {
        break;
      } else {
        ++at_;
      }
      if (depth == 0 && (c == '"' || c == ']' || c == '}')) break;
    }
    if (depth != 0 || at_ == start) return std::nullopt;
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The first "id" member of the line's outer object, read on its own; null when there is none
// that reads.
json::Value salvaged_id(std::string_view line) {
  Outline outline(line);
  if (!outline.take('{')) return {};
  if (outline.take('}')) return {};
  do {
    outline.skip_space();
    const auto key = outline.string();
    if (!key || !outline.take(':')) return {};
    const auto value = outline.value();
    if (!value) return {};
    const auto name = json::parse(*key);
    if (name && name->text == "id") {
      auto id = json::parse(*value);
      return id ? *id : json::Value{};
    }
  } while (outline.take(','));
  return {};
}

}  // namespace

RequestLine read_request_line(std::string_view line) {
  RequestLine out;
  auto request = json::parse(line, line_options);
  if (!request) {
    out.id = salvaged_id(line);
    return out;
  }
  if (!request->is_object()) return out;
  if (const auto* id = request->find("id")) out.id = *id;
  const auto* cmd = request->find("cmd");
  const auto* label = request->find("label");
  const auto* args = request->find("args");
  if (cmd == nullptr || !cmd->is_string() || (label != nullptr && !label->is_string())) return out;
  out.ok = true;
  out.cmd = cmd->text;
  if (label != nullptr) out.label = label->text;
  if (args != nullptr) out.args = *args;
  return out;
}

}  // namespace qn::shell
