// kelvane's start branches: the command line and the terminal form.
#include "stub/kelvane_start.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "stub/command_line.h"
#include "stub/console_form1_view.h"
#include "stub/kelvane_cli.h"
#include "stub/sfx_settings.h"
#include "stub/umain.h"
#include "engine/core/prompts.h"

namespace arkwell {

int RunKelvaneArguments(const std::vector<std::string>& Args) {
  TKelvaneParse P = ParseKelvaneCommandLine(Args);
  if (!P.Ok) {
    // fputs, not fprintf: the printf family is 25 KiB in a static Windows stub.
    std::fputs(("kelvane: " + P.Error + "\nTry 'kelvane --help'.\n").c_str(), stderr);
    return keBadUsage;
  }
  const int Result = RunKelvaneCommandLine(P.Options, ExecutablePath(), DefaultPrompts(), stdout, stderr);
  if (Result == keInterrupted) EndInterrupted();
  return Result;
}

bool StoredSetupIsSilent(bool& Quiet) {
  std::string Error;
  const std::optional<TSFXSetup> Setup = ReadStoredSetup(ExecutablePath(), Error);
  Quiet = Setup && Setup->Quiet;
  return Setup && Setup->Silent;
}

int RunKelvaneSilent(std::FILE* Err) {
  const TKelvaneParse P = ParseKelvaneCommandLine({});
  const int Result = RunKelvaneCommandLine(P.Options, ExecutablePath(), DefaultPrompts(), Err, Err);
  if (Result == keInterrupted) EndInterrupted();
  return Result;
}

int RunKelvaneTerminal() {
  TConsoleForm1View View(stdin, stderr);
  TForm1 Form(View, ExecutablePath());
  // The input ended before the questions were answered: nothing was extracted.
  if (!View.Run(Form)) return keEntriesFailed;
  return Form.ExitCode();
}

int NoWayToAsk(const char* What) {
  std::fputs(("kelvane: " + std::string(What) + " to ask in.\nTry 'kelvane --help' for the command line.\n").c_str(), stderr);
  return keBadUsage;
}

}  // namespace arkwell
