// The twelve slots: which slot each operation writes (the rotation rules), listing, loading and
// deleting, and the folder and slot entries that are not plain files.
#include "backups/slots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "backups/atomic_write.h"
#include "backups/texts.h"
#include "backups_test_util.h"
#include "support/file_size_limit.h"
#include "support/temp.h"

namespace qn::backups {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDay = kDayMillis;
constexpr std::uint64_t kToday = 20'000 * kDay;  // midnight UTC of a day in 2024

const std::string kDamagedText(texts::kDamaged);
const std::string kAccessText(texts::kAccess);
const std::string kTooLargeText(texts::kTooLarge);

// Calls the slot code directly with a time of the test's choosing. The folder is not made in
// advance, so each test also shows what happens when it is missing.
class SlotsTest : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_ / "Library" / "ProfileBackups"; }
  fs::path slot_file(std::size_t n) const { return folder() / slot_file_name(n); }

  // The age of a copy is the `created` value inside the file, not the file's own time, so a test
  // can write copies of any age in any order.
  void put_valid(std::size_t slot, std::uint64_t created, const std::string& notes = "{}") {
    qn::test::write_file(slot_file(slot), test::snapshot_file(test::profile_text(notes), created));
  }
  // A JSON text cut off in the middle, as an interrupted write could leave it.
  void put_damaged(std::size_t slot) { qn::test::write_file(slot_file(slot), "{\"version\":1"); }
  void put_folder(std::size_t slot) { fs::create_directories(slot_file(slot)); }

  // The time comes before the slot because most calls need no slot. Operations that read no
  // profile are given a null one in several tests, to show that it is not checked for them.
  Result<json::Value> run(std::string_view operation, std::uint64_t now, std::uint64_t slot = 0,
                          const json::Value& profile = test::profile()) {
    return write_backup_snapshot(folder(), operation, slot, profile, now);
  }

  // Every file in the folder with its bytes, to see what an operation touched.
  std::map<std::string, std::string> contents() const {
    // With the error code a missing folder gives an empty map instead of an exception.
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec)) {
      // The type is that of the entry itself, not of a link's target, and only plain files are
      // read: opening a FIFO here would block the test.
      out[e.path().filename().string()] =
          e.symlink_status().type() == fs::file_type::regular ? qn::test::read_file(e.path()) : "<not a file>";
    }
    return out;
  }

  qn::test::TempDir dir_;
};

