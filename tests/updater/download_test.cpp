#include "updater/download.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terravid/base/failure.hpp"
#include "tests/processes.hpp"
#include "tests/support/sha256.hpp"
#include "tests/test_files.hpp"
#include "tests/updater/updater_fixture.hpp"
#include "updater/manifest.hpp"

namespace {

using terravid::test::sha256_hex;

namespace fs = std::filesystem;
using terravid::slurp;
using namespace std::chrono_literals;
using terravid::updater::download;
using terravid::updater::DownloadError;
using terravid::updater::DownloadResult;
using test_https::HttpsTestServer;
using test_https::Reply;
using updater_test::trust;
using Kind = DownloadError::Kind;

constexpr const char* kTarget = "/Terravid/Terravid-Setup-v1.8.0.exe";
const std::string kMismatch =
    "Pobrany plik nie zgadza się z sumą kontrolną z serwera — mógł zostać uszkodzony podczas pobierania lub "
    "podmieniony. Instalacja przerwana; pobierz instalator ręcznie ze strony.";

// 600 KiB of varied bytes: two whole blocks and part of a third.
std::string installer_bytes() {
  std::string s(600 * 1024, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

bool exists_at_all(const fs::path& p) { return fs::symlink_status(p).type() != fs::file_type::not_found; }

// A download folder with an older installer already at the destination.
struct Folder {
  fs::path dir = terravid::updater::make_download_dir();
  fs::path dest = dir / terravid::updater::installer_file_name("1.8.0");
  fs::path part = dest.string() + ".part";
  Folder() { write_file(dest, "stary instalator"); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Step {
  std::uint64_t got;
  std::optional<std::uint64_t> total;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << s.got << "/" << (s.total ? std::to_string(*s.total) : "?");
}

TEST(Download, EachServerBehaviourEndsInVerifiedFileOrError) {
  const std::string body = installer_bytes();
  const std::string sum = sha256_hex(body);
  const std::uint64_t size = body.size();
  const std::vector<Step> all_steps = {{262144, size}, {524288, size}, {size, size}};
  auto unannounced = [](std::vector<Step> steps) {
    for (auto& s : steps) s.total = std::nullopt;
    return steps;
  };
  auto reply = [&](std::optional<std::string> length = std::nullopt) {
    Reply r(body);
    r.content_length = std::move(length);
    return r;
  };
  Reply drip(body.substr(0, 10));
  drip.drip = 1500ms;
  Reply short_body(body.substr(0, 1000));
  short_body.content_length = std::to_string(size);
  // Five bytes a second: each wait for data is short, the whole body would take 20 s.
  Reply trickle(body.substr(0, 100));
  trickle.drip = 200ms;
  Reply long_body(body);
  long_body.content_length = "1000";
  Reply endless(body);
  endless.content_length = "";
  endless.endless = true;
  Reply kept_open(body);
  kept_open.keep_open = true;
  const std::uint64_t ceiling = 4 * 262144;
  const std::vector<Step> ceiling_steps = {{262144, {}}, {524288, {}}, {786432, {}}, {ceiling, {}}};

  struct Case {
    std::string name;
    Reply reply;
    std::string sha256;
    std::optional<Kind> error = std::nullopt;  // none: success
    std::string message = "";
    std::vector<Step> steps = {};
    int cancel_after = -1;  // progress steps after which the cancel test answers true
    bool verified = true;
    std::chrono::seconds timeout = terravid::updater::DOWNLOAD_TIMEOUT;
    std::uint64_t max_bytes = terravid::updater::DOWNLOAD_MAX_BYTES;
  };
  const std::vector<Case> cases = {
      {"right checksum", reply(), sum, std::nullopt, "", all_steps},
      {"checksum in capitals with blanks", reply(), "  " + upper(sum) + "\n", std::nullopt, "", all_steps},
      {"no checksum", reply(), "", std::nullopt, "", all_steps, -1, false},
      {"checksum mismatch", reply(), sha256_hex("inny plik"), Kind::checksum, kMismatch, all_steps},
      {"empty body", Reply{}, sum, Kind::empty, "Serwer zwrócił pusty plik."},
      {"no Content-Length", reply(""), sum, std::nullopt, "", unannounced(all_steps)},
      {"connection kept open after the body", kept_open, sum, std::nullopt, "", all_steps},
      {"Content-Length with a sign", reply("+" + std::to_string(size)), sum, std::nullopt, "", unannounced(all_steps)},
      {"Content-Length not a number", reply("abc"), sum, std::nullopt, "", unannounced(all_steps)},
      {"Content-Length a number and more", reply(std::to_string(size) + "abc"), sum, std::nullopt, "",
       unannounced(all_steps)},
      {"body longer than Content-Length", long_body, sum, Kind::transfer,
       "Nie udało się pobrać pliku: nieprawidłowa odpowiedź serwera"},
      {"endless body", endless, sum, Kind::transfer, "Nie udało się pobrać pliku: odpowiedź serwera jest zbyt duża",
       ceiling_steps, -1, true, terravid::updater::DOWNLOAD_TIMEOUT, ceiling},
      {"announced size over the ceiling",
       reply(),
       sum,
       Kind::transfer,
       "Nie udało się pobrać pliku: odpowiedź serwera jest zbyt duża",
       {},
       -1,
       true,
       terravid::updater::DOWNLOAD_TIMEOUT,
       size - 1},
      {"404", Reply(body, 404), sum, Kind::transfer, "Nie udało się pobrać pliku: serwer odpowiedział kodem HTTP 404"},
      {"body shorter than Content-Length", short_body, sum, Kind::transfer,
       "Nie udało się pobrać pliku: połączenie zerwane przed końcem pliku"},
      {"cancel before the first block",
       reply(),
       sum,
       Kind::cancelled,
       "Pobieranie przerwane przez użytkownika.",
       {},
       0},
      {"cancel after the first block",
       reply(),
       sum,
       Kind::cancelled,
       "Pobieranie przerwane przez użytkownika.",
       {all_steps[0]},
       1},
      {"redirect to http", Reply::redirect("http://127.0.0.1:1/x.exe"), sum, Kind::transfer,
       "Nie udało się pobrać pliku: dozwolone są tylko adresy https://"},
      {"slow drip",
       drip,
       sum,
       Kind::transfer,
       "Nie udało się pobrać pliku: serwer nie odpowiedział w wyznaczonym czasie",
       {},
       -1,
       true,
       1s},
      {"trickle under the low speed",
       trickle,
       sum,
       Kind::transfer,
       "Nie udało się pobrać pliku: serwer nie odpowiedział w wyznaczonym czasie",
       {},
       -1,
       true,
       1s},
  };
  trust();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer server(trust().ca.issue("127.0.0.1"));
    server.serve(kTarget, c.reply);
    Folder folder;
    std::vector<Step> steps;
    auto progress = [&](std::uint64_t got, std::optional<std::uint64_t> total) { steps.push_back({got, total}); };
    auto cancel = [&] { return c.cancel_after >= 0 && steps.size() >= static_cast<std::size_t>(c.cancel_after); };
    const auto start = std::chrono::steady_clock::now();
    try {
      DownloadResult r = download(server.url(kTarget), folder.dest, c.sha256, progress, cancel, {}, c.timeout,
                                  terravid::updater::DOWNLOAD_CHUNK, c.max_bytes);
      EXPECT_FALSE(c.error) << "succeeded";
      EXPECT_EQ(r.path, folder.dest);
      EXPECT_EQ(r.sha256, sum);
      EXPECT_EQ(r.size, size);
      EXPECT_EQ(r.verified, c.verified);
      EXPECT_EQ(slurp(folder.dest), body);
      EXPECT_EQ(fs::status(folder.dest).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    } catch (const DownloadError& e) {
      ASSERT_TRUE(c.error) << e.what();
      EXPECT_EQ(e.kind(), *c.error);
      EXPECT_EQ(e.what(), c.message);
      // The window words every failure through failure_message: a download's own message passes whole.
      EXPECT_EQ(terravid::failure_message(std::current_exception()), c.message);
      EXPECT_EQ(slurp(folder.dest), "stary instalator");
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_FALSE(exists_at_all(folder.part));
    // No server behaviour keeps a download alive: the slow ones end a little after their time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

// A cancel request ends the download while it waits for a server that sends nothing or next to nothing,
// not at the end of the wait: the time-out here is far longer than the test may take.
TEST(Download, CancelEndsAnyWaitForTheServer) {
  const std::string body = installer_bytes();
  Reply silent_first(body);
  silent_first.delay = 60s;
  Reply silent_mid_body(body);
  silent_mid_body.drip_from = 1000;
  silent_mid_body.drip = 60s;
  Reply trickle(body);
  trickle.drip = 100ms;
  struct Case {
    const char* name;
    Reply reply;
  };
  const Case cases[] = {
      {"silent before its reply", silent_first},
      {"silent in the body", silent_mid_body},
      {"trickle", trickle},
  };
  trust();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer server(trust().ca.issue("127.0.0.1"));
    server.serve(kTarget, c.reply);
    Folder folder;
    const auto cancel_at = std::chrono::steady_clock::now() + 500ms;
    auto cancel = [&] { return std::chrono::steady_clock::now() >= cancel_at; };
    try {
      download(server.url(kTarget), folder.dest, sha256_hex(body), {}, cancel, {}, 60s);
      ADD_FAILURE() << "no error";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), Kind::cancelled);
      EXPECT_STREQ(e.what(), "Pobieranie przerwane przez użytkownika.");
    }
    // Far sooner than the server's 60 s; how soon is bench/run-update-cancel's figure.
    EXPECT_LT(std::chrono::steady_clock::now() - cancel_at, 10s);
    EXPECT_FALSE(exists_at_all(folder.part));
    EXPECT_EQ(slurp(folder.dest), "stary instalator");
  }
}

TEST(Download, RefusesAnAddressOtherThanHttpsBeforeAnythingExists) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply("MZ"));
  const std::string http = "http://127.0.0.1:" + std::to_string(server.port()) + kTarget;
  for (const std::string& url : {http, std::string("ftp://127.0.0.1/x.exe"), std::string(""),
                                 std::string(" https://127.0.0.1/x.exe"), std::string("https:/127.0.0.1/x.exe")}) {
    SCOPED_TRACE(url);
    Folder folder;
    fs::remove(folder.dest);
    try {
      download(url, folder.dest);
      ADD_FAILURE() << "no error";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), Kind::address);
      EXPECT_STREQ(e.what(), "Adres pobierania musi zaczynać się od https:// — pobranie przerwane.");
    }
    EXPECT_TRUE(fs::is_empty(folder.dir));
  }
  EXPECT_EQ(server.connections(), 0);

  // The scheme in capitals passes.
  Folder folder;
  std::string upper_url = server.url(kTarget);
  upper_url.replace(0, 8, "HTTPS://");
  EXPECT_EQ(download(upper_url, folder.dest).size, 2u);
}

// An address with user information would send it in an Authorization header: refused before anything
// is sent or created, and so is a redirect to one.
TEST(Download, RefusesAnAddressWithUserInformation) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  const std::string user = "https://ktos:haslo@127.0.0.1:" + std::to_string(server.port());
  server.serve(kTarget, Reply("MZ"));
  server.serve("/przekierowanie", Reply::redirect(user + kTarget));
  struct Case {
    std::string url;
    std::size_t requests;
  };
  const std::vector<Case> cases = {
      {user + kTarget, 0},
      {"https://@127.0.0.1:" + std::to_string(server.port()) + kTarget, 0},
      {server.url("/przekierowanie"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::size_t before = server.requests().size();
    Folder folder;
    fs::remove(folder.dest);
    try {
      download(c.url, folder.dest);
      ADD_FAILURE() << "no error";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), Kind::transfer);
      EXPECT_STREQ(e.what(), "Nie udało się pobrać pliku: adres zawiera nazwę użytkownika lub hasło");
    }
    EXPECT_TRUE(fs::is_empty(folder.dir));
    const auto requests = server.requests();
    EXPECT_EQ(requests.size() - before, c.requests);
    for (const auto& r : requests) EXPECT_EQ(r.header("Authorization"), std::nullopt);
  }
}

