// The engine's prompts as Win32 dialogs: overwrite with four buttons, the password dialog laid
// out in dialog units of its font, Abort/Retry/Ignore and Abort/Ignore, volume requests, and
// the error box. A program installs it with SetDefaultPrompts before any archive work.
#pragma once

#include <vector>

#include "engine/core/prompts.h"

namespace arkwell::win32 {

class TWin32Prompts : public TAWPrompts {
 public:
  // Title captions the question boxes (the program's application title).
  explicit TWin32Prompts(AWString Title) : FTitle(std::move(Title)) {}

  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  bool ConfirmVolume(const AWString& Text) override;
  void ShowError(const AWString& Title, const AWString& Message) override;

 private:
  AWString FTitle;
};

enum class TBoxIcon { Question, Error, Information };

// A modal box with Icon, Text and one button per caption (the first is the default); returns
// the index of the button pressed, or -1 when the box was closed otherwise (Esc, close box).
int RunButtonBox(const AWString& Title, const AWString& Text, TBoxIcon Icon,
                 const std::vector<AWString>& Buttons);

// The password dialog: Caption, Notice (when not empty) and Label above a masked edit of at
// most MaxPasswordLength characters, OK, Cancel and Skip all. The typed text, or nothing on
// cancel or skip all (SkipAll set).
std::optional<AWString> RunPasswordDialog(const AWString& Caption, const AWString& Label,
                                          const AWString& Notice, bool& SkipAll);

// The error box for an exception that reached a program's edge: Message unchanged, Title.
void ShowErrorBox(const AWString& Title, const AWString& Message);

}  // namespace arkwell::win32
