/*
 * Carries out one command-line run, from the argument list to the exit code. run_cli parses the
 * options and turns exceptions into a message and code 1; run does the work between. Inspection,
 * the code listing and validation return before the register is parsed, while the feedback report
 * and the check return after it. Any other run filters the parcels, checks them and writes the
 * single output that choose_output picked. The option table in cli_parser and the code that reads
 * the values are tied together only by key strings such as "export_xlsx".
 */
#include "terravid/cli/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "render_official/fonts.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/checks/census.hpp"
#include "terravid/checks/checks.hpp"
#include "terravid/checks/feedback.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/exports/docx.hpp"
#include "terravid/exports/export_csv.hpp"
#include "terravid/exports/export_xlsx.hpp"
#include "terravid/extract/extract.hpp"
#include "terravid/extract/split.hpp"
#include "terravid/register/license.hpp"
#include "terravid/register/reader.hpp"
#include "terravid/register/slownik.hpp"
#include "validate_gml/schema_hint.hpp"
#include "validate_gml/structure.hpp"
#include "validate_gml/xsd.hpp"
#include "version/version.hpp"

namespace terravid {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kXsdErrorsShown = 50;

// Makes an option that was not given look the same as an empty one. Where the difference matters,
// as for "split" and "feedback_report", the code asks o.text itself.
std::string value(const OptionValues& o, std::string_view dest) { return o.text(dest).value_or(""); }

// The items of a comma-separated filter list, trimmed; empty items are dropped.
std::vector<std::string> list_items(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // Runs one step past the end, so that the end of the text closes the last item as a comma would.
  // "12, 13,," gives "12" and "13": the pieces after the last two commas are empty and dropped.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != ',') continue;
    std::string_view item = strip(list.substr(start, i - start));
    if (!item.empty()) items.emplace_back(item);
    start = i + 1;
  }
  return items;
}

// Compares whole strings, so the item "12" does not match parcel "12/1".
bool contains(const std::vector<std::string>& items, std::string_view s) {
  return std::ranges::find(items, s) != items.end();
}

// The one output of a run, the first whose option is given: workbook, CSV set, DOCX summary (by the
// extension of -o), split set, PDF extract.
enum class OutputKind { Xlsx, Csv, Docx, Split, Pdf };

struct OutputChoice {
  OutputKind kind;
  std::string path;             // as given: the workbook, the CSV base, -o, or the split folder
  std::vector<fs::path> files;  // what it writes, as far as the options alone tell
};

// The order of the tests is the precedence: --export-xlsx, --export-csv, a .docx name in -o,
// --split, then the PDF. So "-o a.docx --split jrg" writes a DOCX summary and splits nothing. An
// export option with an empty value counts as not given.
OutputChoice choose_output(const OptionValues& o) {
  const std::string xlsx = value(o, "export_xlsx");
  if (!xlsx.empty()) return {OutputKind::Xlsx, xlsx, {xlsx}};
  const std::string csv = value(o, "export_csv");
  if (!csv.empty()) return {OutputKind::Csv, csv, csv_paths(csv)};
  const std::string output = value(o, "output");
  // csv_base cuts exactly the extension: the part of the last component from its last "." on, dots at
  // the start of the component not counting.
  const std::string extension = output.substr(csv_base(output).size());
  if (iequals(extension, ".docx")) return {OutputKind::Docx, output, {output}};
  if (o.text("split")) {
    std::string folder = value(o, "outdir");
    if (folder.empty()) {
      // Without --outdir the folder is the -o path less a ".pdf" in any letter case:
      // "out/wypis.PDF" gives "out/wypis", and the default "wypis.pdf" gives "wypis". A path with
      // another ending is taken whole.
      const bool pdf = output.size() >= 4 && iequals(std::string_view(output).substr(output.size() - 4), ".pdf");
      folder = pdf ? output.substr(0, output.size() - 4) : output;
    }
    // The folder itself: a folder path that names the input would fail anyway, here it fails clearly.
    return {OutputKind::Split, folder, {folder}};
  }
  return {OutputKind::Pdf, output, {output}};
}

