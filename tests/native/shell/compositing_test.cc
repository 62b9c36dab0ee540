/*
 * Runs renderer names through compositing_for and checks which ones select software compositing
 * and which select the GPU. A missing, empty or blank name counts as software.
 */
#include "shell/compositing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace qn::shell {
namespace {

TEST(Compositing, SoftwareOnlyWhereOpenGlIsRasterisedOnTheProcessor) {
  struct Case {
    std::optional<std::string_view> renderer;
    Compositing want;
  };
  // What decides is the rasteriser's own name, not the words around it: the Radeon row mentions
  // LLVM 15.0.6 just as the llvmpipe row does, yet must stay on the GPU.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Compositing::software},
      {"softpipe", Compositing::software},
      {"Software Rasterizer", Compositing::software},
      {"Mesa X11 swrast", Compositing::software},
      {"Gallium 0.4 on SWR", Compositing::software},
      {"Microsoft Basic Render Driver", Compositing::software},
      {"GDI Generic", Compositing::software},
      {"", Compositing::software},
      {"  ", Compositing::software},
      {std::nullopt, Compositing::software},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Compositing::gpu},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Compositing::gpu},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", Compositing::gpu},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", Compositing::gpu},
      // a word inside another name is not that rasteriser
      {"SWRX Turbo", Compositing::gpu},
  };
  // The optional is tested before it is read, because the nullopt row has no text to print.
  for (const auto& c : cases)
    EXPECT_EQ(compositing_for(c.renderer), c.want) << (c.renderer ? std::string(*c.renderer) : "no context");
}

}  // namespace
}  // namespace qn::shell
