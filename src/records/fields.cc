/*
 * Splits reading a record into two steps: collect finds where each field's value lies, and the
 * typed readers then check and copy it. Slots point into the parsed value, which must outlive
 * them, and a null slot stands for an absent field.
 */
#include "records/fields.h"

#include <algorithm>

namespace qn::records::detail {

bool collect(const json::Value& v, std::span<const Field> fields, std::span<const json::Value*> slots,
             Unknown unknown) {
  std::fill(slots.begin(), slots.end(), nullptr);
  if (v.too_deep) return false;
  if (v.is_array()) {
    // Array entries match fields by position, so everything up to the last required field must be
    // there. With required flags true, false, true, false, min is 3 and three or four entries are
    // accepted.
    std::size_t min = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required) min = i + 1;
    }
    if (v.items.size() < min || v.items.size() > fields.size()) return false;
    for (std::size_t i = 0; i < v.items.size(); ++i) slots[i] = &v.items[i];
    return true;
  }
  if (!v.is_object()) return false;
  // A field may occur once; a key that names no field is skipped each time it occurs, as the
  // snapshot format asks of its unknown members.
  for (const auto& [key, value] : v.members) {
    bool known = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == key) {
        // A filled slot doubles as the mark that the key was seen, which is why the slots are
        // cleared first.
        if (slots[i] != nullptr) return false;
        slots[i] = &value;
        known = true;
        break;
      }
    }
    if (!known && unknown == Unknown::reject) return false;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && slots[i] == nullptr) return false;
  }
  return true;
}

bool read_text(const json::Value* v, std::string& out) {
  if (v == nullptr) return true;
  if (!v->is_string()) return false;
  out = v->text;
  return true;
}

bool read_unsigned(const json::Value* v, std::uint64_t max, std::uint64_t& out) {
  if (v == nullptr) return true;
  // The form is checked as well as the size, so 5.0 and -0 fail; with max 255, 256 fails.
  if (!v->is_number() || v->form != json::NumberForm::unsigned_int || v->u64 > max) return false;
  out = v->u64;
  return true;
}

bool read_bool(const json::Value* v, bool& out) {
  if (v == nullptr) return true;
  if (!v->is_bool()) return false;
  out = v->boolean;
  return true;
}

bool read_text_list(const json::Value* v, std::vector<std::string>& out) {
  if (v == nullptr) return true;
  if (!v->is_array() || v->too_deep) return false;
  // Collected aside, so a wrong item halfway leaves `out` untouched.
  std::vector<std::string> list;
  list.reserve(v->items.size());
  for (const auto& item : v->items) {
    if (!item.is_string()) return false;
    list.push_back(item.text);
  }
  out = std::move(list);
  return true;
}

bool read_optional_text(const json::Value* v, std::optional<std::string>& out) {
  if (v == nullptr || v->is_null()) {
    out.reset();
    return true;
  }
  if (!v->is_string()) return false;
  out = v->text;
  return true;
}

}  // namespace qn::records::detail
