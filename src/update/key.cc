#include "update/key.h"

#include "build_config.h"

namespace qn::update {
namespace {

// The maker's public key; its private half never leaves the maker's signing machine.
constexpr std::string_view kMakerKey = "yNC9LtGLtUVfhtjTYcP60I8MbZqKZTL/GmLWDEB1q3g=";

}  // namespace

std::string_view shipped_verifying_key() {
  const std::string_view configured = build::update_public_key;
  return configured.empty() ? kMakerKey : configured;
}

}  // namespace qn::update
