// Test-only: hexadecimal text to bytes and back.
#pragma once

#include <cstdint>
#include <string>

namespace arkwell::test {

inline std::string Unhex(const std::string& Hex) {
  // OR-ing 0x20 lowercases letters, so both cases of a to f are read. Other characters are not
  // checked.
  auto Nibble = [](char C) { return C <= '9' ? C - '0' : (C | 0x20) - 'a' + 10; };
  std::string Out;
  // Steps two characters at a time; an odd last character is ignored.
  for (size_t I = 0; I + 1 < Hex.size(); I += 2)
    Out.push_back(static_cast<char>(Nibble(Hex[I]) * 16 + Nibble(Hex[I + 1])));
  return Out;
}

inline std::string Hex(const void* Data, size_t Count) {
  static const char Digits[] = "0123456789abcdef";
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  std::string Out;
  for (size_t I = 0; I < Count; ++I) {
    Out.push_back(Digits[P[I] >> 4]);
    Out.push_back(Digits[P[I] & 15]);
  }
  return Out;
}

// Valid only while S lives and is not changed.
inline const uint8_t* Bytes(const std::string& S) { return reinterpret_cast<const uint8_t*>(S.data()); }

}  // namespace arkwell::test
