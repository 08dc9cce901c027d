// The base's option parser on the command line's own table.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/options.hpp"
#include "terravid/cli/cli.hpp"
#include "version/version.hpp"

namespace terravid {
namespace {

// The core's table: many long options sharing prefixes, two names for one flag, choices, PLIK values.
OptionParser large_parser() { return cli_parser("terravid"); }

// Help and error output both begin with this block, so a new option or a renamed placeholder
// changes the expected text of several tests. Options stand in table order, each under one of its
// names. Continuation lines are indented by 17 columns, the width of "użycie: terravid ".
constexpr std::string_view kLargeUsage =
    "użycie: terravid [-h] [--version] [-o OUTPUT] [--organ ORGAN] [--adres ADRES]\n"
    "                 [--woj WOJ] [--powiat POWIAT] [--znak ZNAK] [--data DATA]\n"
    "                 [--sporzadzil SPORZADZIL] [--stanowisko STANOWISKO]\n"
    "                 [--licencja LICENCJA] [--licencja-data LICENCJA_DATA]\n"
    "                 [--zrodlo ZRODLO] [--tytul TYTUL] [--eidas] [--inspect]\n"
    "                 [--check] [--slownik-wladania] [--validate] [--xsd XSD]\n"
    "                 [--dzialki DZIALKI] [--obreb OBREB] [--jrg JRG]\n"
    "                 [--split {jrg,dzialka}] [--zip] [--outdir OUTDIR]\n"
    "                 [--export-xlsx PLIK] [--export-csv PLIK]\n"
    "                 [--feedback-report PLIK]\n"
    "                 gml\n";

TEST(CliOptions, LongHelpTextsWrapLikeTextwrap) {
  ParseResult r = large_parser().parse({"--help"});
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->status, 0);
  // Help texts start after 24 columns. "--export-xlsx PLIK" ends at column 20 and keeps its text
  // on the same line; "--split {jrg,dzialka}" ends at 23, which leaves a single blank, so its text
  // moves to the next line. A line may also break after a hyphen, as in "schema-lite".
  EXPECT_EQ(r.exit->out, std::string(kLargeUsage) +
                             "\n"
                             "argumenty pozycyjne:\n"
                             "  gml\n"
                             "\n"
                             "opcje:\n"
                             "  -h, --help            pokazuje tę pomoc i kończy\n"
                             "  --version             pokazuje wersję programu i kończy\n"
                             "  -o OUTPUT, --output OUTPUT\n"
                             "  --organ ORGAN\n"
                             "  --adres ADRES\n"
                             "  --woj WOJ\n"
                             "  --powiat POWIAT\n"
                             "  --znak ZNAK\n"
                             "  --data DATA\n"
                             "  --sporzadzil SPORZADZIL\n"
                             "  --stanowisko STANOWISKO\n"
                             "  --licencja LICENCJA   nr licencji GML (domyślnie z nagłówka pliku)\n"
                             "  --licencja-data LICENCJA_DATA\n"
                             "                        data licencji (dd-mm-rrrr) do adnotacji o pochodzeniu\n"
                             "  --zrodlo ZRODLO       organ udostępniający dane do adnotacji o pochodzeniu;\n"
                             "                        forma w bierniku, np. „Starostę Wierzbińskiego\"\n"
                             "  --tytul TYTUL         tytuł dokumentu (domyślnie: WYKAZ Z REJESTRU GRUNTÓW)\n"
                             "  --eidas               dodaj klauzulę o podpisie (tylko gdy realnie\n"
                             "                        podpisujesz)\n"
                             "  --inspect\n"
                             "  --check\n"
                             "  --slownik-wladania, --slownik\n"
                             "                        wypisz kody rodzajWladania/rodzajPrawa z pliku +\n"
                             "                        etykiety + przykładowy podmiot\n"
                             "  --validate            waliduj GML (z --xsd: wg oficjalnego XSD; bez: schema-\n"
                             "                        lite)\n"
                             "  --xsd XSD             ścieżka do oficjalnego XSD EGiB (Repozytorium\n"
                             "                        Interoperacyjności)\n"
                             "  --dzialki DZIALKI\n"
                             "  --obreb OBREB\n"
                             "  --jrg JRG\n"
                             "  --split {jrg,dzialka}\n"
                             "                        generuj 1 PDF na JRG lub na działkę do katalogu (-o =\n"
                             "                        katalog)\n"
                             "  --zip                 spakuj wyniki --split do <katalog>.zip\n"
                             "  --outdir OUTDIR       katalog docelowy dla --split (domyślnie: wyprowadzony\n"
                             "                        z -o)\n"
                             "  --export-xlsx PLIK    eksport listy działek do XLSX\n"
                             "  --export-csv PLIK     eksport listy działek do CSV (UTF-8 BOM, separator ;)\n"
                             "  --feedback-report PLIK\n"
                             "                        zapisz RODO-czysty raport o nieobsłużonych polach (do\n"
                             "                        wysłania autorowi); - = stdout\n");
}

TEST(CliOptions, VersionPrintsTheProgramNameAndEndsBeforeThePositionalIsRequired) {
  // Neither command line holds the gml argument. In the second an unknown option comes before a
  // shortened --version and the version still wins with status 0, so an unknown name must not end
  // parsing at once.
  for (auto args : {std::vector<std::string>{"--version"}, {"--bogus", "--vers"}}) {
    SCOPED_TRACE(args.back());
    ParseResult r = large_parser().parse(args);
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 0);
    EXPECT_EQ(r.exit->out, "terravid " + std::string(APP_VERSION) + "\n");
    EXPECT_EQ(r.exit->err, "");
  }
}

