// vostrel on Linux: the command line when arguments are given, the window otherwise.
#include <iostream>
#include <vector>

#include "builder/fltk/fltk_main_view.h"
#include "builder/vostrel_cli.h"
#include "platform/files.h"
#include "ui/console_prompts.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  using namespace arkwell;
  UseConsolePromptsOnTerminal();
  const AWString Program = ExecutablePath();
  if (argc > 1) {
    std::vector<AWString> Args;
    for (int I = 1; I < argc; ++I) Args.push_back(Utf8ToUtf16(argv[I]));
    return RunVostrelCommandLine(Args, Program, std::cout, std::cerr, StderrIsTerminal());
  }
  return RunFltkBuilder(Program);
}
