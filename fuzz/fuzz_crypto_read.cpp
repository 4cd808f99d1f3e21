// Fuzz harness: the classic and AES entry readers with a fixed password. The input becomes
// one entry's content, encrypted with that password (so the reader gets past the password
// check and decrypts), or taken as the raw encrypted data; header fields, the AES block and
// one damaged byte come from the input too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/archiver/arkwell.h"
#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/container/dir_item.h"
#include "fuzz/fuzz_prompts.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/support/zip_writer.h"

namespace {

const arkwell::AWByteString Password = "fuzz-pw";

// Raw inflate of Data, at most 4 MiB out; nothing when the stream is not a whole valid one.
bool Inflate(const std::string& Data, std::string& Out) {
  z_stream Z{};
  if (inflateInit2(&Z, -15) != Z_OK) return false;
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = static_cast<uInt>(Data.size());
  char Buf[16384];
  int R = Z_OK;
  while (R == Z_OK && Out.size() < (4u << 20)) {
    Z.next_out = reinterpret_cast<Bytef*>(Buf);
    Z.avail_out = sizeof Buf;
    R = inflate(&Z, Z_NO_FLUSH);
    Out.append(Buf, sizeof Buf - Z.avail_out);
    if (R == Z_BUF_ERROR && Z.avail_in == 0) break;
  }
  inflateEnd(&Z);
  return R == Z_STREAM_END;
}

std::string ClassicEncrypt(const std::string& Plain, uint8_t CheckByte, uint8_t Seed) {
  arkwell::TClassicKeys Keys;
  arkwell::ClassicInitKeys(Password, Keys);
  std::string Out(arkwell::ClassicHeaderSize + Plain.size(), '\0');
  for (size_t I = 0; I < arkwell::ClassicHeaderSize; ++I) {
    const uint8_t B = I + 1 == arkwell::ClassicHeaderSize ? CheckByte : static_cast<uint8_t>(Seed + I * 37);
    Out[I] = static_cast<char>(arkwell::ClassicEncryptByte(Keys, B));
  }
  for (size_t I = 0; I < Plain.size(); ++I)
    Out[arkwell::ClassicHeaderSize + I] = static_cast<char>(arkwell::ClassicEncryptByte(Keys, static_cast<uint8_t>(Plain[I])));
  return Out;
}

std::string AESEncrypt(const std::string& Plain, int32_t Strength, uint16_t Version, uint16_t Method) {
  arkwell::TAESCryptoTransform T(Strength, Version, Method);
  arkwell::TDirItem Item;
  T.Initialize(arkwell::TCryptoTransformMode::Encryption, Item);
  T.GenerateKey(Password);
  const std::vector<uint8_t> Start = T.GetFileStorageStartBlock();
  std::vector<uint8_t> Cipher(Plain.size());
  if (!Plain.empty())
    T.EncryptBuffer(reinterpret_cast<const uint8_t*>(Plain.data()), 0, static_cast<int32_t>(Plain.size()), Cipher.data(), 0);
  const std::vector<uint8_t> End = T.GetFileStorageEndBlock();
  std::string Out(Start.begin(), Start.end());
  Out.append(Cipher.begin(), Cipher.end());
  Out.append(End.begin(), End.end());
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 4 || Size > (1u << 20)) return 0;
  const uint8_t Mode = Data[0];
  const bool AES = Mode & 0x01;
  const bool Deflated = Mode & 0x08;
  const bool Damage = Mode & 0x10;
  const bool Raw = Mode & 0x20;       // the rest is the encrypted data as stored
  const bool AE1 = Mode & 0x40;
  const bool Descriptor = Mode & 0x80;
  const uint8_t StrengthByte = (Mode >> 1) & 3 ? static_cast<uint8_t>((Mode >> 1) & 3) : Data[1];
  const size_t DamageAt = Data[2] | (Data[3] << 8);
  const std::string Rest(reinterpret_cast<const char*>(Data + 4), Size - 4);

  // The entry's content: the stored bytes, or what they inflate to.
  std::string Content = Rest;
  bool Sound = !Raw && !Damage && (!AES || (StrengthByte >= 1 && StrengthByte <= 3));
  if (Deflated) {
    Content.clear();
    if (!Inflate(Rest, Content)) {
      Content = Rest;  // a bad stream: the reader must fail it
      Sound = false;
    }
  }

  std::string Payload;
  const uint16_t Method = Deflated ? 8 : 0;
  const uint16_t Flags = static_cast<uint16_t>(1 | (Descriptor ? 8 : 0));
  const uint16_t DosTime = static_cast<uint16_t>(0x6000 | Data[1]);
  const uint32_t Crc = crc32(0L, reinterpret_cast<const Bytef*>(Content.data()), static_cast<uInt>(Content.size()));
  if (Raw) {
    Payload = Rest;
  } else if (AES) {
    const int32_t Bits = StrengthByte == 1 ? 128 : StrengthByte == 2 ? 192 : 256;
    Payload = AESEncrypt(Rest, Bits, AE1 ? 1 : 2, Method);
  } else {
    const uint8_t Check = Descriptor ? static_cast<uint8_t>(DosTime >> 8) : static_cast<uint8_t>(Crc >> 24);
    Payload = ClassicEncrypt(Rest, Check, Data[1]);
  }
  if (Damage && !Payload.empty()) Payload[DamageAt % Payload.size()] ^= static_cast<char>(Data[1] | 1);

  arkwell::test::TZipEntry E;
  E.Name = "f.bin";
  E.Data = Content;
  E.Payload = Payload;
  E.Flags = Flags;
  E.DosTime = DosTime;
  if (AES) {
    E.Method = arkwell::AESCompressionMethod;
    E.ExtractVersion = 51;
    const std::string Block = arkwell::test::AesBlock(AE1 ? 1 : 2, StrengthByte, Method);
    E.LocalExtra = Block;
    E.CentralExtra = Block;
    if (!AE1) {
      E.Local.Crc = 0;
      E.Central.Crc = 0;
    }
  } else {
    E.Method = Method;
  }
  arkwell::test::TZipBuilder B;
  B.Add(E);
  const std::string Bytes = B.Build();

  arkwell::TMemoryStream Archive;
  Archive.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Archive.SetPosition(0);
  arkwell::fuzz::TFixedPrompts Prompts(Password);
  arkwell::TArkwell A;
  A.SetPrompts(&Prompts);
  A.SetPassword(Password);
  try {
    A.OpenArchive(Archive, false);
    arkwell::TMemoryStream Out;
    try {
      A.ReadEntryData(0, Out);
    } catch (const arkwell::Exception&) {
      if (Sound) std::abort();  // a sound entry with the right password must read
    }
    // A sound entry reads back exactly; anything else must not crash, whatever it returns.
    if (Sound && (Out.Size() != static_cast<int64_t>(Content.size()) ||
                  (!Content.empty() && std::memcmp(Out.Memory(), Content.data(), Content.size()) != 0)))
      std::abort();
    A.IsFilePasswordValid(u"f.bin", Password);
    A.IsFilePasswordValid(u"f.bin", "other");
    A.CloseArchive();
  } catch (const arkwell::Exception&) {
  }
  return 0;
}
