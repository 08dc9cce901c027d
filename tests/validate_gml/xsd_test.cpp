/*
 * Checks validate_xsd, which validates a GML file against a schema and returns a verdict with a
 * list of issues, each a line number and a Polish text. One group of tests compares it with the
 * xmllint program on real exports, a second pins exact lines and texts on small fixtures, and a
 * third covers schemas that cannot be loaded. The last group makes sure that reading a schema
 * neither opens the file of an entity nor connects to a remote address. For that it sets traps, a
 * watched FIFO and a listening socket, and checks that nothing touched them.
 */
#include "validate_gml/xsd.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "tests/test_files.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

// The shared folder with the official schemas and the real exports may be absent on a machine, and
// the test that needs it then skips itself. The fixtures under kData are expected to exist.
const fs::path kShared = TERRAVID_SHARED_DIR;
const fs::path kCatalog = kShared / "xsd/catalog.xml";
const fs::path kData = fs::path(TERRAVID_TEST_DATA) / "xsd";

// libxml2 2.9 reads XML_CATALOG_FILES once, at the first catalog lookup; setting it before any test
// runs is what a user's environment does for the program.
const bool kCatalogSet = [] {
  // This runs during static initialisation, where the globals of one source file are set up in the
  // order they are written, so it has to stay below kCatalog. The final 1 replaces a value already
  // present in the environment.
  if (fs::exists(kCatalog)) setenv("XML_CATALOG_FILES", kCatalog.c_str(), 1);
  return true;
}();

using Issues = std::vector<std::pair<long, std::string>>;

// Flattens a result into plain pairs of line and text, so that one EXPECT_EQ compares content,
// count and order, and a failure prints both lists.
Issues issues(const XsdResult& r) {
  Issues out;
  for (const XsdIssue& i : r.issues) out.emplace_back(i.line, i.polish_text());
  return out;
}

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: a'b becomes 'a'\''b'. Paths can be passed directly because on POSIX
// they convert to std::string.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The verdict and the error lines of xmllint for the same files and catalog.
std::pair<bool, Issues> xmllint(const fs::path& gml, const fs::path& xsd) {
  // xmllint prints its errors to the error stream, so 2>&1 is needed for popen to see them. The
  // assignment in front sets the catalog for this one command.
  std::string cmd = "XML_CATALOG_FILES=" + shell_quote(kCatalog) + " xmllint --nonet --noout --schema " +
                    shell_quote(xsd) + " " + shell_quote(gml) + " 2>&1";
  FILE* out = popen(cmd.c_str(), "r");
  std::string text;
  char buf[65536];
  // Reads until the end of the output before pclose, so that xmllint can finish writing however
  // long its list of errors is.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  pclose(out);

  const std::string prefix = gml.string() + ":";
  const std::string marker = ": Schemas validity error : ";
  bool valid = false;
  Issues found;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    // A last line without a newline is still handled: the position then moves to the end of the
    // text, which ends the loop.
    pos = eol == std::string::npos ? text.size() : eol + 1;
    std::size_t m = line.find(marker);
    if (line.rfind(prefix, 0) == 0 && m != std::string::npos) {
      // From "a.gml:12: element p: Schemas validity error : Element ..." this takes the number 12,
      // as std::stol stops at the colon, and the message after the marker.
      found.emplace_back(std::stol(line.substr(prefix.size())), line.substr(m + marker.size()));
    } else if (line == gml.string() + " validates") {
      // The two verdict lines must be recognised before the branch for continuation lines, or they
      // would be glued to the last message.
      valid = true;
    } else if (line == gml.string() + " fails to validate") {
      valid = false;
    } else if (!found.empty()) {
      found.back().second += "\n" + line;  // a message that runs over several lines
    }
  }
  return {valid, found};
}

