// kelvane on Windows: with arguments the command line (on the console it was started from),
// without them the window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/text.h"
#include "stub/command_line.h"
#include "stub/kelvane_cli.h"
#include "stub/stub_marker.h"
#include "stub/win32/form1_win32.h"
#include "engine/core/prompts.h"
#include "ui/console_prompts.h"
#include "ui/win32/program_start.h"

// Replaces the run time's terminate handler, which demangles the exception's type name for a
// console nobody sees and brings 40 KiB of demangler into every self-extracting file.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace arkwell;
  arkwell::KeepStubMarker();
  const std::vector<AWString> Args = win32::CommandLineArguments();
  if (!Args.empty()) {
    win32::TParentConsole Console;
    UseConsolePromptsOnTerminal();  // once the console's handles are the process's
    std::vector<std::string> Utf8;
    for (const AWString& A : Args) Utf8.push_back(Utf16ToUtf8(A));
    TKelvaneParse P = ParseKelvaneCommandLine(Utf8);
    if (!P.Ok) {
      std::fprintf(stderr, "kelvane: %s\nTry 'kelvane --help'.\n", P.Error.c_str());
      return keBadUsage;
    }
    const int Result = RunKelvaneCommandLine(P.Options, ExecutablePath(), DefaultPrompts(), stdout, stderr);
    if (Result == keInterrupted) EndInterrupted();
    return Result;
  }
  win32::InitWindowing();
  return RunWin32Stub(ExecutablePath());
}
