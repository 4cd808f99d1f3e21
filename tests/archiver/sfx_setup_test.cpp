// The settings of a self-extracting file: every key read and checked, errors that name the key
// and the cause, the stored form reading back to the same settings, and variables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/archiver/sfx_setup.h"

namespace arkwell {
namespace {

// On a parse failure this records a failure that shows the text and the error, then returns a
// default setup so the test can go on.
TSFXSetup Parsed(const std::string& Text) {
  std::string Error;
  std::optional<TSFXSetup> S = ParseSFXSetup(Text, Error);
  EXPECT_TRUE(S) << Text << ": " << Error;
  return S.value_or(TSFXSetup());
}

TEST(SFXSetup, EveryKeyIsRead) {
  // This text uses every key once, with non-ASCII text, escapes and quoted run arguments.
  const TSFXSetup S = Parsed(
      "# an installer\n"
      "title = Instalación de Ñandú 2.0\n"
      "message = ¿Instalar Ñandú?\\nSe necesitan 20 MB.\n"
      "license-entry = docs/LICENCIA.txt\n"
      "destination = %PROGRAMFILES%\\Ñandú\n"
      "overwrite = always\n"
      "silent = yes\n"
      "quiet = yes\n"
      "show-folder = no\n"
      "run = bin/setup \"--ruta=%DEST%/datos con espacio\" --idioma=日本語 \"dice \\\"hola\\\"\"\n"
      "names = 866\n");
  EXPECT_EQ(S.Title, "Instalación de Ñandú 2.0");
  // Inside the message, the escape \n becomes a real newline.
  EXPECT_EQ(S.Message, "¿Instalar Ñandú?\nSe necesitan 20 MB.");
  EXPECT_EQ(S.LicenseEntry, "docs/LICENCIA.txt");
  EXPECT_EQ(S.Destination, "%PROGRAMFILES%\\Ñandú");  // a lone backslash is a path's
  EXPECT_EQ(S.Overwrite, TSetupOverwrite::soAlways);
  EXPECT_TRUE(S.Silent);
  EXPECT_TRUE(S.Quiet);
  EXPECT_FALSE(S.ShowFolder);
  // Run is split at spaces outside quotes, and the quotes are removed; \" inside quotes keeps a
  // literal quote, and %DEST% stays unexpanded here.
  EXPECT_EQ(S.Run, (std::vector<std::string>{"bin/setup", "--ruta=%DEST%/datos con espacio", "--idioma=日本語",
                                             "dice \"hola\""}));
  // Names is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(S.Names);
  // A number given for names is read as a code page, 866 here.
  EXPECT_EQ(S.Names->CodePage, 866u);
}

// Each text is parsed, formatted and parsed again, and both parses must agree on every field
// listed below.
TEST(SFXSetup, StoredFormReadsBackTheSame) {
  const char* const Texts[] = {
      "title = Ñandú\nmessage = línea 1\\nlínea 2 \\\\ barra\nlicense-text = MIT\\n\\nPermission...\n"
      "destination = temp\noverwrite = never\nrun = \"mi programa.exe\" /S \"a \\\"b\\\" c\" C:\\dir\\\nshow-folder = yes\n",
      "destination = $HOME/Приложения\nrun = sh -c \"exit 3\"\nnames = utf8\n",
      // A word with a space that ends in a backslash: its quote must not read as \".
      "run = setup.exe \"/dir=C:\\Program Files\\Ñandú\"\\ x\n",
      "run = \"\rx\" \"y\r\"\n",  // carriage returns at a line's ends are trimmed off
      "",
  };
  for (const char* Text : Texts) {
    SCOPED_TRACE(Text);
    const TSFXSetup A = Parsed(Text);
    const std::string Stored = FormatSFXSetup(A);
    const TSFXSetup B = Parsed(Stored);
    // Formatting the parsed copy must give back the stored text, so the stored form is stable
    // after one round.
    EXPECT_EQ(FormatSFXSetup(B), Stored);
    EXPECT_EQ(A.Title, B.Title);
    EXPECT_EQ(A.Message, B.Message);
    EXPECT_EQ(A.LicenseText, B.LicenseText);
    EXPECT_EQ(A.Destination, B.Destination);
    EXPECT_EQ(A.TempDestination, B.TempDestination);
    EXPECT_EQ(A.Run, B.Run);
    EXPECT_EQ(A.ShowFolder, B.ShowFolder);
  }
}

// Each text must fail to parse, and its error must contain the expected fragment; a fragment as
// short as "\"names\":" only checks that the key is named.
TEST(SFXSetup, WrongSettingsAreNamed) {
  const std::map<std::string, std::string> Cases = {
      {"colour = red\n", "\"colour\": is not a known setting"},
      {"title = a\ntitle = b\n", "\"title\": given twice"},
      {"overwrite = sometimes\n", "\"overwrite\": \"sometimes\" is not ask, always or never"},
      {"silent = maybe\n", "\"silent\": \"maybe\" is not yes or no"},
      {"quiet = yes\n", "\"quiet\": only goes with silent = yes"},
      {"silent = yes\n", "\"silent\": nobody is there to ask: set overwrite = always or never"},
      {"silent = yes\noverwrite = ask\n", "\"silent\": nobody is there to ask"},
      {"destination = %WINDIR%\\x\n", "\"destination\": unknown variable %WINDIR%"},
      {"destination = %DEST%\n", "\"destination\": %DEST% is known only in run's arguments"},
      {"destination = 100% mine\n", "\"destination\": a % without its closing %"},
      {"destination = ${HOME/x\n", "\"destination\": a ${ without its closing }"},
      {"run = \"setup.exe\n", "\"run\": a quote is not closed"},
      {"run = setup %ÑANDÚ%\n", "\"run\": unknown variable %ÑANDÚ%"},
      {"run =\n", "\"run\": names no program"},
      {"names = klingon\n", "\"names\":"},
      {"license = a.txt\nlicense-text = b\n", "\"license\": given more than one way"},
      {"just words\n", "line 1"},
  };
  for (const auto& [Text, Expected] : Cases) {
    std::string Error;
    EXPECT_FALSE(ParseSFXSetup(Text, Error)) << Text;
    EXPECT_NE(Error.find(Expected), std::string::npos) << Text << " gave: " << Error;
  }
}

TEST(SFXSetup, VariablesExpand) {
  // The fixed folders are given in the order that the cases below show: TEMP, HOME, PROGRAMFILES,
  // APPDATA, SFXDIR and DEST; the lambda answers $NAME and ${NAME} lookups.
  const TSetupVariables Vars{"/tmp", "/home/ñandú", "/opt", "/home/ñandú/.local/share", "/media/usb", "/tmp/x",
                             [](const std::string& Name) -> std::optional<std::string> {
                               if (Name == "LANG_DIR") return std::string("es_ES");
                               return std::nullopt;
                             }};
  const std::map<std::string, std::string> Cases = {
      {"%TEMP%/a", "/tmp/a"},
      {"%HOME%/Документы", "/home/ñandú/Документы"},
      {"%PROGRAMFILES%/%APPDATA%", "/opt//home/ñandú/.local/share"},
      {"%SFXDIR%/datos", "/media/usb/datos"},
      {"100%% listo", "100% listo"},
      {"$LANG_DIR/x", "es_ES/x"},
      {"${LANG_DIR}x", "es_ESx"},
      {"--ruta=%DEST%", "--ruta=/tmp/x"},
  };
  for (const auto& [Text, Expected] : Cases) {
    std::string Error;
    // The true flag allows %DEST%, and on failure the error is shown inside <...> so a mismatch
    // shows why.
    EXPECT_EQ(ExpandSetupText(Text, Vars, true, Error).value_or("<" + Error + ">"), Expected) << Text;
  }
  std::string Error;
  // A $ variable that the lookup does not know makes the expansion fail, with this error.
  EXPECT_FALSE(ExpandSetupText("$NOT_SET/x", Vars, true, Error));
  EXPECT_EQ(Error, "the environment variable NOT_SET is not set");
  // With the flag false, %DEST% is not expanded and the call fails.
  EXPECT_FALSE(ExpandSetupText("%DEST%", Vars, false, Error));
}

}  // namespace
}  // namespace arkwell
