// The answers given when there is neither a window nor a terminal to ask: keep existing files,
// skip encrypted entries, abort on failure, cancel volume requests.
#pragma once

#include <cstdio>

#include "engine/core/prompts.h"

namespace arkwell {

class TNonInteractivePrompts : public TAWPrompts {
 public:
  // Each question and the answer given for it are noted on Log (nullptr: silent).
  explicit TNonInteractivePrompts(std::FILE* Log = stderr) : FLog(Log) {}

  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  bool ConfirmVolume(const AWString& Text) override;
  void ShowError(const AWString& Title, const AWString& Message) override;

 private:
  void Note(const AWString& Question, const char* Answer);
  std::FILE* FLog;
};

}  // namespace arkwell
