/*
 * Reads JSON text into a tree of Value and writes such trees back in three layouts. parse screens
 * the text, then lets the nlohmann parser send events to Builder, which hangs each value under the
 * innermost open container. The compact and indented writers share the scalar helpers and have no
 * failure result; the canonical writer checks as it goes and can fail. normalized rebuilds a tree
 * so that equal contents compare equal. The tree walks recurse, so nesting depth matters; Builder
 * limits it for parsed trees.
 */
#include "records/json.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "records/json_number.h"
#include "records/utf8.h"

namespace qn::json {

Value Value::from_bool(bool b) {
  Value v;
  v.kind = Kind::boolean;
  v.boolean = b;
  return v;
}

Value Value::from_u64(std::uint64_t n) {
  Value v;
  v.kind = Kind::number;
  v.form = NumberForm::unsigned_int;
  v.u64 = n;
  // real is filled too, so a value made here equals the one parse makes from the same digits.
  // Above 2^53 it may be rounded, while u64 stays exact.
  v.real = static_cast<double>(n);
  return v;
}

Value Value::from_i64(std::int64_t n) {
  // Zero and above take the unsigned form, as parse gives them, so from_i64(5) equals a parsed 5,
  // and negative_int with value 0 is left to mean "-0".
  if (n >= 0) return from_u64(static_cast<std::uint64_t>(n));
  Value v;
  v.kind = Kind::number;
  v.form = NumberForm::negative_int;
  v.i64 = n;
  v.real = static_cast<double>(n);
  return v;
}

Value Value::from_double(double d) {
  Value v;
  v.kind = Kind::number;
  v.form = NumberForm::real;
  v.real = d;
  return v;
}

Value Value::from_string(std::string s) {
  Value v;
  v.kind = Kind::string;
  v.text = std::move(s);
  return v;
}

Value Value::array() {
  Value v;
  v.kind = Kind::array;
  return v;
}

Value Value::object() {
  Value v;
  v.kind = Kind::object;
  return v;
}

const Value* Value::find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::size_t Value::count(std::string_view key) const {
  std::size_t n = 0;
  for (const auto& m : members) {
    if (m.first == key) ++n;
  }
  return n;
}

Value& Value::add(std::string key, Value v) {
  members.emplace_back(std::move(key), std::move(v));
  return *this;
}

Value& Value::push(Value v) {
  items.push_back(std::move(v));
  return *this;
}

bool Value::holds_too_deep() const {
  if (too_deep) return true;
  for (const auto& item : items) {
    if (item.holds_too_deep()) return true;
  }
  for (const auto& member : members) {
    if (member.second.holds_too_deep()) return true;
  }
  return false;
}

namespace {

using nl = nlohmann::json;

// Builds the tree from the library's events. Containers from the depth limit on are kept as
// marked empty shells and their contents dropped, so the tree itself never nests deeper than
// the limit (its destructor and the writers recurse).
class Builder final : public nlohmann::json_sax<nl> {
 public:
  explicit Builder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return scalar(Value{}); }
  bool boolean(bool b) override { return scalar(Value::from_bool(b)); }
  bool number_integer(number_integer_t n) override {
    Value v;
    v.kind = Kind::number;
    // The library reports only numbers written with a minus sign here ("-0" included).
    v.form = NumberForm::negative_int;
    v.i64 = n;
    // An integer cannot hold the sign of "-0", so the double carries it.
    v.real = n == 0 ? -0.0 : static_cast<double>(n);
    return scalar(std::move(v));
  }
  bool number_unsigned(number_unsigned_t n) override { return scalar(Value::from_u64(n)); }
  bool number_float(number_float_t d, const string_t& spelling) override {
    Value v = Value::from_double(d);
    // The spelling lets the plain writers give "1.50" back as it was read; 18446744073709551616,
    // one past the unsigned range, also arrives here and keeps all its digits.
    v.text = spelling;
    return scalar(std::move(v));
  }
  bool string(string_t& s) override { return scalar(Value::from_string(std::move(s))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Kind::object); }
  bool key(string_t& k) override {
    if (skipping_ == 0) pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Kind::array); }
  bool end_array() override { return close(); }

