// SHA-1 (FIPS 180) and HMAC-SHA1 (RFC 2104), incremental. Backed by Nettle on Linux and CNG
// on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace arkwell {

constexpr size_t SHA1DigestSize = 20;

class TSHA1 {
 public:
  TSHA1();
  ~TSHA1();
  TSHA1(const TSHA1&) = delete;
  TSHA1& operator=(const TSHA1&) = delete;

  void Update(const void* Data, size_t Count);
  // Writes the 20-byte digest and starts a new message.
  void Final(uint8_t* Digest);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Call order: construct with the key, Update any number of times, Final. After Final the
// object is keyed as before and ready for the next message (PBKDF2 relies on that).
class THMACSHA1 {
 public:
  // Any key length, 0 included; keys longer than 64 bytes are hashed first.
  THMACSHA1(const void* Key, size_t KeyLength);
  ~THMACSHA1();
  THMACSHA1(const THMACSHA1&) = delete;
  THMACSHA1& operator=(const THMACSHA1&) = delete;

  void Update(const void* Data, size_t Count);
  // Writes the 20-byte code and restarts with the same key.
  void Final(uint8_t* Digest);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace arkwell
