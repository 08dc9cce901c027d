/*
 * Runs the command line inside the test process and judges it by its exit status, its two streams
 * and the files it leaves. unit() and parcel() compose small GML files, Files writes them to a
 * temporary folder, and the mode table names them by placeholders that expand() turns into paths.
 * Tables of cases go through run(); two tests call cli_context() and filter_parcels() directly to
 * see values before they are printed. Runs with relative output paths happen inside InFolder,
 * which changes the working folder of the whole process, so these tests must not run in parallel
 * threads.
 */
#include "terravid/cli/cli.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "terravid/register/reader.hpp"
#include "tests/support/pdf_tools.hpp"
#include "tests/terravid/cli/cli_run.hpp"
#include "tests/terravid/exports/export_fixture.hpp"
#include "tests/terravid/register/gml_fixture.hpp"
#include "version/version.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using testing::field;
using testing::gml;
using testing::link;
using testing::object;
using testing::slurp;
using testing::TempDir;

const fs::path kData = TERRAVID_TEST_DATA;
const fs::path kSample = kData / "sample/przyklad.gml";
// Constants in one file are initialised from top to bottom, so kShared has to stay above kCatalog,
// and kCatalog above the lambda that reads it.
const fs::path kShared = TERRAVID_SHARED_DIR;
const fs::path kCatalog = kShared / "xsd/catalog.xml";

// libxml2 reads XML_CATALOG_FILES once, at its first catalog lookup.
const bool kCatalogSet = [] {
  // Replaces a value already set in the environment, but only when the catalog exists; otherwise
  // the variable stays as it was. The lambda runs during static initialisation, before a test can
  // cause the first lookup.
  if (fs::exists(kCatalog)) setenv("XML_CATALOG_FILES", kCatalog.c_str(), 1);
  return true;
}();

using Outcome = testing::CliRun;

Outcome run(std::vector<std::string> args) { return testing::run_terravid(std::move(args)); }

// A closing line feed adds no empty line, and a last line without one is still kept. Comparisons
// through this function therefore do not show whether the output ended with a line feed; tests
// that care compare the raw text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// `want` appears among the lines of `text`; a trailing "*" makes it a prefix of a line.
bool has_line(const std::string& text, const std::string& want) {
  // "UWAGA: *" matches a line that begins with "UWAGA: ", whatever follows. Without the asterisk
  // the whole line has to be equal, leading blanks included. An expected line that really ends in
  // an asterisk cannot be written this way.
  const bool prefix = !want.empty() && want.back() == '*';
  const std::string w = prefix ? want.substr(0, want.size() - 1) : want;
  for (const std::string& l : lines_of(text)) {
    if (prefix ? l.rfind(w, 0) == 0 : l == w) return true;
  }
  return false;
}

std::string expand(std::string s, const std::map<std::string, std::string>& vars) {
  for (const auto& [key, v] : vars) {
    // The search starts again from the beginning after each replacement, so a value must not
    // contain its own key, or the loop would not end.
    for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), v);
  }
  return s;
}

