#include "update/swap.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dirfd.h"
#include "platform/files.h"
#include "update/fileio.h"
#include "update/lock.h"
#include "update/program.h"
#include "update/texts.h"

namespace qn::update {
namespace {

namespace fs = std::filesystem;

// What one swap did to one name, so that a failure undoes exactly that.
struct Touched {
  enum class Backup { none, linked, renamed };
  std::string name;
  std::optional<fs::path> older;  // the previous "<name>.bak", kept aside until the swap holds
  Backup backup = Backup::none;   // how the file in place became "<name>.bak"
  bool placed = false;            // the new file is in place
};

void undo(const fs::path& folder, const std::vector<Touched>& touched) {
  for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
    const auto target = folder / it->name;
    const auto backup = backup_path(folder, it->name);
    if (it->placed || it->backup == Touched::Backup::renamed) {
      if (it->backup != Touched::Backup::none) {
        (void)rename_path(backup, target);
      } else {
        (void)remove_path(target);  // this swap added the file; the old build had none
      }
    } else if (it->backup == Touched::Backup::linked) {
      (void)remove_path(backup);  // only a second name of the file still in place
    }
    if (it->older) (void)rename_path(*it->older, backup);
  }
  (void)files::sync_folder(folder);
}

// The previous "<name>.bak" is set aside rather than deleted, so that a failed swap can put it
// back. A folder of that name is left where it is (unless empty), and the backup then fails.
bool set_aside_older(const fs::path& folder, Touched& entry) {
  const auto backup = backup_path(folder, entry.name);
  const auto found = stat_path(backup);
  if (!found) return true;
  if (found->folder()) {
    std::error_code ignored;
    fs::remove(backup, ignored);
    return true;
  }
  auto aside = files::temporary_name(folder, entry.name + ".bak");
  if (!rename_path(backup, aside)) return false;
  entry.older = std::move(aside);
  return true;
}

// "<name>" becomes "<name>.bak". A hard link keeps the program's file in place until the new
// one is renamed over it; where links are not supported, a rename does the same in two steps.
bool back_up(const fs::path& folder, Touched& entry) {
  const auto target = folder / entry.name;
  const auto backup = backup_path(folder, entry.name);
  const auto linked = link_path(target, backup);
  if (linked) {
    entry.backup = Touched::Backup::linked;
    return true;
  }
  if (linked.error() == FsError::exists) return false;
  if (!rename_path(target, backup)) return false;
  entry.backup = Touched::Backup::renamed;
  return true;
}

}  // namespace

ProgramSwap::ProgramSwap(fs::path program_folder, Place place)
    : folder_(std::move(program_folder)), place_(place ? std::move(place) : Place(move_into_place)) {}

Result<void> ProgramSwap::install_from(const fs::path& source) const {
  std::vector<Touched> touched;
  const auto give_up = [&](std::string_view before, const std::string& name, std::string_view after) {
    undo(folder_, touched);
    return fail(texts::join(before, name, after));
  };
  for (const auto& name : program_files()) {
    const auto from = source / name;
    if (!present(from)) continue;
    const auto target = folder_ / name;
    // The new file is complete before anything of the old build moves. A folder where no file
    // can be made is one where the old file could not be backed up either.
    auto in = open_regular(from);
    if (!in) return give_up(texts::kInstallBefore, name, texts::kInstallAfter);
    auto out = create_temporary(folder_, name, in->attributes.permissions);
    if (!out) {
      if (present(target)) return give_up(texts::kBackupBefore, name, texts::kBackupAfter);
      return give_up(texts::kInstallBefore, name, texts::kInstallAfter);
    }
    if (!copy_all(in->fd, out->fd())) return give_up(texts::kInstallBefore, name, texts::kInstallAfter);
    (void)out->sync();
    if (!out->close()) return give_up(texts::kInstallBefore, name, texts::kInstallAfter);

    Touched& entry = touched.emplace_back();
    entry.name = name;
    const bool had_file = present(target);
    if (!set_aside_older(folder_, entry) || (had_file && !back_up(folder_, entry)))
      return give_up(texts::kBackupBefore, name, texts::kBackupAfter);
    if (!place_(*out, name)) return give_up(texts::kInstallBefore, name, texts::kInstallAfter);
    entry.placed = true;
  }
  for (const auto& entry : touched)
    if (entry.older) (void)remove_path(*entry.older);
  (void)files::sync_folder(folder_);
  return {};
}

Result<void> swap_program_files(const fs::path& program_folder, const fs::path& source) {
  return ProgramSwap(program_folder).install_from(source);
}

Result<void> restart_program(Host& host, const std::filesystem::path& program_folder) {
  // The lock is not given up here: a program that cannot start leaves this one running with it.
  if (!host.start_program(program_folder / executable_file(), program_folder))
    return fail(std::string(texts::kCannotRestart));
  host.quit();
  return {};
}

Result<void> rollback_to_stage(Host& host, const Settings& settings) {
  UpdateLock lock;
  if (!lock.owns()) return fail(std::string(texts::kBusy));
  auto folder = find_program_folder(settings);
  if (!folder) return std::unexpected(folder.error());
  if (!present(backup_path(*folder, executable_file()))) return fail(std::string(texts::kNoRollback));

  const auto stage = *folder / ".quarnell-rollback-stage";
  std::error_code ec;
  std::filesystem::create_directories(stage, ec);
  if (ec || !files::is_plain_file_or_dir(stage, true)) return fail(std::string(texts::kCannotStageRollback));
  const auto clear_stage = [&] {
    std::error_code ignored;
    std::filesystem::remove_all(stage, ignored);
  };
  for (const auto& name : program_files()) {
    const auto backup = backup_path(*folder, name);
    if (!present(backup)) continue;
    if (!copy_replace(backup, stage / name)) {
      clear_stage();
      return fail(std::string(texts::kCannotStageRollback));
    }
  }
  auto swapped = swap_program_files(*folder, stage);
  clear_stage();
  if (!swapped) return swapped;
  return restart_program(host, *folder);
}

}  // namespace qn::update
