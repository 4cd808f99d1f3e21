// kelvane-console on Linux: the stub without a window, for servers, containers and CI. With
// arguments the command line; without, the same questions as the window in the terminal.
#include <cstdlib>
#include <string>
#include <vector>

#include "stub/kelvane_start.h"
#include "stub/stub_marker.h"
#include "ui/console_prompts.h"

// Replaces the run time's terminate handler, whose demangler would be 45 KiB of this static
// program; an uncaught exception still aborts.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int main(int argc, char** argv) {
  arkwell::KeepStubMarker();
  arkwell::UseConsolePromptsOnTerminal();
  const std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!Args.empty()) return arkwell::RunKelvaneArguments(Args);
  if (bool Quiet = false; arkwell::StoredSetupIsSilent(Quiet)) return arkwell::RunKelvaneSilent(stderr);
  if (arkwell::StdinIsTerminal()) return arkwell::RunKelvaneTerminal();
  return arkwell::NoWayToAsk("no terminal");
}
