// The real program with its real window, whose save dialog is answered by the test: prints
// "suggested <path>" for every dialog and answers with the answers in turn (the last one again
// once they run out); "-" cancels.
// Usage: save_probe ANSWER...
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/run.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: save_probe ANSWER...\n");
    return 2;
  }
  QStringList answers;
  for (int i = 1; i < argc; ++i) answers << QString::fromLocal8Bit(argv[i]);
  qn::shell::RunHooks hooks;
  hooks.save_dialog = [answers, next = 0](QWidget*, const QString& suggested) mutable {
    std::printf("suggested %s\n", suggested.toUtf8().constData());
    std::fflush(stdout);
    const QString answer = answers.at(std::min<int>(next++, answers.size() - 1));
    return answer == QStringLiteral("-") ? QString() : answer;
  };
  int qt_argc = 1;
  return qn::shell::run_main(qt_argc, argv, hooks);
}
