#pragma once
// The one version syntax of the self-update: numbers separated by dots and an optional
// pre-release text after the first "-". Every comparison on the native side goes through here.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::update {

struct Version {
  std::vector<std::uint64_t> parts;  // never empty
  std::optional<std::string> pre;    // present (possibly empty) when the text had a "-"
  bool operator==(const Version&) const = default;
};

// Never fails: a piece that is not a plain decimal number counts as 0.
[[nodiscard]] Version parse_version(std::string_view text);

// Numbers first (a missing position counts as 0), then no pre-release above any pre-release,
// then the pre-release texts byte by byte.
[[nodiscard]] std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace qn::update
