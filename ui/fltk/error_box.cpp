// The error box: the message unchanged under the program's title.
#include "ui/fltk/error_box.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "ui/fltk/message_dialog.h"

namespace arkwell::fltk {

AWString ExecutableTitle() {
  const AWString Name = ExtractFileName(ExecutablePath());
  return ChangeFileExt(Name, AWString());
}

void ShowErrorBox(const AWString& Title, const AWString& Message) {
  TMessageDialog D;
  D.Title = Title;
  D.Text = Message;
  D.Icon = TDialogIcon::Error;
  D.Buttons = {u"OK"};
  RunMessageDialog(D);
}

}  // namespace arkwell::fltk