// Writes `text` to `path` as it is, replacing a file there only once it is complete; text that is not
// valid UTF-8 is refused.
void write_text_file(const std::string& path, const std::string& text) {
  AtomicOutput file(path);
  file.write_text(text, "tekst raportu");
  // Comes last: when write_text throws, the commit is not reached.
  file.commit();
}

// Only prints what it finds. run returns 0 after it even when errors were listed, so a script has
// to read the text to learn the result. With --xsd the structural check is not run at all.
void run_validation(const OptionValues& o, const fs::path& gml, std::ostream& out) {
  if (std::optional<std::string> hint = schema_hint(gml); hint && !hint->empty()) {
    out << "Plik deklaruje schemat (xsi:schemaLocation): " << *hint << '\n';
  }
  const std::string xsd = value(o, "xsd");
  if (!xsd.empty()) {
    const XsdResult r = validate_xsd(gml, xsd);
    if (r.valid) {
      out << "WALIDACJA XSD: OK\n";
    } else {
      out << "WALIDACJA XSD: BŁĘDY (" << r.issues.size() << ")\n";
    }
    for (std::size_t i = 0; i < r.issues.size() && i < kXsdErrorsShown; ++i) {
      out << "  [linia " << r.issues[i].line << "] " << r.issues[i].polish_text() << '\n';
    }
    // The header gives the full count while the list is cut: 63 issues print as "BŁĘDY (63)",
    // fifty lines and "... i 13 więcej".
    if (r.issues.size() > kXsdErrorsShown) out << "  ... i " << r.issues.size() - kXsdErrorsShown << " więcej\n";
    return;
  }
  const StructuralReport r = validate_lite(gml);
  out << "WALIDACJA schema-lite (bez XSD):\n";
  // Holds pointers into r, so the texts are not copied; the order here is the order of printing,
  // worst kind first.
  const std::pair<const char*, const std::vector<std::string>*> kinds[] = {
      {"BŁĄD", &r.errors}, {"OSTRZEŻENIE", &r.warnings}, {"INFO", &r.info}};
  for (const auto& [label, texts] : kinds) {
    for (const std::string& t : *texts) out << "  [" << label << "] " << t << '\n';
  }
  // Info texts do not count, so this line can follow a list of them.
  if (r.errors.empty() && r.warnings.empty()) out << "  Brak błędów ani ostrzeżeń strukturalnych.\n";
  out << "  (Pełna walidacja: pobierz XSD z Repozytorium Interoperacyjności / BIP GUGiK i użyj --xsd)\n";
}

void run_feedback_report(const std::string& target, const RegisterMeta& meta, const fs::path& gml, std::ostream& out) {
  const std::string report = build_feedback_report(meta, APP_VERSION, report_schema_name(gml).value_or(""));
  if (target == "-") {
    // The report has no line feed after its last line. One is added for the stream, while a file
    // gets the text exactly as built.
    out << report << '\n';
    return;
  }
  write_text_file(target, report);
  out << "OK -> " << target << '\n';
}