TEST_F(SlotsTest, RotationTable) {
  enum class Kind { valid, damaged, folder, fifo };
  struct Setup {
    std::size_t slot;
    Kind kind;
    std::uint64_t created = 0;
  };
  struct Case {
    const char* name;
    std::vector<Setup> setup;
    const char* operation;
    std::uint64_t now;
    std::optional<std::size_t> written;  // nothing: fails with the access text
  };
  const auto valid = [](std::size_t slot, std::uint64_t created) { return Setup{slot, Kind::valid, created}; };
  // Slot i gets a copy days_back[i] days old. With {3, 6, 2, 7, 1, 5, 4} slot 3 holds the oldest,
  // which is the one to be replaced.
  const auto seven_old_days = [&](std::vector<std::uint64_t> days_back) {
    std::vector<Setup> s;
    for (std::size_t i = 0; i < days_back.size(); ++i) s.push_back(valid(i, kToday - days_back[i] * kDay + 500));
    return s;
  };
  // The rules behind the table: "auto" overwrites the latest copy made on the current UTC day, if
  // there is one; "firstAuto" skips that step. Otherwise an empty or damaged slot is used before a
  // valid copy is given up, then the oldest copy goes, and the lowest number wins a tie. Automatic
  // copies stay in slots 0 to 6, manual ones in 7 to 11. The day is a division by kDay: kToday +
  // kDay - 1 is the last millisecond of today, kToday + kDay already tomorrow. Entries that are
  // not plain files are never replaced.
  const Case cases[] = {
      {"empty folder: auto", {}, "auto", kToday + 10, 0},
      {"empty folder: firstAuto", {}, "firstAuto", kToday + 10, 0},
      {"empty folder: manual", {}, "manual", kToday + 10, 7},
      {"auto again on the same UTC day reuses that day's slot", {valid(0, kToday + 100)}, "auto", kToday + kDay - 1, 0},
      {"first auto of the next UTC day takes another slot", {valid(0, kToday + 100)}, "auto", kToday + kDay, 1},
      {"firstAuto never reuses today's copy", {valid(0, kToday + 100)}, "firstAuto", kToday + 200, 1},
      {"firstAuto with today's copy in a later slot",
       {valid(0, kToday - kDay), valid(5, kToday + 1)},
       "firstAuto",
       kToday + 2,
       1},
      {"seven old automatic copies: the oldest goes", seven_old_days({3, 6, 2, 7, 1, 5, 4}), "auto", kToday, 3},
      {"equal times: the lowest slot goes", seven_old_days({2, 2, 2, 2, 2, 2, 2}), "auto", kToday, 0},
      {"a damaged automatic slot goes first",
       {valid(0, kToday - 6 * kDay),
        valid(1, kToday - 5 * kDay),
        {2, Kind::damaged},
        valid(3, kToday - 4 * kDay),
        valid(4, kToday - 3 * kDay),
        valid(5, kToday - 2 * kDay),
        valid(6, kToday - kDay)},
       "auto",
       kToday,
       2},
      {"a copy dated on a later day is never today's",
       {valid(0, kToday - 3 * kDay), valid(1, kToday - 2 * kDay), valid(2, kToday - kDay), valid(3, kToday + 2 * kDay),
        valid(4, kToday - 4 * kDay), valid(5, kToday - 5 * kDay), valid(6, kToday - 6 * kDay)},
       "auto",
       kToday + 5,
       6},
      {"of two copies from today the later one is today's",
       {valid(1, kToday + 20), valid(4, kToday + 10)},
       "auto",
       kToday + 30,
       1},
      {"of two copies from today at one time the higher slot is today's",
       {valid(1, kToday + 10), valid(4, kToday + 10)},
       "auto",
       kToday + 30,
       4},
      {"manual replaces the oldest manual copy and leaves automatic ones",
       {valid(0, 1), valid(7, kToday - 1), valid(8, kToday - 9), valid(9, kToday - 3), valid(10, kToday - 2),
        valid(11, kToday - 5)},
       "manual",
       kToday,
       8},
      {"manual takes an empty manual slot before any copy",
       {valid(7, kToday - 1), valid(8, kToday - 2), valid(10, kToday - 3)},
       "manual",
       kToday,
       9},
      {"manual takes a damaged manual slot first",
       {{7, Kind::damaged}, valid(8, 5), valid(9, 6), valid(10, 7), valid(11, 8)},
       "manual",
       kToday,
       7},
      {"manual copies never make auto touch slots 7 to 11", {valid(7, 1), valid(8, 1)}, "auto", kToday, 0},
      {"a folder at a slot's name is passed over", {{0, Kind::folder}}, "auto", kToday, 1},
      {"a FIFO at a slot's name is passed over without blocking",
       {{0, Kind::fifo}, {1, Kind::fifo}},
       "firstAuto",
       kToday,
       2},
      {"a folder at the oldest manual slot is passed over",
       {{7, Kind::folder}, valid(8, 5), valid(9, 6), valid(10, 7), valid(11, 8)},
       "manual",
       kToday,
       8},
      {"folders at every manual slot stop manual copies",
       {{7, Kind::folder}, {8, Kind::folder}, {9, Kind::folder}, {10, Kind::folder}, {11, Kind::folder}},
       "manual",
       kToday,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Each case starts without a folder, so no copy from the case before can influence the choice.
    fs::remove_all(folder(), ec);
    for (const auto& s : c.setup) {
      switch (s.kind) {
        case Kind::valid:
          put_valid(s.slot, s.created);
          break;
        case Kind::damaged:
          put_damaged(s.slot);
          break;
        case Kind::folder:
          put_folder(s.slot);
          break;
        case Kind::fifo:
          // mkfifo makes no parent folders, so the folder has to be there first.
          fs::create_directories(folder());
          test::make_fifo(slot_file(s.slot));
          break;
      }
    }
    auto before = contents();
    // The limit is for the FIFO cases: opening one for reading waits for a writer that never
    // comes, unless the code checks the type first. The notes are unlike those of any prepared
    // copy, so the new one can be recognised.
    auto result =
        test::within_time_limit([&] { return run(c.operation, c.now, 0, test::profile(R"({"new":"copy"})")); });
    auto after = contents();
    if (!c.written) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text, kAccessText);
      // A refused backup leaves every entry as it was.
      EXPECT_EQ(after, before);
      continue;
    }
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(json::write_compact(*result), std::to_string(*c.written));
    // Reads the slot back through the loading code, so the copy must be valid as well as present.
    auto written = load_slot(folder(), *c.written);
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(written->created, c.now);
    EXPECT_EQ(json::write_compact(*written->profile.find("notes")), R"({"new":"copy"})");
    // Nothing else changed, and no temporary file stayed.
    after.erase(slot_file_name(*c.written));
    // The slot may have held an older copy, so it is taken out of both maps. What remains must be
    // equal; a leftover temporary file would show up in `after`.
    before.erase(slot_file_name(*c.written));
    EXPECT_EQ(after, before);
  }
}

