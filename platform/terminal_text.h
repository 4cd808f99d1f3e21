// Text from an archive on its way to a terminal: entry names and messages that quote them must
// not reach it as control sequences (an entry named "ESC ]0;...BEL ESC [2J" would retitle the
// terminal and clear it just before a question).
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// Text with every control character (C0, DEL and C1) shown as "?". Everything else, letters of
// any script included, passes unchanged.
AWString TerminalText(AWString Text);

// The same for a text of several lines (a message, a license): line breaks and tabs stay.
AWString TerminalLines(AWString Text);

}  // namespace arkwell
