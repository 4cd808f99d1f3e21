// The scripted prompts: pop the next answer, check its kind, record the question.
#include "ui/scripted_prompts.h"

#include <stdexcept>
#include <string>

#include "platform/text.h"
#include "ui/typed_password.h"

namespace arkwell {

namespace {

// Gives the kind's name for Next's error messages; "?" covers a value outside the five
// enumerators.
const char* KindName(TPromptKind Kind) {
  switch (Kind) {
    case TPromptKind::Overwrite: return "overwrite";
    case TPromptKind::Password: return "password";
    case TPromptKind::Failure: return "failure";
    case TPromptKind::Volume: return "volume";
    case TPromptKind::Error: return "error";
  }
  return "?";
}

}  // namespace

// TypedPassword wipes this by-value copy, so only the caller's string survives; a typed answer is
// never a Skip all.
TPasswordAnswer TPasswordAnswer::Typed(AWString Text) { return {TypedPassword(Text), false}; }

template <typename T>
T TScriptedPrompts::Next(const TPromptQuestion& Question) {
  // The question is recorded before any check, so after a throw Questions() still ends with the
  // prompt that had no fitting answer.
  FQuestions.push_back(Question);
  std::string What = std::string(KindName(Question.Kind)) + " prompt \"" +
                     Utf16ToUtf8(Question.Text) + "\"";
  if (FAnswers.empty())
    throw std::logic_error("scripted prompts: no answer left for the " + What);
  // The answer is popped even when it turns out to have the wrong kind.
  TAnswer Answer = std::move(FAnswers.front());
  FAnswers.pop_front();
  if (!std::holds_alternative<T>(Answer))
    throw std::logic_error("scripted prompts: the next answer does not fit the " + What);
  return std::get<T>(Answer);
}

TOverwriteAnswer TScriptedPrompts::ConfirmOverwrite(const AWString& Text) {
  return Next<TOverwriteAnswer>({TPromptKind::Overwrite, Text, {}, false, {}});
}

TPasswordReply TScriptedPrompts::AskPassword(const AWString& Caption, const AWString& Label,
                                             const AWString& Notice) {
  TPasswordAnswer A = Next<TPasswordAnswer>({TPromptKind::Password, Caption, Label, false, Notice});
  return {std::move(A.Password), A.SkipAll};
}

TFailureAnswer TScriptedPrompts::ProcessFailure(const AWString& Text, bool AllowRetry) {
  TFailureAnswer Answer = Next<TFailureAnswer>({TPromptKind::Failure, Text, {}, AllowRetry, {}});
  // Checked after the answer is taken, so a Retry scripted for a box without that button fails the
  // test instead of reaching the engine.
  if (Answer == TFailureAnswer::Retry && !AllowRetry)
    throw std::logic_error("scripted prompts: Retry given to a box without a Retry button");
  return Answer;
}

bool TScriptedPrompts::ConfirmVolume(const AWString& Text) {
  return Next<bool>({TPromptKind::Volume, Text, {}, false, {}});
}

void TScriptedPrompts::ShowError(const AWString& Title, const AWString& Message) {
  // Title goes into Label and Message into Text, the reverse of the parameter order; FAnswers is
  // left untouched.
  FQuestions.push_back({TPromptKind::Error, Message, Title, false, {}});
}

}  // namespace arkwell
