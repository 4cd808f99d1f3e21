// Prompts for the fuzz harnesses: a fixed password, overwrite everything, ignore failures,
// cancel volume requests. Never blocks and never throws.
#pragma once

#include "engine/core/prompts.h"

namespace arkwell::fuzz {

class TFixedPrompts : public TAWPrompts {
 public:
  explicit TFixedPrompts(AWByteString Password) : FPassword(std::move(Password)) {}

  TOverwriteAnswer ConfirmOverwrite(const AWString&) override { return TOverwriteAnswer::YesToAll; }
  TPasswordReply AskPassword(const AWString&, const AWString&, const AWString&) override {
    // Repeated questions mean the password was wrong: after a few, cancel, so a password
    // loop always ends.
    if (++FAsked > 4) {
      ++FCancelled;
      return {};
    }
    return {FPassword, false};
  }
  TFailureAnswer ProcessFailure(const AWString&, bool) override { return TFailureAnswer::Ignore; }
  bool ConfirmVolume(const AWString&) override { return false; }
  void ShowError(const AWString&, const AWString&) override {}

  // How many password questions were cancelled; Rearm lets the next entry be asked again.
  int Cancelled() const { return FCancelled; }
  void Rearm() { FAsked = 0; }

 private:
  AWByteString FPassword;
  int FAsked = 0;
  int FCancelled = 0;
};

}  // namespace arkwell::fuzz
