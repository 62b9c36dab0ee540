/*
 * Turns the page's sign-in text into a session token. parse_sign_in splits and checks the text,
 * device_identity reads or creates the installation's random identity, and exchange sends both to
 * the store and returns either a token that passed is_usable_token or the message for the
 * challenge it got. Failures come back as texts from app::texts, apart from a failed store
 * request, whose own error is passed on.
 */
#include "app/pairing.h"
#include "app/texts.h"

#include <openssl/rand.h>

#include <cstdint>
#include <vector>

#include "platform/dirfd.h"
#include "platform/files.h"
#include "records/ascii.h"
#include "records/json.h"
#include "records/utf8.h"
#include "store/request.h"

namespace qn::pairing {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Result<SignIn> parse_sign_in(std::string_view text_in) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  while (true) {
    const auto colon = text_in.find(':', from);
    // The last piece runs to the end of the text, so even an empty text yields one piece and
    // pieces[0] below exists.
    pieces.push_back(text_in.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  // Only the code is trimmed. The second piece is passed on with its spaces, and the third must be
  // exactly "trust", so "trust " leaves the flag false.
  const std::string_view code = utf8::trim_space(pieces[0]);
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
  // Random bytes are written only when nothing is found here. A file of the wrong size is refused
  // further down rather than replaced, so an existing identity is not silently changed.
  if (!stat_path(path, true)) {
    unsigned char fresh[device_bytes];
    if (RAND_bytes(fresh, static_cast<int>(device_bytes)) != 1)
      return fail(std::string(app::texts::kCouldNotSaveDevice));
    const std::string_view bytes(reinterpret_cast<const char*>(fresh), device_bytes);
    if (!files::write_new(path, bytes)) return fail(std::string(app::texts::kCouldNotSaveDevice));
  }
  // A file just created passes through the same checks as an old one. This look does not follow
  // links, so a link is refused even if its target has the right size.
  const auto own = stat_path(path);
  if (!own || own->kind == FileKind::link || own->folder()) return fail(std::string(app::texts::kInvalidDevice));
  const auto followed = stat_path(path, true);
  if (!followed) return fail(std::string(app::texts::kDeviceUnavailable));
  if (followed->size != device_bytes) return fail(std::string(app::texts::kInvalidDevice));
  auto contents = files::read_bounded(path, device_bytes);
  if (!contents) return fail(std::string(app::texts::kDeviceUnavailable));
  // The size is tested again on what was read, since the file can change after the look above. The
  // 32 bytes become 64 digits.
  if (contents->size() != device_bytes) return fail(std::string(app::texts::kInvalidDevice));
  return ascii::hex_lower(reinterpret_cast<const unsigned char*>(contents->data()), contents->size());
}

std::string challenge_message(std::string_view challenge) {
  if (challenge == "wait") return std::string(app::texts::kWaitMinute);
  if (challenge == "expired") return std::string(app::texts::kVerificationExpired);
  if (challenge == "email") return std::string(app::texts::kVerifyEmail);
  if (challenge == "retry") return std::string(app::texts::kVerifyRetry);
  // A challenge word not listed above also ends here.
  return std::string(app::texts::kEmailFailed);
}

bool is_usable_token(std::string_view token) {
  if (token.empty()) return false;
  // The range leaves out space, CR and LF, which would break the header line. Bytes from 0x80 fail
  // whether char is signed (below 0x21) or unsigned (above 0x7E).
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
  // Looked at before the token, so an answer carrying both counts as a challenge. A challenge that
  // is not a string is ignored.
  const json::Value* challenge = answer->find("challenge");
  if (challenge != nullptr && challenge->is_string()) return fail(challenge_message(challenge->text));
  const json::Value* token = answer->find("token");
  if (token == nullptr || !token->is_string() || !is_usable_token(token->text))
    return fail(std::string(app::texts::kAccountUnavailable));
  return token->text;
}

}  // namespace qn::pairing
