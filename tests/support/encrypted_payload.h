// Entry data as writers with a known password make it, for crafted archives: the classic
// cipher's 12-byte header and body, and WinZip AES's start block, body and authentication code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/container/dir_item.h"

namespace arkwell::test {

// Body (stored or already deflated) under the classic cipher; Crc is the plain data's CRC-32,
// whose high byte the header's check byte repeats.
inline std::string ClassicPayload(const AWByteString& Password, const std::string& Body, uint32_t Crc) {
  TClassicKeys Keys;
  uint8_t Header[ClassicHeaderSize];
  ClassicMakeHeader(Password, Keys, Crc, Header);
  std::string Out = Body;
  ClassicEncryptBuffer(Keys, reinterpret_cast<uint8_t*>(Out.data()), 0, Out.size());
  return std::string(reinterpret_cast<const char*>(Header), ClassicHeaderSize) + Out;
}

// Body under AES-256 (AE-2): salt and verifier, cipher text, authentication code.
inline std::string AESPayload(const AWByteString& Password, const std::string& Body) {
  TAESCryptoTransform T(256, 2, 0);
  TDirItem Item;
  T.Initialize(TCryptoTransformMode::Encryption, Item);
  T.GenerateKey(Password);
  const std::vector<uint8_t> Start = T.GetFileStorageStartBlock();
  std::vector<uint8_t> Cipher(Body.size());
  T.EncryptBuffer(reinterpret_cast<const uint8_t*>(Body.data()), 0, static_cast<int32_t>(Body.size()), Cipher.data(), 0);
  const std::vector<uint8_t> End = T.GetFileStorageEndBlock();
  std::string Out(Start.begin(), Start.end());
  Out.append(Cipher.begin(), Cipher.end());
  return Out.append(End.begin(), End.end());
}

}  // namespace arkwell::test
