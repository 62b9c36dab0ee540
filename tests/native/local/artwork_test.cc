// The library-cache search of the artwork: names, sizes, ratios, scores and where it stops.
#include <gtest/gtest.h>

#include "local/artwork.h"
#include "local/fixtures.h"
#include "support/temp.h"

namespace qn::local {
namespace {

namespace fs = std::filesystem;
using qn::test::write_file;

// Pictures occur in two layouts, and the table uses both: in a folder named by the app id, as
// 7/header.jpg, or flat with the id as a prefix, as 7_header.jpg.
struct File {
  std::string name;  // relative to librarycache
  std::string bytes;
};

TEST(SteamArtwork, PicksTheBestPictureByTheRules) {
  struct Case {
    std::string name;
    ArtKind kind;
    std::vector<File> files;
    // Empty when no file qualifies and the search must give no URL.
    std::optional<std::string> winner;  // the file whose bytes are answered
  };
  const auto png = test::png_of_size;
  // The wrapper keeps the helper's default arguments, which a plain copy of the function would
  // lose. The progressive case calls the helper directly to set them.
  const auto jpg = [](std::uint32_t w, std::uint32_t h) { return test::jpeg_of_size(w, h); };
  // A good enough picture ends the search even if a larger one follows: a hero 1920 wide beats a
  // later one of 3840, but one of 1280 does not. Icons stop at 256 in the same way, while one of
  // 32 loses to a later 64 and holds against 24. The 9000x3000 picture has a ratio of 3, close to
  // the 3.1 of 3840x1240, so its size is what rules it out.
  const std::vector<Case> cases = {
      {"hero over header",
       ArtKind::banner,
       {{"7/header.jpg", jpg(460, 215)}, {"7_library_hero.jpg", jpg(3840, 1240)}},
       "7_library_hero.jpg"},
      {"only a header", ArtKind::banner, {{"7_header.jpg", jpg(460, 215)}}, "7_header.jpg"},
      {"too small a header", ArtKind::banner, {{"7_header.png", png(300, 140)}}, std::nullopt},
      {"a 1920 hero stops the search",
       ArtKind::banner,
       {{"7/library_hero.jpg", jpg(1920, 620)}, {"7_library_hero.png", png(3840, 1240)}},
       "7/library_hero.jpg"},
      {"a 1280 hero goes on",
       ArtKind::banner,
       {{"7/library_hero.jpg", jpg(1280, 413)}, {"7_library_hero.png", png(3840, 1240)}},
       "7_library_hero.png"},
      {"wrong ratio", ArtKind::banner, {{"7_library_hero.jpg", jpg(1000, 1000)}}, std::nullopt},
      {"too large a size", ArtKind::banner, {{"7_library_hero.png", png(9000, 3000)}}, std::nullopt},
      {"256 icon stops",
       ArtKind::icon,
       {{"7_icon.jpg", jpg(256, 256)}, {"7_clienticon.png", png(512, 512)}},
       "7_icon.jpg"},
      {"32 icon stays best",
       ArtKind::icon,
       {{"7_icon.jpg", jpg(32, 32)}, {"7_clienticon.png", png(24, 24)}},
       "7_icon.jpg"},
      {"larger later icon wins",
       ArtKind::icon,
       {{"7_icon.jpg", jpg(32, 32)}, {"7_library_icon.png", png(64, 64)}},
       "7_library_icon.png"},
      {"non-square icon passed over", ArtKind::icon, {{"7_icon.jpg", jpg(64, 48)}}, std::nullopt},
      {"progressive jpeg",
       ArtKind::banner,
       {{"7_header.jpg", test::jpeg_of_size(460, 215, false, 0xC2)}},
       "7_header.jpg"},
      {"truncated png", ArtKind::icon, {{"7_icon.png", png(64, 64).substr(0, 20)}}, std::nullopt},
      {"hex name after the fixed ones",
       ArtKind::banner,
       {{"7/0123456789abcdef0123456789ABCDEF.jpg", jpg(3840, 1240)}, {"7_header.jpg", jpg(460, 215)}},
       "7/0123456789abcdef0123456789ABCDEF.jpg"},
      {"short hex name ignored", ArtKind::banner, {{"7/0123abcd.jpg", jpg(3840, 1240)}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since pictures left by an earlier one would compete in the
    // search.
    qn::test::TempDir dir;
    const auto cache = dir / "appcache" / "librarycache";
    fs::create_directories(cache);
    for (const auto& f : c.files) write_file(cache / f.name, f.bytes);
    auto url = steam_artwork_in(dir.path(), 7, c.kind);
    if (!c.winner) {
      EXPECT_FALSE(url) << c.name;
      continue;
    }
    ASSERT_TRUE(url) << c.name;
    // The URL does not name its file, so the winner is recognized by its content. The files within
    // a case differ in size, so their bytes cannot be confused.
    std::string bytes;
    for (const auto& f : c.files)
      if (f.name == *c.winner) bytes = f.bytes;
    const std::string type = (*c.winner).ends_with(".png") ? "png" : "jpeg";
    EXPECT_EQ(*url, image_data_url(type, bytes)) << c.name;
  }
}

TEST(SteamArtwork, LinksAndMissingFoldersGiveNothing) {
  qn::test::TempDir dir;
  EXPECT_FALSE(steam_artwork_in(dir.path(), 7, ArtKind::icon));
  const auto real = dir / "real";
  // A 256 square icon would win at once if links were followed, so an empty answer below is due to
  // the link.
  write_file(real / "7_icon.jpg", test::jpeg_of_size(256, 256));
  fs::create_directories(dir / "appcache");
  fs::create_directory_symlink(real, dir / "appcache" / "librarycache");
  EXPECT_FALSE(steam_artwork_in(dir.path(), 7, ArtKind::icon));
  // This removes the link and not its target, so the real picture is still there for the second
  // half, where the folder is real and the file is the link.
  fs::remove(dir / "appcache" / "librarycache");
  fs::create_directories(dir / "appcache" / "librarycache");
  fs::create_symlink(real / "7_icon.jpg", dir / "appcache" / "librarycache" / "7_icon.jpg");
  EXPECT_FALSE(steam_artwork_in(dir.path(), 7, ArtKind::icon));
}

TEST(SteamArtwork, DataUrl) {
  EXPECT_EQ(image_data_url("png", ""), "data:image/png;base64,");
  EXPECT_EQ(image_data_url("jpeg", "ab"), "data:image/jpeg;base64,YWI=");
  // The bits of FB FF split into 62, 63 and 60, which are "+", "/" and "8" in the standard
  // alphabet. The URL-safe one would give "-" and "_". Two bytes leave one "=" of padding.
  EXPECT_EQ(image_data_url("png", std::string("\xFB\xFF", 2)), "data:image/png;base64,+/8=");
}

}  // namespace
}  // namespace qn::local
