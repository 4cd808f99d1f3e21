// TRunTally: the counting of one run and its report.
#include "stub/run_tally.h"

#include <string>

#include "platform/text.h"
#include "platform/terminal_text.h"

namespace arkwell {

namespace {

// Longer lists end with "and N more": the report must fit a message box.
constexpr size_t MaxListed = 8;

constexpr char16_t SNoPassword[] = u"no password given";
constexpr char16_t SNotOverwritten[] = u"not overwritten";

AWString Number(size_t N) { return Utf8ToUtf16(std::to_string(N)); }

// A trailing delimiter marks a folder entry; EntryEnded never counts those as extracted files.
bool IsFolderName(const AWString& Name) {
  return !Name.empty() && (Name.back() == u'\\' || Name.back() == u'/');
}

// Writes nothing for an empty list. Otherwise the heading carries the full count, followed by at
// most MaxListed names with their reasons. With 11 entries it lists 8 and adds "and 3 more".
void AppendList(AWString& Out, const AWString& Head, const std::vector<TTalliedEntry>& List) {
  if (List.empty()) return;
  Out += Head + Number(List.size()) + u":\n";
  for (size_t I = 0; I < List.size() && I < MaxListed; ++I)
    Out += u"  " + TerminalText(List[I].Name) + u" (" + TerminalText(List[I].Why) + u")\n";
  if (List.size() > MaxListed) Out += u"  and " + Number(List.size() - MaxListed) + u" more\n";
}

}  // namespace

// A skip or abort that comes outside any entry is recorded under "?".
AWString TRunTally::Current() const { return FInEntry ? FEntry : AWString(u"?"); }

// A retry calls this again for the same name, and clearing FTroubled lets the new attempt count.
void TRunTally::EntryStarted(const AWString& Name) {
  FEntry = Name;
  FInEntry = true;
  FTroubled = false;
}

void TRunTally::EntryEnded() {
  // FInEntry is cleared below, so a second EntryEnded without a new EntryStarted adds nothing.
  if (FInEntry && !FTroubled && !FCancelled && !IsFolderName(FEntry)) ++FExtracted;
  FInEntry = false;
}

void TRunTally::EntryFailed(const AWString& Name, const AWString& Why) {
  FFailed.push_back({Name, Why});
  // Only a failure of the entry under way marks it troubled; a failure naming another entry is
  // listed but does not stop the current one from counting.
  if (FInEntry && Name == FEntry) FTroubled = true;
}

void TRunTally::Skip(const AWString& Why, bool Counts) {
  FSkipped.push_back({Current(), Why});
  FTroubled = true;
  // Counts false marks a skip the user chose. ExitCode sets these against FSkipped.size(), so they
  // do not fail the run.
  if (!Counts) ++FKeptSkips;
}

TOverwriteAnswer TRunTally::ConfirmOverwrite(const AWString& Text) {
  // Once an "all" answer is stored, the inner prompts are not asked again. The engine only ever
  // gets Yes or No for the "all" answers, and each refusal is still recorded as a skip.
  TOverwriteAnswer Answer = FOverwriteAll ? *FOverwriteAll : FInner.ConfirmOverwrite(Text);
  switch (Answer) {
    case TOverwriteAnswer::YesToAll:
      FOverwriteAll = TOverwriteAnswer::YesToAll;
      return TOverwriteAnswer::Yes;
    case TOverwriteAnswer::NoToAll:
      FOverwriteAll = TOverwriteAnswer::NoToAll;
      Skip(SNotOverwritten, false);
      return TOverwriteAnswer::No;
    case TOverwriteAnswer::No:
    case TOverwriteAnswer::Closed:
      Skip(SNotOverwritten, false);
      return Answer;
    case TOverwriteAnswer::Yes:
      break;
  }
  return Answer;
}

TPasswordReply TRunTally::AskPassword(const AWString& Caption, const AWString& Label,
                                      const AWString& Notice) {
  // After Skip all, every later question is answered empty without asking. A reply without a
  // password skips only this entry unless it also set SkipAll.
  if (!FSkipPasswords) {
    TPasswordReply Reply = FInner.AskPassword(Caption, Label, Notice);
    if (Reply.Password) return Reply;
    FSkipPasswords = Reply.SkipAll;
  }
  ++FPasswordSkipped;
  Skip(SNoPassword, true);
  return {};
}

TFailureAnswer TRunTally::ProcessFailure(const AWString& Text, bool AllowRetry) {
  const TFailureAnswer Answer = FInner.ProcessFailure(Text, AllowRetry);
  // Ignore records a skip that fails the run. Abort lists the entry as failed and sets FAborted,
  // so the summary says the rest was not extracted.
  if (Answer == TFailureAnswer::Ignore) {
    Skip(u"ignored after an error: " + Text, true);
  } else if (Answer == TFailureAnswer::Abort) {
    FFailed.push_back({Current(), Text});
    FTroubled = true;
    FAborted = true;
  }
  return Answer;
}

TKelvaneExit TRunTally::ExitCode() const {
  // Damage outranks every other outcome, even a run in which every entry was extracted.
  if (!FDamage.empty()) return keDamaged;
  // With 3 skips of which 2 were kept files, 3 > 2 gives keEntriesFailed. With 2 skips that were
  // both kept, the run is keOk.
  const bool Troubled = FCancelled || FAborted || !FFailed.empty() ||
                        FSkipped.size() > static_cast<size_t>(FKeptSkips);
  return Troubled ? keEntriesFailed : keOk;
}

AWString TRunTally::Summary() const {
  AWString Out = u"Extracted " + Number(static_cast<size_t>(FExtracted)) +
                 (FExtracted == 1 ? u" file.\n" : u" files.\n");
  AppendList(Out, u"Skipped ", FSkipped);
  AppendList(Out, u"Failed ", FFailed);
  if (!FDamage.empty())
    Out += u"The archive is damaged or incomplete (" + TerminalText(FDamage) + u").\n";
  // A cancel is reported instead of an abort when both are set.
  if (FCancelled) Out += u"Cancelled: the rest was not extracted.\n";
  else if (FAborted) Out += u"Aborted after a failure: the rest was not extracted.\n";
  return Out;
}

}  // namespace arkwell