// Runs with the working folder set to `dir`, as a user does in a shell.
class InFolder {
 public:
  // The old folder is saved in the initialiser, before the change. The destructor brings it back
  // even when a failed ASSERT leaves the test early, so later tests do not start in a folder that
  // is about to be deleted.
  explicit InFolder(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// Every file under `dir`, by path relative to it, sorted.
std::vector<std::string> files_under(const fs::path& dir) {
  // Folders themselves are not listed, so a comparison with this list does not notice an empty
  // one. The iterator promises no order, hence the sort, which goes by bytes: "C.DOCX" would come
  // before "a.xlsx".
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The argument n numbers the XML object and is what parcel() passes to link(); nr is the register
// number a user would type after --jrg. An empty nr leaves the element out altogether instead of
// writing an empty one.
std::string unit(int n, const std::string& nr) {
  return object("EGB_JednostkaRejestrowaGruntow", n, nr.empty() ? "" : field("idJednostkiRejestrowej", nr));
}

// A parcel of 100 m² with one land use of 100 m² (or none), linked to unit `jrg` (none for 0).
std::string parcel(int n, const std::string& id, int jrg, bool uzytek = true) {
  // A parcel without identifier ends up with neither number nor precinct: the check prints it as
  // "dz. —" and the split set names its file dz_brak_brak.pdf.
  std::string f = id.empty() ? "" : field("idDzialki", id);
  f += field("poleEwidencyjne", "100");
  if (uzytek) {
    f += "<egb:klasouzytek><egb:EGB_Klasouzytek>" + field("OFU", "R") + field("powierzchnia", "100") +
         "</egb:EGB_Klasouzytek></egb:klasouzytek>";
  }
  if (jrg) f += link("JRG2", jrg);
  return object("EGB_DzialkaEwidencyjna", n, f);
}

// Five units (one without a number, one without parcels; two share the last segment "12") and six
// parcels: two without land uses (one of them without identifier) and one without a unit link.
std::string filters_gml() {
  // The expected counts follow from these links. Unit 1 holds 15/2 and 16, unit 2 holds 7, unit 3
  // (without number) holds 8, unit 4 holds the parcel without identifier, and 9 has no unit. So
  // "--jrg 12" finds three parcels through units 1 and 4, while the full number of unit 1 finds
  // two. Changing a parcel here changes the numbers in several tables below.
  return gml(unit(1, "141201_1.0001.12") + unit(2, "141201_1.0002.7") + unit(3, "") + unit(4, "141201_1.0002.12") +
             unit(5, "141201_1.0003.99") + parcel(101, "141201_1.0001.15/2", 1) +
             parcel(102, "141201_1.0001.16", 1, false) + parcel(103, "141201_1.0002.7", 2) +
             parcel(104, "141201_1.0002.8", 3) + parcel(105, "", 4, false) + parcel(106, "141201_1.0002.9", 0));
}

class Files {
 public:
  Files() : dir_("terravid-cli") {
    // Each stream is a temporary that closes at the end of its statement, so the content is on
    // disk before a run reads it.
    std::ofstream(dir_ / "dzialki.gml") << filters_gml();
    std::ofstream(dir_ / "pusty.gml") << gml(unit(1, "141201_1.0001.1"));
    std::ofstream(dir_ / "wspolrzedna.gml")
        << gml(object("EGB_DzialkaEwidencyjna", 1,
                      field("idDzialki", "141201_1.0001.1") +
                          "<egb:geometria><gml:Polygon><gml:exterior><gml:LinearRing><gml:posList>1 2 x 4"
                          "</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></egb:geometria>"));
    // A folder with the ending of a GML file, so the name alone cannot give it away.
    fs::create_directories(dir_.path() / "folder.gml");
  }
  // The path for {missing} is only named here and never created. The paths point into the
  // temporary folder, so they are of use only while this object lives.
  std::map<std::string, std::string> vars() const {
    return {{"{gml}", dir_ / "dzialki.gml"},   {"{empty}", dir_ / "pusty.gml"},  {"{coord}", dir_ / "wspolrzedna.gml"},
            {"{folder}", dir_ / "folder.gml"}, {"{missing}", dir_ / "brak.gml"}, {"{sample}", kSample.string()},
            {"{data}", kData.string()}};
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};

// Placeholders may stand in args, out and err. The lines of not_out are compared without
// expansion, though a trailing asterisk works there too.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out;        // lines that standard output holds
  std::vector<std::string> err;        // lines that the error stream holds
  std::vector<std::string> not_out{};  // lines it must not hold
};

// The two warnings are the parcels without land uses. The parcel and warning counts follow the
// filters, but the unit count covers the whole file, so filtered runs still show "JRG: 5".
const std::string kSummary = "Działek: 6 | JRG: 5 | ostrzeżeń: 2";
const std::string kUsage = "użycie: terravid [-h] [--version] [-o OUTPUT] [--organ ORGAN] [--adres ADRES]";

// Rows that combine modes fix their precedence: --inspect goes before --validate, --check and the
// exports, --slownik before --validate, --validate before --feedback-report, and the report before
// -o. For these the table uses not_out to show that the mode passed over printed nothing.
TEST(Cli, EachModeEndsWithItsStatusAndPrintsItsLinesOnTheirStreams) {
  const Files files;
  // Status 2 means the command line could not be parsed, 1 that a file could not be used or no
  // parcel was left, and 0 everything else; findings of --check and --validate still end with 0.
  // List filters trim blanks around commas and drop empty items, so "7," must not choose the unit
  // without number and gives one parcel, not two. The precinct is compared as exact text: " 0002"
  // and "2" match nothing.
  const Case cases[] = {
      {"version alone", {"--version"}, 0, {"terravid " + std::string(APP_VERSION)}, {}},
      {"help",
       {"{gml}", "-h"},
       0,
       {kUsage, "  --tytul TYTUL         tytuł dokumentu (domyślnie: WYKAZ Z REJESTRU GRUNTÓW)"},
       {}},
      {"unknown split mode",
       {"{gml}", "--split", "foo"},
       2,
       {},
       {kUsage, "terravid: błąd: opcja --split: nieprawidłowy wybór: „foo\", dozwolone: jrg, dzialka"}},
      {"ambiguous prefix",
       {"{gml}", "--export", "x.xlsx"},
       2,
       {},
       {"terravid: błąd: niejednoznaczna opcja: --export (pasuje: --export-xlsx, --export-csv)"}},
      {"a prefix of --output and --outdir",
       {"{gml}", "--out=x.pdf"},
       2,
       {},
       {"terravid: błąd: niejednoznaczna opcja: --out (pasuje: --output, --outdir)"}},
      {"unknown option", {"{gml}", "--pdf"}, 2, {}, {"terravid: błąd: nieznana opcja: --pdf"}},
      {"a second path", {"{gml}", "{sample}"}, 2, {}, {"terravid: błąd: nadmiarowy argument: „{sample}\""}},
      {"no path", {"--check"}, 2, {}, {"terravid: błąd: wymagany argument: gml"}},
      {"missing value", {"{gml}", "--jrg"}, 2, {}, {"terravid: błąd: opcja --jrg wymaga wartości"}},
      {"a value to a flag",
       {"{gml}", "--check=tak"},
       2,
       {},
       {"terravid: błąd: opcja --check nie przyjmuje wartości (podano „tak\")"}},
      {"unique prefix", {"--orga=X", "{gml}", "--che"}, 0, {kSummary}, {}},
      {"missing file", {"{missing}"}, 1, {}, {"Nie ma pliku: {missing}"}},
      // A folder is there: it passes the test for a path, and its reading fails, in each mode.
      {"folder", {"{folder}"}, 1, {}, {"Nie można odczytać pliku „{folder}\": to jest folder."}},
      {"folder, check", {"{folder}", "--check"}, 1, {}, {"Nie można odczytać pliku „{folder}\": to jest folder."}},
      {"folder, census", {"{folder}", "--inspect"}, 1, {}, {"Nie można odczytać pliku „{folder}\": to jest folder."}},
      {"folder, validation",
       {"{folder}", "--validate"},
       1,
       {},
       {"Nie można odczytać pliku „{folder}\": to jest folder."}},
      {"a path as written, not made plain", {"./nie//ma/tu.gml"}, 1, {}, {"Nie ma pliku: ./nie//ma/tu.gml"}},
      {"file without parcels", {"{empty}"}, 1, {}, {"Brak działek - uruchom --inspect."}},
      {"file without parcels, feedback report",
       {"{empty}", "--feedback-report", "-"},
       0,
       {"=== ZGŁOSZENIE: nieobsłużone pola EGiB ==="},
       {}},
      {"coordinate that is not a number", {"{coord}", "--check"}, 1, {}, {"Nieprawidłowa współrzędna w linii 3: „x\""}},
      {"check",
       {"{gml}", "--check"},
       0,
       {kSummary, "  dz. 16: brak klasoużytków", "  dz. —: brak klasoużytków"},
       {"UWAGA: *"}},
      {"check writes nothing, so -o may name the input", {"{gml}", "--check", "-o", "{gml}"}, 0, {kSummary}, {}},
      // Filters.
      {"parcels, blanks around commas",
       {"{gml}", "--check", "--dzialki", " 15/2 , 7 "},
       0,
       {"Działek: 2 | JRG: 5 | ostrzeżeń: 0"},
       {}},
      {"parcels, trailing comma",
       {"{gml}", "--check", "--dzialki", "16,"},
       0,
       {"Działek: 1 | JRG: 5 | ostrzeżeń: 1", "  dz. 16: brak klasoużytków"},
       {}},
      {"parcels, empty value", {"{gml}", "--check", "--dzialki", ""}, 0, {kSummary}, {}},
      {"parcels, a blank inside an item counts",
       {"{gml}", "--check", "--dzialki", "15/2 7"},
       1,
       {},
       {"Filtr nie dopasował żadnej działki."}},
      {"precinct", {"{gml}", "--check", "--obreb", "0002"}, 0, {"Działek: 3 | JRG: 5 | ostrzeżeń: 0"}, {}},
      {"precinct with a blank",
       {"{gml}", "--check", "--obreb", " 0002"},
       1,
       {},
       {"Filtr nie dopasował żadnej działki."}},
      {"precinct without its zeros",
       {"{gml}", "--check", "--obreb", "2"},
       1,
       {},
       {"Filtr nie dopasował żadnej działki."}},
      {"unit by last segment", {"{gml}", "--check", "--jrg", "12"}, 0, {"Działek: 3 | JRG: 5 | ostrzeżeń: 2"}, {}},
      {"unit by full number",
       {"{gml}", "--check", "--jrg", "141201_1.0001.12"},
       0,
       {"Działek: 2 | JRG: 5 | ostrzeżeń: 1"},
       {}},
      {"units, blanks around commas",
       {"{gml}", "--check", "--jrg", " 7 ,141201_1.0001.12"},
       0,
       {"Działek: 3 | JRG: 5 | ostrzeżeń: 1"},
       {}},
      {"units, trailing comma chooses no unit without number",
       {"{gml}", "--check", "--jrg", "7,"},
       0,
       {"Działek: 1 | JRG: 5 | ostrzeżeń: 0"},
       {}},
      {"unit without parcels", {"{gml}", "--check", "--jrg", "99"}, 1, {}, {"Filtr nie dopasował żadnej działki."}},
      {"filters that exclude each other",
       {"{gml}", "-o", "x.pdf", "--dzialki", "15/2", "--obreb", "0002"},
       1,
       {},
       {"Filtr nie dopasował żadnej działki."},
       {kSummary}},
      {"filters one after another",
       {"{gml}", "--check", "--dzialki", "16,15/2,7", "--jrg", "12"},
       0,
       {"Działek: 2 | JRG: 5 | ostrzeżeń: 1"},
       {}},
      // Diagnostic modes and their precedence.
      {"census before everything",
       {"{sample}", "--inspect", "--validate", "--check", "--export-xlsx", "{missing}"},
       0,
       {"=== TYPY (EGB_*) ===", "       3  egb_dzialkaewidencyjna"},
       {},
       {"Działek: 3 | JRG: 2 | ostrzeżeń: 0"}},
      {"code report",
       {"{sample}", "--slownik", "--validate"},
       0,
       {"=== WŁADANIE (rodzajWladania) ==="},
       {},
       {"WALIDACJA schema-lite (bez XSD):"}},
      {"validation with an empty --xsd",
       {"{sample}", "--validate", "--xsd", "", "--feedback-report", "-"},
       0,
       {"Plik deklaruje schemat (xsi:schemaLocation): EGIB_1.11.XSD",
        "WALIDACJA schema-lite (bez XSD):", "  Brak błędów ani ostrzeżeń strukturalnych.",
        "  (Pełna walidacja: pobierz XSD z Repozytorium Interoperacyjności / BIP GUGiK i użyj --xsd)"},
       {},
       {"=== ZGŁOSZENIE: nieobsłużone pola EGiB ==="}},
      {"structural validation with findings",
       {"{data}/structure/problems.gml", "--validate"},
       0,
       {"  [BŁĄD] *", "  [OSTRZEŻENIE] *",
        "  (Pełna walidacja: pobierz XSD z Repozytorium Interoperacyjności / BIP GUGiK i użyj --xsd)"},
       {},
       {"  Brak błędów ani ostrzeżeń strukturalnych."}},
      {"a file that is not well-formed is a finding",
       {"{data}/structure/unclosed.gml", "--validate"},
       0,
       {"  [BŁĄD] XML niepoprawny składniowo *"},
       {}},
      {"an XSD that cannot be loaded is a finding",
       {"{sample}", "--validate", "--xsd", "{data}/xsd/nie_schemat.xsd"},
       0,
       {"WALIDACJA XSD: BŁĘDY (1)", "  [linia 0] Nie udało się wczytać XSD: *"},
       {}},
      {"feedback report on standard output",
       {"{sample}", "--feedback-report", "-", "-o", "x.docx"},
       0,
       {"=== ZGŁOSZENIE: nieobsłużone pola EGiB ===", "Wersja aplikacji: " + std::string(APP_VERSION),
        "Wersja schematu:  EGIB_1.11.XSD"},
       {},
       {"Działek: 3 | JRG: 2 | ostrzeżeń: 0"}},
  };
  const auto vars = files.vars();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a, vars));
    const Outcome o = run(args);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    // The expected lines need not be complete or in order. A line printed in addition passes
    // unless not_out names it. Expected lines are expanded too, because messages quote the path
    // they were given.
    for (const std::string& l : c.out) EXPECT_TRUE(has_line(o.out, expand(l, vars))) << l << "\n--- out:\n" << o.out;
    for (const std::string& l : c.err) EXPECT_TRUE(has_line(o.err, expand(l, vars))) << l << "\n--- err:\n" << o.err;
    for (const std::string& l : c.not_out) EXPECT_FALSE(has_line(o.out, l)) << l;
  }
}