// A redirect is followed as soon as its headers are in, whether its server closes the connection or
// keeps it open as servers normally do, for the manifest and for the installer alike; every bound of the
// first request holds for the ones that follow. Each case ends long before the 30 s time-out that a
// wait for the redirect's body would run into.
TEST(Redirects, AreFollowedAtOnceWhetherOrNotTheServerKeepsTheConnectionOpen) {
  const std::string body = "MZ" + std::string(300 * 1024, 'x');
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, Reply>> replies;  // "{base}" and "{http}" in a Location stand for the server
    std::optional<std::string> reason;                   // of the failure; none: the body arrives
    std::size_t requests;
    std::size_t max_bytes = terravid::updater::MANIFEST_MAX_BYTES;
  };
  auto kept = [](Reply r) {
    r.keep_open = true;
    return r;
  };
  Reply too_long(body);
  too_long.content_length = "1000";
  const std::vector<Case> cases = {
      {"302, connection closed", {{"/start", Reply::redirect("{base}/final")}, {"/final", Reply(body)}}, {}, 2},
      {"302, connection kept open",
       {{"/start", kept(Reply::redirect("{base}/final"))}, {"/final", kept(Reply(body))}},
       {},
       2},
      {"301, kept open", {{"/start", kept(Reply::redirect("{base}/final", 301))}, {"/final", Reply(body)}}, {}, 2},
      {"303, kept open", {{"/start", kept(Reply::redirect("{base}/final", 303))}, {"/final", Reply(body)}}, {}, 2},
      {"307, kept open", {{"/start", kept(Reply::redirect("{base}/final", 307))}, {"/final", Reply(body)}}, {}, 2},
      {"308, kept open", {{"/start", kept(Reply::redirect("{base}/final", 308))}, {"/final", Reply(body)}}, {}, 2},
      {"two redirects, the first relative, kept open",
       {{"/start", kept(Reply::redirect("/mirror"))},
        {"/mirror", kept(Reply::redirect("{base}/final"))},
        {"/final", kept(Reply(body))}},
       {},
       3},
      {"a redirect with a body, kept open",
       {{"/start", kept(Reply("<a href=\"/final\">tutaj</a>", 302))}, {"/final", Reply(body)}},
       "serwer odpowiedział kodem HTTP 302",
       1},
      {"to http, kept open",
       {{"/start", kept(Reply::redirect("{http}/final"))}, {"/final", Reply(body)}},
       "dozwolone są tylko adresy https://",
       1},
      {"to an address with a user, kept open",
       {{"/start", kept(Reply::redirect("https://ktos@127.0.0.1:{port}/final"))}, {"/final", Reply(body)}},
       "adres zawiera nazwę użytkownika lub hasło",
       1},
      {"in a loop, kept open", {{"/start", kept(Reply::redirect("/start"))}}, "zbyt wiele przekierowań", 11},
      {"to a body over the limit",
       {{"/start", kept(Reply::redirect("/final"))}, {"/final", Reply(body)}},
       "odpowiedź serwera jest zbyt duża",
       2,
       1000},
      {"to a body longer than its length",
       {{"/start", kept(Reply::redirect("/final"))}, {"/final", too_long}},
       "nieprawidłowa odpowiedź serwera",
       2},
      {"to a failure status, kept open",
       {{"/start", kept(Reply::redirect("/final"))}, {"/final", kept(Reply("", 404))}},
       "serwer odpowiedział kodem HTTP 404",
       2},
  };
  constexpr std::chrono::seconds kTimeout{30};
  trust();
  for (const Case& c : cases) {
    for (const bool installer : {false, true}) {
      SCOPED_TRACE(c.name + (installer ? ", installer" : ", manifest"));
      HttpsTestServer server(trust().ca.issue("127.0.0.1"));
      for (auto [target, reply] : c.replies) {
        for (auto& [key, value] : reply.headers) {
          for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{base}", server.base_url()},
                                           {"{http}", "http://127.0.0.1:" + std::to_string(server.port())},
                                           {"{port}", std::to_string(server.port())}})
            if (auto at = value.find(mark); at != std::string::npos) value.replace(at, mark.size(), text);
        }
        server.serve(target, reply);
      }
      const auto start = std::chrono::steady_clock::now();
      std::optional<std::string> failure;
      if (installer) {
        Folder folder;
        try {
          const DownloadResult r = download(server.url("/start"), folder.dest, sha256_hex(body), {}, {}, {}, kTimeout,
                                            terravid::updater::DOWNLOAD_CHUNK, c.max_bytes);
          EXPECT_TRUE(r.verified);
          EXPECT_EQ(slurp(folder.dest), body);
        } catch (const DownloadError& e) {
          failure = e.what();
        }
        EXPECT_FALSE(exists_at_all(folder.part));
      } else {
        try {
          EXPECT_EQ(terravid::updater::default_fetch(server.url("/start"), kTimeout, c.max_bytes), body);
        } catch (const terravid::updater::HttpsError& e) {
          failure = e.what();
        }
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeout);
      const std::string prefix = installer ? "Nie udało się pobrać pliku: " : "";
      EXPECT_EQ(failure, c.reason ? std::optional<std::string>(prefix + *c.reason) : std::nullopt);
      EXPECT_EQ(server.requests().size(), c.requests);
    }
  }
}

