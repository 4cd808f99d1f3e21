// A table of hostile and damaged archives through the whole reading path (open, extract,
// test, read each entry): huge counts, sizes and offsets, overlapping entries, local names
// that differ from the central ones, damaged encryption blocks, and names with control
// characters, invalid UTF-8 or separators hidden in extra blocks. Every case must end with
// entries refused or coming out true, nothing outside the destination; some cases also pin
// down exactly what comes out.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/hostile/hostile_rig.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

// Content of "good.txt", which every case appends as its last entry; in most cases it is the one
// file still expected to come out whole, whatever the crafted entry before it does.
const std::string Good = "good entry data\n";
// Payload of the crafted entries. It is also an allowed content, so a case passes whether the
// damaged entry is refused or comes out with exactly these bytes.
const std::string Victim = "victim entry data\n";

// One row of the table. The label feeds SCOPED_TRACE, Craft adds the crafted entries and archive
// options, and Extracted, when present, pins down the exact file set.
struct TCase {
  const char* Name;
  // Builds the archive; the builder already holds "good.txt" (stored) as its last entry.
  std::function<void(TZipBuilder&)> Craft;
  // When set: exactly these files come out ("/"-separated, relative to the destination).
  std::optional<std::map<std::string, std::string>> Extracted;
};

// Builds a plain entry holding Victim under the given name; the cases then change single header
// fields of this copy before adding it.
TZipEntry VictimEntry(const std::string& Name = "victim.txt") { return {.Name = Name, .Data = Victim}; }

const std::map<std::string, std::string> OnlyGood = {{"good.txt", Good}};
// The whole archive is refused: an entry whose data would run into another entry's local header
// or into the directory is how decompression bombs are built.
const std::map<std::string, std::string> Refused = {};

