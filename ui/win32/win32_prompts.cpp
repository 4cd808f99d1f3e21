// TWin32Prompts: each question as a modal Win32 box; answers mapped as the engine expects.
#include "ui/win32/win32_prompts.h"

#include <windows.h>

#include "ui/typed_password.h"
#include "ui/win32/runtime_dialog.h"

namespace arkwell::win32 {

namespace {

int Box(const AWString& Title, const AWString& Text, UINT Type) {
  return MessageBoxW(GetActiveWindow(), W(Text), W(Title), Type | MB_TASKMODAL);
}

}  // namespace

TOverwriteAnswer TWin32Prompts::ConfirmOverwrite(const AWString& Text) {
  // Button indices follow the caption order, so 2 is "No to All" and 3 is "Yes to All"; the -1
  // that RunButtonBox returns for Esc or the close box becomes Closed.
  switch (RunButtonBox(FTitle, Text, TBoxIcon::Question,
                       {u"&Yes", u"&No", u"No to All", u"Yes to &All"})) {
    case 0: return TOverwriteAnswer::Yes;
    case 1: return TOverwriteAnswer::No;
    case 2: return TOverwriteAnswer::NoToAll;
    case 3: return TOverwriteAnswer::YesToAll;
    default: return TOverwriteAnswer::Closed;
  }
}

TPasswordReply TWin32Prompts::AskPassword(const AWString& Caption, const AWString& Label,
                                          const AWString& Notice) {
  bool SkipAll = false;
  std::optional<AWString> Typed = RunPasswordDialog(Caption, Label, Notice, SkipAll);
  // Cancel and Skip all both yield no text; SkipAll, set by the dialog, tells the engine which one
  // it was.
  if (!Typed) return {std::nullopt, SkipAll};
  // A typed reply always reports SkipAll as false.
  return {TypedPassword(*Typed), false};
}

TFailureAnswer TWin32Prompts::ProcessFailure(const AWString& Text, bool AllowRetry) {
  if (AllowRetry) {
    switch (Box(FTitle, Text, MB_ABORTRETRYIGNORE | MB_ICONQUESTION)) {
      case IDRETRY: return TFailureAnswer::Retry;
      case IDIGNORE: return TFailureAnswer::Ignore;
      // Abort and any other way of closing the box end in Abort.
      default: return TFailureAnswer::Abort;
    }
  }
  // Without retry, the custom two-button box stands in for MessageBoxW; only index 1 gives Ignore,
  // so 0 or a close (-1) gives Abort.
  return RunButtonBox(FTitle, Text, TBoxIcon::Question, {u"&Abort", u"&Ignore"}) == 1
             ? TFailureAnswer::Ignore
             : TFailureAnswer::Abort;
}

bool TWin32Prompts::ConfirmVolume(const AWString& Text) {
  // Cancel or Esc returns false.
  return Box(FTitle, Text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void TWin32Prompts::ShowError(const AWString& Title, const AWString& Message) {
  ShowErrorBox(Title, Message);
}

// Uses the caller's Title rather than FTitle, so it also serves code that has no TWin32Prompts.
void ShowErrorBox(const AWString& Title, const AWString& Message) {
  Box(Title, Message, MB_OK | MB_ICONERROR);
}

}  // namespace arkwell::win32
