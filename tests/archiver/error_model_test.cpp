// The composed texts of EAWException: callers match on them, so every byte counts.
#include <gtest/gtest.h>

#include "engine/core/aw_const.h"
#include "engine/core/aw_exception.h"
#include "engine/core/component.h"
#include "platform/text.h"

namespace arkwell {
namespace {

// Converts the UTF-16 message to UTF-8 so it can be compared with narrow literals; a non-ASCII
// character in an argument, such as ü, comes out as its UTF-8 bytes.
std::string Text(const EAWException& E) { return Utf16ToUtf8(E.Message()); }

// One row of the table: the number handed to the constructor, the ErrorCode it must map to, and
// the exact text expected.
struct TErrorCase {
  // The constructor argument, and also the number printed at the end of the text. It is
  // zero-padded to five characters with the minus sign counted: -1 gives "000-1" and 7 gives
  // "00007". A number longer than five digits, such as 123456, is printed as it is.
  int32_t Native;
  // Codes in the table run from 0 to 40, one for each of the 41 entries in AWConst::ErrorMessages.
  // Several native errors share one code; for example 1, 2, 3, 4, 7, 16, 21 and 24 all map to 1.
  int32_t Code;
  const char* Expected;  // without a component; the named form is "Archiver: " + this
};

// Every native error of the table, plus numbers outside it.
constexpr TErrorCase Cases[] = {
    {-1, 0, "Unknown error - Native error: 000-1"},
    {0, 0, "Unknown error - Native error: 00000"},
    {1, 1, "Index out of bounds - Native error: 00001"},
    {2, 1, "Index out of bounds - Native error: 00002"},
    {3, 1, "Index out of bounds - Native error: 00003"},
    {4, 1, "Index out of bounds - Native error: 00004"},
    {5, 2, "Invalid compression mode. Mode must be in [0-9] range - Native error: 00005"},
    {6, 3, "Unexpected nil pointer - Native error: 00006"},
    {7, 1, "Index out of bounds - Native error: 00007"},
    {8, 4, "Invalid size or check sum of file or unsupported compression format - Native error: 00008"},
    {9, 5, "File name is blank. Specify appropriate file name - Native error: 00009"},
    {10, 5, "File name is blank. Specify appropriate file name - Native error: 00010"},
    {11, 6, "File \"%s\" not found - Native error: 00011"},
    {12, 6, "File \"%s\" not found - Native error: 00012"},
    {13, 7, "Archive is not open - Native error: 00013"},
    {14, 7, "Archive is not open - Native error: 00014"},
    {15, 6, "File \"%s\" not found - Native error: 00015"},
    {16, 1, "Index out of bounds - Native error: 00016"},
    {17, 8, "Kelvane property is not specified - Native error: 00017"},
    {18, 6, "File \"%s\" not found - Native error: 00018"},
    {19, 9, "Cannot create file \"%s\" - Native error: 00019"},
    {20, 10, "Cannot create directory \"%s\" - Native error: 00020"},
    {21, 1, "Index out of bounds - Native error: 00021"},
    {22, 11, "Internal error. Update is not started - Native error: 00022"},
    {23, 9, "Cannot create file \"%s\" - Native error: 00023"},
    {24, 1, "Index out of bounds - Native error: 00024"},
    {25, 11, "Internal error. Update is not started - Native error: 00025"},
    {26, 13, "Cannot proceed when update is not ended. Preceding EndUpdate call is required. - Native error: 00026"},
    {27, 14, "Cannot delete file \"%s\" - Native error: 00027"},
    {28, 15, "In-memory archive can be created only - Native error: 00028"},
    {29, 5, "File name is blank. Specify appropriate file name - Native error: 00029"},
    {30, 6, "File \"%s\" not found - Native error: 00030"},
    {31, 6, "File \"%s\" not found - Native error: 00031"},
    {32, 16, "File is open in read-only mode - Native error: 00032"},
    {33, 12, "Cannot open file \"%s\" - Native error: 00033"},
    {34, 17, "Invalid compressed size, rfs.size = %d, count = %d - Native error: 00034"},
    {35, 18, "Invalid archive file. - Native error: 00035"},
    {36, 19, "Cannot create output file. Probably file is locked by another process. FileName = '%s'. - Native error: 00036"},
    {37, 20, "Archive is open. You should close it beore performing this operation. - Native error: 00037"},
    {38, 6, "File \"%s\" not found - Native error: 00038"},
    {39, 21, "Unable to create directory - Native error: 00039"},
    {40, 22, "Cannot find 64-bit directory end record - Native error: 00040"},
    {41, 23, "Cannot compress file '%s'. Zip64 mode is not enabled - Native error: 00041"},
    {42, 6, "File \"%s\" not found - Native error: 00042"},
    {43, 23, "Cannot compress file '%s'. Zip64 mode is not enabled - Native error: 00043"},
    {44, 24, "Cannot open archive file. Opening aborted or invalid file - Native error: 00044"},
    {45, 24, "Cannot open archive file. Opening aborted or invalid file - Native error: 00045"},
    {46, 25, "Write to stream error - Native error: 00046"},
    {47, 26, "Cannot place SFX stub on volume. Volume size limit is too small - Native error: 00047"},
    {48, 27, "Archive is damaged. Open failed - Native error: 00048"},
    {49, 28, "MakeSFX is not allowed for splitted or spanned archives. Set Kelvane before archive creation instead of MakeSFX - Native error: 00049"},
    {50, 29, "Archive already has SFX stub - Native error: 00050"},
    {51, 30, "Multi-volume archive is not allowed for custom stream - Native error: 00051"},
    {52, 31, "Multi-spanned archive is not allowed for modification. Use BeginUpdate/EndUpdate methods to add files several times - Native error: 00052"},
    {53, 6, "File \"%s\" not found - Native error: 00053"},
    {54, 6, "File \"%s\" not found - Native error: 00054"},
    {55, 32, "Deflate64 compression method is not supported - Native error: 00055"},
    {56, 33, "MakeSFX error - Native error: 00056"},
    {57, 27, "Archive is damaged. Open failed - Native error: 00057"},
    {58, 34, "Hashed list of file names is invalid - Native error: 00058"},
    {59, 34, "Hashed list of file names is invalid - Native error: 00059"},
    {60, 35, "Cannot delete folder \"%s\" - Native error: 00060"},
    {61, 36, "File name is too long: \r\n\"%s\" - Native error: 00061"},
    {62, 37, "Multiple transactions are not supported for multi-volume archives - Native error: 00062"},
    {63, 38, "Invalid InitVector index = %d. Index should be >= 0 and < %d - Native error: 00063"},
    {64, 38, "Invalid InitVector index = %d. Index should be >= 0 and < %d - Native error: 00064"},
    {65, 39, "Disk is full. There is not enough free space on disk. - Native error: 00065"},
    {66, 39, "Disk is full. There is not enough free space on disk. - Native error: 00066"},
    {67, 40, "Invalid password. Cannot decompress encrypted file. - Native error: 00067"},
    {68, 0, "Unknown error - Native error: 00068"},
    {99, 0, "Unknown error - Native error: 00099"},
    {123456, 0, "Unknown error - Native error: 123456"},
};

// Each row is checked three ways: with no component, with a component named Archiver, and with a
// component whose Name was never set. Only the named form gains the "Archiver: " prefix. The %s
// and %d placeholders stay literal because this constructor takes no arguments.
TEST(ErrorModel, EveryNativeErrorWithAndWithoutComponent) {
  TComponent Named;
  Named.SetName(u"Archiver");
  TComponent Unnamed;
  for (const auto& C : Cases) {
    // Many rows share a text, so the trace names the native number of any row that fails.
    SCOPED_TRACE(C.Native);
    // A nullptr component gives the bare text, which is also the form matched at the unnamed case
    // below.
    const EAWException Bare(C.Native, nullptr);
    EXPECT_EQ(Bare.NativeError, C.Native);
    EXPECT_EQ(Bare.ErrorCode, C.Code);
    EXPECT_EQ(Text(Bare), C.Expected);

    const EAWException WithName(C.Native, &Named);
    EXPECT_EQ(WithName.ErrorCode, C.Code);
    EXPECT_EQ(Text(WithName), std::string("Archiver: ") + C.Expected);

    // An empty Name adds no prefix.
    EXPECT_EQ(Text(EAWException(C.Native, &Unnamed)), C.Expected);
  }
}

// The native-error map holds exactly one entry per number from 0 to 67, and each entry's
// NativeError equals its index. The rows for -1, 68, 99 and 123456 above show that numbers outside
// this range fall back to code 0, "Unknown error".
TEST(ErrorModel, TablesHaveTheirFullSize) {
  ASSERT_EQ(AWConst::NativeErrorMap.size(), 68u);
  for (int I = 0; I < 68; ++I) EXPECT_EQ(AWConst::NativeErrorMap[I].NativeError, I);
  ASSERT_EQ(AWConst::ErrorMessages.size(), 41u);
}

// The constructor with an argument list fills the placeholders in order, strings for %s and
// int64_t values for %d. Backslashes in paths and the \r\n inside template 61 come through
// unchanged. A negative count prints with its sign, as in count = -3.
TEST(ErrorModel, ArgumentsFillTheTemplate) {
  TComponent Archiver;
  Archiver.SetName(u"Archiver");
  struct TArgCase {
    EAWException E;
    const char* Expected;
  };
  const TArgCase ArgCases[] = {
      {EAWException(12, {AWString(u"C:\\a b.zip")}, nullptr),
       "File \"C:\\a b.zip\" not found - Native error: 00012"},
      {EAWException(18, {AWString(u"Kelvane.exe")}, &Archiver),
       "Archiver: File \"Kelvane.exe\" not found - Native error: 00018"},
      {EAWException(34, {int64_t{10}, int64_t{-3}}, &Archiver),
       "Archiver: Invalid compressed size, rfs.size = 10, count = -3 - Native error: 00034"},
      {EAWException(61, {AWString(u"C:\\long")}, nullptr),
       "File name is too long: \r\n\"C:\\long\" - Native error: 00061"},
      {EAWException(19, {AWString(u"\u00fcber.txt")}, nullptr),
       "Cannot create file \"\xC3\xBC" "ber.txt\" - Native error: 00019"},
  };
  for (const auto& C : ArgCases) EXPECT_EQ(Text(C.E), C.Expected);
}

// The arguments must match the template. Too few arguments, or a string where %d is expected,
// throws EConvertError from the constructor, so no EAWException is ever built.
TEST(ErrorModel, MissingArgumentIsAFormatError) {
  EXPECT_THROW(EAWException(12, {}, nullptr), EConvertError);
  EXPECT_THROW(EAWException(34, {AWString(u"x"), int64_t{1}}, nullptr), EConvertError);
}

// A catch of the base Exception sees the composed text both through Message and through what().
// For this ASCII text the two are identical.
TEST(ErrorModel, IsAnEngineException) {
  try {
    throw EAWException(50, nullptr);
  } catch (const Exception& E) {
    EXPECT_EQ(Utf16ToUtf8(E.Message()), "Archive already has SFX stub - Native error: 00050");
    EXPECT_STREQ(E.what(), "Archive already has SFX stub - Native error: 00050");
  }
}

}  // namespace
}  // namespace arkwell
