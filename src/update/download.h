#pragma once
// The package download: streamed through one buffer into "update.zip", hashed as it arrives,
// under the shared download control (pause, resume and cancel act inside the transfer) and
// checked against the manifest's size and SHA-256.
#include <filesystem>

#include "platform/result.h"
#include "update/fileio.h"
#include "update/host.h"
#include "update/manifest.h"
#include "update/settings.h"

namespace qn::update {

// The open package file whose bytes were hashed and matched; the ZIP is read from this same
// descriptor, never reopened by name.
[[nodiscard]] Result<Fd> download_package(const CheckedRelease& release, const Settings& settings, Host& host,
                                          const std::filesystem::path& package_path);

}  // namespace qn::update
