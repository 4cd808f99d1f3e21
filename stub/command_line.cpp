// Parsing kelvane's arguments: short and long forms, values inline or separate, conflicts.
#include "stub/command_line.h"

#include "engine/archiver/names_choice.h"
#include "platform/text.h"

namespace arkwell {

namespace {

// One row of the option table: Short is 0 for long-only options, and TakesValue decides whether a
// value is read after "=" or from the next argument.
struct TOptionDef {
  char Short;
  const char* Long;
  bool TakesValue;
};

// FindShort and FindLong scan this table in order, and the parser then dispatches on Long, so each
// row's Long name must match one of the branches in ParseKelvaneCommandLine.
constexpr TOptionDef Options[] = {
    {'d', "dest", true},      {'o', "overwrite", false}, {'n', "never-overwrite", false},
    {'p', "password-file", true}, {'a', "archive", true}, {'l', "list", false},
    {'t', "test", false},     {'q', "quiet", false},     {0, "names", true},
    {'h', "help", false},     {0, "version", false},     {0, "info", false},
    {0, "noexec", false},     {0, "keep", false},        {0, "accept-license", false},
    {0, "report", true},
};

const TOptionDef* FindShort(char C) {
  for (const auto& S : Options)
    if (S.Short == C) return &S;
  return nullptr;
}

const TOptionDef* FindLong(const std::string& Name) {
  for (const auto& S : Options)
    if (Name == S.Long) return &S;
  return nullptr;
}

// Ok stays false, so every early return reports bad usage through Error alone.
TKelvaneParse Fail(std::string Error) {
  TKelvaneParse R;
  R.Error = std::move(Error);
  return R;
}

}  // namespace

TKelvaneParse ParseKelvaneCommandLine(const std::vector<std::string>& Args) {
  TKelvaneParse R;
  TKelvaneOptions& O = R.Options;
  bool Overwrite = false, Never = false, List = false, Test = false, Help = false,
       Version = false, PasswordGiven = false, ArchiveGiven = false, NamesGiven = false,
       Info = false, ReportGiven = false;

  // Each pass consumes one argument, or two when an option that takes a value has no "=" part.
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    // "--" ends the options, but as no positional arguments exist, anything after it is an error:
    // "-- x" fails on 'x'.
    if (Arg == "--") {
      if (I + 1 < Args.size()) return Fail("unexpected argument '" + Args[I + 1] + "'");
      break;
    }
    const TOptionDef* Def = nullptr;
    std::string Value;
    bool HasInlineValue = false;
    std::string Shown = Arg;
    // "--dest=out" splits into Name "dest" and inline Value "out"; "--x=" gives an empty inline
    // value, rejected below.
    if (Arg.size() > 2 && Arg.compare(0, 2, "--") == 0) {
      std::string Name = Arg.substr(2);
      if (size_t Eq = Name.find('='); Eq != std::string::npos) {
        Value = Name.substr(Eq + 1);
        Name.resize(Eq);
        HasInlineValue = true;
      }
      Def = FindLong(Name);
      // Shown drops any "=value", so messages name the option and not the value typed with it.
      Shown = "--" + Name;
    } else if (Arg.size() == 2 && Arg[0] == '-') {
      Def = FindShort(Arg[1]);
    } else if (Arg.size() > 2 && Arg[0] == '-') {
      return Fail("unknown option '" + Arg + "' (options are given one by one)");
    } else {
      // A lone "-" or any plain word lands here, since the archive is named only through -a.
      return Fail("unexpected argument '" + Arg + "' (the archive is given with -a)");
    }
    if (!Def) return Fail("unknown option '" + Shown + "'");
    if (Def->TakesValue) {
      if (!HasInlineValue) {
        if (I + 1 >= Args.size()) return Fail("option '" + Shown + "' needs a value");
        Value = Args[++I];
      }
      // An empty value fails whether it came inline ("--dest=") or separate ("-d ''").
      if (Value.empty()) return Fail("option '" + Shown + "' needs a value");
    } else if (HasInlineValue) {
      return Fail("option '" + Shown + "' takes no value");
    }

    const std::string Long = Def->Long;
    // Once marks a flag as seen and reports whether this was the first time; value options fail on
    // repetition, while flags such as -q or -o may repeat freely.
    auto Once = [&](bool& Seen) {
      if (Seen) return false;
      Seen = true;
      return true;
    };
    if (Long == "dest") {
      // O.DestGiven doubles as the seen flag, so it also tells the conflict checks below that -d
      // was used.
      if (!Once(O.DestGiven)) return Fail("option '" + Shown + "' given twice");
      O.DestDir = Utf8ToUtf16(Value);
    } else if (Long == "overwrite") {
      Overwrite = true;
    } else if (Long == "never-overwrite") {
      Never = true;
    } else if (Long == "password-file") {
      if (!Once(PasswordGiven)) return Fail("option '" + Shown + "' given twice");
      O.PasswordFile = Utf8ToUtf16(Value);
    } else if (Long == "archive") {
      if (!Once(ArchiveGiven)) return Fail("option '" + Shown + "' given twice");
      O.Archive = Utf8ToUtf16(Value);
    } else if (Long == "list") {
      List = true;
    } else if (Long == "test") {
      Test = true;
    } else if (Long == "quiet") {
      O.Quiet = true;
    } else if (Long == "names") {
      if (!Once(NamesGiven)) return Fail("option '" + Shown + "' given twice");
      std::string Why;
      const std::optional<TNamesChoice> Choice = ParseNamesChoice(Value, Why);
      // ParseNamesChoice fills Why on failure; the message prefixes it with the option.
      if (!Choice) return Fail("--names: " + Why);
      O.OemNames = Choice->Oem;
      O.NamesCodePage = Choice->CodePage;
      O.NamesGiven = true;
    } else if (Long == "info") {
      Info = true;
    } else if (Long == "noexec") {
      O.NoExec = true;
    } else if (Long == "keep") {
      O.Keep = true;
    } else if (Long == "accept-license") {
      O.AcceptLicense = true;
    } else if (Long == "report") {
      if (!Once(ReportGiven)) return Fail("option '" + Shown + "' given twice");
      O.ReportFile = Utf8ToUtf16(Value);
    } else if (Long == "help") {
      Help = true;
    } else if (Long == "version") {
      Version = true;
    }
  }

