// Shared pieces of the reader tests: an archiver over an in-memory or fixture archive, and
// the expected outcome of one read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/core/crc32.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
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

// The message of native error 8 (an archiver without a name) with its cause after the text.
inline std::string CorruptMessage(const std::string& Cause) {
  return "Invalid size or check sum of file or unsupported compression format: " + Cause +
         " - Native error: 00008";
}

// A stream that stops giving bytes at Limit (a failing disk, a file cut short).
class TShortStream : public TMemoryStream {
 public:
  int64_t Limit = INT64_MAX;
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t Left = std::max<int64_t>(0, Limit - Position());
    return TMemoryStream::Read(Buffer, std::min(Count, Left));
  }
};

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
  // The whole entry, or the native error number it raised (0 when none); Message keeps the
  // error's text.
  int32_t Read(int32_t Index, std::string& Out) {
    TMemoryStream Dest;
    int32_t Native = 0;
    Message.clear();
    try {
      ReadEntryData(Index, Dest);
    } catch (const EAWException& E) {
      Native = E.NativeError;
      Message = Utf16ToUtf8(E.Message());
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
  std::string Message;  // UTF-8, of the last Read's error; empty when it raised none

 private:
  TMemoryStream FBytes;
};

}  // namespace arkwell::test
