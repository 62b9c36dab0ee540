#pragma once
// Number texts of the JSON writers, locale-free. The canonical real layout is the shortest
// round-trip digits laid out as: plain decimal with ".0" for whole values below 1e16, plain
// decimal down to 1e-5, otherwise d.ddde<exp> with no "+" in the exponent.
#include <cstdint>
#include <string>

#include "records/json.h"

namespace qn::json {

void append_decimal(std::string& out, std::uint64_t n);
void append_decimal(std::string& out, std::int64_t n);

// False (and nothing appended) for NaN and infinities.
[[nodiscard]] bool append_real_canonical(std::string& out, double d);

// A number value in its canonical form: integers in decimal, "-0" as -0.0, reals as above.
[[nodiscard]] bool append_number_canonical(std::string& out, const Value& v);

}  // namespace qn::json
