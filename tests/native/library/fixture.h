/*
 * Supplies library tests with their inputs and with ways to inspect the result. `memory_build` and
 * `game` make the two things an install takes, a readable package and the game's record.
 * `LibraryTest` gives each test a fresh temporary data folder with the library root inside it, and
 * the bound drives go beside that root. Its helpers read the index back, raw or through the real
 * loader, and find game folders by id.
 */
#pragma once
// What the library tests share: a data folder with its "Library", builds held in memory, and
// looks at the index and the game folders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/index.h"
#include "records/build.h"
#include "records/installed.h"
#include "records/store.h"
#include "support/temp.h"
#include "support/zipwriter.h"

namespace qn::test {

// A build held in memory; its other readers share the bytes.
class MemoryBuild final : public records::Build {
 public:
  // Takes over a string as the shared bytes; the other constructor joins bytes that are already
  // shared, which is what `another` needs.
  explicit MemoryBuild(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}
  explicit MemoryBuild(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  // Returns 0 at the end and for an empty buffer, and a short count near the end: with 10 bytes
  // and the position at 8, a read of 4 gives 2.
  std::expected<std::size_t, records::IoError> read_into(char* buffer, std::size_t size) override {
    if (size == 0 || position_ >= bytes_->size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, bytes_->size() - position_);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    return n;
  }
  // A target before the start is refused and leaves the position alone. A target past the end is
  // accepted, and reads there return 0. With 10 bytes, -3 from the end gives position 7.
  std::expected<std::uint64_t, records::IoError> seek(std::int64_t offset, records::Whence whence) override {
    const std::int64_t base = whence == records::Whence::start     ? 0
                              : whence == records::Whence::current ? static_cast<std::int64_t>(position_)
                                                                   : static_cast<std::int64_t>(bytes_->size());
    if (base + offset < 0) return std::unexpected(records::IoError::invalid_input);
    position_ = static_cast<std::uint64_t>(base + offset);
    return position_;
  }
  std::uint64_t size() const override { return bytes_->size(); }
  // The new reader starts at position 0 and moves independently of this one.
  std::unique_ptr<records::Build> another() const override { return std::make_unique<MemoryBuild>(bytes_); }

 private:
  std::shared_ptr<const std::string> bytes_;
  std::uint64_t position_ = 0;
};

inline std::unique_ptr<records::Build> memory_build(std::string bytes) {
  return std::make_unique<MemoryBuild>(std::move(bytes));
}

// The id also sets the order and title, so `game(7)` has order 1007 and title "Game 7". The
// default hash is a well-formed filler, not computed from any package.
inline records::Game game(std::uint64_t id, std::string version = "1.0", std::string sha256 = std::string(64, 'a')) {
  records::Game g;
  g.id = id;
  g.order = 1000 + id;
  g.title = "Game " + std::to_string(id);
  g.version = std::move(version);
  g.sha256 = std::move(sha256);
  return g;
}

class LibraryTest : public ::testing::Test {
 protected:
  // Must stay declared before `root`, whose initialiser uses it.
  TempDir data;
  std::filesystem::path root = data / "Library";

  void SetUp() override { std::filesystem::create_directories(root); }

  // The marker keeps a missing index apart from an empty one when tests compare bytes before and
  // after a call.
  std::string index_bytes() const {
    std::error_code ec;
    if (!std::filesystem::exists(root / "installed_games.json", ec)) return "<none>";
    return read_file(root / "installed_games.json");
  }
  // `EXPECT` is used since gtest's `ASSERT` cannot return from a function with a result; after a
  // failed load the test goes on with an empty index.
  records::InstalledIndex index() const {
    auto loaded = library::load_installed_index(root);
    EXPECT_TRUE(loaded.has_value());
    return loaded ? *loaded : records::InstalledIndex{};
  }
  // Names under <root>/games that begin with "game-<id>-".
  std::vector<std::string> game_folders(std::uint64_t id, const std::filesystem::path& library) const {
    std::vector<std::string> out;
    std::error_code ec;
    // The closing dash keeps game 1 from matching the folders of game 12.
    const std::string prefix = "game-" + std::to_string(id) + "-";
    // With `ec` given, a missing "games" folder yields an empty list instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(library / "games", ec)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
  std::vector<std::string> game_folders(std::uint64_t id) const { return game_folders(id, root); }

  // Binds drive `letter` to a folder, as the README tells a player to.
  std::filesystem::path bind_drive(char letter, const std::filesystem::path& target) {
    std::filesystem::create_directories(data / "drives");
    // The target need not exist, which is how tests stand in for an unplugged drive. Binding the
    // same letter twice throws, because the link is already there.
    std::filesystem::create_directory_symlink(target, data.path() / "drives" / std::string(1, letter));
    return target;
  }
};

}  // namespace qn::test
