// A TForm1View for tests: controls are plain fields, the folder chooser answers from a field,
// and every call is recorded.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "stub/form1_view.h"

namespace arkwell::test {

// One ShowProgress call, kept so tests can check the order of entries and the final overall
// percentage.
struct TProgressCall {
  AWString FileName;
  double Overall;
};

// Getters return the public fields and setters overwrite them, so a test sets Path or Overwrite
// before running a handler and reads them back afterwards. Counters and vectors record how often
// each call came.
class TFakeForm1View : public TForm1View {
 public:
  AWString PathText() const override { return Path; }
  void SetPathText(const AWString& Value) override { Path = Value; }
  bool OverwriteChecked() const override { return Overwrite; }
  void SetSkinFolder(const AWString& Folder) override { SkinFolder = Folder; }
  // Every call records its title and returns FolderAnswer; nullopt is how tests model a dialog
  // left without a choice.
  std::optional<AWString> SelectFolder(const AWString& Title) override {
    FolderDialogTitles.push_back(Title);
    return FolderAnswer;
  }
  void ExtractionStarted() override { ++Started; }
  void ExtractionEnded() override { ++Ended; }
  // The call is recorded before OnProgress runs, so a hook that cancels still leaves this call in
  // Progress.
  void ShowProgress(const AWString& FileName, double Overall) override {
    Progress.push_back({FileName, Overall});
    if (OnProgress) OnProgress(FileName, Overall);
  }
  // Every text is kept, but only the last call's Troubled flag survives.
  void ShowSummary(const AWString& Text, bool Troubled) override {
    Summaries.push_back(Text);
    LastTroubled = Troubled;
  }
  void Close() override { ++Closed; }
  void SetCaption(const AWString& Value) override { Caption = Value; }
  void SetOverwriteChecked(bool Checked) override { Overwrite = Checked; }
  // The default YesAnswer of true lets tests that do not care about the question go on.
  bool AskYesNo(const AWString& Text) override {
    Asked.push_back(Text);
    return YesAnswer;
  }
  bool ShowLicense(const AWString& Text) override {
    Licenses.push_back(Text);
    return AcceptLicense;
  }
  void ShowFolder(const AWString& Folder) override { FoldersShown.push_back(Folder); }
  void HideWindow() override { ++Hidden; }

  AWString Path;
  bool Overwrite = false;
  AWString SkinFolder;
  std::optional<AWString> FolderAnswer;
  std::vector<AWString> FolderDialogTitles;
  std::vector<TProgressCall> Progress;
  // Empty by default; ShowProgress checks it before calling.
  std::function<void(const AWString&, double)> OnProgress;
  int Started = 0;
  int Ended = 0;
  int Closed = 0;
  std::vector<AWString> Summaries;
  bool LastTroubled = false;
  AWString Caption;
  bool YesAnswer = true;
  bool AcceptLicense = true;
  std::vector<AWString> Asked;
  std::vector<AWString> Licenses;
  std::vector<AWString> FoldersShown;
  int Hidden = 0;
};

}  // namespace arkwell::test