// Files that no reading may accept, refused in every mode with the reason alone, before anything is written.
TEST(Cli, RefusesAHostileFileInEveryMode) {
  const TempDir dir("terravid-cli-hostile");
  std::string crowded = slurp(kData / "regress/atrybuty-poza-obiektem.gml");
  std::string many;
  // The names a0 to a99999 all differ, since a repeated attribute name would already make the XML
  // malformed and the file would be refused for another reason.
  for (int i = 0; i < 100000; ++i) many += " a" + std::to_string(i) + "=\"\"";
  // 14 is the length of "<gml:boundedBy", so the attributes land inside that start tag, right
  // after its name. This relies on the file holding such a tag.
  crowded.insert(crowded.find("<gml:boundedBy") + 14, many);
  std::ofstream(dir / "atrybuty.gml") << crowded;
  struct File {
    std::string path, refusal;
  };
  const File files[] = {
      {dir / "atrybuty.gml", "Element w linii 4 ma więcej niż 256 atrybutów; takich plików program nie wczytuje."},
      {(kData / "regress/encja-nieparsowana.gml").string(),
       "Plik zawiera deklarację encji XML „plan\"; takich plików program ze względów bezpieczeństwa nie wczytuje."},
  };
  // --validate appears twice because validation with a schema and without one are separate ways to
  // read the file. The last two modes would write into the test's folder if the file were
  // accepted.
  const std::vector<std::vector<std::string>> modes = {{"--check"},
                                                       {"--inspect"},
                                                       {"--validate"},
                                                       {"--validate", "--xsd", (kData / "xsd/proste.xsd").string()},
                                                       {"--slownik"},
                                                       {"--feedback-report", "-"},
                                                       {"-o", dir / "wypis.pdf"},
                                                       {"--export-csv", dir / "csv"}};
  for (const File& f : files) {
    for (const auto& mode : modes) {
      SCOPED_TRACE(f.path + " " + mode[0]);
      std::vector<std::string> args{f.path};
      args.insert(args.end(), mode.begin(), mode.end());
      const Outcome o = run(args);
      EXPECT_EQ(o.status, 1);
      // Equality instead of a search: the refusal has to be the only text, with no warning before
      // it and no summary on the other stream.
      EXPECT_EQ(o.err, f.refusal + "\n");
      EXPECT_EQ(o.out, "");
    }
  }
  // After all modes have run on both files, the folder may hold nothing but the input the test
  // itself put there.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"atrybuty.gml"});
}

