// The per-chunk decoding step of the entry reader.
#include "engine/codecs/decode_chunk.h"

#include <algorithm>

#include "engine/archiver/base_archiver.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/crc32.h"
#include "engine/codecs/crypto_transform.h"
#include "engine/codecs/inflate_stream.h"
#include "engine/codecs/write_chunk.h"
#include "engine/container/dir_item.h"

namespace arkwell {

bool ProgressCancelled(TAWBaseArchiver& A, const TDirItem& Item) {
  if (!A.FProgressEnabled) return false;
  const double Max = A.FProgressMax > 0 ? static_cast<double>(A.FProgressMax) : 1.0;
  const double Fraction = static_cast<double>(A.FProgress) / Max;
  A.DoFileProgress(Item.Name, Fraction * 100, Item.Operation, ppProcess, A.FProgressCancel);
  if (A.FProgressCancel) return true;
  const double Files = A.FProcessedFileCount > 0 ? A.FProcessedFileCount : 1;
  A.DoOverallProgress((Fraction + A.FProcessedFileNo) / Files * 100, Item.Operation, ppProcess,
                      A.FProgressCancel);
  return A.FProgressCancel;
}

namespace {

bool ProgressCancelled(TDecodeChunkState& S) { return ProgressCancelled(*S.Archiver, *S.Item); }

void Decrypt(TDecodeChunkState& S) {
  const auto Length = static_cast<int32_t>(S.ChunkLength);
  if (S.Transform)
    S.Transform->DecryptBuffer(S.Input, 0, Length, S.Input, 0);
  else if (S.ClassicKeys)
    ClassicDecryptBuffer(*S.ClassicKeys, S.Input, static_cast<size_t>(Length));
}

// Stored data goes out straight from the chunk, in pieces so that progress comes often.
bool CopyStored(TDecodeChunkState& S) {
  TAWBaseArchiver& A = *S.Archiver;
  int64_t P = 0;
  while (P < S.ChunkLength) {
    const auto N = static_cast<int32_t>(std::min<int64_t>(S.ChunkLength - P, StoredPieceSize));
    const uint8_t* Piece = S.Input + P;
    S.Produced += N;
    S.Crc = UpdateCrc32(S.Crc, Piece, N);
    P += N;
    A.FProgress = S.ReadBefore + P;
    if (ProgressCancelled(S)) return true;
    if (!WriteChunk(A, *S.Dest, Piece, N)) return true;
  }
  return true;
}

// One output buffer per entry: the whole entry plus a byte when its size is known and small
// (so a sound entry ends in one pass and an overlong one is seen), else a full chunk.
void EnsureOutput(TDecodeChunkState& S) {
  if (S.Output) return;
  constexpr int64_t Least = 4096;
  constexpr auto Chunk = static_cast<int64_t>(DecodeChunkSize);
  int64_t Size = Chunk;
  if (S.OutputLimit >= 0 && S.OutputLimit < Chunk) Size = std::max<int64_t>(S.OutputLimit + 1, Least);
  S.OutputSize = static_cast<size_t>(Size);
  S.Output.reset(new uint8_t[S.OutputSize]);
}

bool Inflate(TDecodeChunkState& S) {
  TAWBaseArchiver& A = *S.Archiver;
  TInflateStream& Z = *S.Inflate;
  // The stream inserts the zlib header in front of the entry's first chunk itself.
  Z.SetInput(S.Input, static_cast<size_t>(S.ChunkLength));
  EnsureOutput(S);
  const uint64_t Start = Z.TotalOut();
  for (;;) {
    A.FProgress = static_cast<int64_t>(Z.TotalOut());
    if (ProgressCancelled(S)) break;
    size_t Produced = 0;
    const TInflateResult R = Z.Inflate(S.Output.get(), S.OutputSize, Produced);
    if (R == irError) return false;
    if (Produced > 0) {
      if (!WriteChunk(A, *S.Dest, S.Output.get(), static_cast<int32_t>(Produced))) break;
      S.Crc = UpdateCrc32(S.Crc, S.Output.get(), static_cast<int32_t>(Produced));
    }
    if (R == irInputEnd || R == irStreamEnd) break;
    if (S.OutputLimit >= 0 && Z.TotalOut() > static_cast<uint64_t>(S.OutputLimit)) break;
    if (Produced < S.OutputSize && Z.InputLeft() == 0) break;
  }
  S.Produced = static_cast<int64_t>(Z.TotalOut() - Start);
  return true;
}

}  // namespace

bool DecodeChunk(TDecodeChunkState& S) {
  S.Produced = 0;
  if (S.ChunkLength <= 0) return false;
  Decrypt(S);
  if (S.Item->CompressionMethod == 0) return CopyStored(S);
  return Inflate(S);
}

}  // namespace arkwell
