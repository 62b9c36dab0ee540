#pragma once
// The path rules of local games on Linux, decided once for discovery, shortcuts and artwork:
// an absolute path begins with "/", holds no ".." component and no control character, every
// folder on it is a real folder by lstat (a link anywhere refuses it), and it lies on a local
// disk by the mount classifier. Names are compared byte for byte: Linux names are case-sensitive.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::local {

inline constexpr std::uint64_t kTextFileLimit = 2 * 1024 * 1024;

// The path itself (not a link's target) is a directory / a regular file.
[[nodiscard]] bool is_plain_dir(const std::filesystem::path& p);
[[nodiscard]] bool is_plain_file(const std::filesystem::path& p);

// Valid UTF-8, begins with "/", no control character, no ".." component.
[[nodiscard]] bool is_clean_absolute(std::string_view p);

// Every folder from "/" down to `p` (with `p` itself when `include_self`) is a plain directory.
[[nodiscard]] bool folders_plain(const std::filesystem::path& p, bool include_self);

// A clean absolute path to a plain directory with no link on the way, on a local disk.
[[nodiscard]] bool is_safe_local_folder(const std::filesystem::path& p);

// Not empty, no ":", and every piece between "/" and "\" non-empty, not ending in " " or ".",
// without control characters.
[[nodiscard]] bool is_clean_relative_path(std::string_view text);

// A plain file's bytes, at most `limit`; nothing on any failure. Never blocks on a FIFO.
[[nodiscard]] std::optional<std::string> read_limited_file(const std::filesystem::path& p, std::uint64_t limit);

// read_limited_file with 2 MiB, valid UTF-8, one leading byte-order mark removed.
[[nodiscard]] std::optional<std::string> read_text_file(const std::filesystem::path& p);

// The names in a folder, sorted by bytes so every run sees the same order; nothing when the
// folder cannot be opened.
[[nodiscard]] std::optional<std::vector<std::string>> sorted_names(const std::filesystem::path& folder);

// The path with "." and empty components removed (no links are resolved).
[[nodiscard]] std::filesystem::path lexically_clean(const std::filesystem::path& p);

}  // namespace qn::local
