// TerminalText: the one place that decides what of a name a terminal may see.
#include "platform/terminal_text.h"

namespace arkwell {

AWString TerminalText(AWString Text) {
  for (auto& C : Text)
    if (C < 0x20 || (C >= 0x7F && C < 0xA0)) C = u'?';
  return Text;
}

AWString TerminalLines(AWString Text) {
  for (auto& C : Text)
    if ((C < 0x20 && C != u'\n' && C != u'\t') || (C >= 0x7F && C < 0xA0)) C = u'?';
  return Text;
}

}  // namespace arkwell
