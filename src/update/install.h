#pragma once
// The install: the channel's verified release downloaded as download id 4294967295, its
// program files staged and swapped in, and the program restarted. The program folder is not
// touched before the package is verified and staged.
#include <filesystem>
#include <string_view>

#include "platform/result.h"
#include "update/host.h"
#include "update/settings.h"

namespace qn::update {

// `library` is the launcher's library folder; the package and the stage live in its "updates".
[[nodiscard]] Result<void> install_update_package(Host& host, const std::filesystem::path& library,
                                                  std::string_view channel, const Settings& settings);

}  // namespace qn::update