  // Help beats Version, and both skip every conflict check below: "-h -o -n" still shows the help.
  if (Help) {
    O.Action = TKelvaneAction::Help;
  } else if (Version) {
    O.Action = TKelvaneAction::Version;
  } else {
    if (Overwrite && Never) return Fail("-o and -n cannot be used together");
    // The bools add as 0 or 1, so any two of -l, -t and --info make the sum 2.
    if (List + Test + Info > 1) return Fail("-l, -t and --info cannot be used together");
    if (Info && (Overwrite || Never)) return Fail("--info writes no files: -o and -n do not apply");
    if ((List || Test) && (O.DestGiven || Overwrite || Never))
      return Fail(std::string(List ? "-l" : "-t") + " writes no files: -d, -o and -n do not apply");
    // At most one of the three actions holds at this point, so the chained choice names exactly
    // the option typed.
    if ((List || Test || Info) && (O.NoExec || O.Keep || O.AcceptLicense || ReportGiven))
      return Fail(std::string(List ? "-l" : Test ? "-t" : "--info") +
                  " extracts nothing: --noexec, --keep, --accept-license and --report do not apply");
    // With none of -l, -t or --info, the action is Extract.
    O.Action = List   ? TKelvaneAction::List
               : Test ? TKelvaneAction::Test
               : Info ? TKelvaneAction::Info
                      : TKelvaneAction::Extract;
    // omPrompt is only the default, so OverwriteGiven is what records that -o or -n was actually
    // typed.
    O.OverwriteMode = Overwrite ? omAlways : Never ? omNever : omPrompt;
    O.OverwriteGiven = Overwrite || Never;
  }
  R.Ok = true;
  return R;
}

// Both fields are copied unconditionally, so without --names the archiver gets the defaults:
// OemNames true and code page 0.
void ApplyNamesOption(const TKelvaneOptions& Options, TAWOptions& Archiver) {
  Archiver.SetOEMFileNames(Options.OemNames);
  Archiver.SetFileNameCodePage(Options.NamesCodePage);
}

// The adjacent literals join into one at compile time, so the text is built with just two
// concatenations around Program.
std::string KelvaneUsage(const std::string& Program) {
  return "Usage: " + Program + " [options]\n"
         "Without options the window asks for a destination folder and extracts the archive\n"
         "appended to this program. With options it works from the command line:\n"
         "\n"
         "  -d, --dest DIR           extract into DIR (created when missing; default: the\n"
         "                           folder that holds the archive file)\n"
         "  -o, --overwrite          replace existing files without asking\n"
         "  -n, --never-overwrite    keep existing files without asking\n"
         "  -p, --password-file FILE read the password from the first line of FILE\n"
         "                           (or set KELVANE_PASSWORD); asked for when needed otherwise\n"
         "  -a, --archive FILE       work on FILE instead of the archive appended to this program\n"
         "  -l, --list               list the entries\n"
         "  -t, --test               check every entry's data, writing nothing\n"
         "  -q, --quiet              print only errors\n"
         "      --names oem|ansi|utf8|NNN\n"
         "                           the code page of names without the UTF-8 flag: OEM\n"
         "                           (default), ANSI, UTF-8 or a number such as 866 or 932\n"
         "\n"
         "For a file built with settings (a destination, a license, a program to run):\n"
         "      --info               show the settings and what a run would do, and stop\n"
         "      --noexec             extract without running the program; a temporary\n"
         "                           folder is then kept\n"
         "      --keep               keep the temporary folder after the program ends\n"
         "      --accept-license     accept the license without being asked\n"
         "      --report FILE        write the run's summary to FILE as JSON: files\n"
         "                           extracted, skipped, failed, the program's exit code\n"
         "  -d, -o, -n and -q win over the settings.\n"
         "\n"
         "  -h, --help               this text\n"
         "      --version            the program's version\n"
         "\n"
         "Exit codes: 0 all good; 1 some entries failed or were skipped; 2 the archive cannot\n"
         "be opened; 3 bad usage; 4 another error stopped the run; 5 the archive is damaged and\n"
         "what could be read was recovered; 6 the message or license was declined. A program\n"
         "the settings run ends the run with its own exit code (--report tells them apart).\n";
}

}  // namespace arkwell
