#include <gtest/gtest.h>

#include "update/version.h"

namespace qn::update {
namespace {

struct ParseCase {
  const char* text;
  std::vector<std::uint64_t> parts;
  std::optional<std::string> pre;
};

TEST(ParseVersion, Table) {
  const ParseCase cases[] = {
      {"v0.19.1", {0, 19, 1}, std::nullopt},
      {"  1.2.3-beta.2 \n", {1, 2, 3}, "beta.2"},
      {"1.x", {1, 0}, std::nullopt},
      {"2-", {2}, ""},
      {"vv3", {3}, std::nullopt},
      {"V3", {0}, std::nullopt},  // only a lower-case v is dropped
      {"", {0}, std::nullopt},
      {"1..2", {1, 0, 2}, std::nullopt},
      {"+4.+", {4, 0}, std::nullopt},
      {"18446744073709551615.18446744073709551616", {18446744073709551615ULL, 0}, std::nullopt},
      {"1.2-rc-1", {1, 2}, "rc-1"},
      {"\xC2\xA0"
       "1.0\xE3\x80\x80",
       {1, 0},
       std::nullopt},  // no-break and ideographic spaces
      {"-beta", {0}, "beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Version v = parse_version(c.text);
    EXPECT_EQ(v.parts, c.parts);
    EXPECT_EQ(v.pre, c.pre);
  }
}

TEST(CompareVersions, Table) {
  using O = std::strong_ordering;
  struct Case {
    const char* a;
    const char* b;
    O want;
  };
  const Case cases[] = {
      {"1.2", "1.2.0", O::equal},
      {"v1.2.0", "1.2", O::equal},
      {"1.2.0-beta", "1.2.0", O::less},
      {"1.2.0", "1.2.0-beta", O::greater},
      {"1.2.0-beta.10", "1.2.0-beta.2", O::less},
      {"1.2.0-beta", "1.2.0-beta.1", O::less},  // a prefix ranks first
      {"0.20.0", "0.19.1", O::greater},
      {"0.19.1", "0.19.1", O::equal},
      {"0.19.10", "0.19.9", O::greater},
      {"0.0.0-alpha", "0.0.0", O::less},
      {"0.0", "0.0.0", O::equal},
      {"1.0.0-\xC3\xA9", "1.0.0-z", O::greater},  // bytes compare unsigned
      {"2-", "2", O::less},                       // an empty pre-release is still one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(compare_versions(c.a, c.b), c.want);
  }
}

}  // namespace
}  // namespace qn::update
