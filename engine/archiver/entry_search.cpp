// Entry search: FindFirst/FindNext over the open archive's directory, the per-entry mask test,
// tagging for the bulk operations and the name lookup of the single-entry operations.
#include <algorithm>
#include <cstdint>

#include "engine/archiver/base_archiver.h"
#include "engine/archiver/masks.h"
#include "engine/container/dir_manager.h"
#include "platform/paths.h"

namespace arkwell {

namespace {

AWString Backslashed(AWString S) {
  std::replace(S.begin(), S.end(), u'/', u'\\');
  return S;
}

// Where the file-name part of a "\" form name starts: after the last "\" or ":".
size_t NameStartOf(const AWString& S) {
  const size_t P = S.find_last_of(u"\\:");
  return P == AWString::npos ? 0 : P + 1;
}

AWString LowerAscii(AWString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + (u'a' - u'A'));
  return S;
}

// The folder a name or mask lives in, for searches that do not recurse: "\" form, up to and
// including the last "\" or ":", ASCII letters folded.
AWString FolderKey(const AWString& Name) {
  AWString S = Backslashed(Name);
  return LowerAscii(S.substr(0, NameStartOf(S)));
}

AWString MaskText(const TInternalSearchRec& H) {
  return AWString(H.CFindMask.data(),
                  std::find(H.CFindMask.begin(), H.CFindMask.end(), u'\0') - H.CFindMask.begin());
}

// The entry's attributes as searches and listings see them: a folder known only by its
// trailing "/" has the folder attribute too.
uint32_t SearchAttributes(const TDirItem& Item) {
  return Item.IsFolder() ? Item.CentralDir.externalAttr | 0x10u : Item.CentralDir.externalAttr;
}

void FillResult(const TDirItem& Item, TAWArchiveItem& F) {
  // The "\\" form, split after the last "\\" (or "/") or ":"; assigned in place, since a
  // listing fills the same result once per entry.
  std::u16string_view Name = Item.Name();
  if (!Name.empty() && (Name.back() == u'/' || Name.back() == u'\\')) Name.remove_suffix(1);
  const size_t P = Name.find_last_of(u"/\\:");
  const size_t Split = P == std::u16string_view::npos ? 0 : P + 1;
  F.FileName.assign(Name.substr(Split));
  F.StoredPath.assign(Name.substr(0, Split));
  std::replace(F.StoredPath.begin(), F.StoredPath.end(), u'/', u'\\');
  F.CompressedSize = Item.CompressedSize();
  F.UncompressedSize = Item.UncompressedSize();
  F.CompressionRate = 100;
  if (F.UncompressedSize > 0) {
    F.CompressionRate = (1 - static_cast<double>(F.CompressedSize) / static_cast<double>(F.UncompressedSize)) * 100;
    if (F.CompressionRate < 0) F.CompressionRate = 0;
  }
  const TAWZipCentralDir& D = Item.CentralDir;
  F.Encrypted = (D.genPurposeFlag & 1) != 0;
  F.LastModFileDate = D.lastModDate;
  F.LastModFileTime = D.lastModTime;
  F.CRC = static_cast<int32_t>(D.crc32);
  F.ExternalFileAttributes = SearchAttributes(Item);
  F.Comment.assign(Item.Comment());
}

}  // namespace

bool TAWBaseArchiver::FindFirst(const AWString& FileMask, TAWArchiveItem& F, int32_t SearchAttr,
                                const AWString& ExclusionMask) {
  AWString Mask = FileMask;
  if (FOptions->StorePath() != spFullPathWithDrive) Mask.erase(0, ExtractFileDrive(Mask).size());
  std::replace(Mask.begin(), Mask.end(), u'\\', u'/');
  // A mask that does not fit the search record would match something other than what was
  // asked for if it were cut short, so it matches nothing.
  if (Mask.size() >= F.Handle.CFindMask.size()) return false;
  TInternalSearchRec H;
  std::copy(Mask.begin(), Mask.end(), H.CFindMask.begin());
  H.ExclusionMask = ExclusionMask;
  H.UseProperties = false;
  H.FWildCards = Mask.find_first_of(u"*?") != AWString::npos;
  H.FFindAttr = SearchAttr;
  H.ItemNo = 0;
  // F keeps its old contents when nothing is found.
  TAWArchiveItem Probe;
  Probe.Handle = std::move(H);
  if (!FindNextMatch(Probe)) return false;
  F = std::move(Probe);
  return true;
}

bool TAWBaseArchiver::FindFirst(TAWArchiveItem& F) {
  TAWArchiveItem Probe;
  Probe.Handle.UseProperties = true;
  Probe.Handle.FFindAttr = FOptions->SearchAttr();
  Probe.Handle.ItemNo = 0;
  if (!FindNextMatch(Probe)) return false;
  F = std::move(Probe);
  return true;
}

