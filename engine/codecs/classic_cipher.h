// Traditional PKWARE encryption: the key record, the byte and buffer routines, and the
// 12-byte encryption header (its check on reading, its generation on writing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/aw_types.h"
#include "platform/stream.h"

namespace arkwell {

constexpr size_t ClassicHeaderSize = 12;

// The cipher state of one entry. Wiped when it goes out of scope.
struct TClassicKeys {
  uint32_t Key0 = 0;
  uint32_t Key1 = 0;
  uint32_t Key2 = 0;
  TClassicKeys() = default;
  TClassicKeys(const TClassicKeys&) = default;
  TClassicKeys& operator=(const TClassicKeys&) = default;
  ~TClassicKeys();
};

// Sets the three initial constants and feeds every byte of Password (none: the constants).
void ClassicInitKeys(const AWByteString& Password, TClassicKeys& Keys);
// Advances the keys by one plaintext byte.
void ClassicUpdateKeys(TClassicKeys& Keys, uint8_t Byte);
// The next key-stream byte; does not advance the keys.
uint8_t ClassicKeyStreamByte(const TClassicKeys& Keys);
uint8_t ClassicEncryptByte(TClassicKeys& Keys, uint8_t Byte);
uint8_t ClassicDecryptByte(TClassicKeys& Keys, uint8_t Byte);
// In place: Count bytes of Buffer from index Start / from its start.
void ClassicEncryptBuffer(TClassicKeys& Keys, uint8_t* Buffer, size_t Start, size_t Count);
void ClassicDecryptBuffer(TClassicKeys& Keys, uint8_t* Buffer, size_t Count);
// ClassicInitKeys, then decrypts the 12 header bytes in place (the keys advance through them).
void ClassicDecryptHeader(const AWByteString& Password, TClassicKeys& Keys, uint8_t* Header);

// The byte the decrypted header must end with: the high byte of LastModTime when flag bit 3
// is set (the CRC was not known when the header was written), else the CRC's high byte.
uint8_t ClassicCheckByte(uint32_t Crc32, uint16_t LastModTime, uint16_t Flags);

// Checks Password against an entry's 12 stored header bytes (left unchanged). On True, Keys
// are ready to decrypt the data that follows. A wrong password passes 1 time in 256; the
// entry's CRC-32 catches it later.
bool CheckClassicHeaderBytes(const uint8_t* StoredHeader, const AWByteString& Password, TClassicKeys& Keys,
                             uint32_t Crc32, uint16_t LastModTime, uint16_t Flags);

// Reads the 12-byte header at Stream's position (a short read raises EReadError) and checks
// it as above. The stream is left on the first data byte.
bool CheckClassicHeader(TStream& Stream, const AWByteString& Password, TClassicKeys& Keys, uint32_t Crc32,
                        uint16_t LastModTime, uint16_t Flags);

// Writing: initialises Keys from Password and fills Header with 10 random bytes from the
// system's secure generator plus bits 16-31 of Crc32, all encrypted. Keys then continue with
// the entry's data. The writer leaves flag bit 3 clear, so the check byte is the CRC's.
void ClassicMakeHeader(const AWByteString& Password, TClassicKeys& Keys, uint32_t Crc32, uint8_t* Header);

}  // namespace arkwell
