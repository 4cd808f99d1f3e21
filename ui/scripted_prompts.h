// Prompts for tests: answers come from a queue, and every question is recorded with its texts.
// Running out of answers, or an answer of the wrong kind, throws std::logic_error, which no
// engine code catches, so the test fails where the unexpected question was asked.
#pragma once

#include <deque>
#include <variant>
#include <vector>

#include "engine/core/prompts.h"

namespace arkwell {

enum class TPromptKind { Overwrite, Password, Failure, Volume, Error };

struct TPromptQuestion {
  TPromptKind Kind;
  AWString Text;   // the message; for a password the caption; for an error the message
  AWString Label;  // the password label; the error box's title
  bool AllowRetry = false;
  AWString Notice;  // the password question's line above the field
};

// A password answer: the bytes returned, or nothing for Cancel; SkipAll for Skip all.
struct TPasswordAnswer {
  std::optional<AWByteString> Password;
  bool SkipAll = false;
  // Text typed into a dialog: returned as the dialogs return it (TypedPassword).
  static TPasswordAnswer Typed(AWString Text);
};

class TScriptedPrompts : public TAWPrompts {
 public:
  // bool answers a volume or disk-full request (true = OK).
  using TAnswer = std::variant<TOverwriteAnswer, TPasswordAnswer, TFailureAnswer, bool>;

  void Push(TAnswer Answer) { FAnswers.push_back(std::move(Answer)); }
  const std::vector<TPromptQuestion>& Questions() const { return FQuestions; }
  size_t Remaining() const { return FAnswers.size(); }

  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  bool ConfirmVolume(const AWString& Text) override;
  // Recorded only; needs no answer.
  void ShowError(const AWString& Title, const AWString& Message) override;

 private:
  template <typename T>
  T Next(const TPromptQuestion& Question);

  std::deque<TAnswer> FAnswers;
  std::vector<TPromptQuestion> FQuestions;
};

}  // namespace arkwell
