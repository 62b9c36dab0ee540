/*
 * Decides whether text may become a file name or relative path, and makes random and lower-case
 * text. A path is cut at its slashes and each piece goes through the component check, which
 * validates the UTF-8 before decoding it and looks for device names last. The checks touch no disk
 * and keep no state.
 */
#include "library/names.h"

#include <openssl/rand.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "library/texts.h"
#include "records/ascii.h"
#include "records/utf8.h"

namespace qn::library {
namespace {

// Decodes UTF-8 that valid_utf8 has accepted.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const std::size_t n = utf8::decode_at(s, i, c);
    out.push_back(c);
    // A step of at least one byte keeps the loop moving even if the decoder reports zero.
    i += n == 0 ? 1 : n;
  }
  return out;
}

// Compares the part before the first full stop, without trailing white space and in ASCII
// capitals, so "con .txt" is caught as CON.
bool reserved_stem(const std::vector<char32_t>& name) {
  std::vector<char32_t> stem;
  for (char32_t c : name) {
    if (c == U'.') break;
    stem.push_back(c);
  }
  while (!stem.empty() && u_isUWhiteSpace(static_cast<UChar32>(stem.back()))) stem.pop_back();
  std::string upper;
  for (char32_t c : stem) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    if (c < 0x80) {
      upper.push_back(static_cast<char>(c));
    } else if (c == U'¹' || c == U'²' || c == U'³') {
      // The character after '9' is ':', which the caller has already refused in names, so it
      // cannot be confused with real input.
      upper.push_back('9' + 1);  // stands for a superscript digit below
    } else {
      return false;  // no reserved stem holds another non-ASCII character
    }
  }
  static constexpr std::array<std::string_view, 7> names{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (auto n : names)
    if (upper == n) return true;
  // Exactly four characters are needed: "com1.txt" is refused, while "COM10" passes.
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    const char last = upper[3];
    return (last >= '0' && last <= '9') || last == '9' + 1;
  }
  return false;
}

}  // namespace

bool is_safe_windows_name(std::string_view name) {
  if (name.empty() || !json::valid_utf8(name)) return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  const auto points = code_points(name);
  std::size_t units = 0;
  for (char32_t c : points) {
    // Code points above U+FFFF take a surrogate pair, so 95 such emoji fill the 190 units.
    units += c > 0xFFFF ? 2 : 1;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    switch (c) {
      case U'<':
      case U'>':
      case U':':
      case U'"':
      case U'/':
      case U'\\':
      case U'|':
      case U'?':
      case U'*':
        return false;
      default:
        break;
    }
  }
  if (units > 190) return false;
  return !reserved_stem(points);
}

Result<std::filesystem::path> safe_relative_path(std::string_view text) {
  std::filesystem::path out;
  std::size_t pieces = 0;
  std::string_view rest = text;
  while (true) {
    const auto slash = rest.find('/');
    // Without a slash, substr takes all the rest. Empty text, a leading, trailing or doubled slash
    // yields an empty piece and fails; "." and ".." fail on their final full stop, so the result
    // cannot climb out of its base folder.
    const std::string_view piece = rest.substr(0, slash);
    if (++pieces > 32 || !is_safe_windows_name(piece)) return fail(std::string(texts::kUnsafePath));
    out /= std::filesystem::path(std::string(piece));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return out;
}

std::string random_alnum(std::size_t count) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
      thread_local std::mt19937_64 fallback{std::random_device{}()};
      for (auto& b : bytes) b = static_cast<unsigned char>(fallback());
    }
    for (unsigned char b : bytes) {
      // Keeping 248 to 255 would give A to H five byte values each against four for the others;
      // 247 maps to index 61, the final '9'.
      if (b >= 248) continue;  // 248 = 4 * 62: keeps the letters equally likely
      out.push_back(alphabet[b % alphabet.size()]);
      if (out.size() == count) break;
    }
  }
  return out;
}

bool ends_with_exe(std::string_view name) { return ascii::lower(name).ends_with(".exe"); }

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language, such as Turkish with its
  // dotless i.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace qn::library