// Validation parses with the parser's default limits, so a text node or an attribute value of more than
// 10 MB or nesting deeper than 256 is a syntax error there, named in words; reading the same file (the
// census, the register) goes on.
TEST(Cli, ValidationKeepsTheParsersLimitsThatReadingLifts) {
  const TempDir dir("terravid-cli-limits");
  const std::string sample = slurp(kSample);
  const std::string text = "Decyzja GN.6831.12.2019";
  ASSERT_NE(sample.find(text), std::string::npos);
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<a>";
  for (int i = 0; i < 300; ++i) nested += "</a>";
  // The three files start from the same sample and each gets a single change, so each error has
  // one possible cause. 12 << 20 is 12,582,912 characters, above the 10,000,000 bytes named in the
  // message.
  std::string huge = sample;
  huge.replace(huge.find(text), text.size(), std::string(12 << 20, 'x'));
  std::string deep = sample;
  deep.insert(deep.find(text) + text.size(), nested);
  // A 12 MiB attribute value on the element of that text.
  const std::string tag = "<egb:dokumentWlasnosci";
  std::string attribute = sample;
  // The search includes the ">" and the text, because the same tag may occur earlier with other
  // content. Adding tag.size() then puts the attribute between the tag name and the ">".
  attribute.insert(attribute.find(tag + ">" + text) + tag.size(), " opis=\"" + std::string(12 << 20, 'x') + "\"");
  struct File {
    const char* name;
    std::string bytes, error;
  };
  const File files[] = {
      {"huge.gml", huge, "Tekst elementu jest zbyt długi (ponad 10000000 bajtów)."},
      {"deep.gml", deep, "Elementy są zagnieżdżone zbyt głęboko (ponad 256 poziomów)."},
      {"attribute.gml", attribute,
       "Wartość atrybutu „opis\" elementu „egb:dokumentWlasnosci\" jest zbyt długa (ponad 10000000 bajtów)."},
  };
  // The inserted text, elements and attribute contain no line feed, so all three errors stay on
  // the line the text has in the unchanged sample.
  const std::string line = "168";  // the line of the text in the sample
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir / f.name;
    std::ofstream(path) << f.bytes;
    Outcome o = run({path, "--validate"});
    EXPECT_EQ(o.status, 0);
    // The whole output is compared: the syntax error must be the only finding, with no structural
    // findings added from the part read before it.
    EXPECT_EQ(lines_of(o.out),
              (std::vector<std::string>{
                  "Plik deklaruje schemat (xsi:schemaLocation): EGIB_1.11.XSD", "WALIDACJA schema-lite (bez XSD):",
                  "  [BŁĄD] XML niepoprawny składniowo (linia " + line + "): " + f.error,
                  "  (Pełna walidacja: pobierz XSD z Repozytorium Interoperacyjności / BIP GUGiK i użyj --xsd)"}));
    o = run({path, "--validate", "--xsd", (kData / "xsd/proste.xsd").string()});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(lines_of(o.out), (std::vector<std::string>{"Plik deklaruje schemat (xsi:schemaLocation): EGIB_1.11.XSD",
                                                         "WALIDACJA XSD: BŁĘDY (1)",
                                                         "  [linia " + line + "] Błąd składni XML: " + f.error}));
    o = run({path, "--check"});
    EXPECT_EQ(o.status, 0) << o.err;
    // The same counts as for the unchanged sample, so reading must get past the oversized part and
    // lose no parcel or unit.
    EXPECT_EQ(o.out, "Działek: 3 | JRG: 2 | ostrzeżeń: 0\n");
    o = run({path, "--inspect"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(has_line(o.out, "=== TYPY (EGB_*) ===")) << o.out;
  }
}

TEST(Cli, VersionIsOneLineUnderTheStartedName) {
  // run_terravid passes "/usr/bin/terravid" as the program's name, so this output also shows that
  // the folder part is dropped.
  const Outcome o = run({"--version"});
  EXPECT_EQ(o.out, "terravid " + std::string(APP_VERSION) + "\n");
  EXPECT_EQ(o.err, "");
}

TEST(Cli, ExitMessagesAreOneLineAfterTheDataWarnings) {
  const Files files;
  const Outcome o = run({files.vars().at("{gml}"), "--obreb", "9"});
  ASSERT_EQ(o.status, 1);
  const auto lines = lines_of(o.err);
  // back() on an empty vector is undefined, so the test has to stop here if nothing was printed.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Filtr nie dopasował żadnej działki.");
  // The last line is the exit message, already compared above, so the loop ends one line before
  // it. Writing i + 1 < size() instead of i < size() - 1 avoids wrapping around for a size of 0.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("UWAGA: ", 0), 0u) << lines[i];
  EXPECT_EQ(o.out, "");
}

// args leaves out the input file, which the loop puts in front. The files must be listed in byte
// order, as files_under() returns them.
struct OutputCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> files;  // every file the run leaves in the working folder
  std::vector<std::string> out;
};

