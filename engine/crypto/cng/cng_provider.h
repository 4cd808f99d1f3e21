// The CNG algorithm providers the crypto wrappers share, opened once per process, and the
// check that turns a failed BCrypt call into EOSError.
#pragma once

#include <windows.h>
#include <bcrypt.h>

namespace arkwell::cng {

enum class TProvider { AES_ECB, SHA1, HMAC_SHA1 };

// The open provider; raises EOSError when the system cannot open it.
BCRYPT_ALG_HANDLE Provider(TProvider Which);

// Raises EOSError naming Operation when Status is a failure.
void Check(NTSTATUS Status, const char16_t* Operation);

}  // namespace arkwell::cng
