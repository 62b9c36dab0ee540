// Installs a ZIP build the way the launcher does after a download: read through a BlockReader
// from 32 MiB block files, checked, extracted, every file hashed, the index written. The ZIP is
// cut into blocks first, outside the timing. Prints the wall time of each install.
// Usage: bench_install ZIP LIBRARY_ROOT [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "library/install.h"
#include "store/blocks.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> cut_into_blocks(const fs::path& zip, const fs::path& folder, std::uint64_t& size) {
  fs::create_directories(folder);
  std::ifstream in(zip, std::ios::binary);
  std::vector<char> buffer(qn::store::block_size);
  std::vector<fs::path> blocks;
  size = 0;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    qn::store::Sha256 sha;
    sha.update(buffer.data(), n);
    const fs::path block = folder / sha.hex();
    std::ofstream(block, std::ios::binary).write(buffer.data(), static_cast<std::streamsize>(n));
    blocks.push_back(block);
    size += n;
  }
  return blocks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_install ZIP LIBRARY_ROOT [RUNS]\n");
    return 2;
  }
  const fs::path zip = argv[1];
  const fs::path root = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
  std::uint64_t size = 0;
  const auto blocks = cut_into_blocks(zip, root / "blocks", size);

  qn::records::Game game;
  game.id = 1;
  game.version = "1.0";
  game.sha256 = std::string(64, '0');
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(root / "games");
    fs::remove(root / "installed_games.json");
    // The install starts as it does after a download: the blocks were just written.
    for (const auto& b : blocks) std::ifstream(b, std::ios::binary).ignore(std::numeric_limits<std::streamsize>::max());
    const auto start = std::chrono::steady_clock::now();
    auto done =
        qn::library::install_from_zip(root, game, std::make_unique<qn::store::BlockReader>(blocks, size), "", {});
    const auto end = std::chrono::steady_clock::now();
    if (!done) {
      std::fprintf(stderr, "install failed: %s\n", done.error().text.c_str());
      return 1;
    }
    std::printf("%.6f\n", std::chrono::duration<double>(end - start).count());
  }
  return 0;
}
