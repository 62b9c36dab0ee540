// Prints sha256_file of each path, in the "digest  path" form of sha256sum, so that a run can
// also check the three tools agree.
#include <cstdio>

#include "library/hash.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const auto digest = qn::library::sha256_file(argv[i]);
    if (!digest) {
      std::fprintf(stderr, "%s: %s\n", argv[i], digest.error().text.c_str());
      status = 1;
      continue;
    }
    std::printf("%s  %s\n", digest->c_str(), argv[i]);
  }
  return status;
}
