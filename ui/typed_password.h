// TypedPassword: what the text typed into a password dialog or at the terminal becomes. Every
// implementation of AskPassword returns this, so a test that answers with typed text
// (TPasswordAnswer::Typed) takes the dialogs' path.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// Text cut to MaxPasswordLength characters (a surrogate pair is not split) as UTF-8: the
// engine tries it in the other code pages itself, which a conversion here would lose. Text is
// wiped.
AWByteString TypedPassword(AWString& Text);

}  // namespace arkwell
