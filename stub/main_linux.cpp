// kelvane on Linux: with arguments the command line; without, the window on the display, or
// the same questions in the terminal when there is no display.
#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "stub/fltk/form1_fltk.h"
#include "stub/kelvane_start.h"
#include "stub/stub_marker.h"
#include "stub/umain.h"
#include "ui/console_prompts.h"
#include "ui/fltk/fltk_prompts.h"

using namespace arkwell;

namespace {

int RunWindow(Display* D) {
  fl_open_display(D);
  SetDefaultPrompts(std::make_unique<fltk::TFltkPrompts>(StubApplicationTitle));
  TForm1Fltk View;
  TForm1 Form(View, ExecutablePath());
  View.Attach(Form);
  Form.Run(&TForm1::FormCreate);
  // A declined message or license ends the program before the window shows.
  if (!Form.Introduce()) return Form.ExitCode();
  View.Show();
  Fl::run();
  return Form.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  arkwell::KeepStubMarker();
  UseConsolePromptsOnTerminal();
  std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!Args.empty()) return RunKelvaneArguments(Args);
  if (bool Quiet = false; StoredSetupIsSilent(Quiet)) return RunKelvaneSilent(stderr);

  const char* DisplayName = std::getenv("DISPLAY");
  Display* D = DisplayName && *DisplayName ? XOpenDisplay(nullptr) : nullptr;
  if (D) return RunWindow(D);
  if (StdinIsTerminal()) return RunKelvaneTerminal();
  return NoWayToAsk("no display to show the window on and no terminal");
}
