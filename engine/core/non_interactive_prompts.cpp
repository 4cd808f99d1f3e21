// Fixed, safe answers for programs that run unattended.
#include "engine/core/non_interactive_prompts.h"

#include <string>

#include "platform/text.h"
#include "platform/terminal_text.h"

namespace arkwell {

// Writes one line, "question -> answer (no one to ask)", and flushes it at once so the record is
// there even if the process stops right after.
void TNonInteractivePrompts::Note(const AWString& Question, const char* Answer) {
  if (!FLog) return;
  std::string Line = Utf16ToUtf8(TerminalText(Question)) + " -> " + Answer + " (no one to ask)\n";
  std::fputs(Line.c_str(), FLog);
  std::fflush(FLog);
}

TOverwriteAnswer TNonInteractivePrompts::ConfirmOverwrite(const AWString& Text) {
  Note(Text, "No");
  return TOverwriteAnswer::No;
}

// The empty reply has no password, so the entry is skipped. SkipAll stays false, so each later
// entry that needs a password asks again. Label and Notice are never logged.
TPasswordReply TNonInteractivePrompts::AskPassword(const AWString& Caption, const AWString&,
                                                   const AWString&) {
  Note(Caption, "Cancel");
  return {};
}

// AllowRetry is ignored because the answer is always Abort.
TFailureAnswer TNonInteractivePrompts::ProcessFailure(const AWString& Text, bool) {
  Note(Text, "Abort");
  return TFailureAnswer::Abort;
}

bool TNonInteractivePrompts::ConfirmVolume(const AWString& Text) {
  Note(Text, "Cancel");
  return false;
}

void TNonInteractivePrompts::ShowError(const AWString& Title, const AWString& Message) {
  if (!FLog) return;
  std::string Line = Utf16ToUtf8(TerminalText(Title)) + ": " + Utf16ToUtf8(TerminalText(Message)) + "\n";
  std::fputs(Line.c_str(), FLog);
  std::fflush(FLog);
}

}  // namespace arkwell
