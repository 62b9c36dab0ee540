#pragma once
// The installed-games index ("installed_games.json") with its records, and the build manifest
// ("quarnell.json") a game build may carry. The index is written in the indented layout and
// comes out byte-identical for the same contents.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "records/json.h"

namespace qn::records {

// One installed game. `drive` empty is the default library folder, else one letter A-Z.
struct Installed {
  std::string version;
  std::string sha256;
  std::string drive;
  std::map<std::string, std::string> files;  // relative path ("/" separated) -> SHA-256
  std::string folder;
  std::string executable;
  std::string exe_hash;
  bool operator==(const Installed&) const = default;
};

using InstalledIndex = std::map<std::uint64_t, Installed>;  // store game id -> record

namespace build {

// A game build's "quarnell.json": names the one executable that starts the game.
struct Manifest {
  std::string executable;
  bool operator==(const Manifest&) const = default;
};

}  // namespace build

// Every failure is texts::kIndexUnreadable.
Result<InstalledIndex> parse_installed_index(std::string_view text);
Result<Installed> read_installed(const json::Value& v);

// The index document in the indented layout. Fails (texts::kNotUnicode) only when a text is
// not UTF-8, since such a file could never be read back.
Result<std::string> format_installed_index(const InstalledIndex& index);
json::Value installed_to_value(const Installed& record);

// Every failure is texts::kBuildManifestBad; any key but "executable" fails.
Result<build::Manifest> parse_build_manifest(std::string_view text);

}  // namespace qn::records
