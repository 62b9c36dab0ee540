#pragma once
// The page, built into the program: each file a brotli stream in a static table, looked up by
// exact key and decoded on every request. Nothing of the page is read from disk.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qn::assets {

struct Asset {
  std::string_view key;  // "/index.html"
  std::span<const unsigned char> stored;
};

std::span<const Asset> list();

// The decoded bytes of `key`, or nothing when the key is absent or its stream does not decode.
std::optional<std::string> lookup(std::string_view key);

// "" and "/" name the page shell; a leading "/" is added otherwise.
std::string key_for_path(std::string_view request_path);

std::string_view media_type(std::string_view key);

// The hash of the bridge script the shell injects, in policy source form ('sha256-…').
std::string_view global_script_hash();
std::string_view bridge_script();

// The page's policy as configured, and as served on HTML documents (with the script hash).
std::string_view base_policy();
std::string served_policy();

// An HTML document as served: the policy as the first element of its head.
std::string with_policy(std::string_view html, std::string_view policy);

}  // namespace qn::assets
