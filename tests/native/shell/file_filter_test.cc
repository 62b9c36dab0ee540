/*
 * Checks that dialog_filter joins a name and a pattern into one label without repeating the
 * pattern.
 */
#include "shell/file_filter.h"

#include <gtest/gtest.h>

#include "backups/texts.h"
#include "local/texts.h"

namespace qn {
namespace {

TEST(FileFilter, PatternShownOnce) {
  struct Case {
    std::string_view name, pattern;
    const char* filter;
  };
  // A different pattern in the name does not count as a repeat, so *.png and *.jpg both stay. An
  // empty pattern adds no brackets.
  const Case cases[] = {
      {backups::texts::kFilterName, backups::texts::kPattern, "Quarnell profile (*.json)"},
      {local::texts::kPickerFilterName, local::texts::kPickerPattern, "Windows game (*.exe)"},
      {"Pictures (*.png)", "*.jpg", "Pictures (*.png) (*.jpg)"},
      {"Any file", "", "Any file"},
      {"", "*.json", "(*.json)"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::dialog_filter(c.name, c.pattern), c.filter) << c.name;
}

}  // namespace
}  // namespace qn