// The message is only the part after "terravid: błąd: "; the loop that uses it adds the usage
// block and that prefix.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(CliOptions, AUniquePrefixNamesItsOptionAndAnAmbiguousOneFailsNamingTheMatches) {
  // One parser serves all command lines of this test, so a parse must leave nothing behind that
  // the next one could see.
  OptionParser p = large_parser();
  struct Case {
    std::vector<std::string> args;
    std::string dest, want;
  };
  // A lone "-" counts as the gml argument in the --licencja-d row but as a value after
  // --feedback-report. --licencja is taken as an exact name although --licencja-data begins with
  // it, and the empty string after it is a value, not a missing one.
  const Case kOk[] = {
      {{"--orga=X", "a"}, "organ", "X"},
      {{"--orga", "X", "a"}, "organ", "X"},
      {{"a", "--output", "x"}, "output", "x"},  // exact name among longer ones
      {{"a", "--spl", "dzialka"}, "split", "dzialka"},
      {{"a", "--split=jrg"}, "split", "jrg"},
      {{"a", "--export-x", "w.xlsx"}, "export_xlsx", "w.xlsx"},
      {{"a", "--feedback-report", "-"}, "feedback_report", "-"},
      {{"-", "--licencja-d", "1-1-2020"}, "licencja_data", "1-1-2020"},
      {{"--licencja", "", "a"}, "licencja", ""},
  };
  for (const auto& c : kOk) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    // A successful parse has no exit to read. The streamed text is evaluated only when the
    // assertion fails, so the access to r.exit is not reached otherwise.
    ASSERT_TRUE(r.ok()) << r.exit->err;
    EXPECT_EQ(r.values.text(c.dest), c.want);
  }

  // Both names of one flag match "--slo"; "--slownik" is a name of its own.
  for (auto name : {"--slo", "--slownik", "--slownik-wladania"}) {
    SCOPED_TRACE(name);
    ParseResult r = p.parse({"a", name});
    ASSERT_TRUE(r.ok()) << r.exit->err;
    EXPECT_TRUE(r.values.flag("slownik_wladania"));
    // Another flag has to stay off, so the name must switch on its own flag alone.
    EXPECT_FALSE(r.values.flag("make_zip"));
  }

  // Matches are listed in table order, not by alphabet, which is why --sporzadzil comes before
  // --slownik-wladania. Once another option matches as well, both names of one flag appear in the
  // list. Prefixes work for option names but not for choices: "dz" is refused although only
  // dzialka begins with it.
  const ErrorCase kBad[] = {
      {{"--export", "x", "a"}, "niejednoznaczna opcja: --export (pasuje: --export-xlsx, --export-csv)"},
      // An ambiguous prefix fails the line even before a version option.
      {{"--export=x", "a", "--version"}, "niejednoznaczna opcja: --export (pasuje: --export-xlsx, --export-csv)"},
      {{"a", "--out", "x"}, "niejednoznaczna opcja: --out (pasuje: --output, --outdir)"},
      {{"a", "--s"},
       "niejednoznaczna opcja: --s (pasuje: --sporzadzil, --stanowisko, --slownik-wladania, --slownik, --split)"},
      {{"a", "--split", "dz"}, "opcja --split: nieprawidłowy wybór: „dz\", dozwolone: jrg, dzialka"},
      {{"a", "--version=1"}, "opcja --version nie przyjmuje wartości (podano „1\")"},
      {{"a", "--slo=tak"}, "opcja --slownik-wladania/--slownik nie przyjmuje wartości (podano „tak\")"},
  };
  for (const auto& c : kBad) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ParseResult r = p.parse(c.args);
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 2);
    // The whole text is compared, so the error must follow the usage block directly and end with
    // exactly one line feed.
    EXPECT_EQ(r.exit->err, std::string(kLargeUsage) + "terravid: błąd: " + c.message + "\n");
  }
}

// Options that are not given differ: organ holds a dash, adres an empty text, and xsd and split no
// value at all, so callers can tell an empty text from a missing one. A name the table does not
// know, or a text option asked for as a flag, throws instead of reading as absent.
TEST(CliOptions, OptionsNotGivenHoldTheirDefaultsOrNoValueAndUnknownNamesThrow) {
  ParseResult r = large_parser().parse({"a.gml"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.values.text("organ"), "—");
  EXPECT_EQ(r.values.text("adres"), "");
  EXPECT_FALSE(r.values.has("xsd"));
  EXPECT_EQ(r.values.text("split"), std::nullopt);
  EXPECT_FALSE(r.values.flag("eidas"));
  EXPECT_THROW(r.values.text("nieznane"), std::logic_error);
  EXPECT_THROW(r.values.flag("organ"), std::logic_error);
}

}  // namespace
}  // namespace terravid