bool TAWBaseArchiver::FindNext(TAWArchiveItem& F) {
  // A miss leaves the handle past the last hit, so later calls keep missing.
  if (F.Handle.ItemNo < INT32_MAX) ++F.Handle.ItemNo;
  return FindNextMatch(F);
}

bool TAWBaseArchiver::FindNextMatch(TAWArchiveItem& F) {
  if (!DMHandle) return false;
  TAWDirArray& Dir = DMHandle->CDir;
  const int32_t Count = Dir.Count();
  TInternalSearchRec& H = F.Handle;
  if (H.ItemNo < 0) H.ItemNo = 0;
  const bool Recurse = FOptions->Recurse();
  // The property-driven form has no single mask to do an exact lookup with: it always scans,
  // and without Recurse each file mask keeps to its own folder (see EntryMatchesSearch).
  if (H.UseProperties || H.FWildCards || Recurse) {
    const AWString MaskFolder = H.UseProperties ? AWString() : FolderKey(MaskText(H));
    for (int32_t I = H.ItemNo; I < Count; ++I) {
      const TDirItem& Item = *Dir.GetItemPtr(I);
      if (Item.Name().empty()) continue;  // nothing to match against
      if (!Recurse && !H.UseProperties) {
        AWString Name(Item.Name());
        if (Name.back() == u'/') Name.pop_back();
        if (FolderKey(Name) != MaskFolder) continue;
      }
      if (!EntryMatchesSearch(I, F)) continue;
      if (!AttributesAllowed(SearchAttributes(Item), H.FFindAttr)) continue;
      H.ItemNo = I;
      FillResult(Item, F);
      return true;
    }
    return false;
  }
  // An exact name: the index answers, regardless of attributes and exclusions.
  int32_t Index = -1;
  if (!Dir.FileExists(MaskText(H), Index) || Index < H.ItemNo) return false;
  H.ItemNo = Index;
  FillResult(*Dir.GetItemPtr(Index), F);
  return true;
}

bool TAWBaseArchiver::EntryMatchesSearch(int32_t Index, const TAWArchiveItem& F) {
  const TDirItem& Item = *DMHandle->CDir.GetItemPtr(Index);
  const TInternalSearchRec& H = F.Handle;
  if (H.UseProperties) {
    const AWString Name = Backslashed(AWString(Item.Name()));
    AWString NameFolder;
    if (!FOptions->Recurse()) {
      AWString Trimmed = Name;
      if (!Trimmed.empty() && Trimmed.back() == u'\\') Trimmed.pop_back();
      NameFolder = FolderKey(Trimmed);
    }
    bool Result = false;
    for (const AWString& Mask : FFileMasks) {
      if (!FOptions->Recurse() && FolderKey(Mask) != NameFolder) continue;
      if (!MatchesMask(Name, Mask)) continue;
      Result = true;
      for (const AWString& Exclusion : FExclusionMasks)
        if (MatchesMask(Name, Exclusion)) return false;
    }
    return Result;
  }
  std::u16string_view Name = Item.Name();
  if (!Name.empty() && (Name.back() == u'\\' || Name.back() == u'/')) Name.remove_suffix(1);
  const std::u16string_view Mask(H.CFindMask.data(),
                                 std::find(H.CFindMask.begin(), H.CFindMask.end(), u'\0') - H.CFindMask.begin());
  bool Match = MatchesMask(Name, Mask);
  if (!Match) {
    // "a.txt" also finds "docs/a.txt": the mask is tried on the file-name part alone.
    const AWString Back = Backslashed(AWString(Name));
    Match = MatchesMask(std::u16string_view(Back).substr(NameStartOf(Back)), Mask);
  }
  if (Match && MatchesMask(Name, H.ExclusionMask)) return false;
  return Match;
}

void TAWBaseArchiver::TagFilesByMask(const AWString& FileMask, int32_t SearchAttr, const AWString& ExclusionMask) {
  if (!DMHandle) return;
  TAWDirArray& Dir = DMHandle->CDir;
  Dir.ClearTags();
  TAWArchiveItem F;
  for (bool Hit = FindFirst(FileMask, F, SearchAttr, ExclusionMask); Hit; Hit = FindNext(F))
    Dir.GetItemPtr(F.Handle.ItemNo)->Tagged = true;
}

void TAWBaseArchiver::TagFilesByProperties() {
  if (!DMHandle) return;
  TAWDirArray& Dir = DMHandle->CDir;
  Dir.ClearTags();
  TAWArchiveItem F;
  for (bool Hit = FindFirst(F); Hit; Hit = FindNext(F)) Dir.GetItemPtr(F.Handle.ItemNo)->Tagged = true;
}

bool TAWBaseArchiver::FindEntryByName(const AWString& Name, int32_t& Index) {
  if (!DMHandle) return false;
  if (DMHandle->CDir.FileExists(Name, Index)) return true;
  TAWArchiveItem F;
  if (!FindFirst(Name, F, DefaultSearchAttr, AWString())) return false;
  Index = F.Handle.ItemNo;
  return true;
}

}  // namespace arkwell
