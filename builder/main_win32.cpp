// vostrel on Windows: the command line when arguments are given (on the console it was started
// from), the window otherwise.
#include <windows.h>

#include <iostream>

#include "builder/vostrel_cli.h"
#include "builder/win32/win32_main_view.h"
#include "platform/files.h"
#include "ui/console_prompts.h"
#include "ui/win32/program_start.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace arkwell;
  const AWString Program = ExecutablePath();
  const std::vector<AWString> Args = win32::CommandLineArguments();
  if (!Args.empty()) {
    win32::TParentConsole Console;
    UseConsolePromptsOnTerminal();  // once the console's handles are the process's
    const int Code = RunVostrelCommandLine(Args, Program, std::cout, std::cerr, StderrIsTerminal());
    std::cout.flush();
    std::cerr.flush();
    return Code;
  }
  win32::InitWindowing();
  return RunWin32Builder(Program);
}
