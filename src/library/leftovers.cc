#include "library/leftovers.h"

#include <optional>
#include <set>

#include "library/index.h"
#include "platform/files.h"
#include "store/block_file.h"
#include "store/blocks.h"

namespace qn::library {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkSuffix = ".installing";
constexpr std::string_view kStagingPrefix = "game-";
constexpr std::size_t kStagingRandom = 6;
// Deeper than any build may reach (32 components); a deeper tree is not one we extracted.
constexpr int kMaxDepth = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The folder a mark stands for.
std::optional<std::string_view> marked_folder(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kMarkSuffix)) return std::nullopt;
  name.remove_prefix(1);
  name.remove_suffix(kMarkSuffix.size());
  if (!is_staging_name(name)) return std::nullopt;
  return name;
}

bool remove_tree(const Fd& parent, std::string_view name, int depth) {
  if (depth > kMaxDepth) return false;
  // A folder swapped for a link meanwhile is not entered.
  Fd folder = open_folder_at(parent, name);
  if (!folder) return false;
  auto names = list_folder(folder);
  if (!names) return false;
  bool all = true;
  for (const auto& entry : *names) {
    auto st = stat_at(folder, entry);
    if (!st) {
      all = all && st.error() == FsError::missing;
      continue;
    }
    // Removing a link takes the link away, never what it points to.
    const bool gone = st->folder() ? remove_tree(folder, entry, depth + 1) : remove_at(folder, entry).has_value();
    all = all && gone;
  }
  return all && remove_folder_at(parent, name).has_value();
}

// Removes the plain files of `folder` whose names `ours` accepts.
template <class Ours>
std::size_t remove_files(const Fd& folder, Ours ours) {
  if (!folder) return 0;
  auto names = list_folder(folder);
  if (!names) return 0;
  std::size_t removed = 0;
  for (const auto& name : *names) {
    if (!ours(name)) continue;
    auto st = stat_at(folder, name);
    if (st && st->regular() && remove_at(folder, name)) ++removed;
  }
  return removed;
}

bool platform_temporary(std::string_view name) { return files::temporary_final_name(name).has_value(); }

std::size_t sweep_staging(const Fd& games, const std::set<std::string, std::less<>>& named) {
  if (!games) return 0;
  auto names = list_folder(games);
  if (!names) return 0;
  std::size_t removed = 0;
  for (const auto& name : *names) {
    const auto folder = marked_folder(name);
    if (!folder) continue;
    auto mark = stat_at(games, name);
    if (!mark || !mark->regular()) continue;
    if (!named.contains(*folder)) {
      auto st = stat_at(games, *folder);
      if (st && st->folder()) {
        if (!remove_tree(games, *folder, 0)) continue;  // the mark stays for the next start
        ++removed;
      }
      // Anything else at that name (a link, a file) is not a folder of ours, and stays.
    }
    (void)remove_at(games, name);
  }
  return removed;
}

// The library roots with something of ours on them: the default one, and each bound drive's
// that exists already (none is made here).
std::vector<fs::path> library_roots(const fs::path& data_folder, const fs::path& default_root) {
  std::vector<fs::path> roots{default_root};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto bound = local_drive(data_folder, letter);
    if (!bound) continue;
    const fs::path root = *bound / drive_library_folder;
    if (!is_plain_file_or_dir(root, true)) continue;
    bool seen = false;
    for (const auto& r : roots) seen = seen || r == root;
    if (!seen) roots.push_back(root);
  }
  return roots;
}

}  // namespace

std::string staging_mark(std::string_view folder) {
  std::string mark = ".";
  mark += folder;
  mark += kMarkSuffix;
  return mark;
}

std::expected<void, FsError> mark_staging(const Fd& games, std::string_view folder) {
  auto made = create_at(games, staging_mark(folder), 0600);
  if (!made) return std::unexpected(made.error());
  return {};
}

void unmark_staging(const Fd& games, std::string_view folder) { (void)remove_at(games, staging_mark(folder)); }

void unmark_staging(const fs::path& staging) {
  (void)remove_path(staging.parent_path() / staging_mark(staging.filename().string()));
}

bool is_staging_name(std::string_view folder) {
  if (!folder.starts_with(kStagingPrefix)) return false;
  folder.remove_prefix(kStagingPrefix.size());
  const auto dash = folder.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 20) return false;
  for (char c : folder.substr(0, dash))
    if (!is_digit(c)) return false;
  const auto random = folder.substr(dash + 1);
  if (random.size() != kStagingRandom) return false;
  for (char c : random)
    if (!is_alnum(c)) return false;
  return true;
}

Swept sweep_leftovers(const fs::path& data_folder, const fs::path& default_root,
                      const std::vector<fs::path>& own_folders) {
  Swept swept;
  // The launcher's own folders may be links the user made; everything below them is entered
  // only as a real folder.
  swept.temporaries += remove_files(open_folder(data_folder, true), platform_temporary);
  for (const auto& folder : own_folders) swept.temporaries += remove_files(open_folder(folder), platform_temporary);

  // Without a readable index no staging folder can be told from an installed one.
  std::optional<std::set<std::string, std::less<>>> named;
  if (auto index = load_installed_index(default_root)) {
    named.emplace();
    for (const auto& [id, entry] : *index) named->insert(entry.folder);
  }

  for (const auto& root : library_roots(data_folder, default_root)) {
    const bool is_default = root == default_root;
    Fd folder = open_folder(root, is_default);
    if (!folder) continue;
    swept.temporaries += remove_files(folder, [is_default](std::string_view name) {
      return platform_temporary(name) || (is_default && is_index_temporary(name));
    });
    swept.pieces += remove_files(open_folder(store::block_cache_folder(root)), store::is_block_piece);
    if (named) swept.staging += sweep_staging(open_folder(root / "games"), *named);
  }
  return swept;
}

}  // namespace qn::library
