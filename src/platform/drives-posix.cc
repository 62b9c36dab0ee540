/*
 * Resolves drive letters through links on disk and classifies the file system under a path. The
 * type is found by canonicalizing the path, parsing the mount table afresh, picking the longest
 * mount point that contains the path, and looking its type up in fixed tables; for local disks
 * sysfs then tells removable from fixed. Nothing is cached, so an answer holds for the moment of
 * the call. Failures come back as missing, unknown or an empty optional.
 */
#include "platform/drives.h"

#include <sys/statvfs.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qn::drives {
namespace {

namespace fs = std::filesystem;

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape_mount_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The bound keeps all three digits inside the field, and a first digit of at most 3 keeps the
    // value within one byte. "\040" gives 0*64 + 4*8 + 0 = 32, a space. A backslash that starts no
    // such escape is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const auto a = field[i + 1], b = field[i + 2], c = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

struct Mount {
  std::string point;
  std::string type;
  std::string device;  // "major:minor"
};

std::vector<Mount> read_mounts() {
  std::vector<Mount> mounts;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    while (!rest.empty()) {
      const auto space = rest.find(' ');
      fields.push_back(rest.substr(0, space));
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
    if (fields.size() < 7) continue;
    // Field 2 is major:minor and field 4 the mount point. From field 6 on comes a varying number
    // of optional fields, ended by a lone "-", and the type follows it, so the type has no fixed
    // index.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) continue;
    // The views point into `line`, which the next getline overwrites, so the mount keeps its own
    // copies.
    mounts.push_back(Mount{unescape_mount_field(fields[4]), std::string(fields[dash + 1]), std::string(fields[2])});
  }
  return mounts;
}

// Matches whole components: "/mnt/a" contains "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The root
// needs its own case, since what follows its slash is a name and not another slash.
bool contains(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return true;
  if (!path.starts_with(mount_point)) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

// Types are compared by exact spelling. One that stands in none of these four tables comes out as
// unknown, which is_local_disk refuses.
constexpr std::array network_types{"nfs",         "nfs4",      "cifs",        "smb3",       "smbfs",
                                   "ncpfs",       "9p",        "afs",         "ceph",       "glusterfs",
                                   "lustre",      "coda",      "davfs",       "fuse.sshfs", "fuse.glusterfs",
                                   "fuse.rclone", "fuse.s3fs", "fuse.davfs2", "virtiofs"};
constexpr std::array ram_types{"tmpfs", "ramfs", "devtmpfs", "hugetlbfs"};
constexpr std::array optical_types{"iso9660", "udf"};
constexpr std::array disk_types{"ext2",  "ext3",     "ext4",    "xfs",     "btrfs",   "f2fs",        "vfat",
                                "msdos", "exfat",    "ntfs",    "ntfs3",   "fuseblk", "jfs",         "reiserfs",
                                "zfs",   "bcachefs", "hfsplus", "overlay", "nilfs2",  "fuse.ntfs-3g"};

template <std::size_t N>
bool one_of(const std::array<const char*, N>& names, std::string_view type) {
  for (const char* name : names)
    if (type == name) return true;
  return false;
}

// A file that is absent, unreadable or empty counts as not set.
bool read_flag(const fs::path& file) {
  std::ifstream in(file);
  char c = '0';
  return static_cast<bool>(in >> c) && c == '1';
}

// A partition's own sysfs folder has no "removable"; its disk (the parent folder) has.
bool device_removable(const std::string& device) {
  std::error_code ec;
  // The entry is a link into the device tree. It must be resolved first, because only in the real
  // path is a partition's parent folder its disk, as in block/sda/sda1.
  const fs::path dev = fs::canonical(fs::path("/sys/dev/block") / device, ec);
  if (ec) return false;
  if (fs::exists(dev / "removable", ec)) return read_flag(dev / "removable");
  if (fs::exists(dev / "partition", ec)) return read_flag(dev.parent_path() / "removable");
  return false;
}

}  // namespace

std::optional<fs::path> drive_root(const fs::path& data_folder, char letter) {
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const fs::path binding = data_folder / "drives" / std::string(1, letter);
  std::error_code ec;
  const auto status = fs::symlink_status(binding, ec);
  // symlink_status looks at the link itself, so a letter whose target is gone still counts as
  // bound.
  if (ec || !fs::exists(status)) return std::nullopt;
  fs::path resolved = fs::canonical(binding, ec);
  if (!ec) return resolved;
  // Bound to something that is gone (an unplugged disk): still bound, its type says missing.
  resolved = fs::weakly_canonical(binding, ec);
  // Even now the letter is not reported as unbound; the caller gets the link's own path.
  if (ec) return binding;
  return resolved;
}

DriveType drive_type(const fs::path& path) {
  std::error_code ec;
  // Mount points are listed as real paths, so links must be resolved before the prefix test means
  // anything.
  const fs::path resolved = fs::canonical(path, ec);
  if (ec) return DriveType::missing;
  const std::string text = resolved.string();
  const Mount* best = nullptr;
  // `best` points into this vector, which therefore has to outlive the type checks below. For
  // /mnt/games/x with "/", "/mnt" and "/mnt/games" mounted, the last wins with 10 characters.
  const auto mounts = read_mounts();
  for (const Mount& m : mounts) {
    // Later lines are mounted over earlier ones at the same point; >= keeps the last.
    if (contains(m.point, text) && (best == nullptr || m.point.size() >= best->point.size())) best = &m;
  }
  if (best == nullptr) return DriveType::unknown;
  if (one_of(network_types, best->type)) return DriveType::network;
  if (one_of(ram_types, best->type)) return DriveType::ram;
  if (one_of(optical_types, best->type)) return DriveType::optical;
  if (one_of(disk_types, best->type)) return device_removable(best->device) ? DriveType::removable : DriveType::fixed;
  return DriveType::unknown;
}

bool is_local_disk(const fs::path& path) {
  const auto type = drive_type(path);
  return type == DriveType::fixed || type == DriveType::removable;
}

std::optional<std::uint64_t> free_space(const fs::path& path) {
  struct statvfs st {};
  int rc = 0;
  do {
    rc = ::statvfs(path.c_str(), &st);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. Widening before the multiplication avoids overflow where the fields
  // are narrower.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

}  // namespace qn::drives
