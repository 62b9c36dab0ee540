// The real program with its real window, pointed at the test store: the same start-up as the
// shipped entry, with the store hosts mapped to a loopback port and the test authority trusted.
// Usage: install_probe PORT CA_FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/run.h"
#include "store/hosts.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: install_probe PORT CA_FILE\n");
    return 2;
  }
  qn::shell::RunHooks hooks;
  hooks.seams.emplace();
  for (const std::string& h : qn::store::download_hosts())
    hooks.seams->http.connect_to.push_back(h + ":443:127.0.0.1:" + argv[1]);
  hooks.seams->http.extra_ca_file = argv[2];
  int qt_argc = 1;
  return qn::shell::run_main(qt_argc, argv, hooks);
}
