// What happened to the entries of one run of kelvane, in the window or on the command line:
// extracted, skipped (which and why), failed, cancelled. It sits between the engine and the
// prompts to see the answers, is told where entries begin and end, and gives the end-of-run
// report and the exit code (TKelvaneExit) that both forms share.
#pragma once

#include <vector>

#include "stub/command_line.h"
#include "engine/core/prompts.h"

namespace arkwell {

struct TTalliedEntry {
  AWString Name;
  AWString Why;
};

class TRunTally : public TAWPrompts {
 public:
  explicit TRunTally(TAWPrompts& Inner) : FInner(Inner) {}

  // The engine's file progress: an entry begins (again, on a retry) and ends; it counts as
  // extracted unless it was skipped, failed, or the run was cancelled meanwhile.
  void EntryStarted(const AWString& Name);
  void EntryEnded();
  // A failure reported without a question (the command line ignores it and goes on).
  void EntryFailed(const AWString& Name, const AWString& Why);
  // Whether the entry under way has been skipped or has failed.
  bool EntryTroubled() const { return FTroubled; }
  void SetCancelled() { FCancelled = true; }
  // The archive's directory was damaged; Why is the reader's account of it.
  void SetDamaged(const AWString& Why) { FDamage = Why; }

  // Questions pass to the inner prompts. "All" answers are kept here and given to the later
  // questions of the run, so that every entry they skip is still counted; Skip all on the
  // password question likewise.
  TOverwriteAnswer ConfirmOverwrite(const AWString& Text) override;
  TPasswordReply AskPassword(const AWString& Caption, const AWString& Label,
                             const AWString& Notice) override;
  TFailureAnswer ProcessFailure(const AWString& Text, bool AllowRetry) override;
  bool ConfirmVolume(const AWString& Text) override { return FInner.ConfirmVolume(Text); }
  void ShowError(const AWString& Title, const AWString& Message) override {
    FInner.ShowError(Title, Message);
  }

  int Extracted() const { return FExtracted; }
  const std::vector<TTalliedEntry>& Skipped() const { return FSkipped; }
  const std::vector<TTalliedEntry>& Failed() const { return FFailed; }
  // Skipped for want of a password.
  int PasswordSkipped() const { return FPasswordSkipped; }
  bool Cancelled() const { return FCancelled; }

  // keOk when every entry was extracted or deliberately kept (not overwritten); keDamaged
  // for a damaged archive; otherwise keEntriesFailed.
  TKelvaneExit ExitCode() const;
  // The report, one fact a line, names shown as a terminal may show them; at most a few
  // names per list.
  AWString Summary() const;

 private:
  void Skip(const AWString& Why, bool Counts);
  AWString Current() const;

  TAWPrompts& FInner;
  AWString FEntry;
  bool FInEntry = false;
  bool FTroubled = false;
  int FExtracted = 0;
  int FPasswordSkipped = 0;
  // Skips the user chose to keep an existing file: they do not make the run fail.
  int FKeptSkips = 0;
  std::vector<TTalliedEntry> FSkipped;
  std::vector<TTalliedEntry> FFailed;
  bool FCancelled = false;
  bool FAborted = false;
  AWString FDamage;
  std::optional<TOverwriteAnswer> FOverwriteAll;
  bool FSkipPasswords = false;
};

}  // namespace arkwell
