// The engine's prompts as FLTK dialogs: overwrite (four buttons), password, Abort/Retry/Ignore
// and Abort/Ignore, volume requests, and the error box. A program installs it with
// SetDefaultPrompts after the display is open.
#pragma once

#include "engine/core/prompts.h"

namespace arkwell::fltk {

class TFltkPrompts : public TAWPrompts {
 public:
  // Title captions the question boxes (the program's application title).
  explicit TFltkPrompts(AWString Title) : FTitle(std::move(Title)) {}

  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  bool ConfirmVolume(const AWString& Text) override;
  void ShowError(const AWString& Title, const AWString& Message) override;

 private:
  AWString FTitle;
};

}  // namespace arkwell::fltk
