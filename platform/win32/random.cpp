// Secure random bytes on Windows: the system-preferred generator of CNG.
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace arkwell {

void SecureRandomBytes(void* Buffer, size_t Count) {
  auto* P = static_cast<unsigned char*>(Buffer);
  while (Count > 0) {
    // BCryptGenRandom takes a ULONG count, so the request goes in slices of at most 2^30 bytes; 3
    // GiB takes three calls.
    const ULONG N = static_cast<ULONG>(std::min<size_t>(Count, 1u << 30));
    const NTSTATUS Status = BCryptGenRandom(nullptr, P, N, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Negative NTSTATUS values are failures; the message shows the status as unsigned, while the
    // error code keeps it as an int.
    if (Status < 0)
      throw EOSError(u"The system's random generator failed (status " +
                         AsciiToAW(std::to_string(static_cast<unsigned long>(Status))) + u")",
                     static_cast<int>(Status));
    P += N;
    Count -= N;
  }
}

}  // namespace arkwell
