// Downloads a build served by a local web server with the launcher's block download and prints
// the wall time and the CPU time (user and system, all threads) of the download alone, in
// seconds. The ticket (block hashes, whole-build hash) is computed from the same file first,
// outside the timing.
// Usage: bench_download FILE PORT CA_FILE LIBRARY_ROOT [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/blocks.h"
#include "store/download.h"
#include "store/hosts.h"

namespace {

struct Hashes {
  std::vector<std::string> chunks;
  std::string whole;
  std::uint64_t size = 0;
};

Hashes hash_build(const std::filesystem::path& file) {
  Hashes h;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  qn::store::Sha256 whole;
  while (in) {
    qn::store::Sha256 block;
    std::uint64_t got = 0;
    while (got < qn::store::block_size && in) {
      const auto want =
          static_cast<std::streamsize>(std::min<std::uint64_t>(buffer.size(), qn::store::block_size - got));
      in.read(buffer.data(), want);
      const auto n = static_cast<std::size_t>(in.gcount());
      if (n == 0) break;
      block.update(buffer.data(), n);
      whole.update(buffer.data(), n);
      got += n;
    }
    if (got == 0) break;
    h.chunks.push_back(block.hex());
    h.size += got;
  }
  h.whole = whole.hex();
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: bench_download FILE PORT CA_FILE LIBRARY_ROOT [RUNS]\n");
    return 2;
  }
  const std::filesystem::path file = argv[1];
  const std::string port = argv[2];
  const std::string ca = argv[3];
  const std::filesystem::path root = argv[4];
  const int runs = argc > 5 ? std::atoi(argv[5]) : 1;
  const Hashes hashes = hash_build(file);
  const std::string host = "builds." + std::string(qn::store::store_host());

  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove_all(root / "blocks");
    qn::store::DownloadRequest r;
    r.ticket.url = "https://" + host + "/?quarn_blob=bench";
    r.ticket.chunks = hashes.chunks;
    r.ticket.size = hashes.size;
    r.library_root = root;
    r.game.id = 1;
    r.game.sha256 = hashes.whole;
    r.http.connect_to = {host + ":443:127.0.0.1:" + port};
    r.http.extra_ca_file = ca;
    r.hooks.checkpoint = [] { return qn::Result<void>{}; };
    r.hooks.update = [](const qn::store::DownloadReport&) {};
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    auto build = qn::store::download_build_blocks(std::move(r));
    const std::clock_t cpu_end = std::clock();
    const auto end = std::chrono::steady_clock::now();
    if (!build) {
      std::fprintf(stderr, "download failed: %s\n", build.error().text.c_str());
      return 1;
    }
    std::printf("%.6f %.6f\n", std::chrono::duration<double>(end - start).count(),
                static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC);
  }
  return 0;
}
