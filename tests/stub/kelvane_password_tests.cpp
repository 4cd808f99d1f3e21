// kelvane's password text: the first line of -p's file or KELVANE_PASSWORD's value, as the
// bytes handed to the engine (which tries them in every code page that holds the text).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/text.h"
#include "stub/kelvane_cli.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace arkwell::test {
namespace {

// KELVANE_PASSWORD set to UTF-8 text for one scope, and removed afterwards. On Windows through
// the wide call: the narrow one would pass the text through the ANSI code page first.
class TPasswordVariable {
 public:
  explicit TPasswordVariable(const std::optional<std::string>& Utf8) {
#ifdef _WIN32
    const AWString Text = Utf8 ? Utf8ToUtf16(*Utf8) : AWString();
    SetEnvironmentVariableW(L"KELVANE_PASSWORD", Utf8 ? reinterpret_cast<const wchar_t*>(Text.c_str()) : nullptr);
#else
    if (Utf8)
      setenv("KELVANE_PASSWORD", Utf8->c_str(), 1);
    else
      unsetenv("KELVANE_PASSWORD");
#endif
  }
  ~TPasswordVariable() {
#ifdef _WIN32
    SetEnvironmentVariableW(L"KELVANE_PASSWORD", nullptr);
#else
    unsetenv("KELVANE_PASSWORD");
#endif
  }
};

struct TLineCase {
  const char* Name;
  std::string Given;     // the file's bytes, or the variable's value
  std::string Expected;  // what the engine is given
};

const TLineCase FileCases[] = {
    {"ascii", "s3cret\n", "s3cret"},
    {"crlf", "s3cret\r\nsecond line\r\n", "s3cret"},
    {"no line break", "s3cret", "s3cret"},
    {"byte-order mark", "\xEF\xBB\xBFs3cret\n", "s3cret"},
    {"byte-order mark and crlf", "\xEF\xBB\xBF" "p\xC3\xA4ssw\xC3\xB6rd\r\n", "p\xC3\xA4ssw\xC3\xB6rd"},
    {"only a byte-order mark", "\xEF\xBB\xBF\r\n", ""},
    {"a mark inside is the user's", "a\xEF\xBB\xBF" "b\n", "a\xEF\xBB\xBF" "b"},
    {"latin-1 stays utf-8", "p\xC3\xA4ssw\xC3\xB6rd\n", "p\xC3\xA4ssw\xC3\xB6rd"},
    {"cyrillic stays utf-8", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\r\n",
     "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
    {"cjk stays utf-8", "\xE5\xAF\x86\xE7\xA0\x81\n", "\xE5\xAF\x86\xE7\xA0\x81"},
    {"other bytes as they are", "p\xE4ss\r\n", "p\xE4ss"},
};

TEST(KelvanePassword, FileLineAsTheEngineGetsIt) {
  TTempDir Dir;
  TPasswordVariable Unset(std::nullopt);
  for (const TLineCase& C : FileCases) {
    SCOPED_TRACE(C.Name);
    TKelvaneOptions O;
    O.PasswordFile = Dir.File(u"pw.txt");
    WriteFileBytes(O.PasswordFile, C.Given);
    std::string Error;
    EXPECT_EQ(ReadKelvanePassword(O, Error), C.Expected);
    EXPECT_EQ(Error, "");
  }
}

const TLineCase VariableCases[] = {
    {"ascii", "from-env", "from-env"},
    {"trailing crlf", "from-env\r\n", "from-env"},
    {"latin-1", "p\xC3\xA4ssw\xC3\xB6rd", "p\xC3\xA4ssw\xC3\xB6rd"},
    {"cyrillic", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
    {"cjk", "\xE5\xAF\x86\xE7\xA0\x81", "\xE5\xAF\x86\xE7\xA0\x81"},
    {"empty", "", ""},
};

TEST(KelvanePassword, VariableAsTheEngineGetsIt) {
  for (const TLineCase& C : VariableCases) {
    SCOPED_TRACE(C.Name);
    TPasswordVariable Set(C.Given);
    TKelvaneOptions O;
    std::string Error;
    EXPECT_EQ(ReadKelvanePassword(O, Error), C.Expected);
    EXPECT_EQ(Error, "");
  }
  TPasswordVariable Unset(std::nullopt);
  TKelvaneOptions O;
  std::string Error;
  EXPECT_EQ(ReadKelvanePassword(O, Error), std::nullopt);
}

}  // namespace
}  // namespace arkwell::test
