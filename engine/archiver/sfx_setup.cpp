// Reading, checking and writing the settings of a self-extracting file.
#include "engine/archiver/sfx_setup.h"

#include <set>

#include "engine/container/sfx_config.h"

namespace arkwell {

namespace {

// In texts (title, message, license-text) "\n" is a line break and "\\" a backslash; any
// other backslash stays as it is. Paths and run's words are taken as written: a Windows path
// such as C:\new holds no line break.
std::string Unescape(const std::string& Value) {
  // Only "\n" and "\\" are consumed as pairs, scanning left to right. The characters x, \, \, n
  // become x, \, n: the first pair turns into one backslash, and the n that follows stays a plain
  // letter. A backslash at the very end is kept.
  std::string Out;
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] == '\\' && I + 1 < Value.size() && (Value[I + 1] == 'n' || Value[I + 1] == '\\')) {
      Out += Value[I + 1] == 'n' ? '\n' : '\\';
      ++I;
    } else {
      Out += Value[I];
    }
  }
  return Out;
}

// Escape is the inverse of Unescape, except that carriage returns are dropped. Unescape(Escape(T))
// gives T without its "\r", so CRLF text comes back with plain line breaks.
std::string Escape(const std::string& Value) {
  std::string Out;
  for (char C : Value) {
    if (C == '\n') Out += "\\n";
    else if (C == '\\') Out += "\\\\";
    else if (C != '\r') Out += C;
  }
  return Out;
}

// The words are compared case-sensitively, so "Yes" is refused. On failure Result is left
// untouched.
bool ParseYesNo(const std::string& Value, bool& Result) {
  if (Value == "yes" || Value == "true" || Value == "1") return Result = true, true;
  if (Value == "no" || Value == "false" || Value == "0") return Result = false, true;
  return false;
}

// Words split at spaces; "double quotes" keep spaces, \" is a quote inside them.
std::optional<std::vector<std::string>> SplitWords(const std::string& Value, std::string& Error) {
  // A quote can open in the middle of a word, and the quoted part joins it: ab"c d" reads as the
  // single word abc d. Outside quotes a backslash is a plain character.
  std::vector<std::string> Words;
  std::string Word;
  bool InWord = false, Quoted = false;
  for (size_t I = 0; I < Value.size(); ++I) {
    const char C = Value[I];
    if (Quoted) {
      if (C == '\\' && I + 1 < Value.size() && Value[I + 1] == '"') {
        Word += '"';
        ++I;
      } else if (C == '"') {
        Quoted = false;
      } else {
        Word += C;
      }
    } else if (C == '"') {
      // Setting InWord here makes "" yield an empty word instead of nothing.
      Quoted = InWord = true;
    } else if (C == ' ' || C == '\t') {
      if (InWord) Words.push_back(Word);
      Word.clear();
      InWord = false;
    } else {
      Word += C;
      InWord = true;
    }
  }
  if (Quoted) {
    Error = "a quote is not closed";
    return std::nullopt;
  }
  if (InWord) Words.push_back(Word);
  return Words;
}

// A word as SplitWords reads it back. Backslashes at its end go after the closing quote, where
// they are plain characters: inside, the last one would turn the quote into \".
std::string Quote(const std::string& Word) {
  // A carriage return at either end of the line would be trimmed off with the spaces.
  if (!Word.empty() && Word.find_first_of(" \t\r\"") == std::string::npos) return Word;
  // For a b followed by two backslashes, Tail is 3. The result is "a b" in quotes, then the two
  // backslashes outside the quotes, which SplitWords reads back unchanged. An empty word becomes
  // "" so that it survives as a word.
  const size_t Tail = Word.find_last_not_of('\\') + 1;  // 0 when all are backslashes
  std::string Out = "\"";
  for (size_t I = 0; I < Tail; ++I) Out += Word[I] == '"' ? std::string("\\\"") : std::string(1, Word[I]);
  return Out + "\"" + Word.substr(Tail);
}

