#pragma once
// Drive letters on a system without them. A letter is bound by the link
// <data folder>/drives/<L> to a mount point or folder; nothing is bound by default. The type of
// the file system that holds a path comes from the mount table: local disk file systems pass as
// fixed (or removable, by the block device's flag); network, RAM and optical ones do not.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qn::drives {

enum class DriveType { fixed, removable, network, ram, optical, unknown, missing };

// The folder a letter ('A'..'Z', upper case) is bound to, resolved; nothing when unbound.
std::optional<std::filesystem::path> drive_root(const std::filesystem::path& data_folder, char letter);

// The type of the file system holding `path` (the longest mount point that contains it).
DriveType drive_type(const std::filesystem::path& path);

// A fixed or removable local disk.
bool is_local_disk(const std::filesystem::path& path);

// Bytes free for an unprivileged user on the file system holding `path`.
std::optional<std::uint64_t> free_space(const std::filesystem::path& path);

}  // namespace qn::drives
