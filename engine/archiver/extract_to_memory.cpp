// Single entries by name into a caller's stream, buffer or string: ExtractToStream,
// ExtractToBuffer, ExtractToString.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/archiver/aw_exception.h"
#include "engine/archiver/base_archiver.h"
#include "engine/container/dir_manager.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace arkwell {

namespace {

constexpr int32_t NativeFileNotFound = 15;

}  // namespace

// Each of these reads one entry outside the extraction loop; a cancel left over from an
// earlier run must not cut this read short.

void TAWBaseArchiver::ExtractToStream(const AWString& FileName, TStream& Stream) {
  CheckActive();
  int32_t Index = -1;
  if (!FindEntryByName(FileName, Index)) throw EAWException(NativeFileNotFound, {FileName}, this);
  FProgressCancel = false;
  ReadEntryData(Index, Stream, 0, 0);
}

void TAWBaseArchiver::ExtractToBuffer(const AWString& FileName, void* Buffer, int32_t Count,
                                      int64_t StartPosition) {
  CheckActive();
  if (Count < 0 || StartPosition < 0)
    throw Exception(u"ExtractToBuffer: Count and StartPosition must not be negative");
  int32_t Index = -1;
  if (!FindEntryByName(FileName, Index)) throw EAWException(NativeFileNotFound, {FileName}, this);
  const int64_t Size = DMHandle->CDir.GetItemPtr(Index)->UncompressedSize();
  FProgressCancel = false;
  TMemoryStream Decoded;
  ReadEntryData(Index, Decoded, Count, StartPosition);
  int64_t From = 0;
  int64_t Wanted = 0;
  if (Count == 0) {
    // The caller sized Buffer by the entry's size: never copy more, even when corrupted data
    // decoded to more.
    Wanted = std::min(Decoded.Size(), Size);
  } else {
    // The reader leaves the stream on StartPosition within what it kept; an entry that ends
    // before StartPosition gives nothing.
    if (StartPosition >= Size) return;
    From = StartPosition > 0 ? Decoded.Position() : 0;
    Wanted = std::min<int64_t>(Count, Decoded.Size() - From);
  }
  if (Wanted <= 0) return;
  std::memcpy(Buffer, Decoded.Memory() + From, static_cast<size_t>(Wanted));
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