TEST(Cli, WritesExactlyOneOutputInOrderOfPrecedence) {
  const Files files;
  // The parcel without identifier has no precinct: its unit's file is "brak" there.
  const std::vector<std::string> jrg_files = {"jrg_0001_12.pdf", "jrg_0002_00000000-0000-4000-8000-000000000003.pdf",
                                              "jrg_0002_7.pdf", "jrg_0002_JRG.pdf", "jrg_brak_12.pdf"};
  auto in = [](const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(folder + "/" + n);
    return out;
  };
  std::vector<std::string> per_parcel = in("w", {"dz_0001_15-2.pdf", "dz_0001_16.pdf", "dz_0002_7.pdf", "dz_0002_8.pdf",
                                                 "dz_0002_9.pdf", "dz_brak_brak.pdf"});
  // The archive lies beside the folder, not in it. It goes first because "." sorts before "/", so
  // "w.zip" precedes "w/dz_0001_15-2.pdf".
  per_parcel.insert(per_parcel.begin(), "w.zip");
  // When several outputs are asked for, the first of these wins: workbook, CSV set, DOCX, split
  // set, single PDF. As each row lists every file, a second output written along with the winner
  // would fail it. An empty export path counts as not given, so the next kind takes its turn.
  const OutputCase cases[] = {
      {"workbook first",
       {"--export-xlsx", "a.xlsx", "--export-csv", "b.csv", "-o", "c.docx", "--split", "jrg"},
       {"a.xlsx"},
       {kSummary, "OK -> a.xlsx (6 działek)"}},
      {"CSV set before DOCX",
       {"--export-csv", "b.csv", "-o", "c.docx"},
       {"b_dzialki.csv", "b_jrg.csv", "b_metadane.csv", "b_uzytki.csv", "b_wladajacy.csv"},
       {"OK -> 5 plików CSV (6 działek):", "   b_dzialki.csv", "   b_uzytki.csv", "   b_wladajacy.csv", "   b_jrg.csv",
        "   b_metadane.csv"}},
      {"DOCX by extension in any case, before the split set",
       {"-o", "C.DOCX", "--split", "jrg"},
       {"C.DOCX"},
       {"OK -> C.DOCX"}},
      {"split into the folder of the default -o",
       {"--split", "jrg"},
       in("wypis", jrg_files),
       {"  -> wypis/jrg_0001_12.pdf", "OK -> 5 PDF w wypis"}},
      {"split per parcel into -o less .PDF, with its archive",
       {"-o", "w.PDF", "--split", "dzialka", "--zip"},
       per_parcel,
       {"  ZIP -> w.zip (6 plików)", "OK -> 6 PDF w w"}},
      {"split into --outdir",
       {"-o", "x.pdf", "--split", "jrg", "--outdir", "out"},
       in("out", jrg_files),
       {"OK -> 5 PDF w out"}},
      {"split into -o without .pdf",
       {"-o", "teczka", "--split", "jrg"},
       in("teczka", jrg_files),
       {"OK -> 5 PDF w teczka"}},
      {"--zip and --outdir alone change nothing",
       {"-o", "x.pdf", "--zip", "--outdir", "o"},
       {"x.pdf"},
       {"OK -> x.pdf"}},
      {"an empty workbook path is no workbook",
       {"--export-xlsx", "", "--export-csv", "", "-o", "x.pdf"},
       {"x.pdf"},
       {"OK -> x.pdf"}},
      {"the default PDF", {}, {"wypis.pdf"}, {"OK -> wypis.pdf"}},
      {"-o with its value joined", {"-ox.pdf"}, {"x.pdf"}, {"OK -> x.pdf"}},
      {"the last -o wins, written with =", {"-o", "a.pdf", "--outp=b.pdf"}, {"b.pdf"}, {"OK -> b.pdf"}},
      {"a name of dots and docx has no extension", {"-o", "..docx"}, {"..docx"}, {"OK -> ..docx"}},
      {"check writes nothing", {"--check", "-o", "x.pdf", "--export-xlsx", "a.xlsx"}, {}, {kSummary}},
      {"feedback report to a file", {"--feedback-report", "r.txt", "-o", "x.pdf"}, {"r.txt"}, {"OK -> r.txt"}},
      {"validation writes no report",
       {"--validate", "--feedback-report", "r.txt"},
       {},
       {"WALIDACJA schema-lite (bez XSD):"}},
  };
  // The runs start in other folders, so this path must not depend on the working folder.
  const std::string input = files.vars().at("{gml}");
  int k = 0;
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each case keeps files of earlier cases out of the listing.
    const fs::path dir = files.dir().path() / ("case" + std::to_string(++k));
    fs::create_directories(dir);
    Outcome o;
    {
      // The inner block limits the changed working folder to the run itself; the previous one is
      // back before the results are checked.
      InFolder here(dir);
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), input);
      o = run(args);
    }
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(files_under(dir), c.files);
    for (const std::string& l : c.out) EXPECT_TRUE(has_line(o.out, l)) << l << "\n--- out:\n" << o.out;
    for (const std::string& f : c.files) {
      // What each file begins with: the PDFs (also the one named only by dots), the byte-order mark of
      // the CSV files, the report's heading, the ZIP containers.
      const std::string magic = f.ends_with(".pdf") || f == "..docx" ? "%PDF"
                                : f.ends_with(".csv")                ? "\xEF\xBB\xBF"
                                : f.ends_with(".txt")                ? "=== "
                                                                     : "PK\x03\x04";
      // For a file shorter than the mark, substr returns what there is, so the comparison fails
      // with the file's name instead of throwing.
      EXPECT_EQ(slurp(dir / f).substr(0, magic.size()), magic) << f;
    }
  }
}

