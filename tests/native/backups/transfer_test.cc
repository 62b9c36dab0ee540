// Export and import through the file dialog: the dialog's settings, the rules for the chosen
// name, export that never replaces, and import that trusts only an intact copy.
#include "backups/transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "backups/slots.h"
#include "backups/texts.h"
#include "backups_test_util.h"
#include "support/file_size_limit.h"
#include "support/temp.h"

namespace qn::backups {
namespace {

namespace fs = std::filesystem;

// As the texts are the only thing that separates one failure from another, each table below names
// the exact one it expects.
const std::string kDamagedText(texts::kDamaged);
const std::string kAccessText(texts::kAccess);
const std::string kNameTakenText(texts::kNameTaken);
const std::string kUseJsonText(texts::kUseJson);
const std::string kPickerFailedText(texts::kPickerFailed);

// Answers every dialog with one fixed outcome and remembers what it was asked to show.
struct FakePicker {
  Picked answer;
  std::vector<PickerRequest> shown;
  Picker picker() {
    // The callable keeps a pointer to this object, so the fake has to stay alive and in place for
    // as long as the picker may be called.
    return [this](const PickerRequest& r) {
      shown.push_back(r);
      return answer;
    };
  }
  // Takes the path as the dialog would return it, before any rule about names or extensions is
  // applied.
  static FakePicker choosing(fs::path p) { return FakePicker{{Picked::Kind::chosen, std::move(p)}, {}}; }
};

// A fixed time makes the exported bytes predictable, so a file can be compared as a whole.
const MillisClock kClock = [] { return std::optional<std::uint64_t>{1700000000999}; };
// No value is what created_millis gives for a time before 1970, so this stands for a machine whose
// clock is set that far back.
const MillisClock kBefore1970 = [] { return std::optional<std::uint64_t>{}; };

// A set, because directory iteration has no fixed order. Folders are listed too, but not their
// contents; comparing the whole set also reveals leftover temporary files.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

TEST(ProfileFileDialog, ShowsTheSettingsOfEachDirection) {
  for (bool export_file : {true, false}) {
    FakePicker fake{{Picked::Kind::cancelled, {}}, {}};
    auto r = profile_file_dialog(fake.picker(), export_file);
    ASSERT_TRUE(r);
    // Cancelling is not a failure: the result is a success that holds no path.
    EXPECT_FALSE(r->has_value());
    // Has to stop the test on a mismatch, as the next line takes the first entry.
    ASSERT_EQ(fake.shown.size(), 1u);
    const PickerRequest& shown = fake.shown[0];
    EXPECT_EQ(shown.save, export_file);
    EXPECT_EQ(shown.title, export_file ? "Export a private Quarnell profile" : "Choose a Quarnell profile");
    EXPECT_EQ(shown.default_name, export_file ? "Quarnell-profile.json" : "");
    EXPECT_EQ(shown.filter_name, "Quarnell profile");
    EXPECT_EQ(shown.pattern, "*.json");
    EXPECT_EQ(shown.extension, "json");
  }
}

TEST(ProfileFileDialog, ChosenNameRules) {
  struct Case {
    Picked picked;
    std::optional<std::string> path;  // the path handed on
    std::string message;              // else this failure; both empty: nothing chosen
  };
  // The path may be a string that no real dialog would return, such as an empty or a relative one;
  // the rules have to hold for those as well.
  const auto chosen = [](const char* p) { return Picked{Picked::Kind::chosen, p}; };
  // The extension is judged on the last name only, so the dot in /home/p.d/profile does not count
  // and .json is added. A bare final dot is an extension of its own and is refused, while a file
  // named just .json passes unchanged. A relative path is refused even with the right ending. The
  // row with the zero byte passes its length, 16, because the string would otherwise end after
  // /home/p/a.
  const Case cases[] = {
      {chosen("/home/p/Quarnell-profile.json"), "/home/p/Quarnell-profile.json", ""},
      {chosen("/home/p/profile.JSON"), "/home/p/profile.JSON", ""},
      {chosen("/home/p/profile.Json"), "/home/p/profile.Json", ""},
      {chosen("/home/p/profile"), "/home/p/profile.json", ""},
      {chosen("/home/p.d/profile"), "/home/p.d/profile.json", ""},
      {chosen("/home/p/.json"), "/home/p/.json", ""},
      {chosen("/home/p/profile.txt"), std::nullopt, kUseJsonText},
      {chosen("/home/p/profile.json.txt"), std::nullopt, kUseJsonText},
      {chosen("/home/p/profile."), std::nullopt, kUseJsonText},
      {chosen("/home/p/profile.jsonx"), std::nullopt, kUseJsonText},
      {chosen("profile.json"), std::nullopt, kUseJsonText},
      {chosen("/home/p/"), std::nullopt, kUseJsonText},
      {chosen(""), std::nullopt, kUseJsonText},
      {Picked{Picked::Kind::chosen, std::string("/home/p/a\0b.json", 16)}, std::nullopt, kDamagedText},
      {Picked{Picked::Kind::failed, {}}, std::nullopt, kPickerFailedText},
      {Picked{Picked::Kind::cancelled, {}}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The name rules are the same in both directions, so every row runs for export and for import.
    for (bool export_file : {true, false}) {
      FakePicker fake{c.picked, {}};
      auto r = profile_file_dialog(fake.picker(), export_file);
      const std::string name = c.picked.path.string();
      if (!c.message.empty()) {
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().text, c.message) << name;
      } else {
        ASSERT_TRUE(r) << name << ": " << r.error().text;
        EXPECT_EQ(r->has_value(), c.path.has_value()) << name;
        // Both optionals are checked before they are read; the mismatch itself has already been
        // reported by the line above, and the loop goes on.
        if (c.path && *r) {
          // Two dereferences: the first opens the result, the second the optional path in it.
          EXPECT_EQ(**r, fs::path(*c.path)) << name;
        }
      }
    }
  }
}

class TransferTest : public ::testing::Test {
 protected:
  // Takes the fake by reference, since the picker records into that very object and the tests look
  // at shown afterwards.
  Result<json::Value> run(FakePicker& fake, std::string_view operation, const json::Value& profile,
                          const MillisClock& clock = kClock) {
    return transfer_task(fake.picker(), clock, operation, profile);
  }
  // gtest builds a new fixture object for each test, so every test starts with a folder of its
  // own.
  qn::test::TempDir dir_;
};

TEST_F(TransferTest, ExportWritesANewPrivateSnapshotThatImports) {
  // With this mask a file created in the usual way would come out as 0644, so the 0600 checked
  // below has to come from the export itself. The old mask is put back before the first ASSERT,
  // which could otherwise leave the test early with the process still changed.
  const mode_t old = ::umask(0022);
  auto fake = FakePicker::choosing(dir_ / "Quarnell-profile.json");
  const json::Value profile = test::profile(R"({"7":"note"})");
  auto r = run(fake, "export", profile);
  ::umask(old);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(json::write_compact(*r), "true");
  // The expected text carries the fixed clock's value, so this also checks that the time of export
  // ends up in created.
  EXPECT_EQ(qn::test::read_file(dir_ / "Quarnell-profile.json"),
            test::snapshot_file(test::profile_text(R"({"7":"note"})"), 1700000000999));
  struct stat st {};
  // lstat looks at the name itself, so a link left there would not pass for the file it points to.
  ASSERT_EQ(::lstat((dir_ / "Quarnell-profile.json").c_str(), &st), 0);
  // The mask 07777 keeps the set-id and sticky bits besides the permissions, so none of those may
  // be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{"Quarnell-profile.json"});

  auto back = FakePicker::choosing(dir_ / "Quarnell-profile.json");
  // An import gets its profile from the chosen file, so a null value is enough for the argument.
  auto imported = run(back, "import", json::Value{});
  ASSERT_TRUE(imported) << imported.error().text;
  // The import returns the normalized form, so the original has to be normalized before the two
  // can be compared.
  EXPECT_EQ(*imported, json::normalized(profile));
  ASSERT_EQ(back.shown.size(), 1u);
  EXPECT_FALSE(back.shown[0].save);
}

TEST_F(TransferTest, ExportTable) {
  struct Case {
    const char* name;
    std::string chosen;  // relative to the test folder; empty: the dialog is cancelled
    std::string operation;
    json::Value profile;
    MillisClock clock;
    std::string message;     // empty: success (or null when cancelled)
    std::string written_as;  // the file that must exist afterwards
    std::size_t dialogs = 1;
  };
  const json::Value good = test::profile();
  const json::Value wishes = test::parse(
      R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[],"wishes":[]})");
  // The rows also fix the order of the checks. An unknown operation fails before any dialog opens,
  // hence the 0; a bad profile is noticed only after the dialog, so it counts one.
  const Case cases[] = {
      {"cancelled", "", "export", good, kClock, "", ""},
      {"a name without extension gets .json", "typed", "export", good, kClock, "", "typed.json"},
      {"upper-case JSON", "SHOUT.JSON", "export", good, kClock, "", "SHOUT.JSON"},
      {"a .txt name", "notes.txt", "export", good, kClock, kUseJsonText, ""},
      {"an unknown member fails after the dialog", "w.json", "export", wishes, kClock, kDamagedText, ""},
      {"a null profile", "n.json", "export", json::Value{}, kClock, kDamagedText, ""},
      {"clock before 1970", "c.json", "export", good, kBefore1970, kAccessText, ""},
      {"a folder that does not exist", "missing/p.json", "export", good, kClock, kAccessText, ""},
      {"Export with a capital shows no dialog", "x.json", "Export", good, kClock, kDamagedText, "", 0},
      {"IMPORT shows no dialog", "x.json", "IMPORT", good, kClock, kDamagedText, "", 0},
      {"an empty operation shows no dialog", "x.json", "", good, kClock, kDamagedText, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each row, so that the listing at the end shows only what this row left behind.
    qn::test::TempDir dir;
    FakePicker fake =
        c.chosen.empty() ? FakePicker{{Picked::Kind::cancelled, {}}, {}} : FakePicker::choosing(dir / c.chosen);
    auto r = run(fake, c.operation, c.profile, c.clock);
    EXPECT_EQ(fake.shown.size(), c.dialogs);
    if (!c.message.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.message);
    } else {
      ASSERT_TRUE(r) << r.error().text;
      // A finished export answers true and a cancelled one null, which is how the caller can tell
      // them apart without an error.
      EXPECT_EQ(json::write_compact(*r), c.chosen.empty() ? "null" : "true");
    }
    // Runs after failures as well: a refused export must leave the folder empty, with no partial
    // or temporary file.
    EXPECT_EQ(names_in(dir.path()),
              c.written_as.empty() ? std::set<std::string>{} : std::set<std::string>{c.written_as});
  }
}

TEST_F(TransferTest, ExportNeverReplacesAnExistingFile) {
  qn::test::write_file(dir_ / "taken.json", "the player's own file");
  qn::test::write_file(dir_ / "typed.json", "also theirs");
  fs::create_directory(dir_ / "folder.json");
  // "typed" becomes typed.json, which exists, so the name has to be checked after the extension is
  // added. A folder of that name blocks the export just as a file does.
  for (const char* chosen : {"taken.json", "typed", "folder.json"}) {
    auto fake = FakePicker::choosing(dir_ / chosen);
    auto r = run(fake, "export", test::profile());
    ASSERT_FALSE(r) << chosen;
    EXPECT_EQ(r.error().text, kNameTakenText) << chosen;
  }
  // The error alone would not prove that nothing was written, so the contents are read back too.
  EXPECT_EQ(qn::test::read_file(dir_ / "taken.json"), "the player's own file");
  EXPECT_EQ(qn::test::read_file(dir_ / "typed.json"), "also theirs");
  EXPECT_EQ(names_in(dir_.path()), (std::set<std::string>{"folder.json", "taken.json", "typed.json"}));
}

TEST_F(TransferTest, ExportOntoAFullDiskLeavesNoFile) {
  auto fake = FakePicker::choosing(dir_ / "full.json");
  const json::Value big = test::profile(R"({"long":")" + std::string(8192, 'x') + R"("})");
  // Declared outside the block so that the result outlives the file size limit, which should cover
  // the export and nothing else.
  Result<json::Value> r;
  {
    // The note alone is 8192 bytes, well over 1024, so the write is bound to fail partway.
    qn::test::FileSizeLimit full_disk(1024);
    r = run(fake, "export", big);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kAccessText);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// A link among the parent folders is accepted on export. That differs from import, where the
// chosen name itself must not be a link.
TEST_F(TransferTest, ExportIntoAFolderReachedThroughALink) {
  fs::create_directories(dir_ / "real");
  fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
  auto fake = FakePicker::choosing(dir_ / "linked" / "p.json");
  auto r = run(fake, "export", test::profile());
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "real" / "p.json"));
}

