#pragma once
// Fixtures the local-games tests build for themselves: Steam trees, Wine prefixes with Epic
// Games items, pictures, real PE files with icon resources (made with windres and ld), and a
// driver session for the shortcut calls.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/json.h"
#include "support/driver_session.h"

namespace qn::local::test {

namespace fs = std::filesystem;

// "appmanifest_<id>.acf" text in Steam's layout; a missing value leaves its line out.
std::string acf_text(std::uint32_t appid, std::optional<std::string> name, std::optional<std::string> installdir,
                     std::optional<std::string> state_flags = std::string("4"));

// Writes a manifest and (when asked) the game's folder under steamapps/common.
void add_steam_app(const fs::path& library, std::uint32_t appid, const std::string& name, const std::string& installdir,
                   bool make_folder = true);

// "libraryfolders.vdf" of the nested layout.
std::string libraryfolders_text(const std::vector<fs::path>& libraries);

// An Epic Games item with the fields that matter.
std::string epic_item_text(const std::string& display_name, const std::string& install_location,
                           const std::string& launch_executable, const std::string& app_name,
                           const std::string& ns = "ns1", const std::string& item = "item1",
                           const std::string& extra = "");

// A Wine prefix whose drive C: is <prefix>/drive_c (the usual relative link).
void make_wine_prefix(const fs::path& prefix);

// Picture headers (padded with zeros) for the artwork rules.
std::string png_of_size(std::uint32_t w, std::uint32_t h);
std::string jpeg_of_size(std::uint32_t w, std::uint32_t h, bool app1_first = false, std::uint8_t sof = 0xC0);

// One image of an icon file, as windres takes it.
struct IconImage {
  std::uint32_t side;
  std::uint16_t bits;
  std::string data;  // a DIB (header, palette, XOR, AND) or PNG bytes
};
// A DIB icon image of one colour (BGRA given as r, g, b, a); `alpha` false writes alpha 0.
IconImage dib_icon(std::uint32_t side, std::uint16_t bits, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a, bool alpha);
IconImage png_icon(std::uint32_t side, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
std::string ico_file(const std::vector<IconImage>& images);

// Whether windres and ld for Windows are installed.
bool have_pe_tools();
// A real PE executable at `path`, with the icon when given. False when the tools fail.
bool make_pe(const fs::path& path, const std::optional<std::string>& ico);

// A file that starts with "MZ" and is no PE: enough for every check but the icon.
void write_fake_exe(const fs::path& path, const std::string& tail = "payload");

// A driver on `data_dir` (and opening `open_file`), with its event lines kept apart.
class LocalSession : public qn::test::DriverSession {
 public:
  LocalSession(const fs::path& data_dir, const std::vector<std::string>& env,
               const std::optional<fs::path>& open_file = std::nullopt);

  json::Value shortcut(const std::string& operation, const std::string& key = "", const std::string& title = "");
};

// Shortcut answers, read for assertions.
std::string error_of(const json::Value& reply);
const json::Value& value_of(const json::Value& reply);
const json::Value* game_in(const json::Value& list, const std::string& id);

// The environment a driver or test process starts with: this one, less HOME, WINEPREFIX and
// XDG_DATA_HOME, plus `extra`.
std::vector<std::string> base_env(const std::vector<std::string>& extra);

}  // namespace qn::local::test
