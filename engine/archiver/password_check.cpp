// Passwords against entries: the reader's password loop, which tries every encoding of the
// password, and IsFilePasswordValid, the same check asking nobody.
#include <exception>
#include <vector>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/entry_read_state.h"
#include "engine/archiver/scoped_value.h"
#include "engine/codecs/entry_decoder.h"
#include "engine/codecs/null_stream.h"
#include "engine/codecs/transfer_control.h"
#include "engine/container/byte_cursor.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "engine/crypto/secure_memory.h"
#include "platform/wipe_text.h"

namespace arkwell {

namespace {

bool SamePassword(const AWByteString& A, const AWByteString& B) {
  return A.size() == B.size() && ConstantTimeEqual(A.data(), B.data(), A.size());
}

// Puts the archiver's password and its candidates back on every exit and wipes the copies
// kept meanwhile.
class TPasswordSwap {
 public:
  TPasswordSwap(TSecureString& Target, TAWPasswordCandidates& Candidates, const AWByteString& Value)
      : FTarget(Target), FCandidates(Candidates) {
    FSaved.Swap(FTarget);
    FTarget.Assign(Value);
    FCandidates.Swap(FSavedCandidates);
  }
  ~TPasswordSwap() {
    FTarget.Wipe();
    FTarget.Swap(FSaved);
    FCandidates.Swap(FSavedCandidates);
  }
  TPasswordSwap(const TPasswordSwap&) = delete;
  TPasswordSwap& operator=(const TPasswordSwap&) = delete;

