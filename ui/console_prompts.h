// Prompts on a terminal: the question on one stream (normally stderr), the answer read as a
// line from another (normally stdin). Passwords are read with echo off when the input is a
// terminal. Control characters in the texts are shown as "?" (TerminalText).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/prompts.h"

namespace arkwell {

class TConsolePrompts : public TAWPrompts {
 public:
  explicit TConsolePrompts(std::FILE* In = stdin, std::FILE* Out = stderr)
      : FIn(In), FOut(Out) {}

  // y, n, A (yes to all), N (no to all), as unzip asks; the end of input closes the question.
  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  // The notice, if any, on a line before the caption. An empty line is an empty password; the
  // end of input skips this entry and every later one that needs a password.
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  // a, r, i (any case); the end of input aborts.
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  // Enter or o for OK, c to cancel; the end of input cancels.
  bool ConfirmVolume(const AWString& Text) override;
  void ShowError(const AWString& Title, const AWString& Message) override;

 private:
  void Write(const AWString& Text);
  // Reads one line without its line break, as UTF-16; false at the end of input.
  bool ReadLine(AWString& Line, bool Secret);
  std::FILE* FIn;
  std::FILE* FOut;
};

// True when the process's standard input is a terminal (a console window on Windows).
bool StdinIsTerminal();
// A program's first step: console prompts become the process-wide prompts when standard input
// is a terminal (a window installs its own dialogs later, over them). Otherwise nothing
// changes, and the engine's non-interactive answers stay.
void UseConsolePromptsOnTerminal();
// Whether standard error is a terminal, where a progress line can be rewritten in place.
bool StderrIsTerminal();

}  // namespace arkwell
