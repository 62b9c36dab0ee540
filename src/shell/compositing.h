#pragma once
// How the window's pictures are put together. Where OpenGL is rasterised on the processor
// (llvmpipe and its kind, as in virtual machines and on desktops without a working GPU driver),
// drawing the web view through it costs several cores for each animated frame; the web view's
// own software path draws the same frames for a small part of that. A real GPU keeps OpenGL.
#include <optional>
#include <string_view>

namespace qn::shell {

enum class Compositing { gpu, software };

// renderer: the GL_RENDERER string of a context made for the question, or none when no OpenGL
// context could be made at all.
[[nodiscard]] Compositing compositing_for(std::optional<std::string_view> renderer);

}  // namespace qn::shell