TEST_F(SlotsTest, AutomaticCopiesAdvanceOneSlotPerDayAndWrapAfterSeven) {
  std::vector<std::uint64_t> written;
  for (std::uint64_t day = 0; day < 9; ++day) {
    // Two calls a day, one millisecond apart: the first picks a slot and the second has to find it
    // again.
    for (std::uint64_t call = 0; call < 2; ++call) {
      auto r = run("auto", kToday + day * kDay + 1000 + call);
      ASSERT_TRUE(r) << r.error().text;
      if (call == 0) {
        written.push_back(r->u64);
      } else {
        EXPECT_EQ(r->u64, written.back()) << "second auto of day " << day;
      }
    }
  }
  // On the eighth day all seven slots are full and the copy of the first day is the oldest, so the
  // numbers begin again at 0.
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST_F(SlotsTest, ListShowsValidAndDamagedSlotsInOrder) {
  auto empty = run("list", kToday);
  ASSERT_TRUE(empty) << empty.error().text;
  EXPECT_EQ(json::write_compact(*empty), "[]");
  EXPECT_TRUE(fs::is_directory(folder())) << "made on first use";

  // Three members of different kinds: the count of notes is the number of members, whatever their
  // values are.
  put_valid(9, kToday - 7, R"({"a":1,"b":2,"c":{}})");
  put_valid(0, kToday - 8);
  put_damaged(4);
  put_folder(3);
  test::make_fifo(slot_file(5));
  // The link leads to a valid copy in slot 9 and is still listed as damaged, because only a plain
  // file counts as a slot.
  fs::create_symlink(slot_file(9), slot_file(6));
  auto listed = test::within_time_limit([&] { return run("list", kToday, 0, json::Value{}); });
  ASSERT_TRUE(listed) << listed.error().text;
  const std::string t = std::to_string(kToday);
  // Slots with nothing at their name are left out. A damaged one is listed with its number only,
  // since no time or count can be given for it.
  EXPECT_EQ(json::write_compact(*listed),
            "[{\"slot\":0,\"automatic\":true,\"created\":" + std::to_string(kToday - 8) +
                ",\"notes\":0},"
                "{\"slot\":3,\"damaged\":true},{\"slot\":4,\"damaged\":true},{\"slot\":5,\"damaged\":true},"
                "{\"slot\":6,\"damaged\":true},"
                "{\"slot\":9,\"automatic\":false,\"created\":" +
                std::to_string(kToday - 7) + ",\"notes\":3}]");
}

TEST_F(SlotsTest, LoadAndDelete) {
  put_valid(2, 77, R"({"k":"v"})");
  put_folder(3);
  test::make_fifo(slot_file(5));
  fs::create_directories(folder());
  // The target is a valid copy, so a refusal of slot 6 can only come from its being a link.
  fs::create_symlink(slot_file(2), slot_file(6));

  auto loaded = run("load", kToday, 2, json::Value{});
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(json::write_compact(*loaded->find("notes")), R"({"k":"v"})");

  struct Case {
    const char* operation;
    std::uint64_t slot;
    std::string message;
  };
  // Loading answers with the damaged text whatever the reason. Deleting does so only for a number
  // outside the slots; where the entry is missing or not a plain file it gives the access text.
  const Case refusals[] = {
      {"load", 12, kDamagedText},         {"delete", 12, kDamagedText},
      {"load", 1, kDamagedText},          {"delete", 1, kAccessText},  // empty
      {"load", 3, kDamagedText},          {"delete", 3, kAccessText},  // a folder
      {"load", 5, kDamagedText},          {"delete", 5, kAccessText},  // a FIFO
      {"load", 6, kDamagedText},          {"delete", 6, kAccessText},  // a link
      {"load", 1ULL << 40, kDamagedText},
  };
  for (const auto& c : refusals) {
    auto r = test::within_time_limit([&] { return run(c.operation, kToday, c.slot, json::Value{}); });
    ASSERT_FALSE(r) << c.operation << " " << c.slot;
    EXPECT_EQ(r.error().text, c.message) << c.operation << " " << c.slot;
  }
  // The refused deletions removed neither the folder nor the link.
  EXPECT_TRUE(fs::is_directory(slot_file(3)));
  EXPECT_TRUE(fs::is_symlink(slot_file(6)));

  auto deleted = run("delete", kToday, 2, json::Value{});
  ASSERT_TRUE(deleted) << deleted.error().text;
  EXPECT_TRUE(deleted->is_null());
  EXPECT_FALSE(fs::exists(slot_file(2)));
  EXPECT_TRUE(fs::exists(slot_file(3)));
}

TEST_F(SlotsTest, UnknownOperationsAreDamaged) {
  // Names are compared exactly: case counts, and so does a trailing space.
  for (const char* op : {"List", "AUTO", "firstauto", "save", "", "list "}) {
    auto r = run(op, kToday);
    ASSERT_FALSE(r) << op;
    EXPECT_EQ(r.error().text, kDamagedText) << op;
  }
  EXPECT_TRUE(contents().empty());
}

TEST_F(SlotsTest, RefusedProfilesWriteNothing) {
  put_valid(7, 5);
  const auto before = contents();
  struct Case {
    const char* name;
    json::Value profile;
    std::string message;
  };
  // The note alone is as long as the limit, so the JSON around it takes the profile over.
  const std::string big(records::kProfileTextLimit, 'x');
  const Case cases[] = {
      {"an unknown member",
       test::parse(
           R"({"prefs":{},"notes":{},"playerMeta":{},"homeLayout":{},"compass":{},"pins":[],"playNext":[],"wishes":[]})"),
       kDamagedText},
      {"null", json::Value{}, kDamagedText},
      {"too large", test::profile(R"({"a":")" + big + R"("})"), kTooLargeText},
  };
  for (const auto& c : cases) {
    // Each of the three writing operations has to check the profile before it touches a slot; slot
    // 7 holds a copy that must survive.
    for (const char* op : {"manual", "auto", "firstAuto"}) {
      auto r = run(op, kToday, 0, c.profile);
      ASSERT_FALSE(r) << c.name << " " << op;
      EXPECT_EQ(r.error().text, c.message) << c.name << " " << op;
    }
  }
  EXPECT_EQ(contents(), before);
}

TEST_F(SlotsTest, BackupsFolderMustBeARealFolder) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder().parent_path());
  // The target is an ordinary, writable folder, so only the link itself can be the reason for the
  // refusal.
  fs::create_directory_symlink(elsewhere, folder());
  for (const char* op : {"list", "load", "delete", "manual", "auto", "firstAuto", "unknown"}) {
    auto r = run(op, kToday);
    ASSERT_FALSE(r) << op;
    // "unknown" gets the access text as well, so the folder is checked before the operation name.
    EXPECT_EQ(r.error().text, kAccessText) << op;
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Removes the link, not the folder it leads to, and makes room for a plain file of the same
  // name.
  fs::remove(folder());
  qn::test::write_file(folder(), "a file where the folder should be");
  auto r = run("list", kToday);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kAccessText);
}

