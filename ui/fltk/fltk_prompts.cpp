// TFltkPrompts: each question as a modal FLTK dialog; answers mapped as the engine expects.
#include "ui/fltk/fltk_prompts.h"

#include "platform/text.h"
#include "ui/typed_password.h"
#include "platform/wipe_text.h"
#include "ui/fltk/error_box.h"
#include "ui/fltk/message_dialog.h"
#include "ui/fltk/password_dialog.h"

namespace arkwell::fltk {

namespace {

// Returns the index of the pressed button, or -1 when the box was closed another way. Icon and
// DefaultButton keep their defaults, so the first button has the focus.
int Ask(const AWString& Title, const AWString& Text, std::vector<AWString> Buttons) {
  TMessageDialog D;
  D.Title = Title;
  D.Text = Text;
  D.Buttons = std::move(Buttons);
  return RunMessageDialog(D);
}

}  // namespace

TOverwriteAnswer TFltkPrompts::ConfirmOverwrite(const AWString& Text) {
  // Button order differs from the answer order: index 2 is NoToAll and 3 is YesToAll. The -1 of a
  // closed box falls to Closed.
  switch (Ask(FTitle, Text, {u"&Yes", u"&No", u"No to All", u"Yes to &All"})) {
    case 0: return TOverwriteAnswer::Yes;
    case 1: return TOverwriteAnswer::No;
    case 2: return TOverwriteAnswer::NoToAll;
    case 3: return TOverwriteAnswer::YesToAll;
    default: return TOverwriteAnswer::Closed;
  }
}

TPasswordReply TFltkPrompts::AskPassword(const AWString& Caption, const AWString& Label,
                                         const AWString& Notice) {
  TPasswordDialogResult Typed = RunPasswordDialog(Caption, Label, Notice);
  // Cancel yields no text with SkipAll false; Skip all yields no text with SkipAll true.
  if (!Typed.Text) return {std::nullopt, Typed.SkipAll};
  // FLTK hands out UTF-8; through UTF-16 for the length limit every dialog applies.
  AWString Text = Utf8ToUtf16(*Typed.Text);
  // The UTF-8 copy is wiped as soon as it has been converted.
  WipeText(*Typed.Text);
  return {TypedPassword(Text), false};
}

TFailureAnswer TFltkPrompts::ProcessFailure(const AWString& Text, bool AllowRetry) {
  if (AllowRetry) {
    switch (Ask(FTitle, Text, {u"&Abort", u"&Retry", u"&Ignore"})) {
      case 1: return TFailureAnswer::Retry;
      case 2: return TFailureAnswer::Ignore;
      // Index 0 and a closed box (-1) both abort.
      default: return TFailureAnswer::Abort;
    }
  }
  // Without retry, only index 1 means Ignore; 0 or -1 aborts.
  return Ask(FTitle, Text, {u"&Abort", u"&Ignore"}) == 1 ? TFailureAnswer::Ignore
                                                           : TFailureAnswer::Abort;
}

bool TFltkPrompts::ConfirmVolume(const AWString& Text) {
  // Closing the box counts as Cancel.
  return Ask(FTitle, Text, {u"OK", u"Cancel"}) == 0;
}

void TFltkPrompts::ShowError(const AWString& Title, const AWString& Message) {
  ShowErrorBox(Title, Message);
}

}  // namespace arkwell::fltk
