/*
 * Decides between GPU and software compositing from the OpenGL renderer's name alone. The name is
 * lowercased once and searched for each known software rasteriser as a whole word.
 */
#include "shell/compositing.h"

#include "records/ascii.h"

#include <array>
#include <cctype>
#include <string>

namespace qn::shell {

namespace {

// Renderer names of the processor-side rasterisers that Mesa and Windows ship.
constexpr std::array<std::string_view, 7> software_renderers = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer", "swr", "microsoft basic render driver", "gdi generic",
};

// A hit counts only when no letter or digit touches it. In "swrast", "swr" is found at 0 but
// followed by "a", so the search resumes at 1 and finds nothing.
bool has_word(const std::string& text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    const std::size_t end = at + word.size();
    const bool ends = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

Compositing compositing_for(std::optional<std::string_view> renderer) {
  if (!renderer) return Compositing::software;
  const std::string lower = ascii::lower(*renderer);
  // A blank name tells nothing about the hardware, so it counts like a missing context.
  if (lower.find_first_not_of(" \t") == std::string::npos) return Compositing::software;
  for (const auto name : software_renderers)
    if (has_word(lower, name)) return Compositing::software;
  return Compositing::gpu;
}

}  // namespace qn::shell