TEST_F(SlotsTest, DeletedFolderIsMadeAgain) {
  ASSERT_TRUE(run("manual", kToday));
  fs::remove_all(folder());
  // The folder is looked at afresh on each call. Nothing is left in it, so the copy goes to the
  // first manual slot again.
  auto r = run("manual", kToday + 1);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->u64, 7u);
}

TEST_F(SlotsTest, FailedWriteKeepsTheOldCopyAndLeavesNoTemporaryFile) {
  // Fills every manual slot, with times that rise with the slot number, so slot 7 is the oldest
  // and the one "manual" would replace.
  for (std::size_t slot = kManualFirst; slot < kSlotCount; ++slot) put_valid(slot, kToday - 100 + slot);
  // Today's copy, which "auto" would overwrite. "firstAuto" would take an empty slot instead, so
  // both a replaced and a new file are covered.
  put_valid(0, kToday + 1);
  const auto before = contents();
  const json::Value big = test::profile(R"({"long":")" + std::string(4096, 'x') + R"("})");
  for (const char* op : {"manual", "auto", "firstAuto"}) {
    Result<json::Value> r;
    {
      // The note of 4096 characters cannot fit into 1024 bytes, so the write breaks off partway.
      // The limit holds only inside this block.
      qn::test::FileSizeLimit full_disk(1024);
      r = run(op, kToday + 2, 0, big);
    }
    ASSERT_FALSE(r) << op;
    EXPECT_EQ(r.error().text, kAccessText) << op;
    EXPECT_EQ(contents(), before) << op;
  }
  // The same copy goes through once there is room again.
  auto r = run("manual", kToday + 3, 0, big);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->u64, 7u);
}