// Variables checked for spelling only: their values belong to the machine the file runs on.
bool CheckVariables(const std::string& Text, bool AllowDest, std::string& Error) {
  // Every variable gets a non-empty value and every environment name resolves, so only a malformed
  // text or an unknown %NAME% fails the check.
  TSetupVariables Probe{"t", "h", "p", "a", "s", "d", [](const std::string&) { return std::optional<std::string>("e"); }};
  return ExpandSetupText(Text, Probe, AllowDest, Error).has_value();
}

}  // namespace

// Both %NAME% and ${NAME} are matched case-sensitively. A lookup in the environment fails when
// Vars.Environment is not set, so the whole text fails too. The first error stops the expansion,
// and Error holds why.
std::optional<std::string> ExpandSetupText(const std::string& Text, const TSetupVariables& Vars, bool AllowDest,
                                           std::string& Error) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '%') {
      const size_t End = Text.find('%', I + 1);
      if (End == std::string::npos) {
        Error = "a % without its closing %: write %% for a percent sign";
        return std::nullopt;
      }
      // "%%" gives an empty Name, which becomes a single "%".
      const std::string Name = Text.substr(I + 1, End - I - 1);
      I = End;
      if (Name.empty()) Out += '%';
      else if (Name == "TEMP") Out += Vars.Temp;
      else if (Name == "HOME") Out += Vars.Home;
      else if (Name == "PROGRAMFILES") Out += Vars.ProgramFiles;
      else if (Name == "APPDATA") Out += Vars.AppData;
      else if (Name == "SFXDIR") Out += Vars.SfxDir;
      else if (Name == "DEST" && AllowDest) Out += Vars.Dest;
      else {
        Error = Name == "DEST" ? "%DEST% is known only in run's arguments"
                               : "unknown variable %" + Name +
                                     "%: known are %TEMP%, %HOME%, %PROGRAMFILES%, %APPDATA%, %SFXDIR%, "
                                     "%DEST% and $NAME for an environment variable";
        return std::nullopt;
      }
    } else if (C == '$') {
      size_t Start = I + 1, End;
      const bool Braced = Start < Text.size() && Text[Start] == '{';
      if (Braced) {
        ++Start;
        End = Text.find('}', Start);
        if (End == std::string::npos) {
          Error = "a ${ without its closing }";
          return std::nullopt;
        }
      } else {
        End = Start;
        while (End < Text.size() && (isalnum(static_cast<unsigned char>(Text[End])) || Text[End] == '_')) ++End;
      }
      const std::string Name = Text.substr(Start, End - Start);
      if (Name.empty()) {
        Error = "a $ without a variable name";
        return std::nullopt;
      }
      const std::optional<std::string> Value = Vars.Environment ? Vars.Environment(Name) : std::nullopt;
      if (!Value) {
        Error = "the environment variable " + Name + " is not set";
        return std::nullopt;
      }
      Out += *Value;
      I = Braced ? End : End - 1;
    } else {
      Out += C;
    }
  }
  return Out;
}