TEST(Cli, FeedbackReportFileHoldsWhatStandardOutputShows) {
  const TempDir dir("terravid-cli-feedback");
  const Outcome shown = run({kSample.string(), "--feedback-report", "-"});
  const Outcome saved = run({kSample.string(), "--feedback-report", dir / "raport.txt"});
  ASSERT_EQ(shown.status, 0);
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "OK -> " + (dir / "raport.txt") + "\n");
  // The console adds a line feed after the report that the file does not get; apart from that both
  // must be equal byte for byte.
  EXPECT_EQ(slurp(dir / "raport.txt") + "\n", shown.out);
  EXPECT_EQ(shown.out.rfind("=== ZGŁOSZENIE", 0), 0u);
}

TEST(Cli, FailureOfAnOutputIsOneLineWithStatusOne) {
  const TempDir dir("terravid-cli-fail");
  for (const char* option : {"-o", "--export-xlsx", "--export-csv"}) {
    SCOPED_TRACE(option);
    // The folder "brak" does not exist. A failed output must not create it, and the summary still
    // appears on standard output because the register has been read and counted by then.
    const Outcome o = run({kSample.string(), option, dir / "brak/x.pdf"});
    EXPECT_EQ(o.status, 1);
    // The sample causes no data warnings, so the single line on the error stream can only be the
    // failure.
    ASSERT_EQ(lines_of(o.err).size(), 1u) << o.err;
    EXPECT_TRUE(has_line(o.out, "Działek: 3 | JRG: 2 | ostrzeżeń: 0"));
    EXPECT_FALSE(fs::exists(dir / "brak"));
  }
}

// Documents of the test schema with `errors` parcels whose number is no integer.
std::string xsd_document(int errors, bool located) {
  std::string s = "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:terravid:test\"";
  if (located) {
    s += " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:terravid:test "
         "schematy/proste.xsd\"";
  }
  s += ">\n<p><a>t</a><n>1</n></p>\n";
  for (int i = 0; i < errors; ++i) s += "<p><a>t</a><n>x</n></p>\n";
  return s + "</r>\n";
}

TEST(Cli, XsdValidationPrintsFiftyErrorsAndCountsTheRest) {
  const TempDir dir("terravid-cli-xsd");
  struct XCase {
    int errors;
    bool located;
    std::string header;
    std::string more;  // the closing count line, empty when none
  };
  // 50 and 51 lie on the two sides of the print limit: 51 errors print 50 lines and "... i 1
  // więcej", 120 print 50 and count 70 more. The header gives the full number, not the number
  // printed.
  const XCase cases[] = {
      {0, false, "WALIDACJA XSD: OK", ""},
      {0, true, "WALIDACJA XSD: OK", ""},
      {1, false, "WALIDACJA XSD: BŁĘDY (1)", ""},
      {50, false, "WALIDACJA XSD: BŁĘDY (50)", ""},
      {51, false, "WALIDACJA XSD: BŁĘDY (51)", "  ... i 1 więcej"},
      {120, true, "WALIDACJA XSD: BŁĘDY (120)", "  ... i 70 więcej"},
  };
  const std::string xsd = (kData / "xsd/proste.xsd").string();
  for (const XCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.errors) + (c.located ? " located" : ""));
    const std::string path = dir / ("d" + std::to_string(c.errors) + ".xml");
    // Cases with the same number of errors share a file name, as the two with 0 do; opening the
    // stream empties the older file first.
    std::ofstream(path) << xsd_document(c.errors, c.located);
    const Outcome o = run({path, "--validate", "--xsd", xsd});
    EXPECT_EQ(o.status, 0);
    std::vector<std::string> want;
    // A declared location adds this line and nothing else. Errors are expected by the schema given
    // with --xsd, alike for documents with and without a declaration.
    if (c.located) want.push_back("Plik deklaruje schemat (xsi:schemaLocation): schematy/proste.xsd");
    want.push_back(c.header);
    for (int i = 0; i < std::min(c.errors, 50); ++i) {
      want.push_back("  [linia " + std::to_string(i + 4) +
                     "] Element „{urn:terravid:test}n\": wartość „x\" nie jest poprawną wartością typu „xs:int\".");
    }
    if (!c.more.empty()) want.push_back(c.more);
    EXPECT_EQ(lines_of(o.out), want);
  }
}

