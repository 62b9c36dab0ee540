#pragma once
// A file under a temporary name, removed again unless it was moved into place or kept, so no
// failed or abandoned write leaves a stray file behind. It is created new (never through an
// existing name or link), private by default and close-on-exec.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dirfd.h"
#include "platform/fd.h"

namespace qn {

class TempFile {
 public:
  // A fresh candidate name for each attempt; a taken name is tried again with the next.
  using Namer = std::function<std::string()>;

  struct Options {
    std::uint32_t permissions = 0600;
    // Set the bits exactly, past the umask (a private file, or a copy of a program file).
    bool exact_permissions = false;
  };

  // In the folder at `folder` (a link to a folder is followed: the folder is the launcher's own).
  [[nodiscard]] static std::expected<TempFile, FsError> create(const std::filesystem::path& folder, const Namer& namer,
                                                               Options options);
  // In a folder we hold.
  [[nodiscard]] static std::expected<TempFile, FsError> create_at(const Fd& folder, const Namer& namer,
                                                                  Options options);
  // Names for a file about to replace `final_name`: files::temporary_name's, never 64 hexadecimal
  // digits and never a name the launcher reads.
  [[nodiscard]] static Namer beside(std::string_view final_name);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  [[nodiscard]] const Fd& fd() const { return fd_; }
  [[nodiscard]] const Fd& folder() const { return folder_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  // The folder given to `create` joined with the name; only the name after `create_at`.
  [[nodiscard]] std::filesystem::path path() const { return folder_path_ / name_; }

  [[nodiscard]] bool write_all(std::string_view bytes) { return qn::write_all(fd_, bytes); }
  // The content to disk.
  [[nodiscard]] bool sync() { return qn::sync(fd_); }
  // Ends writing; false on a delayed write error. The file keeps its temporary name.
  [[nodiscard]] bool close() { return fd_.close(); }

  // Moves the file over `final_name` in its folder, replacing what is there; from then on it is
  // no longer removed.
  [[nodiscard]] std::expected<void, FsError> replace(std::string_view final_name);
  // Gives the content the name `final_name` only when that name is free; the temporary name is
  // gone either way once this succeeds.
  [[nodiscard]] std::expected<void, FsError> place_new(std::string_view final_name);
  // The folder's entries to disk (after a move into place).
  bool sync_folder() { return qn::sync(folder_); }
  // Stays, under its temporary name.
  void keep() { kept_ = true; }

 private:
  TempFile(Fd folder, std::filesystem::path folder_path, std::string name, Fd fd)
      : folder_(std::move(folder)), folder_path_(std::move(folder_path)), name_(std::move(name)), fd_(std::move(fd)) {}
  [[nodiscard]] static std::expected<TempFile, FsError> make(Fd folder, std::filesystem::path folder_path,
                                                             const Namer& namer, Options options);
  void discard();

  Fd folder_;
  std::filesystem::path folder_path_;
  std::string name_;
  Fd fd_;
  bool kept_ = false;
};

// A file without a name in `folder`, for reading and writing; the system removes it with its
// last descriptor. Where the file system cannot make one, a named file is removed at once.
[[nodiscard]] Fd anonymous_file(const std::filesystem::path& folder);

}  // namespace qn
