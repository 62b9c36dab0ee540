#pragma once
// Pairing this installation with a store account: the sign-in text the page sends, the device
// identity kept in "device.id", and the exchange of both for a session token. The sign-in code,
// the e-mail code, the device identity and the token are secrets: nothing here logs them.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "store/http_options.h"

namespace qn::pairing {

inline constexpr const char* device_file = "device.id";
inline constexpr std::size_t device_bytes = 32;

struct SignIn {
  std::string code;  // trimmed, 40 hex digits
  std::string otp;   // the e-mail code as sent, possibly empty
  bool trust = false;
};

// "code[:otp[:trust]]"; further pieces are ignored.
Result<SignIn> parse_sign_in(std::string_view text);

// The 64 lower-case hex digits of "device.id" in `library_root`, creating the file on first use.
// The file appears complete or not at all, so a crash or a full disk never leaves a short one.
Result<std::string> device_identity(const std::filesystem::path& library_root);

// The message for a challenge the store answered instead of a token.
std::string challenge_message(std::string_view challenge);

// A token is sent back in a header line: 1 or more visible ASCII characters, nothing else.
bool is_usable_token(std::string_view token);

// The exchange request and its answer: the new session token, or the message.
Result<std::string> exchange(const store::HttpOptions& options, const SignIn& sign_in, const std::string& device);

}  // namespace qn::pairing