void write_output(const OutputChoice& choice, const OptionValues& o, const std::vector<Parcel>& dzialki,
                  const RegisterMeta& meta, const RenderContext& ctx, const ProblemSet& problem, const fs::path& gml,
                  std::ostream& out) {
  switch (choice.kind) {
    case OutputKind::Xlsx:
      export_xlsx(dzialki, meta, problem, choice.path, ctx);
      out << "OK -> " << choice.path << " (" << dzialki.size() << " działek)\n";
      return;
    case OutputKind::Csv: {
      const std::vector<fs::path> paths = export_csv(dzialki, meta, problem, choice.path, ctx);
      out << "OK -> " << paths.size() << " plików CSV (" << dzialki.size() << " działek):\n";
      for (const fs::path& p : paths) out << "   " << p.string() << '\n';
      return;
    }
    case OutputKind::Docx:
      build_docx(dzialki, meta, choice.path, value(o, "organ"), problem);
      out << "OK -> " << choice.path << '\n';
      return;
    case OutputKind::Split: {
      // The parser offers only "jrg" and "dzialka" for this option, so whatever is not "jrg" means
      // one PDF per parcel.
      const SplitMode mode = value(o, "split") == "jrg" ? SplitMode::jrg : SplitMode::dzialka;
      const bool make_zip = o.flag("make_zip");
      // The names of the split files depend on the parcels, so run could compare only the folder
      // with the input. The full list, with the ZIP when one is asked for, is compared here, and
      // this must stay ahead of build_split, which does the writing.
      std::vector<fs::path> planned = split_paths(dzialki, meta, choice.path, mode);
      if (make_zip) planned.push_back(split_zip_path(choice.path));
      refuse_input(gml, planned);
      const std::vector<fs::path> paths = build_split(dzialki, meta, choice.path, ctx, problem, mode, make_zip, {},
                                                      [&out](const std::string& line) { out << line << '\n'; });
      out << "OK -> " << paths.size() << " PDF w " << choice.path << '\n';
      return;
    }
    case OutputKind::Pdf:
      build_official(dzialki, meta, choice.path, ctx, problem);
      out << "OK -> " << choice.path << '\n';
      return;
  }
}

// The road of one run after the options are parsed.
int run(const OptionValues& o, std::ostream& out, std::ostream& err) {
  const std::string gml_text = value(o, "gml");
  const fs::path gml(gml_text);
  std::error_code ec;
  // A folder passes: reading it fails with its own reason.
  if (!fs::exists(gml, ec)) {
    err << "Nie ma pliku: " << escaped(gml_text) << '\n';
    return 1;
  }

  load_slownik({}, err);

  // The first of these three modes that is set wins and the others are ignored: --inspect with
  // --validate prints just the census. None of them looks at the output options.
  if (o.flag("inspect")) {
    out << census_report(census(gml));
    return 0;
  }
  if (o.flag("slownik_wladania")) {
    slownik_dump(gml, out);
    return 0;
  }
  if (o.flag("validate")) {
    run_validation(o, gml, out);
    return 0;
  }

  // Kept as an optional because being given at all is what selects the report. It takes precedence
  // over --check and over every output option.
  const std::optional<std::string> feedback = o.text("feedback_report");
  const OutputChoice output = choose_output(o);
  if (feedback) {
    // The target is compared with the input before the file is parsed, so a clash shows up before
    // the long work. "-" names no file, and a run with --check writes none, so neither needs the
    // comparison.
    if (*feedback != "-") refuse_input(gml, {*feedback});
  } else if (!o.flag("check")) {
    refuse_input(gml, output.files);
  }

  // The PDF's text engine is set up while the input takes no memory yet, and before any output is opened.
  if (!feedback && !o.flag("check") && (output.kind == OutputKind::Pdf || output.kind == OutputKind::Split))
    prepare_extract_fonts();

  Register reg = parse(gml);
  // Warnings go to the error stream, so that a report sent to "-" is not mixed with them.
  for (const std::string& w : reg.meta.warnings) err << "UWAGA: " << w << '\n';

  // Stands before the test for parcels, so a file without any still gets its report.
  if (feedback) {
    run_feedback_report(*feedback, reg.meta, gml, out);
    return 0;
  }
  if (reg.dzialki.empty()) {
    err << "Brak działek - uruchom --inspect.\n";
    return 1;
  }

  // reg.dzialki is moved from here on; only reg.meta may be used below.
  const std::vector<Parcel> dzialki = filter_parcels(std::move(reg.dzialki), reg.meta, o);
  if (dzialki.empty()) {
    err << "Filtr nie dopasował żadnej działki.\n";
    return 1;
  }

  // The checks see only the parcels that passed the filters, so the issue count and the marks in
  // the output concern these alone. The JRG number in the summary line still counts the units of
  // the whole file.
  const IssueList issues = check(dzialki);
  const ProblemSet problem(issues);
  out << "Działek: " << dzialki.size() << " | JRG: " << reg.meta.jrg.size() << " | ostrzeżeń: " << issues.size()
      << '\n';
  for (const Issue& i : issues) out << "  dz. " << i.nr.value_or("—") << ": " << i.message << '\n';
  // Returns 0 even when issues were listed.
  if (o.flag("check")) return 0;

  const RenderContext ctx = cli_context(o, reg.meta, gml);
  write_output(output, o, dzialki, reg.meta, ctx, problem, gml, out);
  return 0;
}

}  // namespace