// Whatever shape a server's reply takes, the failure it causes says what went wrong in Polish: an
// invalid answer, never a lack of memory (libcurl's code for a header beyond its limit) nor a bare
// number of the library, for the manifest and for the installer alike.
TEST(MalformedReplies, ReadAsInvalidAnswersWithoutALibraryNumber) {
  const std::string bad = "nieprawidłowa odpowiedź serwera";
  const std::string huge(300000, 'a');
  std::string many_headers = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 20000; ++i) many_headers += "X-Naglowek-" + std::to_string(i) + ": wartosc\r\n";
  many_headers += "Content-Length: 5\r\n\r\n";
  struct Case {
    std::string name;
    std::string head;  // the status line and headers as sent, with the blank line that ends them
    std::string body;
    std::optional<std::string> reason;  // of the failure of either; none: the manifest reads `body`
    std::string installer = "";         // the download's message when `reason` is none
    bool reset = false;
  };
  const std::vector<Case> cases = {
      {"a header line of 300 000 bytes", "HTTP/1.1 200 OK\r\nX-Dlugi: " + huge + "\r\nContent-Length: 5\r\n\r\n",
       "hello", bad},
      {"a status line of 300 000 bytes", "HTTP/1.1 200 " + huge + "\r\nContent-Length: 5\r\n\r\n", "hello", bad},
      {"headers of 500 kB in all", many_headers, "hello", bad},
      {"a 308 whose first header line is folded", "HTTP/1.1 308 Permanent Redirect\r\n\tLocation: /dalej\r\n\r\n", "",
       bad},
      {"a 200 whose first header line is folded", "HTTP/1.1 200 OK\r\n\tX-Dalej: tak\r\nContent-Length: 5\r\n\r\n",
       "hello", bad},
      {"HTTP/1.0 200, two Connection headers, no body",
       "HTTP/1.0 200\r\nConnection: close\r\nConnection: close\r\n\r\n", "", std::nullopt,
       "Serwer zwrócił pusty plik."},
      {"no status line", "", "MZ to nie jest odpowiedź HTTP\r\n\r\n", bad},
      {"an HTTP version that does not exist", "HTTP/3.0 200 OK\r\nContent-Length: 5\r\n\r\n", "hello", bad},
      {"a header without a colon", "HTTP/1.1 200 OK\r\nbez dwukropka\r\n\r\n", "", bad},
      {"a NUL in a header", "HTTP/1.1 200 OK\r\nX-A: a" + std::string(1, '\0') + "b\r\nContent-Length: 5\r\n\r\n",
       "hello", bad},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "zz\r\nhello\r\n",
       bad},
      {"an unknown transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", "hello", bad},
      // A connection that breaks is no answer of the server's: it keeps its own words.
      {"reset in the body", "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n", "hello",
       "połączenie z serwerem zostało przerwane", "", true},
  };
  constexpr std::chrono::seconds kTimeout{30};
  trust();
  for (const Case& c : cases) {
    for (const bool installer : {false, true}) {
      SCOPED_TRACE(c.name + (installer ? ", installer" : ", manifest"));
      HttpsTestServer server(trust().ca.issue("127.0.0.1"));
      Reply reply(c.body);
      reply.head = c.head;
      reply.reset = c.reset;
      server.serve("/odpowiedz", reply);
      const auto start = std::chrono::steady_clock::now();
      std::string failure;
      if (installer) {
        Folder folder;
        try {
          download(server.url("/odpowiedz"), folder.dest, "", {}, {}, {}, kTimeout);
          ADD_FAILURE() << "no error";
        } catch (const DownloadError& e) {
          failure = e.what();
        }
        EXPECT_EQ(failure, c.reason ? "Nie udało się pobrać pliku: " + *c.reason : c.installer);
        EXPECT_FALSE(exists_at_all(folder.part));
        EXPECT_EQ(slurp(folder.dest), "stary instalator");
      } else {
        try {
          EXPECT_EQ(terravid::updater::default_fetch(server.url("/odpowiedz"), kTimeout), c.body);
          EXPECT_FALSE(c.reason) << "read";
        } catch (const terravid::updater::HttpsError& e) {
          EXPECT_EQ(e.what(), c.reason.value_or("read"));
        }
        EXPECT_EQ(terravid::updater::check_status("1.7.0", server.url("/odpowiedz")).status, "error");
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeout);
    }
  }
}

