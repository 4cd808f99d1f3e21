// Single entries by name into a caller's stream, buffer or string: ExtractToStream,
// ExtractToBuffer, ExtractToString.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/archiver/base_archiver.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// Receives an entry's decoded bytes in order and keeps those of [Start, Start + Count) in the
// caller's buffer; nothing outside it is ever written there. Once the window is full it asks
// the reader to stop, as a cancel does, so that the rest is not decoded.
class TWindowStream : public TStream {
 public:
  TWindowStream(uint8_t* Buffer, int64_t Start, int64_t Count, bool StopWhenFilled,
                bool& StopFlag)
      : FBuffer(Buffer), FStart(Start), FEnd(Start + Count), FStopWhenFilled(StopWhenFilled),
        FStop(StopFlag) {}

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Data, int64_t Count) override {
    if (Count <= 0) return 0;
    const int64_t From = std::max(FStart, FPosition);
    const int64_t To = std::min(FEnd, FPosition + Count);
    if (From < To) {
      std::memcpy(FBuffer + (From - FStart), static_cast<const uint8_t*>(Data) + (From - FPosition),
                  static_cast<size_t>(To - From));
    }
    FPosition += Count;
    if (FStopWhenFilled && FPosition >= FEnd && !Filled) {
      Filled = true;
      FStop = true;
    }
    return Count;
  }
  // Only the block writer's retry moves the position, back to where its block began.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == TSeekOrigin::soBeginning) FPosition = Offset;
    else if (Origin == TSeekOrigin::soCurrent) FPosition += Offset;
    return FPosition;
  }
  void SetSize(int64_t) override {}
  int64_t Size() override { return FPosition; }

  bool Filled = false;  // the window was reached in full and the stop requested

 private:
  uint8_t* FBuffer;
  int64_t FStart;
  int64_t FEnd;
  bool FStopWhenFilled;
  bool& FStop;
  int64_t FPosition = 0;
};

}  // namespace

// Each of these reads one entry outside the extraction loop; a cancel left over from an
// earlier run must not cut this read short.

void TAWBaseArchiver::ExtractToStream(const AWString& FileName, TStream& Stream) {
  CheckActive();
  int32_t Index = -1;
  if (!FindEntryByName(FileName, Index)) throw EAWException(NativeEntryNotFound, {FileName}, this);
  FContext.FProgressCancel = false;
  ReadEntryData(Index, Stream, 0, 0);
}

void TAWBaseArchiver::ExtractToBuffer(const AWString& FileName, void* Buffer, int32_t Count,
                                      int64_t StartPosition) {
  CheckActive();
  if (Count < 0 || StartPosition < 0)
    throw Exception(u"ExtractToBuffer: Count and StartPosition must not be negative");
  int32_t Index = -1;
  if (!FindEntryByName(FileName, Index)) throw EAWException(NativeEntryNotFound, {FileName}, this);
  // Count 0: the caller sized Buffer by the entry's size, so never more than that is copied,
  // even when corrupted data decodes to more.
  const int64_t Size = DMHandle->CDir.GetItemPtr(Index)->UncompressedSize();
  const int64_t Wanted = Count == 0 ? Size : Count;
  if (Count != 0 && StartPosition >= Size) return;
  FContext.FProgressCancel = false;
  // Count 0 decodes and checks the whole entry; a range stops once it is filled, without a
  // verdict on the rest (a range that reaches the entry's end gets the full check).
  TWindowStream Window(static_cast<uint8_t*>(Buffer), Count == 0 ? 0 : StartPosition, Wanted,
                       Count != 0, FContext.FProgressCancel);
  ReadEntryData(Index, Window, 0, 0);
  if (Window.Filled) FContext.FProgressCancel = false;
}

void TAWBaseArchiver::ExtractToString(const AWString& FileName, AWString& Text) {
  TMemoryStream Decoded;
  ExtractToStream(FileName, Decoded);
  std::string_view Bytes(reinterpret_cast<const char*>(Decoded.Memory()),
                         static_cast<size_t>(Decoded.Size()));
  if (IsValidUtf8(Bytes)) {
    if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
    Text = Utf8ToUtf16(Bytes);
  } else {
    Text = AnsiToUtf16(Bytes);
  }
}

}  // namespace arkwell
