#include "app/pairing.h"
#include "app/texts.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "records/ascii.h"
#include "records/json.h"
#include "store/request.h"

namespace qn::pairing {
namespace {

// Unicode White_Space, for the trim of a pasted code.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `i`, and its length; a broken sequence counts as one non-space byte.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, len};
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    auto [c, len] = decode_at(s, 0);
    if (!is_white_space(c)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // Step back to the start of the last code point.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    auto [c, len] = decode_at(s, start);
    if (start + len != s.size() || !is_white_space(c)) break;
    s.remove_suffix(len);
  }
  return s;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Result<SignIn> parse_sign_in(std::string_view text_in) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  while (true) {
    const auto colon = text_in.find(':', from);
    pieces.push_back(text_in.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  const std::string_view code = trim(pieces[0]);
  if (code.size() != 40) return fail(std::string(app::texts::kPasteCode));
  for (char c : code)
    if (!is_hex(c)) return fail(std::string(app::texts::kPasteCode));
  SignIn out;
  out.code = std::string(code);
  if (pieces.size() > 1) out.otp = std::string(pieces[1]);
  out.trust = pieces.size() > 2 && pieces[2] == "trust";
  return out;
}

Result<std::string> device_identity(const std::filesystem::path& library_root) {
  const auto path = library_root / device_file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    unsigned char fresh[device_bytes];
    if (RAND_bytes(fresh, static_cast<int>(device_bytes)) != 1)
      return fail(std::string(app::texts::kCouldNotSaveDevice));
    const std::string_view bytes(reinterpret_cast<const char*>(fresh), device_bytes);
    if (!files::write_new(path, bytes)) return fail(std::string(app::texts::kCouldNotSaveDevice));
  }
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))
    return fail(std::string(app::texts::kInvalidDevice));
  if (::stat(path.c_str(), &st) != 0) return fail(std::string(app::texts::kDeviceUnavailable));
  if (st.st_size != static_cast<off_t>(device_bytes)) return fail(std::string(app::texts::kInvalidDevice));
  auto contents = files::read_bounded(path, device_bytes);
  if (!contents) return fail(std::string(app::texts::kDeviceUnavailable));
  if (contents->size() != device_bytes) return fail(std::string(app::texts::kInvalidDevice));
  return ascii::hex_lower(reinterpret_cast<const unsigned char*>(contents->data()), contents->size());
}

std::string challenge_message(std::string_view challenge) {
  if (challenge == "wait") return std::string(app::texts::kWaitMinute);
  if (challenge == "expired") return std::string(app::texts::kVerificationExpired);
  if (challenge == "email") return std::string(app::texts::kVerifyEmail);
  if (challenge == "retry") return std::string(app::texts::kVerifyRetry);
  return std::string(app::texts::kEmailFailed);
}

bool is_usable_token(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

Result<std::string> exchange(const store::HttpOptions& options, const SignIn& sign_in, const std::string& device) {
  json::Value body = json::Value::object();
  body.add("code", json::Value::from_string(sign_in.code));
  body.add("device", json::Value::from_string(device));
  body.add("otp", json::Value::from_string(sign_in.otp));
  body.add("trust", json::Value::from_bool(sign_in.trust));
  auto answer = store::store_request(options, "exchange", "", std::move(body));
  if (!answer) return std::unexpected(answer.error());
  const json::Value* challenge = answer->find("challenge");
  if (challenge != nullptr && challenge->is_string()) return fail(challenge_message(challenge->text));
  const json::Value* token = answer->find("token");
  if (token == nullptr || !token->is_string() || !is_usable_token(token->text))
    return fail(std::string(app::texts::kAccountUnavailable));
  return token->text;
}

}  // namespace qn::pairing
