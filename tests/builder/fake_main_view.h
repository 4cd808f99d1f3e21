// A scripted stand-in for the builder window: edits as strings, dialogs answered by the test,
// and a record of every box shown and of closing.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "builder/main_unit.h"

namespace arkwell::test {

struct TShownBox {
  AWString Title;
  AWString Text;
};

class TFakeMainView : public TfmMainView {
 public:
  AWString ArcNameText() const override { return Arc; }
  void SetArcNameText(const AWString& Text) override { Arc = Text; }
  AWString StubNameText() const override { return Stub; }
  void SetStubNameText(const AWString& Text) override { Stub = Text; }
  void SetTargetItems(const std::vector<AWString>& Items, int Selected) override {
    Targets = Items;
    Target = Selected;
  }
  int TargetIndex() const override { return Target; }
  // Records the dialog as shown; answers with Choose's path, or cancels when it is empty.
  bool Execute(TFileDialog& Dialog) override {
    Shown.push_back(Dialog);
    if (Choose.empty()) return false;
    Dialog.FileName = Choose;
    return true;
  }
  void ShowMessage(const AWString& Title, const AWString& Text) override {
    Messages.push_back({Title, Text});
  }
  void ShowError(const AWString& Title, const AWString& Message) override {
    Errors.push_back({Title, Message});
  }
  void Close() override { ++Closed; }
  void ShowProgress(const AWString& Text, int Percent) override { Progress.push_back({Text, Percent}); }
  void HideProgress() override { ++ProgressHidden; }

  AWString Arc, Stub;
  std::vector<AWString> Targets;
  int Target = -1;
  AWString Choose;
  std::vector<TFileDialog> Shown;
  std::vector<TShownBox> Messages, Errors;
  int Closed = 0;
  std::vector<std::pair<AWString, int>> Progress;
  int ProgressHidden = 0;
};

}  // namespace arkwell::test