// Our Polish text of an error that xmllint words in English: the same element and the same list of
// expected elements.
void expect_same_error(const std::string& ours, const std::string& theirs) {
  // Equal texts would mean that libxml2's English wording came through untranslated.
  EXPECT_NE(ours, theirs);
  const std::string element = "Element '";
  // ASSERT_EQ leaves the function on failure, which is why this helper returns void. The code
  // below relies on the prefix when it cuts the name out from between the quotes.
  ASSERT_EQ(theirs.rfind(element, 0), 0u);
  const std::string name = theirs.substr(element.size(), theirs.find('\'', element.size()) - element.size());
  EXPECT_EQ(ours.rfind("Element „" + name + "\"", 0), 0u) << ours;
  // The list of expected elements, such as " ( {urn}n ).", is kept verbatim in both languages, so
  // our text has to end with exactly that tail.
  if (const std::size_t list = theirs.find(" ( "); list != std::string::npos) {
    EXPECT_TRUE(ours.ends_with(theirs.substr(list))) << ours;
  }
}

TEST(ValidateXsd, AgreesWithXmllintOnRealExports) {
  if (!fs::exists(kCatalog) || !fs::exists(kShared / "realdata"))
    GTEST_SKIP() << "brak " << kShared << "/xsd lub /realdata";
  // A non-zero status of the shell command means that xmllint is not installed, so there is
  // nothing to compare with.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "brak programu xmllint";
  // The sample adds errors found at end tags (missing children) to the real exports' unexpected elements.
  std::vector<fs::path> files{fs::path(TERRAVID_TEST_DATA) / "sample/przyklad.gml"};
  for (const auto& entry : fs::directory_iterator(kShared / "realdata"))
    if (entry.path().extension() == ".gml") files.push_back(entry.path());
  for (const char* schema : {"EGIB/EGIB_1.9.xsd", "EGIB/EGIB_1.11.xsd"}) {
    for (const fs::path& gml : files) {
      SCOPED_TRACE(std::string(schema) + " " + gml.string());
      XsdResult ours = validate_xsd(gml, kShared / "xsd" / schema);
      auto [valid, theirs] = xmllint(gml, kShared / "xsd" / schema);
      // Without this check a run in which xmllint reported no schema error at all would leave two
      // empty lists to compare and prove nothing.
      ASSERT_FALSE(theirs.empty()) << "these exports break the schema";
      EXPECT_EQ(ours.valid, valid);
      // The sizes must agree before the loop indexes both lists with the same i.
      ASSERT_EQ(ours.issues.size(), theirs.size());
      for (std::size_t i = 0; i < theirs.size(); ++i) {
        SCOPED_TRACE(theirs[i].second);
        EXPECT_EQ(ours.issues[i].line, theirs[i].first);
        expect_same_error(ours.issues[i].polish_text(), theirs[i].second);
      }
    }
  }
}

TEST(ValidateXsd, ReportsEveryLoggedErrorAtTheLineOfItsElement) {
  XsdResult r = validate_xsd(kData / "bledy.xml", kData / "proste.xsd");
  EXPECT_FALSE(r.valid);
  const Issues want{
      {4, "Element „{urn:terravid:test}p\", atrybut „k\": wartość „x\" nie jest poprawną wartością typu „xs:int\"."},
      // found at the end tag on line 10, reported where the element starts
      {8,
       "Element „{urn:terravid:test}p\": brak wymaganych elementów podrzędnych. Oczekiwano: ( "
       "{urn:terravid:test}n )."},
      // a value's line breaks shown as escapes, so that the issue stays on its line
      {11, "Element „{urn:terravid:test}n\": wartość „\\nabc\\n\" nie jest poprawną wartością typu „xs:int\"."},
      {15, "Element „{urn:terravid:test}zz\": element jest w tym miejscu niedozwolony."},
  };
  // Comparing the whole list also proves the order and that the fixture gives no further issues.
  EXPECT_EQ(issues(r), want);
}

TEST(ValidateXsd, AValidFileGivesNoIssues) {
  XsdResult r = validate_xsd(kData / "poprawny.xml", kData / "proste.xsd");
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(issues(r), Issues{});
}

