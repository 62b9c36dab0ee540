/*
 * Finds an icon or banner for a game and returns it as a data URL the page can show directly.
 * shortcut_art is the entry for a saved shortcut: it copies what it needs from the locked state,
 * then does the file work unlocked. The search goes through Steam's image cache, first in the
 * game's own library and then in the Steam install folder, and for icons can end at the icon
 * inside the executable. Cached images are scored by their measured size, and the best one wins.
 */
#include "local/artwork.h"

#include <openssl/evp.h>

#include <array>

#include "local/executable.h"
#include "local/image_header.h"
#include "local/paths.h"
#include "local/pe_icon.h"
#include "local/png_codec.h"
#include "local/shortcuts_file.h"
#include "local/steam.h"
#include "local/texts.h"

namespace qn::local {
namespace {

constexpr std::uint64_t kIconLimit = 1024 * 1024;
constexpr std::uint64_t kBannerLimit = 8 * 1024 * 1024;
constexpr std::size_t kHexEntries = 80;

// The best image so far. Its bytes are kept so that the winner need not be read again.
struct Candidate {
  std::string bytes;
  ImageType type;
  std::uint64_t score;
};

// Gives no score to an image of the wrong shape or size. Square icons score their side length.
// Banners score their width, plus 10,000 for the wide shape, so any wide one beats any narrower
// one: 1920 x 620 gives 11,920 and 460 x 215 gives 460.
std::optional<std::uint64_t> score(const ImageSize& size, ArtKind kind) {
  const std::uint32_t w = size.width, h = size.height;
  // The pixel cap matters separately: 8192 x 4096 passes both side limits but has 33,554,432
  // pixels. The lower bounds also keep the ratio below from dividing by zero.
  if (w < 1 || w > 8192 || h < 1 || h > 4096 || std::uint64_t{w} * h > 24000000) return std::nullopt;
  if (kind == ArtKind::icon) {
    if (w == h && w >= 16 && w <= 1024) return w;
    return std::nullopt;
  }
  const float ratio = static_cast<float>(w) / static_cast<float>(h);
  if (w >= 600 && ratio >= 2.9f && ratio < 3.3f) return std::uint64_t{w} + 10000;
  if (w >= 400 && ratio >= 2.05f && ratio < 2.25f) return w;
  return std::nullopt;
}

// Ends the search early for a wide banner of at least 1920 pixels, which scores 11,920, or an icon
// of at least 128. A narrower banner never reaches this, so the remaining files are still tried.
bool good_enough(std::uint64_t s, ArtKind kind) { return s > 11919 || (kind == ArtKind::icon && s >= 128); }

// Accepts names whose part before the last dot is at least 32 characters, all of them hex digits.
bool hex_stem(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  if (stem.size() < 32) return false;
  for (char c : stem) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::optional<std::string> icon_data_url(const std::filesystem::path& exe) {
  auto icon = read_exe_icon_file(exe);
  if (!icon) return std::nullopt;
  auto png = encode_png(*icon);
  if (!png) return std::nullopt;
  return image_data_url("png", *png);
}

std::optional<ArtKind> parse_kind(std::string_view kind) {
  if (kind == "icon") return ArtKind::icon;
  if (kind == "banner") return ArtKind::banner;
  return std::nullopt;
}

// Both keys are present in each answer, with null for a value that wasn't found.
json::Value art_answer(std::optional<std::uint32_t> steam, const std::optional<std::string>& image) {
  json::Value out = json::Value::object();
  out.add("steam", steam ? json::Value::from_u64(*steam) : json::Value::null_value());
  out.add("image", image ? json::Value::from_string(*image) : json::Value::null_value());
  return out;
}

}  // namespace

std::string image_data_url(std::string_view type, std::string_view bytes) {
  // Base64 makes 4 characters from each 3 bytes or part of them, and EVP_EncodeBlock adds a NUL.
  // Five bytes need 8 + 1; the resize below drops the NUL.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  encoded.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  std::string out = "data:image/";
  out += type;
  out += ";base64,";
  out += encoded;
  return out;
}

// Collects candidate paths, then reads, measures and scores them in that order.
std::optional<std::string> steam_artwork_in(const std::filesystem::path& steam_folder, std::uint32_t app,
                                            ArtKind kind) {
  const auto appcache = steam_folder / "appcache";
  const auto cache = appcache / "librarycache";
  if (!is_plain_dir(appcache) || !is_plain_dir(cache)) return std::nullopt;
  const std::string app_text = std::to_string(app);
  const auto app_folder = cache / app_text;
  const bool use_app_folder = is_plain_dir(app_folder);

  static constexpr std::array<std::string_view, 3> icon_names{"icon", "clienticon", "library_icon"};
  static constexpr std::array<std::string_view, 2> banner_names{"library_hero", "header"};
  static constexpr std::array<std::string_view, 3> extensions{"jpg", "png", "jpeg"};
  std::vector<std::filesystem::path> candidates;
  // For app 123 the order starts 123/icon.jpg, 123_icon.jpg, 123/icon.png. Order decides between
  // equal scores.
  auto add_names = [&](auto names) {
    for (std::string_view name : names) {
      for (std::string_view ext : extensions) {
        const std::string file = std::string(name) + "." + std::string(ext);
        if (use_app_folder) candidates.push_back(app_folder / file);
        candidates.push_back(cache / (app_text + "_" + file));
      }
    }
  };
  if (kind == ArtKind::icon) {
    add_names(icon_names);
  } else {
    add_names(banner_names);
  }
  if (use_app_folder) {
    if (auto names = sorted_names(app_folder)) {
      // The cap counts the names looked at, before the hex test, which bounds the work in a large
      // folder.
      const std::size_t taken = std::min(kHexEntries, names->size());
      for (std::size_t i = 0; i < taken; ++i)
        if (hex_stem((*names)[i])) candidates.push_back(app_folder / (*names)[i]);
    }
  }
  const std::uint64_t limit = kind == ArtKind::icon ? kIconLimit : kBannerLimit;
  std::optional<Candidate> best;
  for (const auto& path : candidates) {
    auto bytes = read_limited_file(path, limit);
    if (!bytes) continue;
    auto size = measure_image(*bytes);
    if (!size) continue;
    auto s = score(*size, kind);
    if (!s) continue;
    // Strictly greater, so the earlier candidate wins a tie.
    if (!best || *s > best->score) best = Candidate{std::move(*bytes), size->type, *s};
    if (good_enough(*s, kind)) break;
  }
  if (!best) return std::nullopt;
  // The type comes from the measured content and not from the file's extension.
  return image_data_url(image_type_name(best->type), best->bytes);
}

std::optional<std::string> find_steam_artwork(const DiscoveryEnv& env, const std::filesystem::path& library,
                                              std::uint32_t app, ArtKind kind) {
  if (auto found = steam_artwork_in(library, app, kind)) return found;
  auto steam = steam_install_folder(env);
  // Avoids searching the same folder twice when the game's library is the Steam install folder
  // itself.
  if (!steam || lexically_clean(*steam) == lexically_clean(library)) return std::nullopt;
  return steam_artwork_in(*steam, app, kind);
}

std::optional<std::string> load_artwork(const DiscoveryEnv& env, const std::filesystem::path& exe,
                                        std::optional<std::uint32_t> app, ArtKind kind) {
  if (app) {
    if (auto library = steam_library_of_exe(exe)) {
      if (auto found = find_steam_artwork(env, library->steamapps.parent_path(), *app, kind)) return found;
    }
  }
  // Only icons can fall back to the executable; a banner not found in the cache gives nothing.
  if (kind != ArtKind::icon) return std::nullopt;
  return icon_data_url(exe);
}

Result<json::Value> shortcut_art(Guarded<LocalState>& guarded, const Host& host, const std::string& key,
                                 const std::string& kind_text) {
  auto kind = parse_kind(kind_text);
  if (!kind) return fail(std::string(texts::kUnknownArtwork));
  records::Entry entry;
  std::optional<FoundGame> game;
  std::filesystem::path library;
  {
    // Held only for this block. The entry, found game and library path are copied out, so slow
    // file reads don't block other users of the state.
    auto local = guarded.lock();
    if (local.poisoned()) return fail(std::string(texts::kShortcutsUnsaved));
    auto shortcuts = load_shortcuts(*local);
    if (!shortcuts) return std::unexpected(shortcuts.error());
    auto it = shortcuts->find(key);
    if (it == shortcuts->end()) return fail(std::string(texts::kChooseExe));
    entry = it->second;
    if (local->found_cache) {
      if (auto f = local->found_cache->find(key); f != local->found_cache->end()) game = f->second;
    }
    library = local->library;
  }
  if (entry.provider) {
    std::optional<std::string> image;
    // Provider entries rely on the found game. Without one the answer is still a success, with a
    // null image.
    if (game && game->steam) {
      const auto steamapps_common = game->path.parent_path();
      const auto library_folder = steamapps_common.parent_path().parent_path();
      // From lib/steamapps/common/Game three steps up reach lib. Each level must have something
      // below the root, because the parent of a root is the root itself.
      if (game->path.has_relative_path() && steamapps_common.has_relative_path() &&
          steamapps_common.parent_path().has_relative_path())
        image = find_steam_artwork(host.discovery, library_folder, *game->steam, *kind);
    } else if (game && *kind == ArtKind::icon && game->executable &&
               validate_game_exe(*game->executable, library, host.own_executable)) {
      image = load_artwork(host.discovery, *game->executable, std::nullopt, *kind);
    }
    return art_answer(entry.steam, image);
  }
  auto id = validate_game_exe(entry.path, library, host.own_executable);
  if (!id) return std::unexpected(id.error());
  // The executable's identity must still match the saved target, or the key if no target was
  // saved.
  if (*id != entry.target.value_or(key)) return fail(std::string(texts::kChooseExe));
  std::optional<std::uint32_t> app = entry.steam;
  // A saved app id takes precedence; the lookup by path runs only when there is none.
  if (!app) {
    if (auto found = steam_app_for_exe(entry.path)) app = found->id;
  }
  return art_answer(app, load_artwork(host.discovery, entry.path, app, *kind));
}

}  // namespace qn::local
