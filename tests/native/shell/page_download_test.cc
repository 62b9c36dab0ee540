/*
 * Checks which download addresses offered_by_page accepts and how offered_name cuts a suggested
 * name down to a bare file name.
 */
#include "shell/page_download.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

TEST(PageDownload, OnlyThePagesOwnBlobs) {
  struct Case {
    const char* url;
    bool saved;
  };
  // The origin must match in full and in case: "blob:null/" passes, while "blob:nullx/",
  // "app.example" and "BLOB:" fail.
  const Case cases[] = {
      {"blob:quarnell://app/0b5e2d0c-6c1e-4b9a-9d1e-2f1a3c4d5e6f", true},
      {"blob:null/cb0a7d38-d1ae-425a-8c8a-6a3904e1613c", true},
      {"blob:nullx/cb0a", false},
      {"blob:quarnell://app.example/0b5e", false},
      {"blob:quarnell://apps/0b5e", false},
      {"blob:https://app/0b5e", false},
      {"quarnell://app/index.html", false},
      {"data:text/csv,a", false},
      {"https://example.com/Quarnell-sessions.csv", false},
      {"BLOB:quarnell://app/0b5e", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::offered_by_page(c.url, true), c.saved) << c.url;
    // False as the second argument refuses even the addresses accepted above.
    EXPECT_FALSE(shell::offered_by_page(c.url, false)) << "another document: " << c.url;
  }
}

TEST(PageDownload, SuggestedNameIsAPlainFileName) {
  EXPECT_EQ(shell::offered_name("Quarnell-sessions.csv"), "Quarnell-sessions.csv");
  EXPECT_EQ(shell::offered_name("../../.bashrc"), ".bashrc");
  EXPECT_EQ(shell::offered_name("a\\b.csv"), "b.csv");
  // Nothing is left after the last separator here, so the fallback name is used, as it is for
  // "..".
  EXPECT_EQ(shell::offered_name("dir/"), "download");
  EXPECT_EQ(shell::offered_name(".."), "download");
  EXPECT_EQ(shell::offered_name(""), "download");
}

}  // namespace
}  // namespace qn