// A file that is no schema is named by the path as it was typed (here relative to the working folder),
// not as libxml2 addresses it, and without libxml2's code.
TEST(Cli, AnXsdThatIsNoSchemaIsNamedAsTypedWithoutACode) {
  const std::string typed = fs::relative(kData / "xsd/nie_schemat.xsd").string();
  // With an absolute path the typed form and the resolved form could be the same, and the test
  // would pass without showing which one is printed.
  ASSERT_FALSE(fs::path(typed).is_absolute());
  const Outcome o = run({kSample.string(), "--validate", "--xsd", typed});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(lines_of(o.out),
            (std::vector<std::string>{
                "Plik deklaruje schemat (xsi:schemaLocation): EGIB_1.11.XSD", "WALIDACJA XSD: BŁĘDY (1)",
                "  [linia 0] Nie udało się wczytać XSD: Dokument „" + typed + "\" nie jest schematem XML."}));
}

TEST(Cli, ValidatesTheSampleAgainstTheOfficialSchema) {
  const fs::path xsd = kShared / "xsd/EGIB/EGIB_1.11.xsd";
  if (!fs::exists(xsd) || !fs::exists(kCatalog)) GTEST_SKIP() << "no official schemas in " << kShared;
  const Outcome o = run({kSample.string(), "--validate", "--xsd", xsd.string()});
  EXPECT_EQ(o.status, 0);
  const auto lines = lines_of(o.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Plik deklaruje schemat (xsi:schemaLocation): EGIB_1.11.XSD");
  EXPECT_EQ(lines[1].rfind("WALIDACJA XSD: BŁĘDY (", 0), 0u) << lines[1];
  // The number of errors is taken from the output, not fixed here; stol stops at the closing
  // bracket. The checks that follow only need at least one error.
  const long n = std::stol(lines[1].substr(lines[1].find('(') + 1));
  // Two heading lines, at most 50 errors and a count line when there are more: 3 errors give 5
  // lines, 70 give 53.
  EXPECT_EQ(lines.size(), 2 + std::min<long>(n, 50) + (n > 50 ? 1 : 0));
  EXPECT_EQ(lines[2].rfind("  [linia ", 0), 0u);
  EXPECT_NE(lines[2].find("] Element „"), std::string::npos) << lines[2];
}

struct RefusalCase {
  const char* name;
  std::string input;  // where the GML file lies, relative to the working folder
  std::vector<std::string> args;
};

TEST(Cli, RefusesEveryOutputThatWouldReplaceTheInput) {
  // Each row places the input exactly where an output would go: x_uzytki.csv is one of the five
  // files made from "x.csv", and out/jrg_0001_12.pdf is one of the split set. Comparing paths as
  // text would miss two rows, "./sub/../in.gml" and the hard link, which are other names for the
  // same file.
  const RefusalCase cases[] = {
      {"-o", "in.gml", {"-o", "in.gml"}},
      {"-o through another spelling", "in.gml", {"-o", "./sub/../in.gml"}},
      {"-o as a hard link", "in.gml", {"-o", "link.pdf"}},
      {"DOCX", "in.docx", {"-o", "in.docx"}},
      {"workbook", "in.gml", {"--export-xlsx", "in.gml"}},
      {"a file of the CSV set", "x_uzytki.csv", {"--export-csv", "x.csv"}},
      {"feedback report", "in.gml", {"--feedback-report", "in.gml"}},
      {"a file of the split set", "out/jrg_0001_12.pdf", {"--split", "jrg", "--outdir", "out"}},
      {"the split set's archive", "w.zip", {"--split", "jrg", "--zip", "-o", "w.pdf"}},
      {"the split folder", "in.gml", {"--split", "dzialka", "--outdir", "in.gml"}},
  };
  const std::string content = filters_gml();
  int k = 0;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir("terravid-cli-refuse" + std::to_string(++k));
    // Creates "out" for the row that needs it; for the others the parent is the temporary folder
    // itself, which create_directories accepts although it exists.
    fs::create_directories((dir.path() / c.input).parent_path());
    // "./sub/../in.gml" can be resolved by the system only if "sub" is really there.
    fs::create_directories(dir.path() / "sub");
    std::ofstream(dir / c.input) << content;
    // Reading args[1] requires at least two arguments in every row. The link has to be made before
    // the listing is taken, or it would look like a file written by the run.
    if (c.args[1] == "link.pdf") fs::create_hard_link(dir / c.input, dir / "link.pdf");
    std::vector<std::string> before = files_under(dir.path());
    Outcome o;
    {
      InFolder here(dir.path());
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), c.input);
      o = run(args);
    }
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("wskazuje plik wejściowy GML"), std::string::npos) << o.err;
    EXPECT_EQ(lines_of(o.err).back().rfind("Ścieżka wyjściowa „", 0), 0u) << o.err;
    // The content shows that the input was not emptied before the refusal. The listing shows that
    // sets were refused as a whole, without first writing the members that do not collide.
    EXPECT_EQ(slurp(dir / c.input), content);
    EXPECT_EQ(files_under(dir.path()), before);
  }
}

