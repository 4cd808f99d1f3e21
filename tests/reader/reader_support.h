// Shared pieces of the reader tests: an archiver over an in-memory or fixture archive, and
// the expected outcome of one read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/archiver/aw_exception.h"
#include "engine/codecs/crc32.h"
#include "engine/container/dir_manager.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {

inline uint32_t Crc32Of(const std::string& Data) {
  return ~UpdateCrc32(0xFFFFFFFF, Data.data(), static_cast<int32_t>(Data.size()));
}

inline std::string StreamBytes(TMemoryStream& S) {
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

inline std::string DataPath(const std::string& Name) { return std::string(ARKWELL_TEST_DATA) + "/" + Name; }

// An archiver with scripted prompts, reading from memory or from a file.
class TReaderArchiver : public TArkwell {
 public:
  TReaderArchiver() { SetPrompts(&Prompts); }
  ~TReaderArchiver() override { CloseArchive(); }

  void OpenBytes(const std::string& Bytes) {
    FBytes.SetSize(0);
    FBytes.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    FBytes.SetPosition(0);
    OpenArchive(FBytes, false);
  }
  void OpenFile(const std::string& Utf8Path) {
    SetFileName(Utf8ToUtf16(Utf8Path));
    OpenArchive(0x40);
  }
  // The whole entry, or the native error number it raised (0 when none).
  int32_t Read(int32_t Index, std::string& Out) {
    TMemoryStream Dest;
    int32_t Native = 0;
    try {
      ReadEntryData(Index, Dest);
    } catch (const EAWException& E) {
      Native = E.NativeError;
    }
    Out = StreamBytes(Dest);
    return Native;
  }
  std::string ReadOk(int32_t Index) {
    std::string Out;
    EXPECT_EQ(Read(Index, Out), 0) << "entry " << Index;
    return Out;
  }
  TMemoryStream& Bytes() { return FBytes; }

  TScriptedPrompts Prompts;

 private:
  TMemoryStream FBytes;
};

}  // namespace arkwell::test
