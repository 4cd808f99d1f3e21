// kelvane on Windows: with arguments the command line (on the console it was started from),
// without them the window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "stub/kelvane_start.h"
#include "stub/stub_marker.h"
#include "stub/umain.h"
#include "stub/win32/form1_win32.h"
#include "engine/core/prompts.h"
#include "ui/console_prompts.h"
#include "ui/win32/program_start.h"

// Replaces the run time's terminate handler, which demangles the exception's type name for a
// console nobody sees and brings 40 KiB of demangler into every self-extracting file.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {

// A silent run's errors, kept in a temporary file (deleted when closed) so that one box can
// show them at the end.
int RunSilent(bool Quiet) {
  using namespace arkwell;
  wchar_t Folder[MAX_PATH + 1], Name[MAX_PATH + 1];
  std::FILE* Log = nullptr;
  if (GetTempPathW(MAX_PATH + 1, Folder) && GetTempFileNameW(Folder, L"kel", 0, Name))
    Log = _wfopen(Name, L"w+bD");
  const int Result = RunKelvaneSilent(Log ? Log : stderr);
  if (Log && !Quiet) {
    std::string Text;
    std::rewind(Log);
    char Block[4096];
    for (size_t N; (N = std::fread(Block, 1, sizeof Block, Log)) > 0;) Text.append(Block, N);
    if (!Text.empty())
      MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(Utf8ToUtf16(Text).c_str()),
                  reinterpret_cast<const wchar_t*>(StubApplicationTitle), MB_OK | MB_ICONERROR);
  }
  if (Log) std::fclose(Log);
  return Result;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace arkwell;
  arkwell::KeepStubMarker();
  const std::vector<AWString> Args = win32::CommandLineArguments();
  if (!Args.empty()) {
    win32::TParentConsole Console;
    UseConsolePromptsOnTerminal();  // once the console's handles are the process's
    std::vector<std::string> Utf8;
    for (const AWString& A : Args) Utf8.push_back(Utf16ToUtf8(A));
    return RunKelvaneArguments(Utf8);
  }
  if (bool Quiet = false; StoredSetupIsSilent(Quiet)) return RunSilent(Quiet);
  win32::InitWindowing();
  return RunWin32Stub(ExecutablePath());
}
