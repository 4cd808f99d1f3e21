// Traditional PKWARE encryption. The hot loops work on whole buffers with the key record in
// local variables; nothing virtual runs per byte.
#include "engine/codecs/classic_cipher.h"

#include <array>

#include "engine/crypto/secure_memory.h"
#include "platform/random.h"

namespace arkwell {

namespace {

// The ZIP CRC-32 table (reflected 0xEDB88320). The key schedule uses the bare table step,
// without the pre- and post-inversion of a full CRC.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> T{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    // Each of the 8 rounds shifts one bit out of C and folds in the reflected polynomial when that
    // bit was set, so T[N] is the table step for the single byte N.
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    T[N] = C;
  }
  return T;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// The low byte of Crc XOR Byte picks an entry, which is XORed with the other 24 bits shifted down.
inline uint32_t CrcStep(uint32_t Crc, uint8_t Byte) { return CrcTable[(Crc ^ Byte) & 0xFF] ^ (Crc >> 8); }

inline void Update(uint32_t& K0, uint32_t& K1, uint32_t& K2, uint8_t Byte) {
  K0 = CrcStep(K0, Byte);
  // Only the low byte of the new K0 enters K1; the unsigned arithmetic wraps modulo 2^32.
  K1 = (K1 + (K0 & 0xFF)) * 134775813u + 1;
  // K2 receives only the top byte of K1, and the stream byte depends on K2 alone.
  K2 = CrcStep(K2, static_cast<uint8_t>(K1 >> 24));
}

inline uint8_t StreamByte(uint32_t K2) {
  // Only the low 16 bits of K2 count. Example: K2 = 0 gives T = 2 and T ^ 1 = 3, so the product is
  // 6 and the byte is 6 >> 8 = 0.
  const uint32_t T = (K2 | 2) & 0xFFFF;
  return static_cast<uint8_t>((T * (T ^ 1)) >> 8);
}

}  // namespace

// Zeroes all three keys whenever any instance is destroyed, copies included.
TClassicKeys::~TClassicKeys() { SecureZero(this, sizeof(*this)); }

void ClassicInitKeys(const AWByteString& Password, TClassicKeys& Keys) {
  Keys.Key0 = 0x12345678u;
  Keys.Key1 = 0x23456789u;
  Keys.Key2 = 0x34567890u;
  // The cast to uint8_t makes bytes above 0x7F feed the same values whether char is signed or not.
  for (char C : Password) ClassicUpdateKeys(Keys, static_cast<uint8_t>(C));
}

void ClassicUpdateKeys(TClassicKeys& Keys, uint8_t Byte) { Update(Keys.Key0, Keys.Key1, Keys.Key2, Byte); }

uint8_t ClassicKeyStreamByte(const TClassicKeys& Keys) { return StreamByte(Keys.Key2); }

uint8_t ClassicEncryptByte(TClassicKeys& Keys, uint8_t Byte) {
  // The stream byte is taken before the update, and the update uses the plaintext, so encryption
  // and decryption advance the keys identically.
  const uint8_t K = StreamByte(Keys.Key2);
  ClassicUpdateKeys(Keys, Byte);
  return static_cast<uint8_t>(Byte ^ K);
}

uint8_t ClassicDecryptByte(TClassicKeys& Keys, uint8_t Byte) {
  // The plaintext must be recovered first because the keys advance by plaintext, not by
  // ciphertext.
  const uint8_t P = static_cast<uint8_t>(Byte ^ StreamByte(Keys.Key2));
  ClassicUpdateKeys(Keys, P);
  return P;
}

void ClassicEncryptBuffer(TClassicKeys& Keys, uint8_t* Buffer, size_t Start, size_t Count) {
  uint32_t K0 = Keys.Key0, K1 = Keys.Key1, K2 = Keys.Key2;
  uint8_t* P = Buffer + Start;
  for (size_t I = 0; I < Count; ++I) {
    // Saved before P[I] is overwritten, since Update needs the plaintext byte.
    const uint8_t Plain = P[I];
    P[I] = static_cast<uint8_t>(Plain ^ StreamByte(K2));
    Update(K0, K1, K2, Plain);
  }
  // The keys are written back only after the loop, so the next call continues the same stream.
  Keys.Key0 = K0;
  Keys.Key1 = K1;
  Keys.Key2 = K2;
}

void ClassicDecryptBuffer(TClassicKeys& Keys, uint8_t* Buffer, size_t Count) {
  uint32_t K0 = Keys.Key0, K1 = Keys.Key1, K2 = Keys.Key2;
  for (size_t I = 0; I < Count; ++I) {
    const uint8_t Plain = static_cast<uint8_t>(Buffer[I] ^ StreamByte(K2));
    Buffer[I] = Plain;
    Update(K0, K1, K2, Plain);
  }
  Keys.Key0 = K0;
  Keys.Key1 = K1;
  Keys.Key2 = K2;
}

void ClassicDecryptHeader(const AWByteString& Password, TClassicKeys& Keys, uint8_t* Header) {
  ClassicInitKeys(Password, Keys);
  ClassicDecryptBuffer(Keys, Header, ClassicHeaderSize);
}

uint8_t ClassicCheckByte(uint32_t Crc32, uint16_t LastModTime, uint16_t Flags) {
  // Example: with Flags 0x0008 and LastModTime 0xAB12 the result is 0xAB; without that bit, Crc32
  // 0x12345678 gives 0x12.
  return (Flags & 0x0008) ? static_cast<uint8_t>(LastModTime >> 8) : static_cast<uint8_t>(Crc32 >> 24);
}

bool CheckClassicHeaderBytes(const uint8_t* StoredHeader, const AWByteString& Password, TClassicKeys& Keys,
                             uint32_t Crc32, uint16_t LastModTime, uint16_t Flags) {
  uint8_t Header[ClassicHeaderSize];
  for (size_t I = 0; I < ClassicHeaderSize; ++I) Header[I] = StoredHeader[I];
  ClassicDecryptHeader(Password, Keys, Header);
  // Only the last of the 12 decrypted bytes is compared.
  const bool Match = Header[ClassicHeaderSize - 1] == ClassicCheckByte(Crc32, LastModTime, Flags);
  SecureZero(Header, sizeof(Header));
  return Match;
}

bool CheckClassicHeader(TStream& Stream, const AWByteString& Password, TClassicKeys& Keys, uint32_t Crc32,
                        uint16_t LastModTime, uint16_t Flags) {
  uint8_t Header[ClassicHeaderSize];
  Stream.ReadBuffer(Header, ClassicHeaderSize);
  return CheckClassicHeaderBytes(Header, Password, Keys, Crc32, LastModTime, Flags);
}

void ClassicMakeHeader(const AWByteString& Password, TClassicKeys& Keys, uint32_t Crc32, uint8_t* Header) {
  ClassicInitKeys(Password, Keys);
  SecureRandomBytes(Header, 10);
  // Header[11] is the CRC's high byte, which is the check byte a reader expects when flag bit 3 is
  // clear.
  Header[10] = static_cast<uint8_t>(Crc32 >> 16);
  Header[11] = static_cast<uint8_t>(Crc32 >> 24);
  // Encrypting all 12 bytes advances Keys through the header, as ClassicDecryptHeader does when
  // reading.
  ClassicEncryptBuffer(Keys, Header, 0, ClassicHeaderSize);
}

}  // namespace arkwell
