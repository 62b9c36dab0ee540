#pragma once
// Everything the self-update reads besides the manifest itself: the key it trusts, where the
// manifest lives, how requests reach the network and where the program is installed. The
// shipped program builds these from build constants alone; tests hand in their own through
// this struct and no other way.
#include <chrono>
#include <filesystem>
#include <string>

#include "store/http_options.h"

namespace qn::update {

struct Settings {
  std::string verifying_key;  // 44 characters of base64
  std::string manifest_url;   // https://<store host>/launcher/update.json
  store::HttpOptions http;
  std::filesystem::path program_folder;  // empty: the folder of the running executable
  std::chrono::milliseconds connect_timeout{12000};
  // Silence allowed before the head and between body bytes. A paused download is not silence.
  std::chrono::milliseconds manifest_idle{20000};
  std::chrono::milliseconds package_idle{60000};
};

// The build's key and manifest address, with the given network options and program folder.
[[nodiscard]] Settings shipped_settings(store::HttpOptions http, std::filesystem::path program_folder);

// "Quarnell/<version> updater"
[[nodiscard]] std::string user_agent();

}  // namespace qn::update
