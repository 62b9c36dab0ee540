/*
 * Resolves library roots, keeps the installed-games index and deletes what the index or the block
 * cache accounts for. The index document on disk is the shared state: a caller loads it whole,
 * changes its own copy and saves it whole, and nothing is cached here between calls. Work on a
 * drive starts at drive_library_root, which turns a drive value into a checked folder. Deletion
 * then goes through open folder descriptors, one name at a time, and uninstall_game saves the
 * index only after the files are dealt with.
 */
#include "library/index.h"

#include <string>
#include <vector>

#include "library/hash.h"
#include "library/names.h"
#include "library/texts.h"
#include "platform/dirfd.h"
#include "platform/drives.h"
#include "platform/temp_file.h"
#include "store/block_file.h"
#include "store/blocks.h"

namespace qn::library {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t index_read_limit = 1ull << 30;
// The prefix and the random length serve both the save and is_index_temporary; changing them stops
// older leftovers from being recognised.
constexpr std::string_view index_temporary_prefix = ".tmp";
constexpr std::size_t index_temporary_random = 6;

auto write_failed() { return fail(std::string(texts::kWriteFailed)); }
auto unsafe() { return fail(std::string(texts::kUnsafePath)); }

}  // namespace

bool is_game_folder_name(std::string_view folder, std::uint64_t id) {
  // The dash after the id matters: without it, id 1 would also accept "game-12-abc".
  return is_safe_windows_name(folder) && folder.starts_with("game-" + std::to_string(id) + "-");
}

std::optional<fs::path> local_drive(const fs::path& data_folder, char letter) {
  auto bound = drives::drive_root(data_folder, letter);
  if (!bound || !drives::is_local_disk(*bound)) return std::nullopt;
  return bound;
}

Result<fs::path> drive_library_root(const fs::path& default_root, std::string_view drive) {
  if (drive.empty()) return default_root;
  // Exactly one upper-case letter passes, so "c", "C:" or a path never reaches the join below.
  if (drive.size() != 1 || drive[0] < 'A' || drive[0] > 'Z') return write_failed();
  const auto bound = local_drive(default_root.parent_path(), drive[0]);
  if (!bound) return fail(std::string(texts::kReconnectDrive));
  const fs::path root = *bound / drive_library_folder;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return write_failed();
  // create_directories is content with an existing link to a folder, so what stands there is
  // checked afterwards.
  if (!is_plain_file_or_dir(root, true)) return unsafe();
  return root;
}

std::string bound_drive_letters(const fs::path& default_root) {
  std::string letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (local_drive(default_root.parent_path(), letter)) letters.push_back(letter);
  }
  return letters;
}

Result<records::InstalledIndex> load_installed_index(const fs::path& default_root) {
  auto bytes = files::read_bounded(default_root / index_file, index_read_limit);
  if (!bytes) {
    // Only a missing file counts as no games installed. Treating other read errors that way would
    // let the next save replace a full index with a nearly empty one.
    if (bytes.error().kind == files::ReadError::missing) return records::InstalledIndex{};
    return fail(std::string(texts::kIndexUnreadable));
  }
  auto index = records::parse_installed_index(*bytes);
  if (!index) return fail(std::string(texts::kIndexUnreadable));
  return index;
}

Result<void> save_installed_index(const fs::path& default_root, const records::InstalledIndex& index) {
  auto document = records::format_installed_index(index);
  if (!document) return write_failed();
  Fd folder = open_folder(default_root);
  if (!folder) return write_failed();
  auto file = TempFile::create_at(
      folder, [] { return std::string(index_temporary_prefix) + random_alnum(index_temporary_random); }, {});
  if (!file) return write_failed();
  // The content is synced before it takes the index name, so that a crash cannot leave the name on
  // a half-written document.
  if (!file->write_all(*document) || !file->sync() || !file->replace(index_file)) return write_failed();
  if (!file->close()) return write_failed();
  (void)file->sync_folder();
  return {};
}