// The paths are relative to the folder above the fixtures, so an include looked up in the working
// folder instead of beside the schema would not be found.
TEST(ValidateXsd, ResolvesIncludesAgainstTheSchemaNotTheWorkingFolder) {
  fs::path before = fs::current_path();
  fs::current_path(kData.parent_path());
  XsdResult r = validate_xsd("xsd/poprawny.xml", "xsd/proste.xsd");
  // The working folder belongs to the whole process, so it is put back before the checks for the
  // sake of the tests that run later.
  fs::current_path(before);
  EXPECT_TRUE(r.valid) << (r.issues.empty() ? "" : r.issues[0].polish_text());
}

TEST(ValidateXsd, LinesBeyond65535AreExact) {
  const std::string p = "<p><a>t</a><n>1</n></p>";
  fs::path gml = write_temp("dlugi.xml", past_short_lines("<r xmlns=\"urn:terravid:test\">",
                                                          "<p>\n<a>t</a>\n</p>\n<p><a>t</a><n>zz</n></p>\n</r>\n", p));
  XsdResult r = validate_xsd(gml, kData / "proste.xsd");
  ASSERT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(r.issues[0].line, 70002);
  EXPECT_EQ(r.issues[1].line, 70005);

  fs::path broken =
      write_temp("dlugi_zly.xml", past_short_lines("<r xmlns=\"urn:terravid:test\">", "<p></a>\n</r>\n", p));
  EXPECT_EQ(validate_xsd(broken, kData / "proste.xsd").issues[0].line, 70002);
}

TEST(ValidateXsd, ASchemaThatCannotBeLoadedEndsTheCallBeforeTheGmlIsRead) {
  // Reading this path would throw, as a later test shows. A normal result with a schema message
  // therefore proves that the schema is loaded first and that its failure ends the call.
  const fs::path missing_gml = "/nonexistent/plik.gml";
  struct Case {
    const char* what;
    fs::path xsd;
    fs::path gml;
  };
  const Case cases[] = {
      {"missing schema, missing GML", "/nonexistent/schemat.xsd", missing_gml},
      {"schema not well-formed", kData / "zepsuty.xsd", missing_gml},
      {"not a schema", kData / "nie_schemat.xsd", kData / "poprawny.xml"},
      {"schema is a folder", kData, kData / "poprawny.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XsdResult r = validate_xsd(c.gml, c.xsd);
    EXPECT_FALSE(r.valid);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].line, 0);
    EXPECT_EQ(r.issues[0].polish_text().rfind("Nie udało się wczytać XSD: ", 0), 0u) << r.issues[0].polish_text();
    // The text must be longer than its prefix, so that a failure without a reason is caught.
    EXPECT_GT(r.issues[0].polish_text().size(), std::string("Nie udało się wczytać XSD: ").size());
  }
}

TEST(ValidateXsd, AGmlFileThatIsNotWellFormedGivesTheSyntaxErrorAlone) {
  XsdResult r = validate_xsd(fs::path(TERRAVID_TEST_DATA) / "structure/unclosed.gml", kData / "proste.xsd");
  EXPECT_FALSE(r.valid);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].line, 6);
  EXPECT_EQ(r.issues[0].polish_text().rfind("Błąd składni XML: ", 0), 0u) << r.issues[0].polish_text();

  // Schema errors met before the syntax error are not reported.
  XsdResult late =
      validate_xsd(write_temp("pozny.xml", "<r xmlns=\"urn:terravid:test\"><zz/>\n<zz:x/></r>"), kData / "proste.xsd");
  ASSERT_EQ(late.issues.size(), 1u);
  EXPECT_EQ(late.issues[0].line, 2);
  EXPECT_EQ(late.issues[0].polish_text().rfind("Błąd składni XML: ", 0), 0u) << late.issues[0].polish_text();
}

// Contrast with a schema that cannot be loaded: there the caller gets a result with an issue, here
// an exception.
TEST(ValidateXsd, AGmlFileThatCannotBeReadFails) {
  EXPECT_THROW(validate_xsd("/nonexistent/plik.gml", kData / "proste.xsd"), Error);
}

