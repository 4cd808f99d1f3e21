// The builder window's check of its two inputs, made before it asks where to save: a refusal
// that MakeSFX would give only after the save dialog is given at once, with what to do about it.
#pragma once

#include "platform/aw_types.h"
#include "platform/exceptions.h"

namespace arkwell {

// An input the window cannot build from; Message() says which, why, and what to choose instead.
class ESFXInputError : public Exception {
 public:
  using Exception::Exception;
};

// Throws ESFXInputError unless ArchiveName is an existing ZIP archive, whole and without a stub
// in front of it, and StubName is a stub program with no archive behind it. Reads both files;
// writes nothing. A file the system will not open gives the system's open error.
void CheckSFXInputs(const AWString& ArchiveName, const AWString& StubName);

}  // namespace arkwell