  // Numbers beyond the double range are reported here too. Returning false makes sax_parse return
  // false, and parse then hands on error_.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    error_position_ = position;
    return false;
  }

  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // Places a finished value in its parent (or as the root) and returns where it now lives.
  Value* place(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& parent = *stack_.back();
    if (parent.kind == Kind::array) {
      // The returned address stays good while the container is open: items grow only in the
      // innermost open container, so when a push moves that vector's elements, the ones moved are
      // already closed and no entry of stack_ points at them.
      parent.items.push_back(std::move(v));
      return &parent.items.back();
    }
    parent.members.emplace_back(std::move(pending_key_), std::move(v));
    pending_key_.clear();
    return &parent.members.back().second;
  }

  bool scalar(Value v) {
    if (skipping_ == 0) place(std::move(v));
    return true;
  }

  bool open(Kind kind) {
    if (skipping_ > 0) {
      ++skipping_;
      return true;
    }
    Value v;
    v.kind = kind;
    // stack_.size() + 1 is the level of the container being opened. With a limit of 128 and 127
    // containers open, the new one is level 128 and becomes a marked shell, which is placed but
    // never pushed on stack_.
    if (stack_.size() + 1 >= max_depth_) {
      v.too_deep = true;
      place(std::move(v));
      // skipping_ counts the containers open in the dropped part, the shell included. With a limit
      // of 2, [[1,[2]],3] sets it to 1 at the second bracket, drops 1, goes to 2 and back for [2],
      // and reaches 0 at the shell's own end, so 3 lands in the outer array.
      skipping_ = 1;
      return true;
    }
    stack_.push_back(place(std::move(v)));
    return true;
  }

  bool close() {
    // The shell was never pushed, so its end must only lower the count; a pop here would close its
    // parent.
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  std::size_t max_depth_;
  std::size_t skipping_ = 0;
  std::vector<Value*> stack_;
  std::string pending_key_;
  Value root_;
  std::string error_;
  std::size_t error_position_ = 0;
};

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out.push_back(hex[b >> 4]);
          out.push_back(hex[b & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Numbers as the launcher's own files keep them: integers exactly, a read real in its source
// spelling (lossless), a computed real in the canonical layout, a non-finite one as null.
void append_number_plain(std::string& out, const Value& v) {
  switch (v.form) {
    case NumberForm::unsigned_int:
      append_decimal(out, v.u64);
      return;
    case NumberForm::negative_int:
      if (v.i64 == 0) {
        // i64 is a plain 0 here, so the sign has to be written by hand.
        out += "-0";
      } else {
        append_decimal(out, v.i64);
      }
      return;
    case NumberForm::real:
      if (!v.text.empty()) {
        out += v.text;
      } else if (!append_real_canonical(out, v.real)) {
        out += "null";
      }
      return;
  }
}

void append_scalar(std::string& out, const Value& v) {
  switch (v.kind) {
    case Kind::null:
      out += "null";
      break;
    case Kind::boolean:
      out += v.boolean ? "true" : "false";
      break;
    case Kind::number:
      append_number_plain(out, v);
      break;
    case Kind::string:
      append_escaped(out, v.text);
      break;
    case Kind::array:
    case Kind::object:
      break;
  }
}

// Writes what is stored: doubled keys all come out, and a too_deep shell, having no contents,
// comes out as [] or {}. holds_too_deep tells beforehand whether a tree has such shells.
void write_compact_to(std::string& out, const Value& v) {
  if (v.kind == Kind::array) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : v.items) {
      if (!first) out.push_back(',');
      first = false;
      write_compact_to(out, item);
    }
    out.push_back(']');
  } else if (v.kind == Kind::object) {
    out.push_back('{');
    bool first = true;
    for (const auto& [k, m] : v.members) {
      if (!first) out.push_back(',');
      first = false;
      append_escaped(out, k);
      out.push_back(':');
      write_compact_to(out, m);
    }
    out.push_back('}');
  } else {
    append_scalar(out, v);
  }
}

