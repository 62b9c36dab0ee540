#pragma once
// The key that signs update manifests. It is part of the build: the configure-time setting when
// one was given, else the maker's own key. Nothing the shipped program reads at run time
// (environment, files, arguments) can change it.
#include <string_view>

namespace qn::update {

// 44 characters of standard base64 (32 bytes).
[[nodiscard]] std::string_view shipped_verifying_key();

}  // namespace qn::update
