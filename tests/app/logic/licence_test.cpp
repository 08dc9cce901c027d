// The data-licence document: its text, the fields out of it, and what loading it fills.
#include "app/logic/licence.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

namespace terravid::app {
namespace {

namespace fs = std::filesystem;

// Follows a data licence from an ODT archive to the header form. odt_plain_text turns XML into
// lines of text, parse_license_text picks the fields out of such text, read_license_odt gives the
// record for an archive or an empty one on failure, and apply_licence moves a record into the form
// and returns a report. The text stages are checked on literals, the file stage on real ZIP
// archives in a temporary directory. The sample here feeds both the parsing and the applying
// tests, so a change to it changes what both expect.
constexpr std::string_view kWierzbno =
    "Licencja nr GK.6642.1.2025, udzielona dnia 05.03.2025\n"
    "Nazwa organu wydającego licencję: Powiat Wierzbiński ul. Długa 1, 05-100 Wierzbno NIP: 123-456-78-90\n";

TEST(ParseLicenseText, TakesTheFieldsOutOfTheText) {
  struct Case {
    std::string_view name;
    std::string_view text;
    DataLicenceInfo want;
  };
  // The number is the run of non-blank characters after "Licencja nr", so the comma of
  // "GK.6642.1.2025," stays. A county issuer gives "Starosta" plus its adjective as organ, and the
  // adjective in lower case as powiat. The address puts postcode and town before "|" and the
  // street after it; with one of the two alone there is no "|". Dots in the date become dashes
  // with no calendar check, so 31.02.2025 comes out as 31-02-2025.
  const Case cases[] = {
      {"county with street, postcode and tax number",
       kWierzbno,
       {"GK.6642.1.2025,", "Powiat Wierzbiński ul. Długa 1, 05-100 Wierzbno NIP: 123-456-78-90", "Starosta Wierzbiński",
        "05-100 Wierzbno|ul. Długa 1,", "wierzbiński", "05-03-2025"}},
      {"county in capitals, value in the next paragraph",
       "Nazwa organu wydającego licencję:\nPOWIAT ZIELONOGÓRSKI al. Wolności 3 65-001 Zielona Góra",
       {"", "POWIAT ZIELONOGÓRSKI al. Wolności 3 65-001 Zielona Góra", "Starosta ZIELONOGÓRSKI",
        "65-001 Zielona Góra|al. Wolności 3", "zielonogórski", ""}},
      {"a city's mayor: no county",
       "Licencja  nr\tL-17 z dnia 31.02.2025\nNazwa organu wydającego licencję: Prezydent Miasta Płocka Rynek 1",
       {"L-17", "Prezydent Miasta Płocka Rynek 1", "Prezydent Miasta Płocka", "Rynek 1", "", "31-02-2025"}},
      {"postcode alone",
       "Nazwa organu wydającego licencję: Starosta Bielski 43-300 Bielsko-Biała",
       {"", "Starosta Bielski 43-300 Bielsko-Biała", "Starosta Bielski", "43-300 Bielsko-Biała", "", ""}},
      {"a one-digit day and a capital Dnia give no date",
       "Licencja nr 5 dnia 5.03.2025 Dnia 06.03.2025",
       {"5", "", "", "", "", ""}},
      {"no licence sentence", "licencja nr 7 Licencja numer 8", {}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataLicenceInfo got = parse_license_text(c.text);
    EXPECT_EQ(got.licencja, c.want.licencja);
    EXPECT_EQ(got.organ_txt, c.want.organ_txt);
    EXPECT_EQ(got.organ, c.want.organ);
    EXPECT_EQ(got.adres, c.want.adres);
    EXPECT_EQ(got.powiat, c.want.powiat);
    EXPECT_EQ(got.data_licencji, c.want.data_licencji);
  }
}

// The count is of repetitions, not bytes: 150 times "ż" is 150 characters in 300 bytes.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ParseLicenseText, KeepsTheFirst120CharactersOfTheIssuerLine) {
  const DataLicenceInfo got =
      parse_license_text("Nazwa organu wydającego licencję: Powiat Wierzbiński " + repeat("ż", 150));
  // "Powiat Wierzbiński " is 19 characters, which leaves room for 101 of the 150 "ż" under the
  // limit of 120.
  EXPECT_EQ(got.organ_txt, "Powiat Wierzbiński " + repeat("ż", 101));
  // The county is taken from the uncut line, so all 150 "ż" remain in it.
  EXPECT_EQ(got.powiat, "wierzbiński " + repeat("ż", 150));
}

TEST(OdtPlainText, ParagraphsBecomeLinesTagsBlanksAndReferencesCharacters) {
  struct Case {
    std::string_view xml;
    std::string_view want;
  };
  // A closing text:p becomes a line break, another tag a blank, and a run of blanks shrinks to
  // one, which is why "nr <text:span>A/1" has a single blank. References are decoded once, so
  // "&amp;amp;" ends as "&amp;", and unknown ones stay as written. The no-break space is kept
  // beside the blank before it, and 150 is read as the Windows-1252 dash. In capitals the
  // paragraph end counts as an ordinary tag.
  constexpr Case cases[] = {
      {"<text:p>Licencja nr <text:span>A/1</text:span></text:p><text:p>dnia\t01.02.2025</text:p>",
       " Licencja nr A/1 \n dnia 01.02.2025\n"},
      {"<text:p>a&lt;b&gt; &amp;amp; &quot;&apos; &#322;&#x17C; &oacute; &nbsp;x &bogus; &#150;</text:p>",
       " a<b> &amp; \"' łż ó \u00a0x &bogus; –\n"},
      {"pod<text:s/>ział", "pod ział"},
      {"<>a < b", "<>a < b"},
      {"</TEXT:P>x</text:p>", " x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(odt_plain_text(c.xml), c.want);
  }
  // A byte that is not valid UTF-8 turns into U+FFFD. The literal is split because "\xffc" would
  // take the c as a further hex digit.
  EXPECT_EQ(odt_plain_text("ab\xff"
                           "c"),
            "ab\xef\xbf\xbd"
            "c");
}

class LicenceFiles : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory, which TearDown deletes whole.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("licence_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An archive with the members given (name, content).
  fs::path archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    const fs::path path = dir_ / name;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A fatal ASSERT returns without a value, so it cannot be used in a function that returns a
    // path.
    EXPECT_NE(za, nullptr);
    for (const auto& [member, content] : members) {
      // The last argument, 0, leaves the buffer with the caller. libzip reads it only at
      // zip_close, so the members must outlive that call; the loop binds references for this
      // reason, since copies would be gone by then.
      zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
      EXPECT_GE(zip_file_add(za, member.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return path;
  }

  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

std::string content_xml(std::string_view paragraphs) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:body><office:text>" +
         std::string(paragraphs) + "</office:text></office:body></office:document-content>";
}

TEST_F(LicenceFiles, ReadsTheTextOfContentXmlOnly) {
  const std::string content = content_xml(
      "<text:p>Licencja nr <text:span>GK.1.2025</text:span> z dnia 05.03.2025</text:p>"
      "<table:table-cell><text:p>Nazwa organu wydającego licencję:</text:p></table:table-cell>"
      "<table:table-cell><text:p>Powiat Wierzbiński, ul. Długa 1, 05-100 Wierzbno</text:p></table:table-cell>");
  // The number sits inside a span, and the issuer's label and value in separate table cells, so
  // the fields must be found across tags. The number in styles.xml would show up in licencja if
  // that member were read too.
  const fs::path odt = archive("licencja.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                {"content.xml", content},
                                                {"styles.xml", "<x>Licencja nr Z-STYLU</x>"}});
  const DataLicenceInfo got = read_license_odt(odt);
  EXPECT_EQ(got.licencja, "GK.1.2025");
  EXPECT_EQ(got.data_licencji, "05-03-2025");
  EXPECT_EQ(got.organ, "Starosta Wierzbiński,");
  EXPECT_EQ(got.adres, "05-100 Wierzbno|ul. Długa 1,");
  EXPECT_EQ(got.powiat, "wierzbiński,");
}

TEST_F(LicenceFiles, AnythingButAReadableContentXmlGivesTheEmptyRecord) {
  const std::string good = content_xml("<text:p>Licencja nr L1 dnia 01.01.2025</text:p>");
  std::string damaged;
  {
    std::ifstream in(archive("good.odt", {{"content.xml", good}}), std::ios::binary);
    damaged.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(damaged.size(), 60u);
  // A ZIP local header takes 30 bytes and the name "content.xml" 11, so without an extra field the
  // data start at byte 41. XOR with a non-zero value changes each of the eight bytes, and the size
  // check above keeps the indexes in range.
  for (std::size_t i = 45; i < 53; ++i) damaged[i] ^= 0x55;  // inside the member's deflated data

  // Deflated, a content.xml just over the cap is small on disk.
  std::string huge = good;
  // The licence sentence still stands at the front, so a reader that merely cut the content at the
  // cap would return L1 and fail the test.
  huge.resize(MAX_ODT_CONTENT + 1, ' ');

  const std::pair<std::string, fs::path> cases[] = {
      {"missing file", dir_ / "brak.odt"},
      {"not a ZIP archive", file("tekst.odt", "Licencja nr L1 dnia 01.01.2025")},
      {"damaged member", file("uszkodzony.odt", damaged)},
      {"no content.xml", archive("bez.odt", {{"styles.xml", good}})},
      {"content.xml too large unpacked", archive("duzy.odt", {{"content.xml", huge}})},
      {"a folder", dir_},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_license_odt(path), DataLicenceInfo{});
  }
  // The same content in an intact archive is read, so the empty records above come from the damage
  // and not from the text.
  EXPECT_EQ(read_license_odt(archive("ok.odt", {{"content.xml", good}})).licencja, "L1");
}

TEST(ApplyLicence, FillsOnlyEmptyFieldsAndAlwaysTakesTheDate) {
  const DataLicenceInfo info = parse_license_text(kWierzbno);
  struct Case {
    std::string_view name;
    HeaderForm form;
    std::string report;
    HeaderForm want;
  };
  HeaderForm empty;
  HeaderForm filled;
  filled.organ = "Prezydent Miasta";
  filled.adres = "x";
  filled.powiat = " ";  // a blank counts as filled
  filled.licencja = "L0";
  HeaderForm filled_after = filled;
  HeaderForm empty_after;
  empty_after.licencja = "GK.6642.1.2025,";
  empty_after.organ = "Starosta Wierzbiński";
  empty_after.adres = "05-100 Wierzbno|ul. Długa 1,";
  empty_after.powiat = "wierzbiński";
  const std::string organ_line = "Powiat Wierzbiński ul. Długa 1, 05-100 Wierzbno NIP: 123-456-78-90";
  // The report quotes the licence first, then lists the fields that were filled. With the filled
  // form only the date is listed, and the hint about the issuer is absent because organ was left
  // alone.
  const Case cases[] = {
      {"empty form", empty,
       "Nr licencji: GK.6642.1.2025,\nData licencji: 05-03-2025\nOrgan licencji: " + organ_line +
           "\n\nUzupełniono z licencji: licencja, organ, adres, powiat, data licencji\n(Organ wypisu ustawiono na: "
           "Starosta Wierzbiński — popraw, jeśli to miasto na prawach powiatu, np. Prezydent Miasta)",
       empty_after},
      {"filled form", filled,
       "Nr licencji: GK.6642.1.2025,\nData licencji: 05-03-2025\nOrgan licencji: " + organ_line +
           "\n\nUzupełniono z licencji: data licencji",
       filled_after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderForm form = c.form;
    // An older date is set beforehand, so the check below shows that it is replaced even when the
    // form is already full.
    std::string lic_date = "01-01-2020";
    EXPECT_EQ(apply_licence(info, form, lic_date), c.report);
    EXPECT_EQ(form, c.want);
    EXPECT_EQ(lic_date, "05-03-2025");
  }

  HeaderForm form = filled;
  std::string lic_date = "01-01-2020";
  // An empty record has no date to take: the form and the earlier date stay as they were, and the
  // report is a single line with a dash for the number.
  EXPECT_EQ(apply_licence(DataLicenceInfo{}, form, lic_date), "Nr licencji: —");
  EXPECT_EQ(form, filled);
  EXPECT_EQ(lic_date, "01-01-2020");
}

}  // namespace
}  // namespace terravid::app
