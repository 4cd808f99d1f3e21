// kelvane-console.exe: the Windows stub in the console subsystem, so that cmd, PowerShell and CI
// jobs wait for it and read its output. With arguments the command line; without, the window's
// questions in the console.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "stub/kelvane_start.h"
#include "stub/stub_marker.h"
#include "ui/console_prompts.h"

// As in kelvane.exe: no demangler for a terminate message nobody reads.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace {

// Names and messages are written as UTF-8; the console shows them so until the program ends.
class TUtf8Console {
 public:
  TUtf8Console() : FOldOutputCP(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
  ~TUtf8Console() {
    if (FOldOutputCP != 0) SetConsoleOutputCP(FOldOutputCP);
  }
  TUtf8Console(const TUtf8Console&) = delete;
  TUtf8Console& operator=(const TUtf8Console&) = delete;

 private:
  UINT FOldOutputCP;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  arkwell::KeepStubMarker();
  TUtf8Console Console;
  arkwell::UseConsolePromptsOnTerminal();
  std::vector<std::string> Args;
  for (int I = 1; I < argc; ++I)
    Args.push_back(arkwell::Utf16ToUtf8(arkwell::AWString(reinterpret_cast<const char16_t*>(argv[I]))));
  if (!Args.empty()) return arkwell::RunKelvaneArguments(Args);
  if (bool Quiet = false; arkwell::StoredSetupIsSilent(Quiet)) return arkwell::RunKelvaneSilent(stderr);
  if (arkwell::StdinIsTerminal()) return arkwell::RunKelvaneTerminal();
  return arkwell::NoWayToAsk("no console");
}
