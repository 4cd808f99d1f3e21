// The questions the engine asks its user (overwrite, password, failure, volumes, disk full)
// and the error box, as one interface. A program installs one implementation process-wide;
// a test hands its own to each archiver. The engine composes every text; an implementation
// shows it unchanged and returns the answer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/aw_types.h"

namespace arkwell {

enum class TOverwriteAnswer { Yes, No, NoToAll, YesToAll, Closed };

// Closing a failure box any other way counts as Abort.
enum class TFailureAnswer { Abort, Retry, Ignore };

// A typed password longer than this is cut to this many characters.
constexpr size_t MaxPasswordLength = 255;

// The answer to a password question.
struct TPasswordReply {
  // The typed text as TypedPassword makes it (UTF-8); nothing skips the entry.
  std::optional<AWByteString> Password;
  // Skip all: with no password, every later entry of the run that needs one is skipped unasked.
  bool SkipAll = false;
};

class TAWPrompts {
 public:
  virtual ~TAWPrompts() = default;

  // Buttons Yes, No, No to All and Yes to All.
  virtual TOverwriteAnswer ConfirmOverwrite(const AWString& Text) = 0;
  // A masked entry under Caption, labelled Label, with OK, Cancel and Skip all; Notice, when
  // not empty, is a line above the field (the password just typed was wrong). The typed text
  // is never shown or logged.
  virtual TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                                     const AWString& Notice) = 0;
  // Buttons Abort, Retry and Ignore; without AllowRetry only Abort and Ignore.
  virtual TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) = 0;
  // An insert-a-disk or disk-full message with OK and Cancel; true for OK.
  virtual bool ConfirmVolume(const AWString& Text) = 0;
  // The box for an exception that reached the program's edge: Message unchanged, with Title.
  virtual void ShowError(const AWString& Title, const AWString& Message) = 0;
};

// The process-wide prompts: the ones installed with SetDefaultPrompts, else the
// non-interactive answers (nobody is there to ask). Programs install theirs at start, before
// any archive work: console prompts on a terminal (UseConsolePromptsOnTerminal in
// ui/console_prompts.h), a toolkit's dialogs with a window.
TAWPrompts& DefaultPrompts();
// Installs Prompts process-wide and returns the previous installed ones (nullptr restores
// the automatic choice).
std::unique_ptr<TAWPrompts> SetDefaultPrompts(std::unique_ptr<TAWPrompts> Prompts);

}  // namespace arkwell
