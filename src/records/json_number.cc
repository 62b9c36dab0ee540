/*
 * Turns numbers into JSON text by appending to the caller's string. append_number_canonical picks
 * the writer from the value's form; reals, and a negative-integer form that holds zero, go through
 * append_real_canonical, which itself uses append_decimal for its exponent. No state is kept
 * between calls.
 */
#include "records/json_number.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace qn::json {

void append_decimal(std::string& out, std::uint64_t n) {
  // A 64-bit integer needs at most 20 characters, sign included, so to_chars cannot run out of
  // room. It writes no terminator, hence the append up to r.ptr.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void append_decimal(std::string& out, std::int64_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

bool append_real_canonical(std::string& out, double d) {
  if (!std::isfinite(d)) return false;
  if (std::signbit(d)) out.push_back('-');
  d = std::fabs(d);
  if (d == 0.0) {
    out += "0.0";
    return true;
  }
  // Shortest round-trip digits, taken from the scientific form "D.DDDe±X".
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int sci_exp = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // from_chars accepts no leading plus; with it left in, sci_exp would stay 0.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), sci_exp);

  const int length = static_cast<int>(digits.size());
  const int kk = sci_exp + 1;  // 10^(kk-1) <= d < 10^kk
  const int k = kk - length;   // d = digits * 10^k
  // For 123.45 the digits are 12345 and sci_exp is 2, so kk is 3 and k is -2: the second branch
  // puts the point after three digits. 1e16 has kk 17 and falls through to the last branch as
  // "1e16".
  if (0 <= k && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    append_decimal(out, static_cast<std::int64_t>(kk - 1));
  }
  return true;
}

bool append_number_canonical(std::string& out, const Value& v) {
  switch (v.form) {
    case NumberForm::unsigned_int:
      append_decimal(out, v.u64);
      return true;
    case NumberForm::negative_int:
      // An int64 cannot carry the sign of zero, so this case is written as the real "-0.0".
      if (v.i64 == 0) return append_real_canonical(out, -0.0);
      append_decimal(out, v.i64);
      return true;
    case NumberForm::real:
      return append_real_canonical(out, v.real);
  }
  return false;
}

}  // namespace qn::json