TEST(Download, LeftoverPartialFileIsOverwritten) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply("nowy"));
  Folder folder;
  write_file(folder.part, std::string(100000, 'z'));
  DownloadResult r = download(server.url(kTarget), folder.dest, sha256_hex("nowy"));
  EXPECT_TRUE(r.verified);
  EXPECT_EQ(slurp(folder.dest), "nowy");
  EXPECT_FALSE(exists_at_all(folder.part));
}

TEST(Download, LinkAtThePartialNameIsNotWrittenThrough) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply("MZ"));
  Folder folder;
  const fs::path victim = folder.dir / "cudzy.txt";
  write_file(victim, "nie ruszać");
  fs::create_symlink(victim, folder.part);
  try {
    download(server.url(kTarget), folder.dest);
    ADD_FAILURE() << "no error";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), Kind::transfer);
    EXPECT_EQ(e.what(),
              "Nie można zapisać pliku „" + folder.part.string() + "\": pod tą nazwą jest dowiązanie symboliczne.");
  }
  EXPECT_EQ(slurp(victim), "nie ruszać");
  EXPECT_EQ(slurp(folder.dest), "stary instalator");
  EXPECT_FALSE(exists_at_all(folder.part));
}

TEST(Download, FailureOfTheCallbacksRemovesThePartialFile) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply(installer_bytes()));
  struct Case {
    const char* name;
    terravid::updater::Progress progress;
    terravid::updater::CancelTest cancel;
    std::string message;
  };
  const Case cases[] = {
      {"progress throws",
       [](std::uint64_t, std::optional<std::uint64_t>) { throw std::runtime_error("boom"); },
       {},
       "Nieoczekiwany błąd programu."},
      {"cancel test throws", {}, []() -> bool { throw std::logic_error("boom"); }, "Nieoczekiwany błąd programu."},
      {"progress throws DownloadError",
       [](std::uint64_t, std::optional<std::uint64_t>) { throw DownloadError(Kind::transfer, "własny komunikat"); },
       {},
       "własny komunikat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    try {
      download(server.url(kTarget), folder.dest, "", c.progress, c.cancel);
      ADD_FAILURE() << "no error";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_FALSE(exists_at_all(folder.part));
    EXPECT_EQ(slurp(folder.dest), "stary instalator");
  }
}

