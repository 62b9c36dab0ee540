// The temporary-file owner and the descriptor-relative steps, on real files.
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp.h"

namespace qn {
namespace {

namespace fs = std::filesystem;

// Runs temporary files and folder descriptors against a scratch folder made for each test, and
// judges them by what is left on disk. The owner tests script the names TempFile tries, end its
// life by leaving an inner scope, and then list the folder through names_in, which sorts because
// directory order is unspecified. The descriptor tests set links, folders and files side by side
// and check that the steps report or refuse a link unless following is asked for.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Hands out the names in order and wraps round, so a list of one gives the same name on each call.
// The index lives in the mutable lambda, so each namer counts for itself. The list must not be
// empty, since its size is the divisor.
TempFile::Namer fixed(std::vector<std::string> names) {
  return [names = std::move(names), next = std::size_t{0}]() mutable { return names[next++ % names.size()]; };
}

TEST(TempFile, RemovedUnlessMovedOrKept) {
  test::TempDir dir;
  {
    auto dropped = TempFile::create(dir.path(), fixed({".tmp-a"}), {});
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->write_all("never finished"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{".tmp-a"});
    EXPECT_EQ(dropped->path(), dir / ".tmp-a");
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
  {
    auto kept = TempFile::create(dir.path(), fixed({"backup.bak"}), {});
    ASSERT_TRUE(kept);
    kept->keep();
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"backup.bak"});
  // A moved owner hands the duty over: the file goes once, with the last owner.
  {
    std::optional<TempFile> first;
    // The optional lets the test destroy the first owner while the second is still alive.
    if (auto made = TempFile::create(dir.path(), fixed({".tmp-b"}), {})) first.emplace(std::move(*made));
    ASSERT_TRUE(first);
    TempFile second = std::move(*first);
    // Destroying the moved-from owner must leave the file alone, or .tmp-b would be gone before
    // the check below.
    first.reset();
    EXPECT_TRUE(fs::exists(dir / ".tmp-b"));
  }
  EXPECT_FALSE(fs::exists(dir / ".tmp-b"));
}

TEST(TempFile, TakenNamesAreSkippedAndNeverOpened) {
  test::TempDir dir;
  test::write_file(dir / "taken", "someone else's");
  // A dangling link: a create that followed it would make the file elsewhere, which the check
  // further down would see.
  fs::create_symlink(dir / "elsewhere", dir / "link");
  auto file = TempFile::create(dir.path(), fixed({"taken", "link", "free"}), {});
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name(), "free");
  EXPECT_EQ(test::read_file(dir / "taken"), "someone else's");
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  // Every candidate taken: an error, not an endless loop.
  EXPECT_EQ(TempFile::create(dir.path(), fixed({"taken"}), {}).error(), FsError::exists);
}

TEST(TempFile, ReplaceAndPlaceNew) {
  test::TempDir dir;
  test::write_file(dir / "index.json", "old");
  Fd folder = open_folder(dir.path());
  ASSERT_TRUE(folder);
  {
    auto file = TempFile::create_at(folder, fixed({".tmp1"}), {});
    ASSERT_TRUE(file);
    // The chain stops at the first failure, so replace is reached only with the bytes written and
    // synced and the descriptor closed.
    ASSERT_TRUE(file->write_all("new") && file->sync() && file->close());
    ASSERT_TRUE(file->replace("index.json"));
    EXPECT_TRUE(file->sync_folder());
  }
  EXPECT_EQ(test::read_file(dir / "index.json"), "new");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"index.json"});
  {
    auto file = TempFile::create_at(folder, fixed({".tmp2"}), {});
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write_all("other") && file->close());
    // A refused place_new leaves the temporary file in place, so the same owner can try again
    // under a free name.
    EXPECT_EQ(file->place_new("index.json").error(), FsError::exists);
    ASSERT_TRUE(file->place_new("fresh.json"));
  }
  EXPECT_EQ(test::read_file(dir / "index.json"), "new");
  EXPECT_EQ(test::read_file(dir / "fresh.json"), "other");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fresh.json", "index.json"}));
}

TEST(TempFile, PermissionsExactWhenAsked) {
  test::TempDir dir;
  // With a umask of 077 a plain create asking for 0755 would end up as 0700; the exact option has
  // to give 0755 whatever the mask.
  auto file =
      TempFile::create(dir.path(), TempFile::beside("quarnell"), {.permissions = 0755, .exact_permissions = true});
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->name().starts_with(".quarnell.tmp-")) << file->name();
  auto attributes = stat_path(file->path());
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->permissions, 0755u);
  EXPECT_TRUE(attributes->regular());
}

