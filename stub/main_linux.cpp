// kelvane on Linux: with arguments the command line; without, the window on the display, or
// the same questions in the terminal when there is no display.
#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/text.h"
#include "stub/command_line.h"
#include "stub/console_form1_view.h"
#include "stub/fltk/form1_fltk.h"
#include "stub/kelvane_cli.h"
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
  View.Show();
  Fl::run();
  return Form.ExitCode();
}

int RunTerminal() {
  TConsoleForm1View View(stdin, stderr);
  TForm1 Form(View, ExecutablePath());
  // The input ended before the questions were answered: nothing was extracted.
  if (!View.Run(Form)) return keEntriesFailed;
  return Form.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
  arkwell::KeepStubMarker();
  UseConsolePromptsOnTerminal();
  std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!Args.empty()) {
    TKelvaneParse P = ParseKelvaneCommandLine(Args);
    if (!P.Ok) {
      std::fprintf(stderr, "kelvane: %s\nTry 'kelvane --help'.\n", P.Error.c_str());
      return keBadUsage;
    }
    const int Result = RunKelvaneCommandLine(P.Options, ExecutablePath(), DefaultPrompts(), stdout, stderr);
    if (Result == keInterrupted) EndInterrupted();
    return Result;
  }

  const char* DisplayName = std::getenv("DISPLAY");
  Display* D = DisplayName && *DisplayName ? XOpenDisplay(nullptr) : nullptr;
  if (D) return RunWindow(D);
  if (StdinIsTerminal()) return RunTerminal();
  std::fprintf(stderr,
               "kelvane: no display to show the window on and no terminal to ask in.\n"
               "Try 'kelvane --help' for the command line.\n");
  return keBadUsage;
}
