// The executable icon reader on real PE files made with windres and ld, and on damaged ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "local/fixtures.h"
#include "local/pe_icon.h"
#include "support/temp.h"

namespace qn::local {
namespace {

using test::IconImage;

// The span points into the string and copies nothing, so the string has to outlive every use of
// the view.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Keeps the made files as fuzzing seeds when asked (tests/fuzz/local/README.md).
void keep_seed(const std::filesystem::path& exe) {
  // With the variable unset nothing is copied. Overwriting lets a repeated run refresh the seeds,
  // where a plain copy would throw on the existing file.
  if (const char* dir = std::getenv("QN_PE_SEEDS")) {
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(exe, std::filesystem::path(dir) / exe.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Pixels are four bytes each, row after row. At width 32, pixel (16, 16) starts at byte (16 * 32 +
// 16) * 4 = 2112. The indexes are not checked, so x and y must lie inside the icon.
std::array<std::uint8_t, 4> pixel(const Rgba& icon, std::uint32_t x, std::uint32_t y) {
  const auto* p = &icon.pixels[(y * icon.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class PeIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without the tools reports
    // skipped tests and no failures.
    if (!test::have_pe_tools()) GTEST_SKIP() << "binutils-mingw-w64 is not installed";
  }
  qn::test::TempDir dir;
};

TEST_F(PeIcon, DrawsEveryImageFormAt32) {
  struct Case {
    std::string name;
    std::vector<IconImage> images;
    std::array<std::uint8_t, 4> expected;  // the centre pixel
  };
  const std::vector<Case> cases = {
      {"bits1", {test::dib_icon(32, 1, 255, 255, 255, 0, false)}, {255, 255, 255, 255}},
      {"bits4", {test::dib_icon(16, 4, 10, 200, 30, 0, false)}, {10, 200, 30, 255}},
      {"bits8", {test::dib_icon(48, 8, 1, 2, 3, 0, false)}, {1, 2, 3, 255}},
      {"bits24", {test::dib_icon(32, 24, 90, 80, 70, 0, false)}, {90, 80, 70, 255}},
      {"bits32alpha", {test::dib_icon(64, 32, 200, 100, 50, 128, true)}, {200, 100, 50, 128}},
      {"bits32noalpha", {test::dib_icon(32, 32, 5, 6, 7, 0, false)}, {5, 6, 7, 255}},
      {"png256", {test::png_icon(256, 40, 50, 60, 200)}, {40, 50, 60, 200}},
      // Of several sizes the 32 x 32 image is drawn.
      {"several",
       {test::dib_icon(16, 8, 255, 0, 0, 0, false), test::dib_icon(32, 32, 0, 255, 0, 255, true),
        test::png_icon(256, 0, 0, 255, 255)},
       {0, 255, 0, 255}},
  };
  for (const auto& c : cases) {
    const auto exe = dir / (c.name + ".exe");
    ASSERT_TRUE(test::make_pe(exe, test::ico_file(c.images))) << c.name;
    keep_seed(exe);
    auto icon = read_exe_icon_file(exe);
    ASSERT_TRUE(icon) << c.name;
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 32u);
    // 32 * 32 pixels of four bytes, whatever the size of the source image.
    EXPECT_EQ(icon->pixels.size(), 4096u);
    EXPECT_EQ(pixel(*icon, 16, 16), c.expected) << c.name;
    // The first pixel of the last row, at byte 3968. An icon that is drawn only around its centre
    // fails here.
    EXPECT_EQ(pixel(*icon, 0, 31), c.expected) << c.name;
  }
}

TEST_F(PeIcon, AnExecutableWithoutIconsGivesNothing) {
  const auto exe = dir / "plain.exe";
  ASSERT_TRUE(test::make_pe(exe, std::nullopt));
  keep_seed(exe);
  EXPECT_FALSE(read_exe_icon_file(exe));
}

TEST_F(PeIcon, DamagedFilesGiveNothingAndNeverCrash) {
  const auto exe = dir / "damaged.exe";
  ASSERT_TRUE(test::make_pe(exe, test::ico_file({test::dib_icon(32, 32, 1, 2, 3, 255, true)})));
  const std::string good = qn::test::read_file(exe);
  ASSERT_TRUE(read_exe_icon(MemorySource(bytes_of(good))));
  // Every truncation.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    // Lengths go up in steps of seven from the empty file. The result is ignored, since only a
    // crash counts as failure here.
    const std::string cut = good.substr(0, n);
    (void)read_exe_icon(MemorySource(bytes_of(cut)));
  }
  // Every header and table byte set to extreme values, one at a time.
  for (std::size_t i = 0; i < std::min<std::size_t>(good.size(), 1024); ++i) {
    // 0x7F and 0x80 lie on either side of the sign bit, so a size or offset read from the file
    // turns very large or negative.
    for (unsigned char v : {0x00, 0x7F, 0x80, 0xFF}) {
      // A fresh copy each time keeps the damage to a single byte.
      std::string bad = good;
      bad[i] = static_cast<char>(v);
      auto icon = read_exe_icon(MemorySource(bytes_of(bad)));
      // Damage to a byte that does not matter to the icon may still leave a result, which must
      // then have its full size.
      if (icon) {
        EXPECT_EQ(icon->pixels.size(), 4096u);
      }
    }
  }
  // Hand-made headers.
  const std::vector<std::string> handmade = {
      "",
      "MZ",
      std::string(64, 'M'),
      "MZ" + std::string(58, '\0') + std::string("\xFF\xFF\xFF\x7F", 4),  // PE header far past the end
      "MZ" + std::string(58, '\0') + std::string("\x40\0\0\0", 4) + "PE\0\0" + std::string(20, '\xFF'),
  };
  // In the row with the far header, "MZ" and 58 zeros put the next four bytes at offset 60, where
  // a PE file keeps the position of its header. Read little-endian they give 0x7FFFFFFF.
  for (const auto& h : handmade) EXPECT_FALSE(read_exe_icon(MemorySource(bytes_of(h))));
}

TEST_F(PeIcon, AFifoOrLinkIsNotRead) {
  const auto exe = dir / "real.exe";
  ASSERT_TRUE(test::make_pe(exe, test::ico_file({test::dib_icon(32, 24, 1, 2, 3, 0, false)})));
  std::filesystem::create_symlink(exe, dir / "link.exe");
  // The link leads to a real executable with an icon, so the refusal comes from the link itself.
  EXPECT_FALSE(read_exe_icon_file(dir / "link.exe"));
  ASSERT_EQ(::mkfifo((dir / "fifo.exe").c_str(), 0600), 0);
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  EXPECT_FALSE(read_exe_icon_file(dir / "fifo.exe"));
}

}  // namespace
}  // namespace qn::local