TEST(TempFile, AnonymousFileLeavesNoName) {
  test::TempDir dir;
  Fd fd = anonymous_file(dir.path());
  ASSERT_TRUE(fd);
  ASSERT_TRUE(write_all(fd, "streamed bytes"));
  EXPECT_TRUE(names_in(dir.path()).empty());
  char buffer[8] = {};
  // The word starts at offset 9 of 14 bytes, so a request for 8 returns the 5 that are left.
  ASSERT_EQ(read_at(fd, buffer, sizeof buffer, 9), 5u);
  EXPECT_EQ(std::string(buffer, 5), "bytes");
}

TEST(FolderDescriptor, StepsNeverFollowALink) {
  test::TempDir dir;
  test::write_file(dir / "outside" / "secret", "x");
  fs::create_directories(dir / "game" / "real");
  fs::create_directory_symlink(dir / "outside", dir / "game" / "linked");
  test::write_file(dir / "game" / "file", "12345");
  Fd game = open_folder(dir / "game");
  ASSERT_TRUE(game);

  EXPECT_EQ(stat_at(game, "linked")->kind, FileKind::link);
  EXPECT_EQ(stat_at(game, "real")->kind, FileKind::folder);
  EXPECT_EQ(stat_at(game, "file")->size, 5u);
  EXPECT_EQ(stat_at(game, "none").error(), FsError::missing);
  EXPECT_FALSE(open_folder_at(game, "linked"));
  EXPECT_FALSE(open_folder(dir / "game" / "linked"));
  EXPECT_TRUE(open_folder(dir / "game" / "linked", true));
  EXPECT_EQ(open_regular_at(game, "real").error(), FsError::not_plain);

  struct Case {
    const char* relative;
    bool create;
    Walk walk;
  };
  const Case cases[] = {
      {"real/a.txt", false, Walk::ok},          {"missing/a.txt", false, Walk::missing},
      {"new/deeper/a.txt", true, Walk::ok},     {"linked/secret", false, Walk::not_plain},
      {"linked/secret", true, Walk::not_plain}, {"file/a.txt", true, Walk::not_plain},
  };
  // Only the parents are walked: real/a.txt passes though a.txt does not exist. Asking for
  // creation makes missing folders but does not get past a link or a plain file.
  for (const auto& c : cases) EXPECT_EQ(walk_parents(game, c.relative, c.create).first, c.walk) << c.relative;
  EXPECT_TRUE(fs::is_directory(dir / "game" / "new" / "deeper"));

  auto names = list_folder(game);
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"file", "linked", "new", "real"}));
  ASSERT_TRUE(remove_at(game, "linked"));
  EXPECT_TRUE(fs::exists(dir / "outside" / "secret"));
  EXPECT_EQ(remove_folder_at(game, "new").error(), FsError::other);  // not empty
}

TEST(FolderDescriptor, PositionalReadsFillTheBufferUntilTheEnd) {
  test::TempDir dir;
  std::string content(200000, '\0');
  // Multiplying by 7 gives a pattern that repeats every 256 bytes, and 100000 is no multiple of
  // 256, so data read from offset 0 by mistake would not match.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  test::write_file(dir / "big", content);
  auto file = open_regular(dir / "big");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->attributes.size, content.size());
  std::string buffer(150000, '\0');
  // From 100000 only 100000 of the requested 150000 bytes remain; a smaller count, from a read cut
  // short, would fail here.
  ASSERT_EQ(read_at(file->fd, buffer.data(), buffer.size(), 100000), 100000u);
  EXPECT_EQ(buffer.substr(0, 100000), content.substr(100000));
  ASSERT_EQ(read_at(file->fd, buffer.data(), buffer.size(), 300000), 0u);
  // Positional reads leave the position where it was.
  ASSERT_EQ(read_some(file->fd, buffer.data(), 4), 4u);
  EXPECT_EQ(buffer.substr(0, 4), content.substr(0, 4));
  ASSERT_EQ(read_some(file->fd, buffer.data(), 4), 4u);
  EXPECT_EQ(buffer.substr(0, 4), content.substr(4, 4));
  // A copy takes everything from the start, wherever the source stands.
  auto copy = TempFile::create(dir.path(), TempFile::beside("big"), {});
  ASSERT_TRUE(copy);
  // The source stands at byte 8 here, after two reads of 4, so a copy from the current position
  // would lose the start.
  ASSERT_TRUE(copy_all(file->fd, copy->fd()) && copy->close());
  EXPECT_EQ(test::read_file(copy->path()), content);
  ASSERT_TRUE(rewind(file->fd));
  ASSERT_EQ(read_some(file->fd, buffer.data(), 4), 4u);
  EXPECT_EQ(buffer.substr(0, 4), content.substr(0, 4));
}

}  // namespace
}  // namespace qn
