/*
 * Builds the inputs the local-games tests work on, either as strings of exact bytes or as small
 * trees on disk. The text and picture builders return their result and touch no file, while the
 * Steam, Wine and executable helpers write under a path the caller gives. An icon passes through
 * in steps: a DIB or PNG image, then an icon file that holds several, then a linked executable
 * that carries it. The last part runs a driver session and picks values out of its JSON replies.
 * Process-wide state changes in one place, where TMPDIR may be set during initialisation.
 */
#include "local/fixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include "local/png_codec.h"
#include "platform/drives.h"
#include "support/run.h"
#include "support/temp.h"

extern char** environ;

namespace qn::local::test {
namespace {

// Discovery only accepts folders on a local disk; where the system's temporary folder is a RAM
// file system, the fixture trees go under the build folder instead.
const bool temp_on_local_disk = [] {
  // Runs while this file's variables are initialised, so temporary folders asked for after that
  // already follow TMPDIR. The error_code overloads keep a failure from throwing at that stage;
  // false means that neither folder would do.
  std::error_code ec;
  if (drives::is_local_disk(fs::temp_directory_path(ec))) return true;
  const fs::path own = fs::path(QN_BINARY_DIR) / "tmp-local";
  fs::create_directories(own, ec);
  if (ec || !drives::is_local_disk(own)) return false;
  ::setenv("TMPDIR", own.c_str(), 1);
  return true;
}();

// Little-endian, as DIB and icon files want it. Bits above the low 16 are dropped, which lets
// put32 pass its upper half shifted down: 40 becomes 28 00 00 00.
void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Big-endian, for PNG and JPEG fields: 17 becomes 00 11.
void be16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}
void be32(std::string& s, std::uint32_t v) {
  be16(s, v >> 16);
  be16(s, v & 0xFFFF);
}

bool tool_exists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty entry at the end is tried too. With "/a:" the second
  // round starts at 3, the size, and yields an empty folder, which leaves the bare name to be
  // looked up in the current directory.
  while (start <= rest.size()) {
    std::size_t colon = rest.find(':', start);
    if (colon == std::string::npos) colon = rest.size();
    const fs::path candidate = fs::path(rest.substr(start, colon - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

}  // namespace

// Values go between the quotes as given, with no escaping, so a quote or backslash in a name
// changes the structure of the text.
std::string acf_text(std::uint32_t appid, std::optional<std::string> name, std::optional<std::string> installdir,
                     std::optional<std::string> state_flags) {
  std::string s = "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(appid) + "\"\n\t\"Universe\"\t\t\"1\"\n";
  if (name) s += "\t\"name\"\t\t\"" + *name + "\"\n";
  if (state_flags) s += "\t\"StateFlags\"\t\t\"" + *state_flags + "\"\n";
  if (installdir) s += "\t\"installdir\"\t\t\"" + *installdir + "\"\n";
  s += "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n";
  return s;
}

void add_steam_app(const fs::path& library, std::uint32_t appid, const std::string& name, const std::string& installdir,
                   bool make_folder) {
  qn::test::write_file(library / "steamapps" / ("appmanifest_" + std::to_string(appid) + ".acf"),
                       acf_text(appid, name, installdir));
  // The common folder is made even without the game's own, so a test with `make_folder` false
  // lacks just that one folder.
  fs::create_directories(library / "steamapps" / "common");
  if (make_folder) fs::create_directories(library / "steamapps" / "common" / installdir);
}

// Keys count up from "0" in the order of the list; an empty list still gives a complete, empty
// block.
std::string libraryfolders_text(const std::vector<fs::path>& libraries) {
  std::string s = "\"libraryfolders\"\n{\n";
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    s += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i].string() +
         "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n";
  }
  s += "}\n";
  return s;
}

std::string epic_item_text(const std::string& display_name, const std::string& install_location,
                           const std::string& launch_executable, const std::string& app_name, const std::string& ns,
                           const std::string& item, const std::string& extra) {
  json::Value v = json::Value::object();
  v.add("FormatVersion", json::Value::from_u64(0));
  v.add("bIsIncompleteInstall", json::Value::from_bool(false));
  v.add("DisplayName", json::Value::from_string(display_name));
  v.add("InstallLocation", json::Value::from_string(install_location));
  v.add("LaunchExecutable", json::Value::from_string(launch_executable));
  v.add("AppName", json::Value::from_string(app_name));
  v.add("CatalogNamespace", json::Value::from_string(ns));
  v.add("CatalogItemId", json::Value::from_string(item));
  v.add("AppCategories", json::Value::array().push(json::Value::from_string("public")));
  std::string text = json::write_indented(v);
  // `extra` is raw JSON members without a leading comma, such as "X": true. It goes in front of
  // the last character, so this relies on the written text ending in the closing brace.
  if (!extra.empty()) text.insert(text.size() - 1, ",\n" + extra + "\n");
  return text;
}

void make_wine_prefix(const fs::path& prefix) {
  fs::create_directories(prefix / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests");
  fs::create_directories(prefix / "dosdevices");
  // The target is resolved from inside dosdevices, so "../drive_c" reaches <prefix>/drive_c. This
  // call throws if the link already exists, so a prefix can be made once only.
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
}

// Width lands at byte 16 and height at byte 20, after the signature, the chunk length and its
// type. Zeros stand where the checksum and image data would be, so the result suits a reader of
// dimensions and not a decoder.
std::string png_of_size(std::uint32_t w, std::uint32_t h) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  be32(s, 13);
  s += "IHDR";
  be32(s, w);
  be32(s, h);
  // Depth 8, colour type 6 (RGBA), then three zero bytes. The explicit length is needed because a
  // plain literal would end at the first zero.
  s += std::string("\x08\x06\x00\x00\x00", 5);
  s += std::string(64, '\0');
  return s;
}

// A reader has to step over one or two segments by their lengths before it meets the frame. `sof`
// is the frame's marker byte, so a test can pick the kind of frame.
std::string jpeg_of_size(std::uint32_t w, std::uint32_t h, bool app1_first, std::uint8_t sof) {
  std::string s("\xFF\xD8", 2);
  if (app1_first) {
    s += std::string("\xFF\xE1", 2);
    // A segment length counts its own two bytes: 2 + 20 for "Exif" and 16 filler bytes.
    be16(s, 2 + 20);
    s += "Exif" + std::string(16, '\x01');
  }
  s += std::string("\xFF\xDB", 2);  // a quantisation table segment before the frame
  be16(s, 2 + 3);
  s += std::string(3, '\0');
  s.push_back('\xFF');
  s.push_back(static_cast<char>(sof));
  // 17 is 2 for the length, 1 for precision, 2 for height, 2 for width and 10 for the component
  // bytes. Height comes before width, unlike in PNG.
  be16(s, 17);
  s.push_back('\x08');
  be16(s, h);
  be16(s, w);
  s += std::string(10, '\x01');
  s += std::string("\xFF\xDA", 2);
  be16(s, 8);
  s += std::string(64, '\0');
  return s;
}

// `bits` has to be 1, 2, 4, 8, 24 or 32; with 16 the palette branch below would shift by an
// invalid amount. All rows are alike, so their bottom-up order in a DIB makes no difference.
IconImage dib_icon(std::uint32_t side, std::uint16_t bits, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::uint8_t a, bool alpha) {
  std::string d;
  put32(d, 40);
  put32(d, side);
  // An icon's DIB states twice the height because the colour rows and the mask rows are counted
  // together.
  put32(d, side * 2);
  put16(d, 1);
  put16(d, bits);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  put32(d, 0);
  if (bits <= 8) {
    const std::uint32_t colours = 1u << bits;
    for (std::uint32_t i = 0; i < colours; ++i) {
      // Entry 1 holds the colour and the others are black; every pixel below is then set to index
      // 1.
      if (i == 1) {
        d.push_back(static_cast<char>(b)), d.push_back(static_cast<char>(g)), d.push_back(static_cast<char>(r));
      } else {
        d += std::string(3, '\0');
      }
      d.push_back('\0');
    }
  }
  // Rows are padded to four bytes: side 17 at 24 bits needs 51 bytes and gets 52.
  const std::uint32_t stride = ((side * bits + 31) / 32) * 4;
  for (std::uint32_t y = 0; y < side; ++y) {
    std::string row(stride, '\0');
    for (std::uint32_t x = 0; x < side; ++x) {
      if (bits == 32) {
        row[x * 4] = static_cast<char>(b), row[x * 4 + 1] = static_cast<char>(g), row[x * 4 + 2] = static_cast<char>(r);
        row[x * 4 + 3] = static_cast<char>(alpha ? a : 0);
      } else if (bits == 24) {
        row[x * 3] = static_cast<char>(b), row[x * 3 + 1] = static_cast<char>(g), row[x * 3 + 2] = static_cast<char>(r);
      } else {
        // Pixels fill a byte from its high end. At 4 bits, x = 0 shifts by 4 and x = 1 by 0, which
        // gives 0x11.
        const std::uint32_t bit = x * bits;
        row[bit / 8] = static_cast<char>(static_cast<unsigned char>(row[bit / 8]) | (1u << (8 - bits - bit % 8)));
      }
    }
    d += row;
  }
  // The AND mask has one bit per pixel, also in padded rows: side 48 takes 8 bytes a row. All
  // zeros mask out no pixel.
  d += std::string(((side + 31) / 32) * 4 * side, '\0');
  return {side, bits, d};
}

IconImage png_icon(std::uint32_t side, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  Rgba image;
  image.width = image.height = side;
  for (std::uint32_t i = 0; i < side * side; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, a});
  return {side, 32, encode_png(image).value()};
}

