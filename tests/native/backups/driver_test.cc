// The two profile commands end to end through the headless driver, whose file dialogs answer
// from --open-file and --save-file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "backups_test_util.h"
#include "records/json.h"
#include "support/run.h"
#include "support/temp.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Each drive() is a new process on the same data folder, so whatever one run knows of an earlier
// one it has read from the files.
class DriverBackupsTest : public ::testing::Test {
 protected:
  // Runs the driver once on the test's data folder and gives the answers by id.
  std::map<std::uint64_t, json::Value> drive(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& flags = {}) {
    std::vector<std::string> argv{test::driver_path(), "--data-dir", dir_.path().string()};
    argv.insert(argv.end(), flags.begin(), flags.end());
    std::string input;
    // One request per line, all handed over at once; the answers are read after the driver has
    // ended.
    for (const auto& l : lines) input += l + "\n";
    const auto r = test::run(argv, input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::uint64_t, json::Value> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      auto v = json::parse(line);
      EXPECT_TRUE(v) << line;
      // Answers are stored by id, so their order in the output does not matter. Lines without an
      // id are skipped.
      if (v && v->find("id") != nullptr) out[v->find("id")->u64] = *v;
    }
    // Finds requests left unanswered. Ids must differ within one run, or two answers would share
    // an entry and the count would fall short.
    EXPECT_EQ(out.size(), lines.size()) << r.out;
    return out;
  }
  // `profile` is inserted as JSON text and not quoted, so the default is a JSON null.
  static std::string backup(int id, const std::string& op, int slot = 0, const std::string& profile = "null") {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"profile_backup","args":{"operation":")" + op + R"(","slot":)" +
           std::to_string(slot) + R"(,"profile":)" + profile + "}}";
  }
  static std::string transfer(int id, const std::string& op, const std::string& profile = "null") {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"profile_transfer","args":{"operation":")" + op +
           R"(","profile":)" + profile + "}}";
  }
  // Gives the value as compact JSON, or the error text with a prefix. A reply with neither is
  // printed whole, so that a failed comparison shows what came back.
  static std::string answer(const json::Value& reply) {
    const json::Value* ok = reply.find("ok");
    if (ok != nullptr && ok->boolean) return json::write_compact(*reply.find("value"));
    const json::Value* error = reply.find("error");
    return "error: " + (error != nullptr ? error->text : json::write_compact(reply));
  }

  test::TempDir dir_;
};

TEST_F(DriverBackupsTest, BackUpListLoadDeleteExportImport) {
  const std::string profile = backups::test::profile_text(R"({"42":"a note"})");
  const std::string expected_profile = json::write_compact(json::normalized(backups::test::parse(profile)));

  EXPECT_EQ(answer(drive({backup(1, "auto", 0, profile)})[1]), "0");
  // A second process: the automatic copy of the first is already in slot 0, and the manual one
  // goes to slot 7.
  EXPECT_EQ(answer(drive({backup(1, "manual", 0, profile)})[1]), "7");

  // Slot 3 was never written. Listing leaves it out, while loading it gives the same error as a
  // damaged copy.
  auto looked = drive({backup(1, "list"), backup(2, "load", 7), backup(3, "load", 3)});
  const json::Value list = *looked[1].find("value");
  ASSERT_EQ(list.items.size(), 2u) << answer(looked[1]);
  EXPECT_EQ(list.items[0].find("slot")->u64, 0u);
  EXPECT_TRUE(list.items[0].find("automatic")->boolean);
  EXPECT_EQ(list.items[1].find("slot")->u64, 7u);
  EXPECT_EQ(list.items[1].find("notes")->u64, 1u);
  EXPECT_EQ(answer(looked[2]), expected_profile);
  EXPECT_EQ(answer(looked[3]), "error: This backup is incomplete or damaged. Try another copy.");

  const fs::path exported = dir_ / "elsewhere" / "moved";  // typed without extension
  fs::create_directories(exported.parent_path());
  EXPECT_EQ(answer(drive({transfer(1, "export", profile)}, {"--save-file", exported.string()})[1]), "true");
  ASSERT_TRUE(fs::is_regular_file(dir_ / "elsewhere" / "moved.json"));
  // The same name again: "moved" itself does not exist, but the name with its extension does, so
  // the export is refused and the first file kept.
  EXPECT_EQ(answer(drive({transfer(1, "export", profile)}, {"--save-file", exported.string()})[1]),
            "error: Choose a new filename in a writable folder. Existing files are kept.");

  // Both commands run in one process, and the import does not depend on the slot being deleted.
  // Afterwards only the automatic copy is left.
  auto mixed = drive({backup(1, "delete", 7), transfer(2, "import")},
                     {"--open-file", (dir_ / "elsewhere" / "moved.json").string()});
  EXPECT_EQ(answer(mixed[1]), "null");
  EXPECT_EQ(answer(mixed[2]), expected_profile);

  auto after = drive({backup(1, "list")});
  ASSERT_EQ(after[1].find("value")->items.size(), 1u) << answer(after[1]);

  // A slot file copied out of the backups folder imports too; without --open-file the dialog
  // is closed without a choice.
  auto slot_copy = drive({transfer(1, "import")},
                         {"--open-file", (dir_ / "Library" / "ProfileBackups" / "snapshot-0.json").string()});
  EXPECT_EQ(answer(slot_copy[1]), expected_profile);
  EXPECT_EQ(answer(drive({transfer(1, "import")})[1]), "null");
}

}  // namespace
}  // namespace qn
