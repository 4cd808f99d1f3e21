// TFileStream on Windows: CreateFile with the mode word's access and sharing.
#include "platform/file_stream.h"

#include <windows.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/os_internal.h"
#include "platform/win32/win32_names.h"

namespace arkwell {

namespace {

// The low two bits of the mode word select read, write or read-write; both bits set is invalid.
constexpr uint16_t AccessMask = 0x0003;
// Bits 4 to 7 carry the sharing mode, which ShareFlags compares as a whole.
constexpr uint16_t ShareMask = 0x00F0;
// Each ReadFile or WriteFile call moves at most 1<<30 bytes, which keeps the count within a DWORD.
// Callers get a short count and loop.
constexpr int64_t MaxTransfer = 1 << 30;

// fmCreate is tested as a whole bit pattern, so a mode that only partly overlaps it is not a
// create.
bool IsCreate(uint16_t Mode) { return (Mode & fmCreate) == fmCreate; }
HANDLE H(intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }

// Maps the mode's sharing to what other openers may do. Unknown values fall to read-and-write
// sharing, and delete sharing is never granted.
DWORD ShareFlags(uint16_t Share) {
  switch (Share) {
    case fmShareExclusive:
      return 0;
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    default:  // compatibility and deny-none
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

AWString LastErrorText() { return detail::SystemErrorText(detail::LastSystemError()); }

}  // namespace

TFileStream::TFileStream(const AWString& FileName, uint16_t Mode)
    : FFileName(FileName), FMode(Mode), FHandle(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {
  const bool Create = IsCreate(Mode);
  // A create always opens read-write and ignores the access bits in Mode.
  const uint16_t Access = Create ? fmOpenReadWrite : (Mode & AccessMask);
  if (Access == AccessMask) {
    if (Create) throw EFCreateError(FileName, u"Invalid file mode");
    throw EFOpenError(FileName, u"Invalid file mode");
  }
  const DWORD Desired = Access == fmOpenRead    ? GENERIC_READ
                        : Access == fmOpenWrite ? GENERIC_WRITE
                                                : GENERIC_READ | GENERIC_WRITE;
  const std::wstring Sys = detail::SysName(FileName);
  // Windows refuses to write a read-only file; Wine run by root would not, so check first.
  const DWORD Attr = GetFileAttributesW(Sys.c_str());
  // A read-only file is refused up front with access denied; folders are not checked here.
  if (Access != fmOpenRead && Attr != INVALID_FILE_ATTRIBUTES && (Attr & FILE_ATTRIBUTE_READONLY) != 0 &&
      (Attr & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const AWString Reason = detail::SystemErrorText(ERROR_ACCESS_DENIED);
    if (Create) throw EFCreateError(FileName, Reason);
    throw EFOpenError(FileName, Reason);
  }
  // CREATE_ALWAYS empties an existing file, while a plain open needs the file to exist already.
  const HANDLE Handle = CreateFileW(Sys.c_str(), Desired, ShareFlags(Mode & ShareMask), nullptr,
                                    Create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) {
    if (Create) throw EFCreateError(FileName, LastErrorText());
    throw EFOpenError(FileName, LastErrorText());
  }
  FHandle = reinterpret_cast<intptr_t>(Handle);
}

// Returns nullptr rather than throwing when the file exists or cannot be made, so callers can try
// another name. The new stream takes ownership of the handle.
std::unique_ptr<TFileStream> TFileStream::CreateNew(const AWString& FileName, uint16_t Share) {
  const std::wstring Sys = detail::SysName(FileName);
  const HANDLE Handle = CreateFileW(Sys.c_str(), GENERIC_READ | GENERIC_WRITE, ShareFlags(Share & ShareMask), nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<TFileStream>(
      new TFileStream(FileName, fmCreate | (Share & ShareMask), reinterpret_cast<intptr_t>(Handle)));
}

// Closes only a valid handle; FHandle starts as INVALID_HANDLE_VALUE until an open succeeds.
TFileStream::~TFileStream() {
  if (H(FHandle) != INVALID_HANDLE_VALUE) CloseHandle(H(FHandle));
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  DWORD Got = 0;
  if (!ReadFile(H(FHandle), Buffer, static_cast<DWORD>(std::min(Count, MaxTransfer)), &Got, nullptr)) {
    const DWORD Err = GetLastError();
    // End of file and a closed pipe both read as zero bytes, the usual end-of-data signal, not an
    // error.
    if (Err == ERROR_HANDLE_EOF || Err == ERROR_BROKEN_PIPE) return 0;
    throw EReadError(u"Cannot read from \"" + FFileName + u"\". " + detail::SystemErrorText(static_cast<int>(Err)));
  }
  return Got;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  DWORD Put = 0;
  if (!WriteFile(H(FHandle), Buffer, static_cast<DWORD>(std::min(Count, MaxTransfer)), &Put, nullptr)) {
    const DWORD Err = GetLastError();
    EWriteError E(u"Cannot write to \"" + FFileName + u"\". " + detail::SystemErrorText(static_cast<int>(Err)));
    // DiskFull lets callers tell a full volume or quota apart from other write failures.
    E.DiskFull = Err == ERROR_DISK_FULL || Err == ERROR_HANDLE_DISK_FULL;
    throw E;
  }
  return Put;
}

// Returns the new absolute position; Seek(0, soCurrent) is how SetSize learns the current one.
int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const DWORD Method = Origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                       : Origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                          : FILE_END;
  LARGE_INTEGER Distance;
  Distance.QuadPart = Offset;
  LARGE_INTEGER NewPos;
  if (!SetFilePointerEx(H(FHandle), Distance, &NewPos, Method)) {
    const int Err = detail::LastSystemError();
    throw EOSError(u"Cannot seek in \"" + FFileName + u"\". " + detail::SystemErrorText(Err), Err);
  }
  return NewPos.QuadPart;
}

// Moves the pointer to NewSize and cuts the file there. The error is captured before the restoring
// seek, which could overwrite it. For example, at position 100, SetSize(40) truncates and then
// seeks back to 100, past the new end.
void TFileStream::SetSize(int64_t NewSize) {
  const int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
  Seek(NewSize, TSeekOrigin::soBeginning);
  const bool Ok = SetEndOfFile(H(FHandle));
  const int Err = detail::LastSystemError();
  // The position stays where it was, as it does with ftruncate(2).
  Seek(Pos, TSeekOrigin::soBeginning);
  if (!Ok) throw EOSError(u"Cannot set the size of \"" + FFileName + u"\". " + detail::SystemErrorText(Err), Err);
}

// Reads the size from the handle, independent of the current position.
int64_t TFileStream::Size() {
  LARGE_INTEGER S;
  if (!GetFileSizeEx(H(FHandle), &S)) {
    const int Err = detail::LastSystemError();
    throw EOSError(u"Cannot get the size of \"" + FFileName + u"\". " + detail::SystemErrorText(Err), Err);
  }
  return S.QuadPart;
}

// Returns false when the flush fails and never throws.
bool TFileStream::Flush() { return ::FlushFileBuffers(H(FHandle)) != 0; }

}  // namespace arkwell
