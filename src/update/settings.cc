/*
 * Fills Settings from the build's key and store host plus the caller's network options and folder;
 * the timeouts keep the defaults declared in the struct.
 */
#include "update/settings.h"

#include "build_config.h"
#include "store/hosts.h"
#include "update/key.h"

namespace qn::update {

Settings shipped_settings(store::HttpOptions http, std::filesystem::path program_folder) {
  Settings s;
  s.verifying_key = std::string(shipped_verifying_key());
  s.manifest_url = "https://" + store::store_host() + "/launcher/update.json";
  s.http = std::move(http);
  s.program_folder = std::move(program_folder);
  return s;
}

std::string user_agent() { return std::string(build::product_name) + "/" + build::version + " updater"; }

}  // namespace qn::update