TEST_F(SlotsTest, WrittenSlotIsPrivateAndComplete) {
  // Owner read and write exactly, whatever the umask takes away or leaves.
  const mode_t old = ::umask(0277);
  // Under this umask a file created with mode 0600 would get 0600 & ~0277 = 0400, so the mode must
  // be set again after creation for the check below to hold.
  auto r = run("manual", kToday);
  ::umask(old);
  ASSERT_TRUE(r);
  struct stat st {};
  // lstat does not follow links, so this is the mode of the entry itself.
  ASSERT_EQ(::lstat(slot_file(7).c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits too, so none of those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(qn::test::read_file(slot_file(7)), test::snapshot_file(test::profile_text(), kToday));
}

TEST(OldestBackupSlot, SmallestTimeLowestNumberAndOnlyUsableSlots) {
  SlotMask all{};
  all.fill(true);
  const SlotTimes times{5, 3, 3, 9, 0, 0, 1, 4, 4, 2, 8, 2};
  // The upper bound is not included: slots 0 to 3 hold 5, 3, 3, 9, and the first of the two threes
  // wins. Up to 7 the zeros at 4 and 5 are smaller, and from 7 to 11 the first 2 is at slot 9.
  EXPECT_EQ(oldest_backup_slot(times, 0, 4, all), 1u);
  EXPECT_EQ(oldest_backup_slot(times, 0, 7, all), 4u);
  EXPECT_EQ(oldest_backup_slot(times, 7, 12, all), 9u);
  SlotMask some = all;
  // With both zeros ruled out, the 1 at slot 6 is the smallest time left.
  some[4] = some[5] = false;
  EXPECT_EQ(oldest_backup_slot(times, 0, 7, some), 6u);
  // Value-initialized, so every entry is false and there is no slot to give.
  SlotMask none{};
  EXPECT_EQ(oldest_backup_slot(times, 0, 7, none), std::nullopt);
}

TEST(AtomicWrite, FailureLeavesTheOldFileAndNoTemporaryFile) {
  qn::test::TempDir dir;
  qn::test::write_file(dir / "kept.json", "old");
  fs::create_directory(dir / "folder.json");
  struct Case {
    const char* name;
    Placement placement;
    std::optional<WriteStage> failure;
  };
  // The cases run in this order on one folder: the fourth makes fresh.json and the last replaces
  // kept.json, which the first had to leave alone. A folder at the name defeats both placements.
  // An empty failure stands for success.
  const Case cases[] = {
      {"kept.json", Placement::keep_existing, WriteStage::place},
      {"folder.json", Placement::replace, WriteStage::place},
      {"folder.json", Placement::keep_existing, WriteStage::place},
      {"fresh.json", Placement::keep_existing, std::nullopt},
      {"kept.json", Placement::replace, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = write_atomic(dir.path(), c.name, "new", c.placement);
    if (c.failure) {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), *c.failure) << c.name;
    } else {
      EXPECT_TRUE(r) << c.name;
    }
  }
  EXPECT_EQ(qn::test::read_file(dir / "kept.json"), "new");
  EXPECT_EQ(qn::test::read_file(dir / "fresh.json"), "new");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"folder.json", "fresh.json", "kept.json"}));

  // Without the folder not even the temporary file can be made, so the failure belongs to the
  // earlier stage.
  auto missing = write_atomic(dir / "no-such-folder", "x.json", "new", Placement::replace);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), WriteStage::temporary);
}