bool is_index_temporary(std::string_view name) {
  if (!name.starts_with(index_temporary_prefix)) return false;
  name.remove_prefix(index_temporary_prefix.size());
  // ".tmpA1b2C3" matches, while ".tmp" and ".tmpA1b2C3.bak" fail on length.
  if (name.size() != index_temporary_random) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

std::pair<bool, std::uint64_t> free_disk_space(const fs::path& path) {
  const auto free = drives::free_space(path);
  // The false keeps "unknown" apart from a full disk; install_from_zip skips its space check in
  // that case.
  if (!free) return {false, 0};
  return {true, *free};
}

Result<void> remove_game_files(const fs::path& default_root, std::uint64_t id, const records::Installed& entry) {
  // The folder name comes from the stored index, so it must match this id before anything is
  // opened or deleted.
  if (!is_game_folder_name(entry.folder, id)) return unsafe();
  auto root = drive_library_root(default_root, entry.drive);
  if (!root) return std::unexpected(root.error());
  Fd games = open_folder(*root / "games");
  if (!games) return write_failed();
  Fd folder = open_folder_at(games, entry.folder);
  if (!folder) return write_failed();

  for (const auto& [path, recorded] : entry.files) {
    auto relative = safe_relative_path(path);
    if (!relative) return std::unexpected(relative.error());
    std::vector<std::string> parts;
    for (const auto& p : *relative) parts.push_back(p.string());
    // The chain of folders from the game folder down to the file's own.
    std::vector<Fd> chain;
    bool walkable = true;
    // For "data/maps/a.pak" the chain ends as data, maps, and the leaf is looked up in maps. A
    // file directly in the game folder leaves the chain empty.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const Fd& parent = chain.empty() ? folder : chain.back();
      auto st = stat_at(parent, parts[i]);
      if (!st || !st->folder()) {
        walkable = false;
        break;
      }
      Fd next = open_folder_at(parent, parts[i]);
      if (!next) {
        walkable = false;
        break;
      }
      chain.push_back(std::move(next));
    }
    // A folder that is gone or is no longer a real folder skips this file only; the remaining
    // files are still handled.
    if (!walkable) continue;
    const Fd& parent = chain.empty() ? folder : chain.back();
    const std::string& leaf = parts.back();
    auto st = stat_at(parent, leaf);
    if (!st || !st->regular()) continue;
    auto hash = sha256_at(parent, leaf);
    if (!hash || *hash != recorded) continue;  // changed since installation: the player's
    if (!remove_at(parent, leaf)) return write_failed();
    // Folders that became empty go too, bottom up; the first that stays ends it.
    for (std::size_t level = chain.size(); level > 0; --level) {
      // With the chain data, maps: level 2 removes "maps" from chain[0], then level 1 removes
      // "data" from the game folder.
      const Fd& above = level == 1 ? folder : chain[level - 2];
      // Removing a folder fails while it still holds something, and then its parents cannot be
      // empty either.
      if (!remove_folder_at(above, parts[level - 1])) break;
    }
  }
  (void)remove_folder_at(games, entry.folder);
  return {};
}

Result<void> uninstall_game(const fs::path& default_root, std::uint64_t id) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto found = index->find(id);
  if (found == index->end()) return fail(std::string(texts::kNotInstalled));
  // A copy, because the erase below invalidates the iterator and the removal still needs the
  // entry.
  const records::Installed entry = found->second;
  index->erase(found);
  // A failed removal returns before the save, so the stored index still lists the game even if
  // some files are already deleted.
  if (auto removed = remove_game_files(default_root, id, entry); !removed) return removed;
  return save_installed_index(default_root, *index);
}

Result<void> clear_block_cache(const fs::path& default_root, std::string_view drive) {
  auto root = drive_library_root(default_root, drive);
  if (!root) return std::unexpected(root.error());
  const fs::path blocks = store::block_cache_folder(*root);
  auto cache = stat_path(blocks);
  // Only a cache that is not there is nothing to clear; one we cannot look at is a failure.
  if (!cache) return cache.error() == FsError::missing ? Result<void>() : write_failed();
  if (!cache->folder()) return unsafe();
  Fd folder = open_folder(blocks);
  if (!folder) return write_failed();
  // A name that went meanwhile is gone already; one that stays is a failure.
  auto remaining = [&folder]() -> Result<std::vector<std::string>> {
    auto names = list_folder(folder);
    if (!names) return write_failed();
    std::vector<std::string> doomed;
    for (const auto& name : *names) {
      // Other names are left alone and do not count as remaining, so a foreign file in the cache
      // does not make the call fail.
      if (!store::is_hex64(name) && !store::is_block_piece(name)) continue;
      auto kind = stat_at(folder, name);
      if (!kind && kind.error() == FsError::missing) continue;
      if (!kind) return write_failed();
      if (kind->regular()) doomed.push_back(name);
    }
    return doomed;
  };
  auto doomed = remaining();
  if (!doomed) return std::unexpected(doomed.error());
  for (const auto& name : *doomed)
    if (auto removed = remove_at(folder, name); !removed && removed.error() != FsError::missing) return write_failed();
  // The second listing finds blocks that appeared during the deletion; they are not deleted but
  // turn the answer into a failure.
  auto left = remaining();
  if (!left) return std::unexpected(left.error());
  if (!left->empty()) return write_failed();
  return {};
}

}  // namespace qn::library