// What `f` writes to the error stream (file descriptor 2, where libxml2 prints by default).
template <class F>
std::string stderr_of(F&& f) {
  // Text already buffered must reach the real error stream before descriptor 2 is redirected, or
  // it would be counted as output of f.
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  // The duplicate keeps the original error stream reachable, so that it can be put back
  // afterwards.
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  f();
  // Flushing before the swap back sends what f left in the buffer into the capture file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // The redirected descriptor shares its file position with the capture, which now stands at the
  // end of what was written.
  std::rewind(capture);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, capture)) > 0;) out.append(buf, n);
  std::fclose(capture);
  return out;
}

// A FIFO that tells whether anything opened it for reading while the watch lived. Such an open waits
// for a writer, and the watch keeps trying to open the FIFO for writing without waiting, which succeeds
// only while a reader waits: the watch sees every reader, and lets it go on with a few bytes.
class FifoWatch {
 public:
  explicit FifoWatch(const fs::path& path) : path_(path) {
    // mkfifo fails when the path exists, so the folder must not hold a FIFO left by an earlier
    // round.
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The thread starts in the constructor's body, when the members it uses are ready, and not in
    // the initialiser list.
    thread_ = std::thread([this] {
      while (!stop_) {
        // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it. The
        // loop then sleeps a millisecond and tries again.
        int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
          usleep(1000);
          continue;
        }
        opened_ = true;
        EXPECT_EQ(write(fd, "SEKRET", 6), 6);
        close(fd);
      }
    });
  }
  // The thread uses the members, so it has to be joined before they go away.
  ~FifoWatch() {
    stop_ = true;
    thread_.join();
  }
  bool opened() const { return opened_; }

 private:
  fs::path path_;
  std::atomic<bool> stop_{false}, opened_{false};
  std::thread thread_;
};

