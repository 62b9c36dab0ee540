#pragma once
// The program's one JSON model. It keeps what a strict reader must see and a general-purpose
// DOM throws away: members in document order with every duplicate, the exact kind of each
// number, and containers nested past the depth limit (kept as marked, so that a record
// reading them fails while a record that skips them does not).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace qn::json {

enum class Kind : std::uint8_t { null, boolean, number, string, array, object };

// How a number was written. `unsigned_int`: digits only, fits u64. `negative_int`: a minus sign
// and digits, fits i64 (note "-0" is negative_int with value 0). `real`: a fraction or an
// exponent, or an integer outside the 64-bit ranges; `text` then keeps the source spelling.
enum class NumberForm : std::uint8_t { unsigned_int, negative_int, real };

struct Value;
using Member = std::pair<std::string, Value>;

struct Value {
  Kind kind = Kind::null;
  bool boolean = false;
  NumberForm form = NumberForm::unsigned_int;
  std::uint64_t u64 = 0;        // unsigned_int
  std::int64_t i64 = 0;         // negative_int
  double real = 0.0;            // every number, as the nearest double
  std::string text;             // string contents (UTF-8), or a real number's source spelling
  std::vector<Value> items;     // array
  std::vector<Member> members;  // object, document order, duplicates kept
  bool too_deep = false;        // a container nested past the reader's depth limit

  static Value null_value() { return {}; }
  static Value from_bool(bool b);
  static Value from_u64(std::uint64_t v);
  static Value from_i64(std::int64_t v);
  static Value from_double(double v);
  static Value from_string(std::string s);
  static Value array();
  static Value object();

  bool is_null() const { return kind == Kind::null; }
  bool is_object() const { return kind == Kind::object; }
  bool is_array() const { return kind == Kind::array; }
  bool is_string() const { return kind == Kind::string; }
  bool is_number() const { return kind == Kind::number; }
  bool is_bool() const { return kind == Kind::boolean; }

  // First member named `key`, or null when absent.
  const Value* find(std::string_view key) const;
  std::size_t count(std::string_view key) const;
  // Whether this value or anything inside it was cut off at the depth limit.
  bool holds_too_deep() const;

  // Builders for writers: append a member or an item and return *this.
  Value& add(std::string key, Value v);
  Value& push(Value v);

  bool operator==(const Value&) const = default;
};

struct ReadOptions {
  // A container on this level or deeper (the outermost counts as level 1) is marked too_deep and
  // its contents dropped: 127 levels read, the 128th fails whoever reads it.
  std::size_t max_depth = 128;
};

// Strict reading: no byte-order mark, no raw NUL, nothing after the value but white space,
// valid UTF-8 and surrogate pairs, numbers within the double range (even inside a value that a
// record would skip: "1e400" fails the document wherever it stands). The error text is the
// reader's own and never reaches a player; callers answer their fixed message instead.
Result<Value> parse(std::string_view text, const ReadOptions& options = {});

// Writers. `compact`: no white space; members in stored order, a read real in its source
// spelling, a computed one in the canonical layout, a non-finite one as null. `indented`: the
// launcher's own files (two spaces, ": ", no newline after the last brace). `canonical`: compact with object keys in
// byte order at every level (of a doubled key the later value), integers in decimal, "-0" and every real in the
// shortest round-trip layout ("1.0", "0.0001", "1e-7", "1.5e300", "-0.0"); fails on a non-finite number, text that is
// not UTF-8 or a too_deep container.
std::string write_compact(const Value& v);
std::string write_indented(const Value& v);
Result<std::string> write_canonical(const Value& v);

// The value as a map-like tree: members of every object in byte order of their keys, a doubled
// key keeping its later value, reals ("-0" included) as their double alone, so that its
// compact text is its canonical text. Records that hold "any JSON value" keep it in this form.
Value normalized(const Value& v);

}  // namespace qn::json
