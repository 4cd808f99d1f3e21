/*
 * Implements the shared TStream helpers on top of the virtual Read, Write and Seek, plus the
 * vector-backed TMemoryStream. ReadBuffer and WriteBuffer loop over partial transfers and treat a
 * step that moves no bytes as an error, naming the stream when it has a name. TMemoryStream keeps
 * its position apart from its data size: Seek may go past the end, Read there returns 0, and Write
 * there grows the vector and zero-fills the gap.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace arkwell {

namespace {

AWString ShortReadMessage(const TStream& S) {
  const AWString Name = S.Name();
  if (Name.empty()) return u"Stream read error: unexpected end of data";
  return u"Stream read error in \"" + Name + u"\": unexpected end of file";
}

AWString ShortWriteMessage(const TStream& S) {
  const AWString Name = S.Name();
  if (Name.empty()) return u"Stream write error";
  return u"Stream write error in \"" + Name + u"\"";
}

}  // namespace

// Finds the end by seeking to it, then restores the old position. For example, at position 10 in a
// 50-byte stream it returns 50 and leaves the position at 10.
int64_t TStream::Size() {
  const int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t End = Seek(0, TSeekOrigin::soEnd);
  Seek(Pos, TSeekOrigin::soBeginning);
  return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  auto* P = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t Got = Read(P, Count);
    if (Got <= 0) throw EReadError(ShortReadMessage(*this));
    P += Got;
    Count -= Got;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  auto* P = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t Put = Write(P, Count);
    if (Put <= 0) throw EWriteError(ShortWriteMessage(*this));
    P += Put;
    Count -= Put;
  }
}

// A Count of 0 rewinds Source and takes its whole size. The buffer is at most 1 MiB and smaller
// for short copies. A 2.5 MiB copy runs in blocks of 1, 1 and 0.5 MiB.
int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  constexpr int64_t BlockSize = 1 << 20;
  std::vector<uint8_t> Block(static_cast<size_t>(std::min(Count, BlockSize)));
  const int64_t Total = Count;
  while (Count > 0) {
    const int64_t N = std::min(Count, BlockSize);
    Source.ReadBuffer(Block.data(), N);
    WriteBuffer(Block.data(), N);
    Count -= N;
  }
  return Total;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t Size = static_cast<int64_t>(FData.size());
  if (Count <= 0 || FPosition >= Size) return 0;
  const int64_t N = std::min(Count, Size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // For example, writing 2 bytes at position 8 of a 5-byte stream gives size 10, with bytes 5 to 7
  // zero.
  const int64_t End = FPosition + Count;
  if (End > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(End));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = 0;
  if (Origin == TSeekOrigin::soCurrent) Base = FPosition;
  if (Origin == TSeekOrigin::soEnd) Base = static_cast<int64_t>(FData.size());
  const int64_t Pos = Base + Offset;
  if (Pos < 0) throw EStreamError(u"Stream seek error: position before the start");
  FPosition = Pos;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(u"Stream size error: negative size");
  FData.resize(static_cast<size_t>(NewSize));
  // Truncating below the position pulls the position back to the new end.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

// Replaces the contents with all of Source from its start and rewinds this stream.
void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  const int64_t N = Source.Size();
  FData.resize(static_cast<size_t>(N));
  Source.ReadBuffer(FData.data(), N);
  FPosition = 0;
}

// Writes all the data at Dest's current position, whatever this stream's own position is.
void TMemoryStream::SaveToStream(TStream& Dest) {
  Dest.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

}  // namespace arkwell
