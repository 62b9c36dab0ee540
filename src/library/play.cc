/*
 * Checks an installed game before it is started, and restores its damaged or missing files from a
 * build. Both paths look the game up in the installed index, validate the recorded folder name,
 * and then work through folder descriptors down to the file. Recorded SHA-256 values decide
 * whether a file is intact, and repair applies the same test to extracted data before it replaces
 * anything.
 */
#include "library/play.h"

#include <map>
#include <string>

#include "library/hash.h"
#include "library/index.h"
#include "library/names.h"
#include "library/texts.h"
#include "library/zip.h"
#include "platform/dirfd.h"
#include "platform/temp_file.h"

namespace qn::library {
namespace {

namespace fs = std::filesystem;

auto failure(std::string_view text) { return fail(std::string(text)); }

// Names of the form <prefix><six random letters and digits><suffix>.
TempFile::Namer random_names(std::string prefix, std::string suffix) {
  // The lambda owns both strings, so it can outlive this call, and it draws six new characters
  // whenever it is invoked.
  return [prefix = std::move(prefix), suffix = std::move(suffix)] { return prefix + random_alnum(6) + suffix; };
}

constexpr TempFile::Options kGameFile{.permissions = 0644};

}  // namespace

// Returns the full path of the executable once its content matches the hash in the index. The
// store record is compared first, so an outdated game asks for an update before any of its files
// are read.
Result<fs::path> check_playable(const fs::path& default_root, const records::Game& game) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto it = index->find(game.id);
  if (it == index->end()) return failure(texts::kInstallFirst);
  const records::Installed& entry = it->second;
  if (entry.sha256 != game.sha256 || entry.version != game.version) return failure(texts::kUpdateFirst);
  // The index is a file on disk, so its folder and executable names are checked before they are
  // used to open anything.
  if (!is_game_folder_name(entry.folder, game.id) || !ends_with_exe(entry.executable))
    return failure(texts::kExecutableChanged);
  auto root = drive_library_root(default_root, entry.drive);
  if (!root) return std::unexpected(root.error());
  const fs::path games = *root / "games";
  Fd games_fd = open_folder(games);
  if (!games_fd) return failure(texts::kExecutableChanged);
  Fd folder = open_folder_at(games_fd, entry.folder);
  if (!folder) return failure(texts::kExecutableChanged);
  auto relative = safe_relative_path(entry.executable);
  if (!relative) return std::unexpected(relative.error());
  auto [walk, parent] = walk_parents(folder, *relative, false);
  if (walk != Walk::ok) return failure(texts::kExecutableChanged);
  const std::string leaf = relative->filename().string();
  auto st = stat_at(parent, leaf);
  if (!st || !st->regular()) return failure(texts::kExecutableChanged);
  auto digest = sha256_at(parent, leaf);
  if (!digest) return std::unexpected(digest.error());
  if (*digest != entry.exe_hash) return failure(texts::kExecutableChanged);
  return games / entry.folder / *relative;
}

// Returns how many files were written, zero when all match. Files are handled one by one, so an
// error leaves earlier ones restored; a second run finds their hashes right and skips them.
Result<std::uint64_t> repair_game(const fs::path& default_root, const records::Game& game,
                                  std::unique_ptr<records::Build> build, const ExtractProgress& progress) {
  auto index = load_installed_index(default_root);
  if (!index) return std::unexpected(index.error());
  auto it = index->find(game.id);
  if (it == index->end()) return failure(texts::kExecutableChanged);
  const records::Installed& entry = it->second;
  // Repair needs the same build and a recorded file list, since those hashes are its only measure
  // of what is right.
  if (entry.sha256 != game.sha256 || entry.files.empty() || !is_game_folder_name(entry.folder, game.id))
    return failure(texts::kUseReinstall);
  auto root = drive_library_root(default_root, entry.drive);
  if (!root) return std::unexpected(root.error());
  Fd games_fd = open_folder(*root / "games");
  if (!games_fd) return failure(texts::kExecutableChanged);
  Fd folder = open_folder_at(games_fd, entry.folder);
  if (!folder) return failure(texts::kExecutableChanged);

  auto opened = ZipArchive::from_build(std::move(build));
  if (!opened) return failure(texts::kCannotExtract);
  ZipArchive& zip = **opened;
  std::map<std::string, std::size_t> by_name;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const ZipEntry& e = zip.entries()[i];
    // emplace keeps the first entry when a name occurs twice in the archive.
    if (e.name_ok && !e.directory) by_name.emplace(e.name, i);
  }

  std::uint64_t restored = 0;
  std::uint64_t budget = max_repair_bytes;
  const std::uint64_t n = entry.files.size();
  std::uint64_t k = 0;
  for (const auto& [path, recorded] : entry.files) {
    ++k;
    // The file count fills both the byte pair and the entry pair, so progress here moves by files,
    // including those that need no work.
    if (progress) progress(k, n, k, n);
    auto relative = safe_relative_path(path);
    if (!relative) return std::unexpected(relative.error());
    auto [walk, parent] = walk_parents(folder, *relative, true);
    if (walk == Walk::failed) return failure(texts::kWriteFailed);
    if (walk != Walk::ok) return failure(texts::kUnsafePath);
    const std::string leaf = relative->filename().string();
    auto st = stat_at(parent, leaf);
    const bool existed = st.has_value();
    if (existed) {
      if (!st->regular()) return failure(texts::kUnsafePath);
      auto digest = sha256_at(parent, leaf);
      if (!digest) return std::unexpected(digest.error());
      if (*digest == recorded) continue;
    }
    auto found = by_name.find(path);
    if (found == by_name.end()) return failure(texts::kCannotExtract);
    const ZipEntry& source = zip.entries()[found->second];
    // The top four bits of a Unix mode give the file type, and 0xA000 is a symbolic link, whose
    // data would be a target path.
    const bool link = source.unix_attributes && (source.unix_mode & 0xF000) == 0xA000;
    // Testing the size against the budget first keeps the unsigned subtraction below from
    // wrapping. The budget is shared by all files restored in this call.
    if (source.size > budget || link || source.encrypted) return failure(texts::kCannotExtract);
    budget -= source.size;
    if (!zip.open_entry(found->second)) return failure(texts::kCannotExtract);
    // The new content is built in the target's own folder under a temporary name, leaving the
    // existing file untouched until size and hash have been confirmed.
    auto temp = TempFile::create_at(parent, random_names(".tmp", ""), kGameFile);
    if (!temp) return failure(texts::kWriteFailed);
    auto copied = zip.copy_open_entry(temp->fd(), source.size, nullptr);
    zip.close_entry();
    if (!copied) return failure(texts::kCannotExtract);
    if (*copied != source.size) return failure(texts::kExecutableChanged);
    auto digest = sha256_fd(temp->fd());
    if (!digest) return std::unexpected(digest.error());
    if (*digest != recorded) return failure(texts::kExecutableChanged);
    // A file that differs is copied to a .bak name beside it before being replaced. If any step of
    // that copy fails, repair stops with the player's file still in place.
    if (existed) {
      auto current = open_regular_at(parent, leaf);
      if (!current) return failure(texts::kWriteFailed);
      auto backup = TempFile::create_at(parent, random_names("quarn-before-repair-", ".bak"), kGameFile);
      if (!backup || !copy_all(current->fd, backup->fd()) || !backup->sync() || !backup->close())
        return failure(texts::kWriteFailed);
      backup->keep();  // the player's edited file
    }
    if (!temp->close() || !temp->replace(leaf)) return failure(texts::kWriteFailed);
    ++restored;
  }
  return restored;
}

}  // namespace qn::library