TEST(Download, MissingFolderIsReportedWithThePartialFile) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply("MZ"));
  Folder folder;
  const fs::path dest = folder.dir / "brak" / "x.exe";
  try {
    download(server.url(kTarget), dest);
    ADD_FAILURE() << "no error";
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.what(), "Nie można zapisać pliku „" + dest.string() + ".part\": folder nie istnieje.");
  }
}

// A reply from memory whose reads can run code when the body ends.
class ScriptedResponse : public terravid::updater::Response {
 public:
  ScriptedResponse(std::string body, std::function<void()> at_end)
      : body_(std::move(body)), at_end_(std::move(at_end)) {}
  std::optional<std::string> header(std::string_view) override { return std::nullopt; }
  std::size_t read(std::span<char> out) override {
    std::size_t n = std::min(out.size(), body_.size() - pos_);
    std::copy_n(body_.data() + pos_, n, out.data());
    pos_ += n;
    if (n == 0 && at_end_) at_end_();
    return n;
  }

 private:
  std::string body_;
  std::size_t pos_ = 0;
  std::function<void()> at_end_;
};

TEST(Download, CancelAfterTheLastReadDoesNotHideTheOutcome) {
  struct Case {
    const char* name;
    std::string sha256;
    std::optional<Kind> error;
  };
  const Case cases[] = {
      {"right checksum", sha256_hex("MZ instalator"), std::nullopt},
      {"checksum mismatch", sha256_hex("inny"), Kind::checksum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    bool cancel_pressed = false;
    auto opener = [&](const std::string& url, std::chrono::seconds timeout, const terravid::updater::StopTest&) {
      EXPECT_EQ(url, "https://example.invalid/x.exe");
      EXPECT_EQ(timeout, terravid::updater::DOWNLOAD_TIMEOUT);
      return std::make_unique<ScriptedResponse>("MZ instalator", [&] { cancel_pressed = true; });
    };
    try {
      DownloadResult r = download(
          "https://example.invalid/x.exe", folder.dest, c.sha256, {}, [&] { return cancel_pressed; }, opener,
          terravid::updater::DOWNLOAD_TIMEOUT, 4);
      EXPECT_FALSE(c.error);
      EXPECT_EQ(slurp(r.path), "MZ instalator");
    } catch (const DownloadError& e) {
      ASSERT_TRUE(c.error) << e.what();
      EXPECT_EQ(e.kind(), *c.error);
    }
    EXPECT_TRUE(cancel_pressed);
    EXPECT_FALSE(exists_at_all(folder.part));
  }
}

// A write that fails names the disk's cause, worded by the one I/O table, and leaves no partial file; a
// callback's failure is worded as every failure of the program is.
TEST(Download, AFailureOfThisSideIsWordedAsEveryFailure) {
  auto opener = [](const std::string&, std::chrono::seconds, const terravid::updater::StopTest&) {
    return std::make_unique<ScriptedResponse>(std::string(200000, 'x'), nullptr);
  };
  struct Case {
    const char* name;
    terravid::updater::Progress progress;
    bool file_limit;      // writes beyond 64 KiB fail as on a full disk (EFBIG)
    std::string message;  // "{dest}" stands for the destination
  };
  const Case cases[] = {
      {"a full disk", {}, true, "Nie można zapisać pliku „{dest}\": brak miejsca na dysku."},
      {"out of memory", [](std::uint64_t, std::optional<std::uint64_t>) { throw std::bad_alloc(); }, false,
       terravid::OUT_OF_MEMORY_TEXT},
      {"a thread that cannot start",
       [](std::uint64_t, std::optional<std::uint64_t>) {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       },
       false, terravid::THREAD_LIMIT_TEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    std::string message = c.message;
    if (auto at = message.find("{dest}"); at != std::string::npos) message.replace(at, 6, folder.dest.string());
    // In a child, so that the file-size limit holds for it alone.
    const terravid::ChildRun r = terravid::run_in_child([&] {
      if (c.file_limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{65536, 65536};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      }
      try {
        download("https://example.invalid/x.exe", folder.dest, "", c.progress, {}, opener,
                 terravid::updater::DOWNLOAD_TIMEOUT, 16384);
        std::cerr << "no error";
        return 1;
      } catch (const DownloadError& e) {
        if (e.kind() != Kind::transfer || e.what() != message || exists_at_all(folder.part)) {
          std::cerr << e.what();
          return 2;
        }
      }
      return 0;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(folder.dest), "stary instalator");
    EXPECT_FALSE(exists_at_all(folder.part));
  }
}

TEST(MakeDownloadDir, GivesANewFolderOpenToItsOwnerAlone) {
  const fs::path a = terravid::updater::make_download_dir();
  const fs::path b = terravid::updater::make_download_dir();
  EXPECT_NE(a, b);
  for (const auto& dir : {a, b}) {
    SCOPED_TRACE(dir.string());
    EXPECT_EQ(fs::symlink_status(dir).type(), fs::file_type::directory);
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::equivalent(dir.parent_path(), fs::temp_directory_path()));
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove(dir);
  }
}

// The name never leaves its folder and shows as what it is: the characters a Windows name may not hold
// and those of the categories Cc, Cf, Zl and Zp become "_"; other characters stay.
TEST(InstallerFileName, NeverLeavesItsFolderAndShowsAsItIs) {
  struct Case {
    std::string_view version;
    std::string_view name;
  };
  constexpr Case cases[] = {
      {"1.8.0", "Terravid-Setup-v1.8.0.exe"},
      {"", "Terravid-Setup-v.exe"},
      {"../../etc/x", "Terravid-Setup-v.._.._etc_x.exe"},
      {"1\\2:3", "Terravid-Setup-v1_2_3.exe"},
      {"<>\"|?*", "Terravid-Setup-v______.exe"},
      {"2.0 beta", "Terravid-Setup-v2.0 beta.exe"},
      // Cc: C0, DEL and C1 (NEL)
      {"1.8\n\t\x7f\u0085", "Terravid-Setup-v1.8____.exe"},
      // Cf: the right-to-left override after which a file manager shows the name's end as "exe..txt"
      {"1.8.0\u202etxt.", "Terravid-Setup-v1.8.0_txt..exe"},
      {"1\u202a\u202b\u202c\u202d.8", "Terravid-Setup-v1____.8.exe"},         // embeddings and overrides
      {"1\u200b\u200c\u200d\u200e\u200f.8", "Terravid-Setup-v1_____.8.exe"},  // zero-width, marks
      {"1\u2066\u2067\u2068\u2069.8", "Terravid-Setup-v1____.8.exe"},         // isolates
      {"\ufeff1.8\u00ad\u2060", "Terravid-Setup-v_1.8__.exe"},                // byte-order mark, soft hyphen, joiner
      {"1.8\U000E0041\U000E007F", "Terravid-Setup-v1.8__.exe"},               // tags
      {"1.8\u2028\u2029", "Terravid-Setup-v1.8__.exe"},                       // Zl, Zp
      // Other characters, white space and wide ones included, stay.
      {"1.8\u00a0ż\u2e3b", "Terravid-Setup-v1.8\u00a0ż\u2e3b.exe"},
      {"1.8\xff", "Terravid-Setup-v1.8\ufffd.exe"},  // a broken byte shows as U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(terravid::updater::installer_file_name(c.version), c.name);
  }
}

// The longest version a manifest accepts (64 characters) still gives a name that, with the ".part" of
// the partial file, fits a Linux folder entry (255 bytes), cut before a character, never inside one.
TEST(InstallerFileName, FitsAFolderEntryWithItsPartialFileCutBeforeACharacter) {
  auto times = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string head = "Terravid-Setup-v";
  struct Case {
    std::string version, name;
  };
  const Case cases[] = {
      // 16 + 2 + 58 * 4 + 4 = 254 bytes: one character too many.
      {"9." + times("😀", 62), head + "9." + times("😀", 57) + ".exe"},
      {"9." + times("😀", 57), head + "9." + times("😀", 57) + ".exe"},
      // 250 bytes exactly stay whole.
      {times("a", 230), head + times("a", 230) + ".exe"},
      {times("a", 231), head + times("a", 230) + ".exe"},
      // Three-byte characters: the one the cut falls in goes whole.
      {"a" + times("€", 80), head + "a" + times("€", 76) + ".exe"},
      {"a" + times("€", 76) + "b", head + "a" + times("€", 76) + "b.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string name = terravid::updater::installer_file_name(c.version);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size() + 5, 255u);
  }
  // The partial file of the longest name can be made.
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kTarget, Reply("MZ"));
  const fs::path dir = terravid::updater::make_download_dir();
  const fs::path dest = dir / terravid::updater::installer_file_name("9." + times("😀", 62));
  EXPECT_EQ(download(server.url(kTarget), dest, sha256_hex("MZ")).size, 2u);
  EXPECT_EQ(slurp(dest), "MZ");
  fs::remove_all(dir);
}

}  // namespace
