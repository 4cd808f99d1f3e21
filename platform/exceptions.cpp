/*
 * Builds the exception messages: the open and create errors put the quoted file name before the
 * system's reason and keep the reason alone too.
 */
#include "platform/exceptions.h"

#include "platform/text.h"

namespace arkwell {

// FWhat is built from FMessage, which is declared first and so is already set.
Exception::Exception(AWString Message) : FMessage(std::move(Message)), FWhat(Utf16ToUtf8(FMessage)) {}

EFOpenError::EFOpenError(const AWString& FileName, const AWString& Reason)
    : EFileError(u"Cannot open file \"" + FileName + u"\". " + Reason, Reason) {}

EFCreateError::EFCreateError(const AWString& FileName, const AWString& Reason)
    : EFileError(u"Cannot create file \"" + FileName + u"\". " + Reason, Reason) {}

}  // namespace arkwell