std::string ico_file(const std::vector<IconImage>& images) {
  std::string s;
  put16(s, 0);
  put16(s, 1);
  put16(s, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and 16 bytes per entry, so with two images the first
  // lies at 38. The data must be appended in the order of the entries for these offsets to hold.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& image : images) {
    // The size field is a single byte, and the format writes 256 as 0.
    s.push_back(static_cast<char>(image.side >= 256 ? 0 : image.side));
    s.push_back(static_cast<char>(image.side >= 256 ? 0 : image.side));
    s.push_back('\0');
    s.push_back('\0');
    put16(s, 1);
    put16(s, image.bits);
    put32(s, static_cast<std::uint32_t>(image.data.size()));
    put32(s, offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const auto& image : images) s += image.data;
  return s;
}

// cpp is on the list because make_pe names it as the preprocessor for windres.
bool have_pe_tools() {
  return tool_exists("x86_64-w64-mingw32-windres") && tool_exists("x86_64-w64-mingw32-ld") &&
         tool_exists("x86_64-w64-mingw32-as") && tool_exists("cpp");
}

// Assembles a lone `start` that returns at once, compiles the icon as resource 1 when given, and
// links both. The first tool that fails ends the work with false.
bool make_pe(const fs::path& path, const std::optional<std::string>& ico) {
  qn::test::TempDir work;
  qn::test::write_file(work / "start.s", ".text\n.globl start\nstart:\n\tret\n");
  auto as = qn::test::run({"x86_64-w64-mingw32-as", (work / "start.s").string(), "-o", (work / "start.o").string()});
  if (as.status != 0) return false;
  std::vector<std::string> ld{"x86_64-w64-mingw32-ld", "-o",
                              path.string(),           (work / "start.o").string(),
                              "--entry=start",         "--subsystem=windows"};
  if (ico) {
    qn::test::write_file(work / "icon.ico", *ico);
    qn::test::write_file(work / "icon.rc", "1 ICON \"" + (work / "icon.ico").string() + "\"\n");
    auto rc = qn::test::run({"x86_64-w64-mingw32-windres", "--preprocessor=cpp", (work / "icon.rc").string(), "-O",
                             "coff", "-o", (work / "icon.o").string()});
    if (rc.status != 0) return false;
    ld.push_back((work / "icon.o").string());
  }
  fs::create_directories(path.parent_path());
  return qn::test::run(ld).status == 0;
}

void write_fake_exe(const fs::path& path, const std::string& tail) { qn::test::write_file(path, "MZ" + tail); }

std::vector<std::string> base_env(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Dropped even when `extra` doesn't set them, so the user's own folders don't leak into a
    // test.
    if (name == "HOME" || name == "WINEPREFIX" || name == "XDG_DATA_HOME") continue;
    // An inherited entry gives way to one of the same name: LANG=C with LANG=de in `extra` leaves
    // LANG=de alone.
    bool replaced = false;
    for (const auto& x : extra)
      if (x.substr(0, x.find('=')) == name) replaced = true;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

namespace {

// Called from the base-class initialiser, so the data folder exists before the driver session is
// constructed.
std::vector<std::string> driver_argv(const fs::path& data_dir, const std::optional<fs::path>& open_file) {
  fs::create_directories(data_dir);
  std::vector<std::string> argv{qn::test::driver_path(), "--data-dir", data_dir.string()};
  if (open_file) argv.insert(argv.end(), {"--open-file", open_file->string()});
  return argv;
}

}  // namespace

LocalSession::LocalSession(const fs::path& data_dir, const std::vector<std::string>& env,
                           const std::optional<fs::path>& open_file)
    : DriverSession(driver_argv(data_dir, open_file), {.env = env}) {}

json::Value LocalSession::shortcut(const std::string& operation, const std::string& key, const std::string& title) {
  json::Value args = json::Value::object();
  args.add("operation", json::Value::from_string(operation));
  args.add("key", json::Value::from_string(key));
  args.add("title", json::Value::from_string(title));
  return call("shortcut", args);
}

// Empty means success. A failed reply without an error text gives "(no error)", so comparing with
// "" still fails the test.
std::string error_of(const json::Value& reply) {
  const auto* ok = reply.find("ok");
  if (ok && ok->boolean) return "";
  const auto* e = reply.find("error");
  return e ? e->text : "(no error)";
}

// The result points into `reply`, or to a shared null value when there is none, so a reply has to
// outlive the reference taken from it.
const json::Value& value_of(const json::Value& reply) {
  static const json::Value null_value;
  const auto* v = reply.find("value");
  return v ? *v : null_value;
}

// The pointer leads into `list` and lasts as long as it does. With duplicate ids the first game
// wins; null means no match or no "games" at all.
const json::Value* game_in(const json::Value& list, const std::string& id) {
  const auto* games = list.find("games");
  if (!games) return nullptr;
  for (const auto& g : games->items)
    if (const auto* i = g.find("id"); i && i->text == id) return &g;
  return nullptr;
}

}  // namespace qn::local::test