TEST_F(TransferTest, ImportTable) {
  // A slot file copied out of a backups folder.
  const fs::path slots = dir_ / "slots";
  ASSERT_TRUE(write_backup_snapshot(slots, "manual", 0, test::profile(R"({"3":"from a slot"})"), 1234));
  // A slot file and an exported file share one format, so a plain copy of a slot can be imported
  // under another name.
  fs::copy_file(slots / "snapshot-7.json", dir_ / "copied.json");

  std::string edited = qn::test::read_file(dir_ / "copied.json");
  // Both phrases have 11 characters, so the file stays valid JSON of the same length and only the
  // checksum gives the edit away.
  edited.replace(edited.find("from a slot"), 11, "from a hand");
  qn::test::write_file(dir_ / "edited.json", edited);
  qn::test::write_file(dir_ / "seven-megabytes.json", std::string(7'000'000, ' ') + "{}");
  qn::test::write_file(dir_ / "foreign.json", R"({"name":"some other program's settings"})");
  test::make_fifo(dir_ / "fifo.json");
  fs::create_symlink(dir_ / "copied.json", dir_ / "link.json");
  fs::create_directory(dir_ / "folder.json");

  struct Case {
    const char* chosen;  // empty: cancelled
    std::string message;
    std::string notes;  // expected notes of the imported profile
  };
  // An empty message with notes means an import, an empty message without notes a cancelled
  // dialog. The extension is added on import as well, which is why "copied" finds copied.json.
  const Case cases[] = {
      {"copied.json", "", R"({"3":"from a slot"})"},
      {"copied", "", R"({"3":"from a slot"})"},  // the dialog adds .json
      {"", "", ""},
      {"edited.json", kDamagedText, ""},
      {"seven-megabytes.json", kDamagedText, ""},
      {"foreign.json", kDamagedText, ""},
      {"fifo.json", kDamagedText, ""},
      {"link.json", kDamagedText, ""},
      {"folder.json", kDamagedText, ""},
      {"missing.json", kAccessText, ""},
      {"copied.txt", kUseJsonText, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    // chosen is a C string, so its first character being zero marks the cancelled row.
    FakePicker fake =
        *c.chosen == '\0' ? FakePicker{{Picked::Kind::cancelled, {}}, {}} : FakePicker::choosing(dir_ / c.chosen);
    // The clock plays no part in an import.
    auto r = test::within_time_limit([&] { return run(fake, "import", json::Value{}, kBefore1970); });
    EXPECT_EQ(fake.shown.size(), 1u);
    if (!c.message.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.message);
    } else if (c.notes.empty()) {
      ASSERT_TRUE(r) << r.error().text;
      // Cancelling an import gives null, the same answer as cancelling an export.
      EXPECT_TRUE(r->is_null());
    } else {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_EQ(json::write_compact(*r->find("notes")), c.notes);
    }
  }
}

}  // namespace
}  // namespace qn::backups
