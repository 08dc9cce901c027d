// Bytes that are not UTF-8: an export holding them gives outputs in valid UTF-8 (each bad sequence one
// U+FFFD), and every writer handed such text refuses it before anything takes the target's name.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gml_inspector/cli.hpp"
#include "gml_inspector/report.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/checks/feedback.hpp"
#include "terravid/cli/cli.hpp"
#include "terravid/exports/docx.hpp"
#include "terravid/exports/export_csv.hpp"
#include "terravid/exports/export_xlsx.hpp"
#include "terravid/extract/extract.hpp"
#include "terravid/register/reader.hpp"
#include "tests/support/pdf_tools.hpp"
#include "tests/terravid/cli/cli_run.hpp"
#include "tests/terravid/exports/export_fixture.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::slurp;
using testing::TempDir;

// The input for the first two tests: its parcels hold the bad bytes in a parcel number, a
// land-book number, an attribute and a field name.
const fs::path kFixture = fs::path(TERRAVID_TEST_DATA) / "regress" / "bajty-spoza-utf8.gml";
const fs::path kSample = fs::path(TERRAVID_TEST_DATA) / "sample" / "przyklad.gml";

// The bytes FF FE C3 28 as they come out: three replacement characters and "(".
const std::string kR = "\uFFFD\uFFFD\uFFFD(";

using Outcome = testing::CliRun;
using testing::run_terravid;

// Relies on invalid_utf8_at giving npos when it finds no bad sequence, so an empty string counts
// as valid too.
bool valid(std::string_view s) { return invalid_utf8_at(s) == std::string_view::npos; }

