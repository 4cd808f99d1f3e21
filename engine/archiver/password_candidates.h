// The byte strings one password may stand for. Tools turn typed text into bytes differently:
// Info-ZIP, bsdtar and 7-Zip's AES on Linux take UTF-8, Windows tools the ANSI or the OEM code
// page. So a password given as text is tried in each of them, and the one that opened an
// entry is tried first on the next.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/crypto/secure_memory.h"
#include "platform/aw_types.h"

namespace arkwell {

// Password first. When it is UTF-8 text with characters beyond ASCII, then the same text in
// the ANSI and in the OEM code page, each only when that page holds every character (a "?"
// or a best fit in its place would be another password) and the bytes are new. Bytes that
// are not UTF-8 are some page's already and stay alone.
std::vector<AWByteString> PasswordEncodings(const AWByteString& Password);

// The archiver's candidates, made once per password. Every copy is wiped.
class TAWPasswordCandidates {
 public:
  TAWPasswordCandidates() = default;
  ~TAWPasswordCandidates() { Clear(); }
  TAWPasswordCandidates(const TAWPasswordCandidates&) = delete;
  TAWPasswordCandidates& operator=(const TAWPasswordCandidates&) = delete;

  // The encodings of Password, the one preferred last first; made anew when Password is not
  // the password they came from. Valid until the next call.
  const std::vector<AWByteString>& For(const AWByteString& Password);
  // Candidate Index of the last For opened an entry: it is tried first from now on.
  void Prefer(size_t Index);
  void Clear();
  void Swap(TAWPasswordCandidates& Other) noexcept;

 private:
  TSecureString FSource;
  std::vector<AWByteString> FList;  // each wiped by Clear
};

}  // namespace arkwell