// A schema included by the user's schema is read as safely as that schema: no entity of it is read, what
// libxml2 says of it is in the result and nothing goes to the error stream.
TEST(ValidateXsd, AnIncludedSchemaIsReadAsSafelyAsTheSchemaItself) {
  const fs::path fixture = fs::path(TERRAVID_TEST_DATA) / "regress/xsd-encja";
  const std::string schema_head =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "targetNamespace=\"urn:terravid:test\" xmlns=\"urn:terravid:test\">\n";
  std::string many;
  // With 300 attributes the element exceeds the limit of 256 named in the expected message.
  for (int i = 0; i < 300; ++i) many += " a" + std::to_string(i) + "=\"x\"";
  struct Case {
    const char* what;
    std::optional<std::string> included;  // the fixture's own when not given; no file when empty
    // The start and the end are compared separately because the message holds the full path of the
    // included file, whose folder differs between machines.
    std::string want_start, want_end;
  };
  const std::string refusal =
      "Nie udało się wczytać XSD: Plik zawiera deklarację encji XML „x\"; takich plików program ze względów "
      "bezpieczeństwa nie wczytuje. („";
  const Case cases[] = {
      {"external entity", std::nullopt, refusal, "/wlaczony.xsd\")"},
      {"unparsed entity",
       "<!DOCTYPE xs:schema [<!NOTATION n SYSTEM \"n\"><!ENTITY x SYSTEM \"sekret\" NDATA n>]>\n" + schema_head +
           "<xs:element name=\"r\" type=\"xs:string\"/></xs:schema>",
       refusal, "/wlaczony.xsd\")"},
      {"parameter entity",
       "<!DOCTYPE xs:schema [<!ENTITY % x SYSTEM \"sekret\"> %x;]>\n" + schema_head + "</xs:schema>", refusal,
       "/wlaczony.xsd\")"},
      {"not well-formed", schema_head + "<xs:element name=\"r\">\n</xs:schema>\n",
       "Nie udało się wczytać XSD: Znacznik końcowy „schema\" nie pasuje do znacznika początkowego „element\" z linii "
       "2. („",
       "/wlaczony.xsd\", linia 3)"},
      {"too many attributes", schema_head + "<xs:element name=\"r\"" + many + "/></xs:schema>",
       "Nie udało się wczytać XSD: Element w linii 2 ma więcej niż 256 atrybutów; takich plików program nie wczytuje. "
       "(„",
       "/wlaczony.xsd\")"},
      {"missing", "",
       "Nie udało się wczytać XSD: Schemat „" + (temp_dir() / "xsd-encja/schemat.xsd").string() +
           "\" (linia 5): nie udało się wczytać dołączanego dokumentu „",
       "/wlaczony.xsd\"."},
  };
  const fs::path gml = write_temp("r.xml", "<r xmlns=\"urn:terravid:test\">SEKRET</r>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = temp_dir() / "xsd-encja";
    // Each round starts from an empty folder. A left-over included file would spoil the "missing"
    // case and make copy_file fail, and a left-over FIFO would stop mkfifo.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fixture / "schemat.xsd", dir / "schemat.xsd");
    if (!c.included) fs::copy_file(fixture / "wlaczony.xsd", dir / "wlaczony.xsd");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // schema is read.
    if (c.included && !c.included->empty()) std::ofstream(dir / "wlaczony.xsd") << *c.included;
    XsdResult r;
    bool opened = false;
    {
      // The trap carries the name that the written cases use for their entity, in the same folder,
      // and is in place before validation starts.
      FifoWatch secret(dir / "sekret");
      EXPECT_EQ(stderr_of([&] { r = validate_xsd(gml, dir / "schemat.xsd"); }), "");
      // The answer is copied out while the watch still lives, since the block's end destroys it.
      opened = secret.opened();
    }
    EXPECT_FALSE(opened) << "the entity's file was opened";
    EXPECT_FALSE(r.valid);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].line, 0);
    EXPECT_TRUE(r.issues[0].polish_text().starts_with(c.want_start)) << r.issues[0].polish_text();
    EXPECT_TRUE(r.issues[0].polish_text().ends_with(c.want_end)) << r.issues[0].polish_text();
  }
}

// An import of a remote schema that no catalog maps is named in the failure and never fetched.
TEST(ValidateXsd, NeverConnectsToARemoteImport) {
  // The port is left at 0, so the system picks a free one at bind, and getsockname reads it back
  // for the addresses below.
  int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(server, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string port = std::to_string(ntohs(addr.sin_port));

  // All three schemes point at the same listening port, so one check at the end covers them.
  for (const std::string& url :
       {"http://127.0.0.1:" + port + "/zdalny.xsd", "https://127.0.0.1:" + port + "/zdalny.xsd",
        "ftp://127.0.0.1:" + port + "/zdalny.xsd"}) {
    SCOPED_TRACE(url);
    fs::path xsd = write_temp("zdalny_import.xsd",
                              R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:z="urn:zdalny">)"
                              R"(<xs:import namespace="urn:zdalny" schemaLocation=")" +
                                  url +
                                  R"("/>)"
                                  R"(<xs:element name="r" type="z:Typ"/></xs:schema>)");
    // The GML file is valid and local, so the failure can only come from the schema, whose element
    // r needs a type from the import.
    XsdResult r = validate_xsd(kData / "poprawny.xml", xsd);
    EXPECT_FALSE(r.valid);
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].polish_text().rfind("Nie udało się wczytać XSD: ", 0), 0u);
    EXPECT_NE(r.issues[0].polish_text().find(url), std::string::npos) << r.issues[0].polish_text();
  }
  // Nobody calls accept, so a connection would wait in the queue and make the socket readable. A
  // result of 0 means that 200 ms passed without one.
  pollfd pending{server, POLLIN, 0};
  EXPECT_EQ(poll(&pending, 1, 200), 0) << "something connected to the import's address";
  close(server);
}

}  // namespace
}  // namespace terravid