 private:
  TSecureString& FTarget;
  TSecureString FSaved;
  TAWPasswordCandidates& FCandidates;
  TAWPasswordCandidates FSavedCandidates;
};

}  // namespace

void TAWBaseArchiver::CheckEntryPassword(TEntryReadState& S) {
  const int64_t Start = S.Source->Position();
  // Only a password given for this entry is called wrong; one kept from an earlier entry
  // simply does not fit this one.
  bool Asked = false;
  for (;;) {
    // A classic entry without a password asks before trying. When nobody may be asked it is
    // tried all the same, so that the stream and keys stand on the data decoded with it.
    const bool AskFirst = !S.Transform && FPassword.Empty() && !FContext.FSuppressPasswordEvent;
    const bool Ok = !AskFirst && OpenWithPasswordCandidates(S, Start);
    if (FContext.FSuppressPasswordEvent || Ok) return;
    TScopedValue<bool> Rejected(FContext.FPasswordRejected, Asked);
    // The event takes a plain string: it gets a copy, which is wiped once kept.
    AWByteString Given = FPassword.Bytes();
    DoPassword(AWString(S.Item->Name()), Given, FContext.FSkipFile);
    FPassword.Assign(Given);
    WipeText(Given);
    if (FContext.FSkipFile) return;
    Asked = true;
  }
}

bool TAWBaseArchiver::OpenWithPasswordCandidates(TEntryReadState& S, int64_t Start) {
  const std::vector<AWByteString>& Candidates = FPasswordCandidates.For(FPassword.Bytes());
  std::vector<size_t> Passed;
  for (size_t I = 0; I < Candidates.size(); ++I)
    if (OpenEntryCipher(S, Start, Candidates[I])) Passed.push_back(I);
  if (Passed.empty()) {
    if (Candidates.size() > 1) OpenEntryCipher(S, Start, Candidates[0]);
    return false;
  }
  // A wrong password passes the header check 1 time in 256 (classic) or 65 536 (AES). When
  // more than one encoding passes, the whole entry decides, before a byte goes anywhere.
  size_t Chosen = Passed[0];
  if (Passed.size() > 1) {
    for (size_t I : Passed)
      if (PasswordDecodesEntry(S, Start, Candidates[I])) {
        Chosen = I;
        break;
      }
  }
  if (Passed.size() > 1 || Chosen != Candidates.size() - 1) OpenEntryCipher(S, Start, Candidates[Chosen]);
  FPasswordCandidates.Prefer(Chosen);
  return true;
}

bool TAWBaseArchiver::OpenEntryCipher(TEntryReadState& S, int64_t Start, const AWByteString& Password) {
  TStream& Source = *S.Source;
  Source.SetPosition(Start);
  if (S.Transform) {
    AWByteString Held = S.Transform->GetPassword();
    const bool Same = SamePassword(Held, Password);
    WipeText(Held);
    // Keys for a new password are derived once, from the salt the start block brings.
    if (!Same) S.Transform->GenerateKey(Password);
    S.Transform->LoadFileStorageStartBlock(Source, 0);
    return S.Transform->CheckPassword(Password, *S.Item);
  }
  return CheckClassicHeader(Source, Password, S.ClassicKeys, S.Local.crc32, S.Local.lastModTime,
                            S.Local.genPurposeFlag);
}

bool TAWBaseArchiver::PasswordDecodesEntry(const TEntryReadState& S, int64_t Start, const AWByteString& Password) {
  TNullStream Sink;
  TEntryReadState T;
  T.Source = S.Source;
  T.Dest = &Sink;
  T.Item = S.Item;
  T.Encrypted = true;
  T.Local = S.Local;
  T.CompSize = S.CompSize;
  T.UncompSize = S.UncompSize;
  if (S.Transform) T.Transform = MakeAESReader(*S.Item, Password);
  if (!OpenEntryCipher(T, Start, Password)) return false;
  // Nothing is reported and nothing can cancel it: it only decides which password is right.
  TQuietTransfer Quiet;
  return TransferEntryData(T, Quiet, false) && T.OutTotal == T.UncompSize && EntryDataChecksOut(T);
}

bool TAWBaseArchiver::IsFilePasswordValid(const AWString& FileName, const AWByteString& Password) {
  CheckActive();
  TAWArchiveItem F;
  if (!FindFirst(FileName, F, DefaultSearchAttr, AWString()))
    throw EAWException(NativeEntryNotFound, {FileName}, this);
  const int32_t Index = F.Handle.ItemNo;
  const TDirItem Item = DMHandle->CDir.GetItem(Index);
  if ((Item.CentralDir.genPurposeFlag & 1) == 0) return true;

  TStream& Source = *FCompressedStream;
  Source.SetPosition(Item.LocalHeaderOffset());
  uint8_t Raw[LocalFileHeaderSize];
  Source.ReadBuffer(Raw, LocalFileHeaderSize);
  TByteReader R(Raw, sizeof Raw);
  const TAWLocalFileHeader Local = ReadLocalFileHeader(R);
  Source.Seek(static_cast<int64_t>(Local.nameLength) + Local.extraLength, TSeekOrigin::soCurrent);
  if (!DecodesMethod(Item.CompressionMethod)) return false;
  if (!IsAESEntry(Item) && Item.AWEncryptionAlgorithm != caPkzipClassic) return false;  // an AES version this reader cannot decrypt

  // The quick check, in every encoding of Password; the directory's CRC and time stand for
  // the local header's.
  TEntryReadState S;
  S.Source = &Source;
  S.Item = &Item;
  S.Local = Local;
  S.Local.crc32 = Item.CentralDir.crc32;
  S.Local.lastModTime = Item.CentralDir.lastModTime;
  S.Local.genPurposeFlag = Item.CentralDir.genPurposeFlag;
  TAWPasswordCandidates Encodings;
  const std::vector<AWByteString>& Candidates = Encodings.For(Password);
  if (IsAESEntry(Item)) S.Transform = MakeAESReader(Item, Candidates[0]);
  const int64_t Start = Source.Position();
  bool Passed = false;
  for (const AWByteString& Candidate : Candidates) Passed = OpenEntryCipher(S, Start, Candidate) || Passed;
  if (!Passed) return false;

  // The quick check lets a wrong password through now and then; decoding the whole entry
  // with it, without asking anybody, settles it.
  TScopedValue<bool> Quiet(FContext.FSuppressPasswordEvent, true);
  TPasswordSwap Swap(FPassword, FPasswordCandidates, Password);
  try {
    if (!Item.IsFolder()) {
      TNullStream Sink;
      ReadEntryData(Index, Sink);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace arkwell