TEST(Cli, BuildsTheRenderContextFromTheOptions) {
  struct CtxCase {
    const char* name;
    std::vector<std::string> args;
    std::string gml;  // file the licence code is read from
    std::vector<std::string> organ_lines;
    std::string woj, licencja;
  };
  const fs::path no_licence = kData / "structure/clean.gml";
  // The authority is the first line even when empty, and the address follows, split at "|" and at
  // line feeds. Pieces of blanks alone are dropped, but blanks around other text stay: "a|  | c"
  // gives "a" and " c". A carriage return remains at the end of its line. --woj and --licencja
  // take precedence over the register and the file.
  const CtxCase cases[] = {
      {"defaults", {}, kSample.string(), {"—"}, "mazowieckie", "TV-2026-001"},
      {"empty authority, blank piece dropped",
       {"--organ", "", "--adres", "a|  | c"},
       kSample.string(),
       {"", "a", " c"},
       "mazowieckie",
       "TV-2026-001"},
      {"line feeds split, carriage returns stay",
       {"--adres", "ul. Polna 1\r\n00-001 Zielonka\n"},
       kSample.string(),
       {"—", "ul. Polna 1\r", "00-001 Zielonka"},
       "mazowieckie",
       "TV-2026-001"},
      {"options before the file", {"--woj", "śląskie", "--licencja", "L-1"}, kSample.string(), {"—"}, "śląskie", "L-1"},
      {"a file without licence code", {}, no_licence.string(), {"—"}, "mazowieckie", ""},
  };
  // Only woj is set, so a licence code in the result must come from the option or from the file
  // named in the row.
  RegisterMeta meta;
  meta.woj = "mazowieckie";
  for (const CtxCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back(c.gml);
    const ParseResult r = cli_parser("terravid").parse(args);
    ASSERT_TRUE(r.ok());
    const RenderContext ctx = cli_context(r.values, meta, c.gml);
    EXPECT_EQ(ctx.organ_lines, c.organ_lines);
    EXPECT_EQ(ctx.woj, c.woj);
    EXPECT_EQ(ctx.licencja, c.licencja);
    EXPECT_FALSE(ctx.stopka.has_value());
  }

  // Values pass through as typed: "jutro" and "nie data" are no dates, yet they reach the context
  // unchanged.
  const ParseResult r = cli_parser("terravid").parse({kSample.string(),
                                                      "--powiat",
                                                      "P",
                                                      "--znak",
                                                      "Z",
                                                      "--data",
                                                      "jutro",
                                                      "--sporzadzil",
                                                      "S",
                                                      "--stanowisko",
                                                      "T",
                                                      "--eidas",
                                                      "--licencja-data",
                                                      "nie data",
                                                      "--zrodlo",
                                                      "Starostę",
                                                      "--tytul",
                                                      "Tytuł",
                                                      "--woj",
                                                      ""});
  ASSERT_TRUE(r.ok());
  const RenderContext ctx = cli_context(r.values, RegisterMeta{}, kSample);
  EXPECT_EQ(ctx.woj, "");
  EXPECT_EQ(ctx.powiat, "P");
  EXPECT_EQ(ctx.znak, "Z");
  EXPECT_EQ(ctx.data, "jutro");
  EXPECT_EQ(ctx.sporzadzil, "S");
  EXPECT_EQ(ctx.stanowisko, "T");
  EXPECT_TRUE(ctx.eidas);
  EXPECT_EQ(ctx.licencja_data, "nie data");
  EXPECT_EQ(ctx.zrodlo, "Starostę");
  EXPECT_EQ(ctx.tytul, "Tytuł");
}

TEST(Cli, FiltersKeepTheListOrder) {
  const Files files;
  const Register reg = parse(files.vars().at("{gml}"));
  // "x.gml" only satisfies the required argument; the parcels come from the register parsed above.
  // The numbers choose 8, 15/2, 7 and 9, the precinct then drops 15/2, which lies in 0001, and the
  // rest appears in file order as 7, 8, 9, not in the order typed.
  const ParseResult r = cli_parser("terravid").parse({"x.gml", "--dzialki", "8,15/2,7,9", "--obreb", "0002"});
  ASSERT_TRUE(r.ok());
  std::vector<std::string> kept;
  for (const Parcel& p : filter_parcels(reg.dzialki, reg.meta, r.values)) kept.push_back(p.nr.value_or("—"));
  EXPECT_EQ(kept, (std::vector<std::string>{"7", "8", "9"}));
}

TEST(Cli, SampleOutputsOpenInIndependentReaders) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools not installed";
  const TempDir dir("terravid-cli-sample");
  const std::string in = kSample.string();

  const Outcome pdf = run({in, "-o", dir / "wypis.pdf", "--organ", "Starosta Zielonkowski", "--adres",
                           "ul. Polna 1|00-001 Zielonka", "--sporzadzil", "Jan Nowak"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(pdf.out, "Działek: 3 | JRG: 2 | ostrzeżeń: 0\nOK -> " + (dir / "wypis.pdf") + "\n");
  std::string text;
  // The pages are joined before the search, so the test does not depend on where the layout breaks
  // them.
  for (const std::string& page : pdf_tools::pages(dir / "wypis.pdf")) text += page;
  for (const char* want : {"WYKAZ Z REJESTRU GRUNTÓW", "Starosta Zielonkowski", "00-001 Zielonka", "Jan Nowak",
                           "TV-2026-001", "mazowieckie"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }

  ASSERT_EQ(run({in, "--export-xlsx", dir / "d.xlsx"}).status, 0);
  const nlohmann::json book = testing::read_back("read_xlsx.py", dir / "d.xlsx");
  // Comparing with the whole array fixes the order of the sheets as well as their names.
  EXPECT_EQ(book["sheets"], (nlohmann::json{"Działki", "Podsumowanie JRG", "Metadane"}));

  ASSERT_EQ(run({in, "-o", dir / "d.docx", "--organ", "Starosta Zielonkowski"}).status, 0);
  const nlohmann::json doc = testing::read_back("read_docx.py", dir / "d.docx");
  ASSERT_EQ(doc["tables"].size(), 1u);
  EXPECT_EQ(doc["tables"][0]["rows"].size(), 4u);  // the titles and three parcels

  ASSERT_EQ(run({in, "--export-csv", dir / "d.csv"}).status, 0);
  // The ending of "d.csv" is removed to get the base name of the set, so the parcel list is in
  // d_dzialki.csv.
  const nlohmann::json csv = testing::read_back("read_csv.py", dir / "d_dzialki.csv");
  // One row of titles and three parcels. The size is asserted first because rows 0 and 1 are read
  // by index below.
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[0][1], "Nr działki");
  EXPECT_EQ(csv[1][1], "152/7");
  EXPECT_EQ(csv[1][3], "146501_1.0003.AR_2.152/7");
}

}  // namespace
}  // namespace terravid
