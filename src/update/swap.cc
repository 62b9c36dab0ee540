#include "update/swap.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "update/fileio.h"
#include "update/lock.h"
#include "update/program.h"
#include "update/texts.h"

namespace qn::update {
namespace {

// What one swap did to one name, so that a failure undoes exactly that.
struct Touched {
  std::string name;
  bool backed_up = false;  // the previous file is now "<name>.bak"
};

void undo(const std::filesystem::path& folder, const std::vector<Touched>& touched) {
  for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
    const auto target = folder / it->name;
    if (it->backed_up) {
      (void)::rename(backup_path(folder, it->name).c_str(), target.c_str());
    } else {
      (void)::unlink(target.c_str());  // this call added the file; the old build had none
    }
  }
  (void)files::sync_folder(folder);
}

// "<name>" becomes "<name>.bak". A hard link keeps the program's file in place until the new
// one is renamed over it; where links are not supported, a rename does the same in two steps.
bool back_up(const std::filesystem::path& folder, const std::string& name) {
  const auto target = folder / name;
  const auto backup = backup_path(folder, name);
  if (::link(target.c_str(), backup.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  return ::rename(target.c_str(), backup.c_str()) == 0;
}

}  // namespace

Result<void> swap_program_files(const std::filesystem::path& program_folder, const std::filesystem::path& source) {
  std::vector<Touched> touched;
  const auto give_up = [&](std::string_view before, const std::string& name, std::string_view after) {
    undo(program_folder, touched);
    return fail(text::join(before, name, after));
  };
  for (const auto& name : program_files()) {
    const auto from = source / name;
    if (!present(from)) continue;
    const auto target = program_folder / name;
    const auto backup = backup_path(program_folder, name);
    // The new file is complete before anything of the old build moves. A folder where no file
    // can be made is one where the old file could not be backed up either.
    auto in = open_regular(from);
    if (!in) return give_up(text::install_before, name, text::install_after);
    auto out = create_temporary(program_folder, name, in->mode);
    if (!out) {
      if (present(target)) return give_up(text::backup_before, name, text::backup_after);
      return give_up(text::install_before, name, text::install_after);
    }
    const bool copied = copy_contents(in->fd.get(), out->fd.get()) && ::close(out->fd.release()) == 0;
    if (!copied) {
      (void)::unlink(out->path.c_str());
      return give_up(text::install_before, name, text::install_after);
    }
    const auto& fresh = out->path;
    std::error_code ec;
    if (present(backup)) std::filesystem::remove(backup, ec);

    Touched entry{name, false};
    if (present(target)) {
      if (!back_up(program_folder, name)) {
        (void)::unlink(fresh.c_str());
        return give_up(text::backup_before, name, text::backup_after);
      }
      entry.backed_up = true;
    }
    touched.push_back(entry);
    if (!move_into_place(fresh, target)) return give_up(text::install_before, name, text::install_after);
  }
  (void)files::sync_folder(program_folder);
  return {};
}

Result<void> restart_program(Host& host, const std::filesystem::path& program_folder) {
  host.release_instance_lock();
  if (!host.start_program(program_folder / executable_file(), program_folder)) {
    host.retake_instance_lock();
    return fail(std::string(text::cannot_restart));
  }
  host.quit();
  return {};
}

Result<void> rollback_to_stage(Host& host, const Settings& settings) {
  UpdateLock lock;
  if (!lock.owns()) return fail(std::string(text::busy));
  auto folder = find_program_folder(settings);
  if (!folder) return std::unexpected(folder.error());
  if (!present(backup_path(*folder, executable_file()))) return fail(std::string(text::no_rollback));

  const auto stage = *folder / ".quarnell-rollback-stage";
  std::error_code ec;
  std::filesystem::create_directories(stage, ec);
  if (ec || !files::is_plain_file_or_dir(stage, true)) return fail(std::string(text::cannot_stage_rollback));
  const auto clear_stage = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(stage, ignored);
  };
  for (const auto& name : program_files()) {
    const auto backup = backup_path(*folder, name);
    if (!present(backup)) continue;
    if (!copy_replace(backup, stage / name)) {
      clear_stage();
      return fail(std::string(text::cannot_stage_rollback));
    }
  }
  auto swapped = swap_program_files(*folder, stage);
  clear_stage();
  if (!swapped) return swapped;
  return restart_program(host, *folder);
}

}  // namespace qn::update