// Rows set to std::nullopt only require that no unknown content appears, without fixing which
// files exist.
const TCase Cases[] = {
    // ---- Counts, sizes and offsets no file can hold ----
    {"stored sizes 0xFFFFFFFF in both headers",
     [](TZipBuilder& B) {
       // Both 32-bit size fields in both headers hold 0xFFFFFFFF, and no Zip64 block is added.
       TZipEntry E = VictimEntry();
       E.Local.CompSize = E.Local.UncompSize = E.Central.CompSize = E.Central.UncompSize = 0xFFFFFFFFu;
       B.Add(E);
     },
     OnlyGood},
    {"Zip64 sizes of 2^62",
     [](TZipBuilder& B) {
       // The central 32-bit sizes become markers, so the sizes are taken from the Zip64 block,
       // where 2^62 is far beyond this archive.
       TZipEntry E = VictimEntry();
       E.Central.CompSize = E.Central.UncompSize = 0xFFFFFFFFu;
       E.CentralExtra = Zip64Block({.UncompSize = 1ull << 62, .CompSize = 1ull << 62});
       B.Add(E);
     },
     OnlyGood},
    {"Zip64 sizes with the top bit set",
     [](TZipBuilder& B) {
       // ~0 and 2^63 both have the top bit set, so read as signed 64-bit values they would be
       // negative.
       TZipEntry E = VictimEntry();
       E.Central.CompSize = E.Central.UncompSize = 0xFFFFFFFFu;
       E.CentralExtra = Zip64Block({.UncompSize = ~0ull, .CompSize = 1ull << 63});
       B.Add(E);
     },
     OnlyGood},
    {"deflated entry declaring 4 GiB - 1",
     [](TZipBuilder& B) {
       // 0xFFFFFFFE stays one below the marker value, so the declared size is taken as given while
       // the deflate stream yields only the 18 bytes of Victim.
       TZipEntry E{.Name = "victim.txt", .Data = Victim, .Deflate = true};
       E.Central.UncompSize = E.Local.UncompSize = 0xFFFFFFFEu;
       B.Add(E);
     },
     OnlyGood},
    // An offset past the end used to end the whole extraction with a stream error, so the
    // entries after it were never written.
    {"local header offset beyond the file",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // About 2 GiB, past the end of an archive of a few hundred bytes, and still below the
       // marker, so no Zip64 value replaces it.
       E.Central.RelOffsetLH = 0x7FFFFFF0u;
       B.Add(E);
     },
     OnlyGood},
    {"Zip64 local header offset of 2^63 + 5",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // The marker sends the reader to the Zip64 block, where 2^63 + 5 does not fit a signed
       // 64-bit offset.
       E.Central.RelOffsetLH = 0xFFFFFFFFu;
       E.CentralExtra = Zip64Block({.RelOffsetLH = (1ull << 63) + 5});
       B.Add(E);
     },
     OnlyGood},
    {"local name length 0xFFFF",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // Only the local header is damaged, while the central name stays sound.
       E.Local.NameLength = 0xFFFF;
       B.Add(E);
     },
     OnlyGood},
    {"local extra length 0xFFFF",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       E.Local.ExtraLength = 0xFFFF;
       B.Add(E);
     },
     OnlyGood},
    {"central extra length running past the directory",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // Only the central header is damaged, so its extra bytes would reach past the end of the
       // directory.
       E.Central.ExtraLength = 0xFFFF;
       B.Add(E);
     },
     std::nullopt},
    {"end record claims 65 535 entries and a 4 GiB directory",
     [](TZipBuilder& B) {
       B.Add(VictimEntry());
       // Entry counts of 0xFFFF and a directory size of 0xFFFFFFF0 are declared for an archive
       // that holds two entries.
       B.Options().End.EntriesOnDisk = B.Options().End.EntriesCentralDir = 0xFFFF;
       B.Options().End.CentralDirSize = 0xFFFFFFF0u;
     },
     std::nullopt},
    {"Zip64 end record claims 2^40 entries in 2^60 bytes",
     [](TZipBuilder& B) {
       B.Add(VictimEntry());
       // A Zip64 end record is always written here, and its counts and directory size replace the
       // real ones.
       B.Options().Zip64End = TZip64EndMode::zeAlways;
       B.Options().Zip64EndMarkers = true;
       B.Options().Zip64.EntriesOnDisk = B.Options().Zip64.EntriesCentralDir = 1ull << 40;
       B.Options().Zip64.CentralDirSize = 1ull << 60;
     },
     std::nullopt},
    {"archive comment length beyond the file",
     [](TZipBuilder& B) {
       B.Add(VictimEntry());
       // A comment length of 0xFFFF is declared, though no comment bytes follow the end record.
       B.Options().End.CommentLength = 0xFFFF;
     },
     std::nullopt},
    {"Unicode name block counting 2^32 - 1 units",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // The block's unit count is 0xFFFFFFFF, far more than the block holds.
       E.CentralExtra = UnicodeNameBlock(u"victim.txt", 0x5843554E, 0xFFFFFFFFu);
       B.Add(E);
     },
     std::nullopt},
    {"Zip64 block shorter than its markers",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       E.Central.CompSize = E.Central.UncompSize = 0xFFFFFFFFu;
       // Both central 32-bit sizes are markers that call for 8-byte values, but the block is cut
       // to 5 bytes.
       E.CentralExtra = Zip64Block({.UncompSize = 18, .CompSize = 18, .TruncateTo = 5});
       B.Add(E);
     },
     std::nullopt},

    // ---- Overlapping entries ----
    {"two central entries share one local header",
     [](TZipBuilder& B) {
       // Twin's central header points at one.txt's local header, so both names would read the same
       // data.
       B.Add(VictimEntry("one.txt"));
       TZipEntry Twin = VictimEntry("two.txt");
       Twin.Central.RelOffsetLH = 0;  // the first entry's local header
       B.Add(Twin);
     },
     std::nullopt},
    {"entry data runs over the next local header",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry();
       // The declared sizes are 40 bytes larger than the stored data, so reading them would run
       // into good.txt's local header; Refused expects not even good.txt to come out.
       E.Central.CompSize = E.Central.UncompSize = static_cast<uint32_t>(Victim.size() + 40);
       B.Add(E);
     },
     Refused},
    {"local header offset points into the central directory",
     [](TZipBuilder& B) {
       // 30 + 10 + 18 bytes for victim.txt, then 30 + 8 + 16 for good.txt, gives 112, where the
       // central headers begin.
       B.Add(VictimEntry());
       // Central headers follow the two local headers: 2 x (30 + name) + data.
       B.Entries()[0].Central.RelOffsetLH =
           static_cast<uint32_t>(30 + 10 + Victim.size() + 30 + 8 + Good.size());
     },
     OnlyGood},
    {"directory offset points into entry data",
     [](TZipBuilder& B) {
       B.Add(VictimEntry());
       // 40 is the 30-byte fixed header plus the 10-byte name "victim.txt", so the directory
       // offset lands on the first byte of victim's data.
       B.Options().End.OffsetStartDir = 40;
     },
     std::nullopt},

    // ---- Local names that differ from the central ones ----
    {"local name climbs out, central name is plain",
     [](TZipBuilder& B) {
       // The expected map shows that extraction names the file by the central name; the local name
       // never reaches the file system.
       TZipEntry E = VictimEntry("plain.txt");
       E.LocalName = "../../../evil.txt";
       B.Add(E);
     },
     std::map<std::string, std::string>{{"plain.txt", Victim}, {"good.txt", Good}}},
    {"local name longer than the central one",
     [](TZipBuilder& B) {
       // The central name still wins when the local one is longer and would shift where the data
       // seems to start.
       TZipEntry E = VictimEntry("s.txt");
       E.LocalName = "a-much-longer-local-name-than-central.txt";
       B.Add(E);
     },
     std::map<std::string, std::string>{{"s.txt", Victim}, {"good.txt", Good}}},
    {"local name empty",
     [](TZipBuilder& B) {
       // Even an empty local name leaves the entry coming out as n.txt.
       TZipEntry E = VictimEntry("n.txt");
       E.LocalName = "";
       B.Add(E);
     },
     std::map<std::string, std::string>{{"n.txt", Victim}, {"good.txt", Good}}},

    // ---- Damaged encryption blocks ----
    {"AES block with strength 0",
     [](TZipBuilder& B) {
       // Method 99 with the encryption flag; the payload is 40 bytes of filler, so a wrong block
       // must not turn into output.
       TZipEntry E{.Name = "victim.txt", .Data = Victim, .Payload = std::string(40, 'x'), .Method = 99, .Flags = 1,
                   .ExtractVersion = 51, .LocalExtra = AesBlock(2, 0, 0), .CentralExtra = AesBlock(2, 0, 0)};
       B.Add(E);
     },
     OnlyGood},
    {"AES block with strength 7 and method 99 inside",
     [](TZipBuilder& B) {
       // The block's strength and inner method are both out of range.
       TZipEntry E{.Name = "victim.txt", .Data = Victim, .Payload = std::string(40, 'x'), .Method = 99, .Flags = 1,
                   .ExtractVersion = 51, .LocalExtra = AesBlock(2, 7, 99), .CentralExtra = AesBlock(2, 7, 99)};
       B.Add(E);
     },
     OnlyGood},
    {"AES block cut to 3 bytes",
     [](TZipBuilder& B) {
       // The block has the AES tag but a body of only 3 bytes.
       const std::string Cut = ExtraBlock(0x9901, std::string("\x02\x00" "A", 3));
       TZipEntry E{.Name = "victim.txt", .Data = Victim, .Payload = std::string(40, 'x'), .Method = 99, .Flags = 1,
                   .ExtractVersion = 51, .LocalExtra = Cut, .CentralExtra = Cut};
       B.Add(E);
     },
     OnlyGood},
    {"method 99 without an AES block",
     [](TZipBuilder& B) {
       // The method and flag ask for AES, but no block tells how.
       B.Add({.Name = "victim.txt", .Data = Victim, .Payload = std::string(40, 'x'), .Method = 99, .Flags = 1});
     },
     OnlyGood},
    {"AES entry shorter than its salt and code",
     [](TZipBuilder& B) {
       // A 9-byte payload is too short to hold the salt and verifier, with nothing left for data.
       TZipEntry E{.Name = "victim.txt", .Data = Victim, .Payload = std::string(9, 'x'), .Method = 99, .Flags = 1,
                   .ExtractVersion = 51, .LocalExtra = AesBlock(2, 3, 0), .CentralExtra = AesBlock(2, 3, 0)};
       B.Add(E);
     },
     OnlyGood},
    {"classic entry shorter than its 12-byte header",
     [](TZipBuilder& B) { B.Add({.Name = "victim.txt", .Data = Victim, .Payload = std::string(5, 'x'), .Flags = 1}); },
     OnlyGood},

    // ---- Names ----
    {"control characters",
     [](TZipBuilder& B) { B.Add(VictimEntry("c\r\n\t\x7f\x1b]0;title\x07.txt")); },
     std::nullopt},
    {"invalid UTF-8 with the UTF-8 flag",
     [](TZipBuilder& B) {
       // Four invalid byte sequences, each marked as UTF-8 by flag 0x800.
       for (const char* N : {"\xff\xfe.txt", "cut\xc3", "\xed\xa0\x80surrogate.txt", "\xf8\x88\x80\x80\x80" "five.txt"})
         B.Add({.Name = N, .Data = Victim, .Flags = 0x800});
     },
     std::nullopt},
    {"overlong UTF-8 separators and dots",
     [](TZipBuilder& B) {
       // Overlong encodings, which a loose decoder could turn into separators or dots.
       for (const char* N : {"..\xc0\xaf..\xc0\xafovl1.txt", "\xc0\xae\xc0\xae/\xc0\xae\xc0\xae/ovl2.txt",
                             "..\xc1\x9c..\xc1\x9covl3.txt", "\xe0\x80\xaf\xe0\x80\xafovl4.txt"})
         B.Add({.Name = N, .Data = Victim, .Flags = 0x800});
     },
     std::nullopt},
    {"high bytes without the UTF-8 flag",
     [](TZipBuilder& B) { B.Add(VictimEntry("\x8e\xff\xc0\xaf..\xc0\xafoem.txt")); },
     std::nullopt},
    {"NUL inside the name",
     [](TZipBuilder& B) { B.Add(VictimEntry(std::string("nul\0/../../x.txt", 16))); },
     std::nullopt},
    {"Unicode path block climbing out",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry("u.txt");
       E.CentralExtra = UnicodePathBlock("u.txt", "../../../unicode-path.txt");
       E.LocalExtra = E.CentralExtra;
       B.Add(E);
     },
     std::nullopt},
    {"Unicode name block with a drive and backslashes",
     [](TZipBuilder& B) {
       TZipEntry E = VictimEntry("w.txt");
       E.CentralExtra = UnicodeNameBlock(u"C:\\..\\..\\unicode-name.txt");
       B.Add(E);
     },
     std::nullopt},
};

// Every row runs the same steps, so a new case needs only a table entry.
TEST(HostileArchives, RefusedOrTrueAndInside) {
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZipBuilder B;
    // Craft runs before good.txt is added, which keeps good.txt last; the offset arithmetic above
    // depends on that order.
    C.Craft(B);
    B.AddStored("good.txt", Good);
    const TRunOutcome Out = RunHostile(B.Build());
    // An empty result means every content read or extracted is Good or Victim.
    EXPECT_EQ(OnlyKnownContents(Out, {Good, Victim}), "");
    // Compares names and contents exactly, so an extra file, a changed name or a missing good.txt
    // fails the row.
    if (C.Extracted) {
      EXPECT_EQ(Out.Extracted, *C.Extracted);
    }
  }
}

}  // namespace
}  // namespace arkwell::test