// Runs the same damaged file through each command-line output in turn. Bad bytes in the input are
// no error here: every run must end with status 0, and only the text that comes out is judged.
TEST(InvalidUtf8Input, EveryOutputHoldsReplacementCharactersWhereTheFileHasBadBytes) {
  const TempDir dir("terravid-utf8-out");
  const std::string in = kFixture.string();

  // The warnings name the parcel number and the unread field with their replacement characters.
  const Outcome check = run_terravid({in, "--check"});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_TRUE(valid(check.err));
  // The number is matched with the text around it: "20" before the damage and "1" after it must
  // survive, so a converter that dropped the rest of the value after a bad byte would fail here.
  EXPECT_NE(check.err.find("UWAGA: 1 działek nie ma ważnej referencji do jednostki rejestrowej (20" + kR + "1).\n"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("UWAGA: Pole „uwagi\uFFFD\uFFFD\uFFFD” (EGB_DzialkaEwidencyjna)"), std::string::npos);

  // The workbook as openpyxl reads it: the land-book number and the parcel number.
  ASSERT_EQ(run_terravid({in, "--export-xlsx", dir / "d.xlsx"}).status, 0);
  const json book = testing::read_back("read_xlsx.py", dir / "d.xlsx");
  // Indices count from 0 and row 0 is the header, so cells[1] is the first parcel and cells[2] the
  // second. The header check at column 10 shows that the land-book column is the one being read.
  const json& cells = book["content"]["Działki"]["cells"];
  ASSERT_GE(cells.size(), 3u);
  EXPECT_EQ(cells[0][10]["v"], "KW / dokument");
  EXPECT_EQ(cells[1][10]["v"], "WA1W/" + kR + "0001/6");
  EXPECT_EQ(cells[2][1]["v"], "20" + kR + "1");

  const Outcome csv = run_terravid({in, "--export-csv", dir / "d.csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // One --export-csv path gives five files, each named from the stem of that path: d.csv becomes
  // d_dzialki.csv and so on.
  for (const char* name : {"d_dzialki.csv", "d_uzytki.csv", "d_wladajacy.csv", "d_jrg.csv", "d_metadane.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(valid(slurp(dir.path() / name)));
  }
  const std::string parcels = slurp(dir.path() / "d_dzialki.csv");
  EXPECT_NE(parcels.find(";WA1W/" + kR + "0001/6;"), std::string::npos) << parcels;
  // The leading line break ties the match to the start of a record: ordinal 2, a semicolon, then
  // the damaged number of the second parcel.
  EXPECT_NE(parcels.find("\r\n2;20" + kR + "1;"), std::string::npos) << parcels;

  ASSERT_EQ(run_terravid({in, "--feedback-report", dir / "zgloszenie.txt"}).status, 0);
  const std::string feedback = slurp(dir.path() / "zgloszenie.txt");
  EXPECT_TRUE(valid(feedback));
  EXPECT_NE(feedback.find("  • uwagi\uFFFD\uFFFD\uFFFD  (EGB_DzialkaEwidencyjna)  — wypełnione w 1 obiektach"),
            std::string::npos)
      << feedback;

  // Reading the text back needs the PDF tools. Without them only this block is left out and the
  // checks above still count.
  if (pdf_tools::available()) {
    ASSERT_EQ(run_terravid({in, "-o", dir / "wypis.pdf"}).status, 0);
    std::string text;
    // Pages are joined before the search, so the test does not depend on which page carries the
    // land-book number.
    for (const std::string& page : pdf_tools::pages(dir / "wypis.pdf")) text += page;
    EXPECT_NE(text.find("WA1W/" + kR + "0001/6"), std::string::npos) << text;
  }
}

TEST(InvalidUtf8Input, TheInspectionReportsHoldReplacementCharacters) {
  const TempDir dir("terravid-utf8-inspect");
  std::ostringstream out, err;
  ASSERT_EQ(
      gml_inspector::run("gml_inspector", {kFixture.string(), "-o", dir / "r.md", "--json", dir / "r.json"}, out, err),
      0)
      << err.str();
  const std::string md = slurp(dir.path() / "r.md");
  const std::string js = slurp(dir.path() / "r.json");
  EXPECT_TRUE(valid(md));
  EXPECT_TRUE(valid(js));
  EXPECT_TRUE(valid(out.str()));
  // A value, an attribute and a field name.
  for (const std::string& line : {"| numerkw | 1/2 |  | WA1W/" + kR + "0001/6 |",
                                  "| poleewidencyjne | 2/2 | uom=ha, uom=ha" + kR + " | 0.1200; 0.1000 |",
                                  std::string("| uwagi\uFFFD\uFFFD\uFFFD | 1/2 |  | Treść spoza wykazu |")}) {
    // The line breaks on both sides make this a match of a whole table row, so extra or missing
    // cells fail it as well as wrong characters.
    EXPECT_NE(md.find("\n" + line + "\n"), std::string::npos) << line << "\n" << md;
  }
  const json doc = json::parse(js);
  const json& fields = doc["pola"]["egb_dzialkaewidencyjna"];
  // The braces build a JSON array with one element, not a plain string. The attribute check below
  // likewise expects two entries in this order, the intact "uom=ha" and the damaged one.
  EXPECT_EQ(fields["numerkw"]["przyklady"], json({"WA1W/" + kR + "0001/6"}));
  EXPECT_EQ(fields["poleewidencyjne"]["atrybuty"], json({"uom=ha", "uom=ha" + kR}));
  EXPECT_TRUE(fields.contains("uwagi\uFFFD\uFFFD\uFFFD"));
}

// One writer, handed text that is not UTF-8, and the file its refusal names.
struct Writer {
  std::string name;
  // For CSV this is the name the export derives, not the one it is given, because the refusal
  // names the file actually being written.
  std::string file;
  std::function<void(const fs::path&)> write;
  std::string what;  // how the refusal names the text
  // The position and byte of the fault as the message gives them; empty when the test checks only
  // the start of the message.
  std::string fault;
};

// Gives a register that is sound but for the number of its first parcel, parsed and altered once
// and then shared by the writers as const.
const Register& sample_with_bad_number() {
  static const Register reg = [] {
    Register r = parse(kSample);
    // The bad bytes sit after "15", so the first fault is byte 0xFF as character 3. The refusals
    // still identify the parcel by its full identifier, which this line does not touch. The "("
    // also ends the hex escape before it, since it is no hex digit.
    r.dzialki.at(0).nr = "15\xff\xfe\xc3(2/7";  // the parcel 146501_1.0003.AR_2.152/7
    return r;
  }();
  return reg;
}

TEST(InvalidUtf8Output, EveryWriterRefusesItAndLeavesTheTargetAsItWas) {
  const Register& reg = sample_with_bad_number();
  const std::string parcel = "działki „146501_1.0003.AR_2.152/7\"";
  const std::string number_fault = "bajt 0xFF jako znak 3, po „15\"";
  RenderContext ctx;
  ctx.data = "01-01-2024";
  RegisterMeta audited;
  // Here the bad byte is in the name of an unread field, which the feedback report prints.
  audited.audyt = {{"uwagi\xff", "EGB_DzialkaEwidencyjna", 2}};
  gml_inspector::Inspection inspection;
  // A lone lead byte at the very end: "GEO-INFO " is nine characters, so the fault is reported as
  // character 10.
  inspection.meta.insert_or_assign("Eksporter", "GEO-INFO \xc3");

  // The lambdas hold the locals above by reference, so the table must not outlive this test body.
  // The CSV entry passes wykaz.csv from the target's folder, from which the export derives
  // wykaz_dzialki.csv.
  const Writer writers[] = {
      {"PDF", "wypis.pdf", [&](const fs::path& p) { build_official(reg.dzialki, reg.meta, p, ctx, {}); },
       "tekst dokumentu", ""},
      {"XLSX", "wykaz.xlsx", [&](const fs::path& p) { export_xlsx(reg.dzialki, reg.meta, {}, p); },
       "tekst w komórce B2 arkusza „Działki\" (kolumna „Nr działki\", działka „146501_1.0003.AR_2.152/7\")",
       number_fault},
      {"CSV", "wykaz_dzialki.csv",
       [&](const fs::path& p) { export_csv(reg.dzialki, reg.meta, {}, p.parent_path() / "wykaz.csv"); },
       "pole „Nr działki\" w wierszu 2 (działka „146501_1.0003.AR_2.152/7\")", number_fault},
      {"DOCX", "zestawienie.docx", [&](const fs::path& p) { build_docx(reg.dzialki, reg.meta, p, "", {}); },
       "pole „Działka\" " + parcel, number_fault},
      {"raport zwrotny", "zgloszenie.txt",
       [&](const fs::path& p) {
         // The label given to write_text is what the refusal uses to name the text. A refusal has
         // to come before commit puts the file under its name.
         AtomicOutput file(p);
         file.write_text(build_feedback_report(audited), "tekst raportu");
         file.commit();
       },
       "tekst raportu", ""},
      {"raport inspekcji", "raport.md", [](const fs::path& p) { gml_inspector::write_report_file(p, "# Raport \xff"); },
       "tekst raportu", "bajt 0xFF jako znak 10, po „# Raport \""},
      {"raport inspekcji JSON", "raport.json",
       [&](const fs::path& p) { gml_inspector::write_json_report(p, inspection); }, "tekst raportu JSON",
       "bajt 0xC3 jako znak 10, po „GEO-INFO \""},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const TempDir dir("terravid-utf8-refused");
    // The target exists beforehand with known content, so a writer that truncates or replaces it
    // before checking its text is caught by the comparison below.
    const fs::path target = dir.path() / w.file;
    { std::ofstream(target) << "stare"; }
    // Stays empty if the writer accepts the text, which then fails the comparison with the
    // expected head.
    std::string message;
    try {
      w.write(target);
    } catch (const Error& e) {
      message = e.what();
    }
    const std::string head =
        "Nie można zapisać pliku „" + target.string() + "\": " + w.what + " nie jest poprawnym tekstem UTF-8 (";
    // Only the start is compared, since the rest depends on where the fault lies; entries with a
    // known fault are compared in full below.
    EXPECT_EQ(message.substr(0, head.size()), head);
    if (!w.fault.empty()) {
      EXPECT_EQ(message, head + w.fault + ").");
    }
    // The message speaks of the bad text, so it must not carry the raw bytes itself.
    EXPECT_TRUE(valid(message));
    EXPECT_EQ(slurp(target), "stare");
    // For CSV this also shows that none of the sibling files was written before the refusal.
    EXPECT_EQ(dir.names(), std::vector<std::string>{w.file});  // no temporary file left either
  }
}

}  // namespace
}  // namespace terravid
