// What the stub window's logic (TForm1) needs from a window toolkit: the controls it reads
// and writes, the folder chooser, progress while extracting, and closing. The FLTK view, the
// terminal view and the tests' fake view implement it.
#pragma once

#include <optional>

#include "platform/aw_types.h"

namespace arkwell {

class TForm1View {
 public:
  virtual ~TForm1View() = default;

  // edPath, the destination folder.
  virtual AWString PathText() const = 0;
  virtual void SetPathText(const AWString& Value) = 0;
  // cboverwrite.
  virtual bool OverwriteChecked() const = 0;
  // Where the skin files are read from.
  virtual void SetSkinFolder(const AWString& Folder) = 0;
  // The folder chooser titled Title, starting with no folder preselected; nothing on cancel.
  virtual std::optional<AWString> SelectFolder(const AWString& Title) = 0;

  // An extraction runs between these two calls: the view disables the controls and shows
  // progress; a close or Esc meanwhile asks TForm1 to cancel instead of closing.
  virtual void ExtractionStarted() = 0;
  virtual void ExtractionEnded() = 0;
  // The entry being extracted and the overall progress (0..100). The view repaints and
  // handles pending input here.
  virtual void ShowProgress(const AWString& FileName, double Overall) = 0;

  // The end-of-run report (several lines); Troubled when not every entry was extracted or
  // deliberately kept. Shown before the window closes.
  virtual void ShowSummary(const AWString& Text, bool Troubled) = 0;

  // Closes the window, which ends the program.
  virtual void Close() = 0;

  // For a file built with settings (an installer):
  // the window's caption;
  virtual void SetCaption(const AWString&) {}
  // cboverwrite set by the settings;
  virtual void SetOverwriteChecked(bool) {}
  // their message, with Yes and No, before the window shows; true for Yes;
  virtual bool AskYesNo(const AWString&) { return false; }
  // their license, with Accept and Decline; true when accepted;
  virtual bool ShowLicense(const AWString&) { return false; }
  // the folder the files went to, in the system's file manager;
  // hides the window while the settings' program runs (it could not repaint meanwhile).
  virtual void ShowFolder(const AWString&) {}
  virtual void HideWindow() {}
};

}  // namespace arkwell
