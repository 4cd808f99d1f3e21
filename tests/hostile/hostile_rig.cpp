// The hostile-archive tests' common run.
#include "tests/hostile/hostile_rig.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "engine/archiver/arkwell.h"
#include "fuzz/fuzz_prompts.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace arkwell::test {

namespace fs = std::filesystem;

namespace {

// A memory destination that refuses to grow past 16 MiB, so a bomb read back into memory
// fails its write instead of taking the test's memory.
class TCappedStream : public TMemoryStream {
 public:
  // Refuses the whole write rather than storing part of it. The limit is 16 << 20 = 16,777,216
  // bytes, counted against the stream's Size. With the stream full, even a 1-byte write returns 0
  // and stores nothing.
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Size() + Count > (16 << 20)) return 0;
    return TMemoryStream::Write(Buffer, Count);
  }
};

// Reads in binary, so the bytes compared later are exactly the file's bytes. A file that cannot be
// opened yields an empty string.
std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Swallows only Exception and its kin. Any other exception type leaves the run and fails the
// calling test.
template <typename Fn>
void Guarded(Fn&& F) {
  try {
    F();
  } catch (const Exception&) {
  }
}

}  // namespace

TRunOutcome RunHostile(const std::string& Bytes, const TRunOptions& Options) {
  TRunOutcome Out;
  // Only extraction needs a folder. Two levels down, so that a name escaping by a level or
  // two still lands in the temporary folder.
  std::optional<TTempDir> Temp;
  fs::path DestPath;
  if (Options.Extract) {
    // The temporary folder exists only when extracting. Otherwise DestPath stays empty and the
    // base dir passed to SetBaseDir is a lone separator.
    Temp.emplace();
    DestPath = fs::path(Temp->FileUtf8("a")) / "b" / "dest";
    fs::create_directories(DestPath);
  }
  TMemoryStream Archive;
  // An empty input leaves the stream empty, so OpenArchive sees a zero-length archive. The
  // position is reset so reading starts at offset 0 after the write.
  if (!Bytes.empty()) Archive.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Archive.SetPosition(0);
  {
    fuzz::TFixedPrompts Prompts(HostilePassword);
    TArkwell A;
    A.SetPrompts(&Prompts);
    A.SetBaseDir(DestPath.u16string() + static_cast<char16_t>(fs::path::preferred_separator));
    A.SetPassword(HostilePassword);
    A.Options().SetFlushBuffers(false);
    // Opened becomes true only if OpenArchive returns without throwing. The early return then
    // leaves Entries at 0 and every collection empty.
    Guarded([&] {
      A.OpenArchive(Archive, false);
      Out.Opened = true;
    });
    if (!Out.Opened) return Out;
    Out.Entries = A.FileCount();
    if (Options.Extract) Guarded([&] { A.ExtractFiles(u"*.*", DefaultSearchAttr, u""); });
    if (Options.Test) Guarded([&] { A.TestFiles(u"*.*", DefaultSearchAttr, u""); });
    if (Options.ReadEach) {
      TAWArchiveItem F;
      for (bool More = A.FindFirst(u"*.*", F, DefaultSearchAttr | 0x10, u""); More; More = A.FindNext(F)) {
        // A fresh capped stream for each entry, so the 16 MiB cap applies per entry rather than to
        // the whole run.
        TCappedStream Data;
        // Rearm comes before each entry, and the cancel count is taken before the read. A cancel
        // during this entry alone shows up as a changed count.
        Prompts.Rearm();
        const int CancelledBefore = Prompts.Cancelled();
        Guarded([&] {
          A.ReadEntryData(F.Handle.ItemNo, Data);
          // A skipped entry (the password question cancelled) returns without an error.
          if (Prompts.Cancelled() != CancelledBefore) return;
          // Entries that throw or were cancelled never reach ReadBack. A repeated ItemNo
          // overwrites the earlier bytes.
          Out.ReadBack[F.Handle.ItemNo] = std::string(reinterpret_cast<const char*>(Data.Memory()),
                                                      static_cast<size_t>(Data.Size()));
        });
      }
    }
    // CloseArchive is not guarded, so an Exception it throws leaves RunHostile.
    A.CloseArchive();
  }
  if (!Temp) return Out;
  std::error_code Ec;
  // Walks the whole temporary root, not just DestPath, so files written beside or above the
  // destination are found too. A walk error ends the loop without a report.
  for (auto It = fs::recursive_directory_iterator(Temp->FileUtf8(""), Ec); !Ec && It != fs::recursive_directory_iterator();
       It.increment(Ec)) {
    if (!It->is_regular_file()) continue;
    // A file outside the destination gives a path starting with "..". For example, Temp/a/x.txt
    // becomes ../../x.txt. An empty result, where no relative path exists, also counts as an
    // escape.
    const fs::path Rel = fs::relative(It->path(), DestPath);
    const std::string RelText = reinterpret_cast<const char*>(Rel.generic_u8string().c_str());
    if (Rel.empty() || *Rel.begin() == "..")
      Out.Escaped.push_back(reinterpret_cast<const char*>(It->path().generic_u8string().c_str()));
    else
      Out.Extracted[RelText] = ReadAll(It->path());
  }
  return Out;
}

// Adds one line for each escape and for each unknown content, escapes first. Contents are matched
// by bytes alone, whatever the name or index.
std::string OnlyKnownContents(const TRunOutcome& Outcome, const std::set<std::string>& Contents) {
  std::ostringstream Why;
  for (const std::string& Name : Outcome.Escaped) Why << "escaped the destination: " << Name << "\n";
  for (const auto& [Name, Data] : Outcome.Extracted)
    if (!Contents.count(Data)) Why << "extracted " << Name << " with unknown content (" << Data.size() << " bytes)\n";
  for (const auto& [Index, Data] : Outcome.ReadBack)
    if (!Contents.count(Data)) Why << "entry " << Index << " read back unknown content (" << Data.size() << " bytes)\n";
  return Why.str();
}

int64_t PeakRssKiB() {
#ifdef _WIN32
  return 0;
#else
  // Zero-initialised, so if getrusage fails, the reported peak is 0.
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
#endif
}

}  // namespace arkwell::test