TEST(AtomicWrite, FailedWriteOfTheTemporaryFileLeavesNothingBehind) {
  qn::test::TempDir dir;
  qn::test::write_file(dir / "kept.json", "old");
  const std::string big(64 * 1024, 'x');
  for (Placement placement : {Placement::replace, Placement::keep_existing}) {
    for (const char* name : {"kept.json", "fresh.json"}) {
      std::expected<void, WriteStage> r;
      {
        // 64 KiB against a limit of 4096 bytes: the temporary file breaks off before it is
        // complete.
        qn::test::FileSizeLimit full_disk(4096);
        r = write_atomic(dir.path(), name, big, placement);
      }
      ASSERT_FALSE(r) << name;
      // The stage is the same for a taken name with keep_existing, so the temporary file is
      // written before the name is tried.
      EXPECT_EQ(r.error(), WriteStage::temporary) << name;
    }
  }
  EXPECT_EQ(qn::test::read_file(dir / "kept.json"), "old");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"kept.json"});
}

TEST(AtomicWrite, KeepExistingRefusesATakenNameAndKeepsItsContent) {
  qn::test::TempDir dir;
  qn::test::write_file(dir / "taken.json", "theirs");
  // The name is refused only at the placing step, and the other file's content must come through
  // unchanged.
  auto r = write_atomic(dir.path(), "taken.json", "ours", Placement::keep_existing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), WriteStage::place);
  EXPECT_EQ(qn::test::read_file(dir / "taken.json"), "theirs");
}

}  // namespace
}  // namespace qn::backups
