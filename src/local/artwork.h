#pragma once
// Pictures for shortcuts, sent to the page as "data:" URLs: the Steam client's library-cache
// images (only their headers are parsed) and an executable's own icon drawn at 32 x 32.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "local/discovery.h"
#include "local/host.h"
#include "local/state.h"
#include "platform/guarded.h"
#include "platform/result.h"
#include "records/json.h"

namespace qn::local {

enum class ArtKind { icon, banner };

[[nodiscard]] std::string image_data_url(std::string_view type, std::string_view bytes);

// The best picture of one Steam folder's library cache for the app.
[[nodiscard]] std::optional<std::string> steam_artwork_in(const std::filesystem::path& steam_folder, std::uint32_t app,
                                                          ArtKind kind);

// In the given Steam library, then in Steam's own folder when that is another one.
[[nodiscard]] std::optional<std::string> find_steam_artwork(const DiscoveryEnv& env,
                                                            const std::filesystem::path& library, std::uint32_t app,
                                                            ArtKind kind);

// Steam pictures of the executable's library when the app is known, else (icon only) the
// executable's own icon.
[[nodiscard]] std::optional<std::string> load_artwork(const DiscoveryEnv& env, const std::filesystem::path& exe,
                                                      std::optional<std::uint32_t> app, ArtKind kind);

// The blocking task of `shortcut_art`: waits for the lock only to copy what it needs.
[[nodiscard]] Result<json::Value> shortcut_art(Guarded<LocalState>& local, const Host& host, const std::string& key,
                                               const std::string& kind);

}  // namespace qn::local