// Options without an explicit dest are read back under their first long name, with hyphens as
// underscores: "--slownik-wladania" becomes "slownik_wladania". Renaming or reordering those
// spellings therefore breaks the lookups elsewhere. --split has no default text on purpose of use:
// choose_output takes any value there as a request to split.
OptionParser cli_parser(std::string_view argv0) {
  using K = OptionKind;
  return OptionParser(
      argv0,
      {
          {.names = {"--version"}, .kind = K::Version, .version = "%(prog)s " + std::string(APP_VERSION)},
          {.names = {}, .dest = "gml"},
          {.names = {"-o", "--output"}, .default_text = "wypis.pdf"},
          {.names = {"--organ"}, .default_text = "—"},
          {.names = {"--adres"}, .default_text = ""},
          {.names = {"--woj"}, .default_text = ""},
          {.names = {"--powiat"}, .default_text = ""},
          {.names = {"--znak"}, .default_text = ""},
          {.names = {"--data"}, .default_text = ""},
          {.names = {"--sporzadzil"}, .default_text = ""},
          {.names = {"--stanowisko"}, .default_text = ""},
          {.names = {"--licencja"}, .help = "nr licencji GML (domyślnie z nagłówka pliku)", .default_text = ""},
          {.names = {"--licencja-data"},
           .help = "data licencji (dd-mm-rrrr) do adnotacji o pochodzeniu",
           .default_text = ""},
          {.names = {"--zrodlo"},
           .help = "organ udostępniający dane do adnotacji o pochodzeniu; forma w bierniku, np. „Starostę "
                   "Wierzbińskiego\"",
           .default_text = ""},
          {.names = {"--tytul"}, .help = "tytuł dokumentu (domyślnie: WYKAZ Z REJESTRU GRUNTÓW)", .default_text = ""},
          {.names = {"--eidas"}, .kind = K::Flag, .help = "dodaj klauzulę o podpisie (tylko gdy realnie podpisujesz)"},
          {.names = {"--inspect"}, .kind = K::Flag},
          {.names = {"--check"}, .kind = K::Flag},
          {.names = {"--slownik-wladania", "--slownik"},
           .kind = K::Flag,
           .help = "wypisz kody rodzajWladania/rodzajPrawa z pliku + etykiety + przykładowy podmiot"},
          {.names = {"--validate"},
           .kind = K::Flag,
           .help = "waliduj GML (z --xsd: wg oficjalnego XSD; bez: schema-lite)"},
          {.names = {"--xsd"}, .help = "ścieżka do oficjalnego XSD EGiB (Repozytorium Interoperacyjności)"},
          {.names = {"--dzialki"}},
          {.names = {"--obreb"}},
          {.names = {"--jrg"}},
          {.names = {"--split"},
           .kind = K::Choice,
           .help = "generuj 1 PDF na JRG lub na działkę do katalogu (-o = katalog)",
           .choices = {"jrg", "dzialka"}},
          {.names = {"--zip"}, .kind = K::Flag, .dest = "make_zip", .help = "spakuj wyniki --split do <katalog>.zip"},
          {.names = {"--outdir"},
           .help = "katalog docelowy dla --split (domyślnie: wyprowadzony z -o)",
           .default_text = ""},
          {.names = {"--export-xlsx"}, .help = "eksport listy działek do XLSX", .metavar = "PLIK"},
          {.names = {"--export-csv"},
           .help = "eksport listy działek do CSV (UTF-8 BOM, separator ;)",
           .metavar = "PLIK"},
          {.names = {"--feedback-report"},
           .help = "zapisz RODO-czysty raport o nieobsłużonych polach (do wysłania autorowi); - = stdout",
           .metavar = "PLIK"},
      });
}