std::optional<TSFXSetup> ParseSFXSetup(const std::string& Text, std::string& Error) {
  const auto Lines = ParseSFXConfig(Text, Error);
  if (!Lines) return std::nullopt;
  TSFXSetup S;
  std::set<std::string> Seen;
  for (const auto& [Key, Raw] : *Lines) {
    // Fail returns std::nullopt, which the caller's return turns into an empty
    // std::optional<TSFXSetup>. It prefixes the reason with the quoted key.
    const auto Fail = [&Error, &Key = Key](const std::string& Why) {
      Error = "\"" + Key + "\": " + Why;
      return std::nullopt;
    };
    // A repeated key is refused rather than letting the later line win.
    if (!Seen.insert(Key).second) return Fail("given twice");
    const std::string& Value = Raw;
    if (Key == "title") {
      S.Title = Unescape(Value);
    } else if (Key == "message") {
      S.Message = Unescape(Value);
    } else if (Key == "license") {
      if (Value.empty()) return Fail("names no file");
      S.LicenseFile = Value;
    } else if (Key == "license-text") {
      S.LicenseText = Unescape(Value);
    } else if (Key == "license-entry") {
      S.LicenseEntry = Value;
    } else if (Key == "destination") {
      if (Value == "temp") {
        S.TempDestination = true;
      } else {
        std::string Why;
        // The destination is checked with DEST disallowed, because %DEST% would name the
        // destination itself.
        if (Value.empty() || !CheckVariables(Value, false, Why)) return Fail(Value.empty() ? "is empty" : Why);
        S.Destination = Value;
      }
    } else if (Key == "overwrite") {
      if (Value == "ask") S.Overwrite = TSetupOverwrite::soAsk;
      else if (Value == "always") S.Overwrite = TSetupOverwrite::soAlways;
      else if (Value == "never") S.Overwrite = TSetupOverwrite::soNever;
      else return Fail("\"" + Value + "\" is not ask, always or never");
    } else if (Key == "silent" || Key == "quiet" || Key == "show-folder") {
      bool B = false;
      if (!ParseYesNo(Value, B)) return Fail("\"" + Value + "\" is not yes or no");
      (Key == "silent" ? S.Silent : Key == "quiet" ? S.Quiet : S.ShowFolder) = B;
    } else if (Key == "run") {
      std::string Why;
      auto Words = SplitWords(Raw, Why);
      if (!Words) return Fail(Why);
      if (Words->empty()) return Fail("names no program");
      // Only run's words may use %DEST%; each one is checked here and expanded later on the target
      // machine.
      for (const std::string& W : *Words)
        if (!CheckVariables(W, true, Why)) return Fail(Why);
      S.Run = std::move(*Words);
    } else if (Key == "names") {
      std::string Why;
      S.Names = ParseNamesChoice(Value, Why);
      if (!S.Names) return Fail(Why);
      S.NamesText = Value;
    } else {
      // An unknown key fails the whole parse rather than being ignored.
      return Fail("is not a known setting (made by a newer builder?)");
    }
  }
  // Each bool adds 1 for a way that is given, so a sum above 1 means two or more license sources.
  if (!S.LicenseFile.empty() + !S.LicenseText.empty() + !S.LicenseEntry.empty() > 1) {
    Error = "\"license\": given more than one way";
    return std::nullopt;
  }
  if (S.Quiet && !S.Silent) {
    Error = "\"quiet\": only goes with silent = yes";
    return std::nullopt;
  }
  // An overwrite that is not set counts as ask, so a silent setup must choose always or never
  // explicitly.
  if (S.Silent && S.Overwrite.value_or(TSetupOverwrite::soAsk) == TSetupOverwrite::soAsk) {
    Error = "\"silent\": nobody is there to ask: set overwrite = always or never";
    return std::nullopt;
  }
  return S;
}

// Only settings that differ from their defaults are written. Texts are escaped, the destination
// and license-entry go out as stored, and names is written as its original text.
std::string FormatSFXSetup(const TSFXSetup& S) {
  std::string Out;
  const auto Line = [&Out](const char* Key, const std::string& Value) {
    Out += std::string(Key) + " = " + Value + "\n";
  };
  if (!S.Title.empty()) Line("title", Escape(S.Title));
  if (!S.Message.empty()) Line("message", Escape(S.Message));
  if (!S.LicenseText.empty()) Line("license-text", Escape(S.LicenseText));
  if (!S.LicenseEntry.empty()) Line("license-entry", S.LicenseEntry);
  if (S.TempDestination) Line("destination", "temp");
  else if (!S.Destination.empty()) Line("destination", S.Destination);
  if (S.Overwrite)
    Line("overwrite", *S.Overwrite == TSetupOverwrite::soAsk ? "ask" : *S.Overwrite == TSetupOverwrite::soAlways ? "always" : "never");
  if (S.Silent) Line("silent", "yes");
  if (S.Quiet) Line("quiet", "yes");
  if (S.ShowFolder) Line("show-folder", "yes");
  if (!S.Run.empty()) {
    std::string Words;
    // Each run word goes through Quote and is joined with single spaces, so SplitWords gives back
    // the same list.
    for (const std::string& W : S.Run) Words += (Words.empty() ? "" : " ") + Quote(W);
    Line("run", Words);
  }
  if (S.Names) Line("names", S.NamesText);
  return Out;
}

}  // namespace arkwell
