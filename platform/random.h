// Random bytes from the operating system's secure generator (salts, encryption headers).
#pragma once

#include <cstddef>

namespace arkwell {

// Fills Buffer with Count bytes; raises EOSError when the system generator fails.
void SecureRandomBytes(void* Buffer, size_t Count);

}  // namespace arkwell
