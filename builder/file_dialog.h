// TFileDialog: what a file-open or file-save dialog of the builder window is set up with and
// what it returns, kept apart from any toolkit; plus the rules a view applies to the name the
// user picked or typed (default extension, must-exist checks, overwrite question).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

// Dialog options, as bits.
enum TFileDialogOption : uint32_t {
  ofHideReadOnly = 0x01,
  ofPathMustExist = 0x02,
  ofFileMustExist = 0x04,
  ofEnableSizing = 0x08,
  ofOverwritePrompt = 0x10,
};

enum class TFileDialogKind { Open, Save };

struct TFileDialog {
  TFileDialogKind Kind = TFileDialogKind::Open;
  AWString Title;
  // "Description|pattern" pairs joined by "|".
  AWString Filter;
  // With its dot (".ZIP"); appended to a typed name that has no extension.
  AWString DefaultExt;
  AWString InitialDir;
  // Preset before showing; the chosen full path afterwards.
  AWString FileName;
  uint32_t Options = 0;
};

struct TFilterItem {
  AWString Description;
  AWString Pattern;
};

// Splits Filter into its pairs; a trailing description without a pattern is dropped.
std::vector<TFilterItem> ParseFilter(const AWString& Filter);

// What became of the name the user confirmed.
struct TFileChoice {
  enum TVerdict {
    Accept,          // FileName is the chosen full path
    AskOverwrite,    // accept only if the user agrees to replace FileName
    FileNotFound,    // the file must exist and does not
    PathNotFound,    // the folder must exist and does not
  };
  TVerdict Verdict = Accept;
  AWString FileName;
  // The platform's message for the two refusals and the overwrite question.
  AWString Message;
};

// Typed as a full path: absolute as it stands, otherwise inside Folder.
AWString ExpandTypedName(const AWString& Folder, const AWString& Typed);

// Resolves Typed (absolute, or relative to Dialog.InitialDir) against Dialog's options: a
// save dialog appends DefaultExt to a name without extension; an open dialog does so only
// when the typed name itself does not exist. Exists tells whether a file exists.
TFileChoice ResolveFileChoice(const TFileDialog& Dialog, const AWString& Typed,
                              const std::function<bool(const AWString&)>& FileExists,
                              const std::function<bool(const AWString&)>& DirectoryExists);

}  // namespace arkwell