void indent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// level is the depth of the line the value starts on. That line is already indented by the caller,
// so only inner lines and the closing bracket are indented here: {"a":[1]} puts "a" two spaces in,
// 1 four and the ] two.
void write_indented_to(std::string& out, const Value& v, std::size_t level) {
  if (v.kind == Kind::array) {
    if (v.items.empty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      indent(out, level + 1);
      write_indented_to(out, v.items[i], level + 1);
      out += i + 1 < v.items.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out.push_back(']');
  } else if (v.kind == Kind::object) {
    if (v.members.empty()) {
      out += "{}";
      return;
    }
    out += "{\n";
    for (std::size_t i = 0; i < v.members.size(); ++i) {
      indent(out, level + 1);
      append_escaped(out, v.members[i].first);
      out += ": ";
      write_indented_to(out, v.members[i].second, level + 1);
      out += i + 1 < v.members.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out.push_back('}');
  } else {
    append_scalar(out, v);
  }
}

// On failure `out` keeps what was written so far and `why` names the reason; write_canonical
// returns the reason alone.
bool write_canonical_to(std::string& out, const Value& v, std::string& why) {
  if (v.too_deep) {
    why = "nested too deep";
    return false;
  }
  switch (v.kind) {
    case Kind::null:
    case Kind::boolean:
      append_scalar(out, v);
      return true;
    case Kind::number:
      if (!append_number_canonical(out, v)) {
        why = "number out of range";
        return false;
      }
      return true;
    case Kind::string:
      if (!valid_utf8(v.text)) {
        why = "text is not UTF-8";
        return false;
      }
      append_escaped(out, v.text);
      return true;
    case Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v.items) {
        if (!first) out.push_back(',');
        first = false;
        if (!write_canonical_to(out, item, why)) return false;
      }
      out.push_back(']');
      return true;
    }
    case Kind::object: {
      // Byte order of keys; of a doubled key the later value counts.
      std::vector<const Member*> order;
      order.reserve(v.members.size());
      for (const auto& m : v.members) order.push_back(&m);
      // The sort is stable, so equal keys stay in stored order and the last of a run is the
      // latest: {"b":1,"a":2,"a":3} gives {"a":3,"b":1}. A value passed over by the skip below is
      // not checked, so it cannot cause a failure.
      std::stable_sort(order.begin(), order.end(),
                       [](const Member* a, const Member* b) { return a->first < b->first; });
      out.push_back('{');
      bool first = true;
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && order[i + 1]->first == order[i]->first) continue;
        if (!valid_utf8(order[i]->first)) {
          why = "key is not UTF-8";
          return false;
        }
        if (!first) out.push_back(',');
        first = false;
        append_escaped(out, order[i]->first);
        out.push_back(':');
        if (!write_canonical_to(out, order[i]->second, why)) return false;
      }
      out.push_back('}');
      return true;
    }
  }
  return false;
}

}  // namespace

// Two trees that differ only in member order across different keys, superseded members or the
// spelling of a real come out equal: 1.50 and 1.5 both end as a real 1.5 with no text, and -0 and
// -0.0 as the same real.
Value normalized(const Value& v) {
  Value out;
  out.kind = v.kind;
  out.boolean = v.boolean;
  out.form = v.form;
  out.u64 = v.u64;
  out.i64 = v.i64;
  out.real = v.real;
  // A real is its double here; its source spelling would make equal profiles differ.
  if (v.kind != Kind::number || v.form != NumberForm::real) out.text = v.text;
  // "-0" is no negative integer: as a value it is the double -0.0.
  if (v.kind == Kind::number && v.form == NumberForm::negative_int && v.i64 == 0) out.form = NumberForm::real;
  out.too_deep = v.too_deep;
  out.items.reserve(v.items.size());
  for (const auto& item : v.items) out.items.push_back(normalized(item));
  if (!v.members.empty()) {
    std::vector<const Member*> order;
    order.reserve(v.members.size());
    for (const auto& m : v.members) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + 1 < order.size() && order[i + 1]->first == order[i]->first) continue;
      out.members.emplace_back(order[i]->first, normalized(order[i]->second));
    }
  }
  return out;
}

Result<Value> parse(std::string_view text, const ReadOptions& options) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("byte-order mark before the value");
  if (text.find('\0') != std::string_view::npos) return fail("raw NUL byte in the input");
  Builder builder(options.max_depth);
  bool ok = false;
  try {
    ok = nl::sax_parse(text.data(), text.data() + text.size(), &builder, nl::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!ok) return fail(builder.error().empty() ? std::string("malformed JSON") : builder.error());
  return builder.take();
}

std::string write_compact(const Value& v) {
  std::string out;
  write_compact_to(out, v);
  return out;
}

std::string write_indented(const Value& v) {
  std::string out;
  write_indented_to(out, v, 0);
  return out;
}

Result<std::string> write_canonical(const Value& v) {
  std::string out;
  out.reserve(128);
  std::string why;
  if (!write_canonical_to(out, v, why)) return fail(why);
  return out;
}

}  // namespace qn::json