// Command-line values come first. Only two fields fall back on the file when their option is
// empty: woj on the register's metadata and licencja on what read_license finds. The rest stay
// empty.
RenderContext cli_context(const OptionValues& opts, const RegisterMeta& meta, const fs::path& gml) {
  RenderContext ctx;
  ctx.organ_lines = RenderContext::organ_lines_from(value(opts, "organ"), value(opts, "adres"));
  ctx.woj = value(opts, "woj");
  if (ctx.woj.empty()) ctx.woj = meta.woj;
  ctx.powiat = value(opts, "powiat");
  ctx.znak = value(opts, "znak");
  ctx.data = value(opts, "data");
  ctx.sporzadzil = value(opts, "sporzadzil");
  ctx.stanowisko = value(opts, "stanowisko");
  ctx.eidas = opts.flag("eidas");
  ctx.licencja = value(opts, "licencja");
  if (ctx.licencja.empty()) ctx.licencja = read_license(gml);
  ctx.licencja_data = value(opts, "licencja_data");
  ctx.zrodlo = value(opts, "zrodlo");
  ctx.tytul = value(opts, "tytul");
  return ctx;
}

// The filters narrow the list one after another, so a parcel must pass each one given, while
// within a comma-separated list one match is enough. The order of the parcels is kept. A list with
// no real item, such as ",", matches nothing and removes them all, which run reports as a filter
// without a match.
std::vector<Parcel> filter_parcels(std::vector<Parcel> dzialki, const RegisterMeta& meta, const OptionValues& opts) {
  if (const std::string list = value(opts, "dzialki"); !list.empty()) {
    const std::vector<std::string> items = list_items(list);
    // A parcel without a number cannot match and goes as soon as this filter is used.
    std::erase_if(dzialki, [&](const Parcel& p) { return !p.nr || !contains(items, *p.nr); });
  }
  if (const std::string obreb = value(opts, "obreb"); !obreb.empty()) {
    // The value is compared whole: it is not split at commas or trimmed, unlike the two lists.
    std::erase_if(dzialki, [&](const Parcel& p) { return p.obreb != obreb; });
  }
  if (const std::string list = value(opts, "jrg"); !list.empty()) {
    const std::vector<std::string> items = list_items(list);
    // Units are chosen among all of the file's units, by full number or by its last segment.
    std::unordered_set<std::string> chosen;
    for (const auto& [guid, unit] : meta.jrg) {
      if (!unit.nr) continue;
      const std::size_t dot = unit.nr->rfind('.');
      // For a unit "1.0002.G15" the last segment is "G15"; a number without a dot is its own last
      // segment. "--jrg G15" thus picks every unit ending in ".G15", also across precincts, and
      // the full number picks one precisely.
      const std::string_view last =
          dot == std::string::npos ? std::string_view(*unit.nr) : std::string_view(*unit.nr).substr(dot + 1);
      if (contains(items, *unit.nr) || contains(items, last)) chosen.insert(guid);
    }
    // Parcels refer to their unit by guid, not by number, so the chosen guids are what is matched.
    // A parcel without a unit is dropped.
    std::erase_if(dzialki, [&](const Parcel& p) { return !p.jrg_g || !chosen.count(*p.jrg_g); });
  }
  return dzialki;
}

int run_cli(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  try {
    // Gives an empty list a program name, since front() and begin() + 1 below need at least one
    // element.
    if (args.empty()) args.emplace_back("terravid");
    const ParseResult parsed = cli_parser(args.front()).parse(std::vector<std::string>(args.begin() + 1, args.end()));
    // A parse that is not ok carries its own ending; write_exit supplies the exit code, and the
    // input is not touched.
    if (!parsed.ok()) return write_exit(*parsed.exit, out, err);
    return run(parsed.values, out, err);
  } catch (...) {
    // Every exception from parsing or from the run ends up here, so callers get a message and code
    // 1. std::current_exception() has the failure only while the handler is active.
    err << failure_message(std::current_exception()) << '\n';
  }
  return 1;
}

}  // namespace terravid
