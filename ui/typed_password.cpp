// TypedPassword.
#include "ui/typed_password.h"

#include "platform/text.h"
#include "engine/core/prompts.h"
#include "platform/wipe_text.h"

namespace arkwell {

AWByteString TypedPassword(AWString& Text) {
  if (Text.size() > MaxPasswordLength) {
    size_t Keep = MaxPasswordLength;
    if (Text[Keep - 1] >= 0xD800 && Text[Keep - 1] <= 0xDBFF) --Keep;
    // The cut-off part is wiped with the rest below; resize alone would leave it in place.
    for (size_t I = Keep; I < Text.size(); ++I) Text[I] = 0;
    Text.resize(Keep);
  }
  AWByteString Bytes = Utf16ToUtf8(Text);
  WipeText(Text);
  return Bytes;
}

}  // namespace arkwell
