/*
 * Decides which paths are acceptable and reads files and folder lists. Text rules run first
 * without touching the disk, then the folders are examined one by one, and the mount type is asked
 * last. Reading a text file likewise passes the plain-file check, the size limit and the UTF-8
 * check in that order. No state is kept, so an answer holds only for the moment it was given.
 */
#include "local/paths.h"

#include <algorithm>

#include "local/text_rules.h"
#include "platform/dirfd.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace qn::local {

bool is_plain_dir(const std::filesystem::path& p) { return files::is_plain_file_or_dir(p, true); }
bool is_plain_file(const std::filesystem::path& p) { return files::is_plain_file_or_dir(p, false); }

bool is_clean_absolute(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  auto chars = decode_utf8(p);
  if (!chars) return false;
  for (char32_t c : *chars)
    if (is_control(c)) return false;
  std::size_t start = 0;
  // The last component is checked too, with or without a slash after it: "/a/.." splits into "",
  // "a" and ".." and is refused, while "/a/..b" passes.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool folders_plain(const std::filesystem::path& p, bool include_self) {
  const std::string& text = p.native();
  if (text.empty() || text.front() != '/') return false;
  if (!is_plain_dir("/")) return false;
  // Each prefix ending before a "/", then (when asked) the whole path.
  std::size_t pos = 1;
  // For "/a/b" this checks "/a", and the test after the loop adds "/a/b". Doubled slashes give
  // empty pieces, which are skipped.
  while (true) {
    std::size_t slash = text.find('/', pos);
    if (slash == std::string::npos) break;
    if (slash > pos && !is_plain_dir(text.substr(0, slash))) return false;
    pos = slash + 1;
  }
  if (include_self && pos < text.size() && !is_plain_dir(text)) return false;
  return true;
}

bool is_safe_local_folder(const std::filesystem::path& p) {
  if (!is_clean_absolute(p.native())) return false;
  if (!folders_plain(p, true)) return false;
  return drives::is_local_disk(p);
}

bool is_clean_relative_path(std::string_view text) {
  if (text.empty() || text.find(':') != std::string_view::npos) return false;
  auto chars = decode_utf8(text);
  if (!chars) return false;
  std::u32string_view rest(*chars);
  while (true) {
    std::size_t sep = rest.find_first_of(U"/\\");
    std::u32string_view piece = rest.substr(0, sep);
    // A leading, doubled or trailing separator gives an empty piece and is refused; "." and ".."
    // fail for ending in ".".
    if (piece.empty() || piece.back() == U' ' || piece.back() == U'.') return false;
    for (char32_t c : piece)
      if (is_control(c)) return false;
    if (sep == std::u32string_view::npos) return true;
    rest.remove_prefix(sep + 1);
  }
}

std::optional<std::string> read_limited_file(const std::filesystem::path& p, std::uint64_t limit) {
  if (!is_plain_file(p)) return std::nullopt;
  auto bytes = files::read_bounded(p, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> read_text_file(const std::filesystem::path& p) {
  auto bytes = read_limited_file(p, kTextFileLimit);
  if (!bytes || !decode_utf8(*bytes)) return std::nullopt;
  // Comes after the size and UTF-8 checks, so the mark's three bytes count toward the limit.
  if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
  return bytes;
}

std::optional<std::vector<std::string>> sorted_names(const std::filesystem::path& folder) {
  Fd fd = open_folder(folder);
  if (!fd) return std::nullopt;
  auto names = list_folder(fd);
  if (!names) return std::nullopt;
  std::sort(names->begin(), names->end());
  return std::move(*names);
}

std::filesystem::path lexically_clean(const std::filesystem::path& p) {
  std::filesystem::path out;
  for (const auto& part : p) {
    // A trailing slash shows up as an empty last part; ".." is kept.
    if (part == "." || part.empty()) continue;
    out /= part;
  }
  return out;
}

}  // namespace qn::local
