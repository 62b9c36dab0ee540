#include "update/restart.h"

#include <gtest/gtest.h>

namespace qn::update {
namespace {

TEST(RestartMarker, OnlyAPlainProcessIdIsAMarker) {
  struct Case {
    const char* value;
    std::optional<int> pid;
  };
  const Case cases[] = {
      {"1", 1},
      {"4242", 4242},
      {"999999999", 999999999},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"042", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5x", std::nullopt},
      {"1234567890", std::nullopt},
      {"0x10", std::nullopt},
      {"٣", std::nullopt},
      {"5\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_restart_marker(c.value), c.pid);
  }
}

}  // namespace
}  // namespace qn::update
