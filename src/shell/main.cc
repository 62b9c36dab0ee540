// The process entry of the launcher.
#include "shell/run.h"

int main(int argc, char** argv) { return qn::shell::run_main(argc, argv); }
