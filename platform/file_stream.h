// File streams opened with the file-mode word: access in the low two bits, sharing in bits
// 4..6, and the value fmCreate to create (or truncate) the file.
#pragma once

#include <cstdint>
#include <memory>

#include "stream.h"

namespace arkwell {

constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
 public:
  // fmCreate (optionally or'ed with a sharing value) creates the file or truncates an existing
  // one and opens it for reading and writing; other words open an existing file. Failures
  // raise EFCreateError / EFOpenError naming the file and the system's reason.
  TFileStream(const AWString& FileName, uint16_t Mode);
  ~TFileStream() override;

  // A file that did not exist, made now and opened for reading and writing with Share's
  // sharing; nullptr when anything is in the way (a file or folder of that name) or it cannot
  // be made. It never opens or truncates an existing file, so asking costs no separate check.
  static std::unique_ptr<TFileStream> CreateNew(const AWString& FileName, uint16_t Share);

  // A stream over a handle the platform layer opened (read and write access), which it then
  // owns; FileName is the name it shows in messages.
  static std::unique_ptr<TFileStream> Adopt(const AWString& FileName, intptr_t Handle) {
    return std::unique_ptr<TFileStream>(new TFileStream(FileName, fmCreate | fmShareExclusive, Handle));
  }

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override;
  AWString Name() const override { return FFileName; }

  const AWString& FileName() const { return FFileName; }
  uint16_t Mode() const { return FMode; }
  // The system handle: a file descriptor on POSIX, a HANDLE on Windows.
  intptr_t Handle() const { return FHandle; }
  // Flushes the system's buffers for this file to the disk.
  bool Flush();

 private:
  // Adopts a handle CreateNew or Adopt opened.
  TFileStream(const AWString& FileName, uint16_t Mode, intptr_t Handle)
      : FFileName(FileName), FMode(Mode), FHandle(Handle) {}

  AWString FFileName;
  uint16_t FMode;
  intptr_t FHandle;
  // POSIX: the stream's own position. Reads and writes are positioned (pread/pwrite), so
  // asking for or moving the position costs no system call. Windows uses the handle's.
  int64_t FPosition = 0;
};

}  // namespace arkwell
