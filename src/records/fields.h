#pragma once
// The reading rules every record shares: object or array form, exact keys, a key twice fails,
// required and defaulted fields, and strict value types. Readers answer only yes or no; the
// record's caller turns no into its own fixed message.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/json.h"

namespace qn::records::detail {

struct Field {
  std::string_view key;
  bool required;
};

enum class Unknown : std::uint8_t { skip, reject };

// Fills slots[i] with the value of fields[i], or nullptr when it is absent. False when `v` is
// neither object nor array, a field's key occurs twice, a required field is missing, an array is
// too short or too long, or (with Unknown::reject) a key names no field. Other keys are skipped,
// however often they occur.
[[nodiscard]] bool collect(const json::Value& v, std::span<const Field> fields, std::span<const json::Value*> slots,
                           Unknown unknown = Unknown::skip);

// Each leaves `out` as it is when the slot is absent, and fails on a present value of the
// wrong kind (null included).
[[nodiscard]] bool read_text(const json::Value* v, std::string& out);
[[nodiscard]] bool read_unsigned(const json::Value* v, std::uint64_t max, std::uint64_t& out);
[[nodiscard]] bool read_bool(const json::Value* v, bool& out);
[[nodiscard]] bool read_text_list(const json::Value* v, std::vector<std::string>& out);
// Absent or null give nothing.
[[nodiscard]] bool read_optional_text(const json::Value* v, std::optional<std::string>& out);

template <class T>
[[nodiscard]] bool read_uint(const json::Value* v, T& out) {
  std::uint64_t n = out;
  if (!read_unsigned(v, static_cast<std::uint64_t>(static_cast<T>(~T{0})), n)) return false;
  out = static_cast<T>(n);
  return true;
}

// An object whose keys are any text, read as a map; a key twice keeps its later value.
template <class T, class ReadOne>
[[nodiscard]] bool read_map(const json::Value* v, std::map<std::string, T>& out, ReadOne read_one) {
  if (v == nullptr) return true;
  if (!v->is_object() || v->too_deep) return false;
  std::map<std::string, T> result;
  for (const auto& [key, value] : v->members) {
    T item{};
    if (!read_one(value, item)) return false;
    result.insert_or_assign(key, std::move(item));
  }
  out = std::move(result);
  return true;
}

}  // namespace qn::records::detail
