/*
 * Turns a request path into an asset key, decodes that asset's brotli stream from the built-in
 * table, and names its media type. It also composes the content security policy: the base part is
 * built once and kept for the process, while the served form adds the script hash on each call.
 * HTML gets that policy as a meta element spliced into its text.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include "build_config.h"

namespace qn::assets {
namespace {
constexpr const char* steam_image_host = "shared.akamai.steamstatic.com";
}

std::optional<std::string> lookup(std::string_view key) {
  for (const auto& asset : list()) {
    if (asset.key != key) continue;
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    const std::uint8_t* next_in = asset.stored.data();
    std::size_t avail_in = asset.stored.size();
    BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // Each pass hands the decoder a fresh 64 KiB buffer and appends the part it filled. A stream
    // cut short asks for more input, which ends the loop and is refused below.
    while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      std::uint8_t buffer[65536];
      std::uint8_t* next_out = buffer;
      std::size_t avail_out = sizeof buffer;
      r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Success with input left over means bytes follow the end of the stream, so that entry is
    // refused too.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::string key_for_path(std::string_view path) {
  if (path.empty() || path == "/") return "/index.html";
  if (path.front() == '/') return std::string(path);
  return "/" + std::string(path);
}

std::string_view media_type(std::string_view key) {
  // The size test comes first because substr would otherwise get a wrapped, out-of-range start
  // when the key is shorter than the extension.
  auto ends = [&](std::string_view ext) {
    return key.size() >= ext.size() && key.substr(key.size() - ext.size()) == ext;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

std::string_view base_policy() {
  static const std::string policy = [] {
    std::string_view base = build::store_base_url;
    // Policy sources take a bare host, so the scheme goes here and everything from the next slash
    // is cut below. A base without a scheme works as well.
    if (auto scheme = base.find("://"); scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
    std::string host(base.substr(0, base.find('/')));
    return "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data: https://" + host +
           " https://www." + host + " https://" + steam_image_host +
           "; style-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";
  }();
  return policy;
}

std::string served_policy() {
  std::string policy(base_policy());
  // The base policy ends without a semicolon, so this text has to begin with one.
  policy += "; script-src 'self' ";
  policy += global_script_hash();
  return policy;
}

std::string with_policy(std::string_view html, std::string_view policy) {
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  meta += policy;
  meta += "\">";
  std::string out(html);
  auto head = out.find("<head>");
  if (head == std::string::npos) return meta + out;
  // The 6 is the length of "<head>", which puts the policy ahead of everything else in the head.
  out.insert(head + 6, meta);
  return out;
}

}  // namespace qn::assets
