// The real program with its real window against the demo store on loopback: the store hosts
// mapped to the store's port, its authority trusted, update manifests checked with the demo's
// key and a scratch program folder in place of the installed one. The shipped program has none
// of these seams.
// Usage: demo_window PORT CA_FILE UPDATE_KEY PROGRAM_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/run.h"
#include "store/hosts.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: demo_window PORT CA_FILE UPDATE_KEY PROGRAM_FOLDER\n");
    return 2;
  }
  qn::shell::RunHooks hooks;
  hooks.seams.emplace();
  for (const std::string& h : qn::store::download_hosts())
    hooks.seams->http.connect_to.push_back(h + ":443:127.0.0.1:" + argv[1]);
  hooks.seams->http.extra_ca_file = argv[2];
  hooks.seams->update_key = argv[3];
  hooks.seams->program_folder = std::filesystem::absolute(argv[4]);
  // The installed update stays in the scratch folder; the demo ends with the old program.
  hooks.seams->restart = [](const std::filesystem::path& program) {
    std::fprintf(stderr, "demo: the update was installed as %s; start `make demo` again for a fresh store\n",
                 program.c_str());
    return true;
  };
  int qt_argc = 1;
  return qn::shell::run_main(qt_argc, argv, hooks);
}
