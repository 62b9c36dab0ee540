/*
 * Runs one install from start to finish, each step beginning only when the one before it
 * succeeded. Refusals before host.stage() return directly, since nothing is on display yet; later
 * ones go through `failed`, which resets the host first. The descriptor that download_package
 * returns is passed on to stage_package, so the package is not looked up by name again in between.
 */
#include "update/install.h"

#include <system_error>

#include "build_config.h"
#include "platform/files.h"
#include "update/download.h"
#include "update/lock.h"
#include "update/manifest.h"
#include "update/program.h"
#include "update/stage.h"
#include "update/swap.h"
#include "update/texts.h"
#include "update/version.h"

namespace qn::update {

Result<void> install_update_package(Host& host, const std::filesystem::path& library, std::string_view channel,
                                    const Settings& settings) {
  // Lives until the function returns, so the restart request is still made under the lock.
  UpdateLock lock;
  if (!lock.owns()) return fail(std::string(texts::kBusy));

  auto release = fetch_update_manifest(channel, settings);
  if (!release) return std::unexpected(release.error());
  auto checked = validate_update_manifest(channel, *release, settings.verifying_key);
  if (!checked) return std::unexpected(checked.error());
  // An equal version is refused like an older one, so this path does not downgrade.
  if (compare_versions(checked->release.version, build::version) != std::strong_ordering::greater)
    return fail(std::string(texts::kUpToDate));
  auto folder = find_program_folder(settings);
  if (!folder) return std::unexpected(folder.error());
  const auto updates = library / "updates";
  std::error_code ec;
  std::filesystem::create_directories(updates, ec);
  if (ec || !files::is_plain_file_or_dir(updates, true)) return fail(std::string(texts::kNoUpdateFolder));

  host.stage();
  const auto failed = [&](Message m) -> Result<void> {
    host.reset();
    return std::unexpected(std::move(m));
  };
  host.phase("downloading", texts::join(texts::kDownloadingBefore, checked->release.version, texts::kDownloadingAfter));

  auto package = download_package(*checked, settings, host, updates / "update.zip");
  if (!package) return failed(package.error());

  host.phase("verifying", texts::kVerifiedLabel);
  if (auto staged = stage_package(*package, updates / "staged"); !staged) return failed(staged.error());

  host.phase("extracting", texts::kInstallingLabel);
  if (auto swapped = swap_program_files(*folder, updates / "staged"); !swapped) return failed(swapped.error());
  host.phase("done", texts::kRestartingLabel);
  if (auto restarted = restart_program(host, *folder); !restarted) return failed(restarted.error());
  // Success does not reset the host: the "done" phase stays on display until the program ends.
  return {};
}

}  // namespace qn::update
