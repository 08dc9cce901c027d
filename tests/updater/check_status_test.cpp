#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/updater/updater_fixture.hpp"
#include "updater/https.hpp"
#include "updater/manifest.hpp"
#include "version/version.hpp"

namespace {

using namespace std::chrono_literals;
using terravid::updater::check_status;
using terravid::updater::CheckResult;
using terravid::updater::UpdateInfo;
using test_https::HttpsTestServer;
using test_https::Reply;
using updater_test::ScopedEnv;
using updater_test::trust;

constexpr const char* kManifest = "/Terravid/latest.json";

// "{base}" and "{http}" in a header value stand for the server's https and http addresses.
Reply with_addresses(Reply reply, const HttpsTestServer& server) {
  const std::string http = "http://127.0.0.1:" + std::to_string(server.port());
  for (auto& [key, value] : reply.headers) {
    for (auto [mark, address] : {std::pair<std::string, std::string>{"{base}", server.base_url()}, {"{http}", http}})
      if (auto at = value.find(mark); at != std::string::npos) value.replace(at, mark.size(), address);
  }
  return reply;
}

Reply json(std::string body) { return Reply(std::move(body)); }

enum class Cert { trusted, other_ca, other_host };

struct ServerCase {
  std::string name;
  std::vector<std::pair<std::string, Reply>> replies;
  std::string want;
  std::optional<UpdateInfo> info = std::nullopt;  // for "update"
  Cert cert = Cert::trusted;
  std::optional<int> connections = std::nullopt;
  bool http = false;  // the manifest asked for at http://
  std::chrono::seconds timeout = terravid::updater::DEFAULT_TIMEOUT;
};

void expect_info(const std::optional<UpdateInfo>& got, const std::optional<UpdateInfo>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_EQ(got->version, want->version);
  EXPECT_EQ(got->url, want->url);
  EXPECT_EQ(got->notes, want->notes);
  EXPECT_EQ(got->sha256, want->sha256);
}

TEST(CheckStatus, EachServerBehaviourGivesItsStatus) {
  const std::string big_notes(1 << 20, 'x');
  Reply no_length = json(R"({"version":"1.8.0","notes":")" + big_notes + R"("})");
  no_length.content_length = "";
  Reply drip = json(R"({"version":"9.9.9"})");
  drip.drip = 1500ms;
  // Five bytes a second: each wait for data is short, the whole manifest would take 30 s.
  Reply trickle = json(R"({"version":"9.9.9","notes":")" + std::string(120, 'x') + R"("})");
  trickle.drip = 200ms;
  Reply kept_open = json(R"({"version":"1.8.0"})");
  kept_open.keep_open = true;
  const std::string v64 = "1.8.0-" + std::string(58, 'a');
  const std::string v64_polish = "1.8.0 " + [] {
    std::string s;
    for (int i = 0; i < 58; ++i) s += "ą";
    return s;
  }();

  const std::vector<ServerCase> cases = {
      {"newer version",
       {{kManifest, json(R"({"version":"1.8.0","url":"https://example.invalid/Terravid-Setup-v1.8.0.exe",)"
                         R"("notes":"Poprawki wydruku.","sha256":"  ABCDEF0123  ","extra":[1,2]})")}},
       "update",
       UpdateInfo{"1.8.0", "https://example.invalid/Terravid-Setup-v1.8.0.exe", "Poprawki wydruku.", "abcdef0123"}},
      {"newer version alone", {{kManifest, json(R"({"version":"1.10"})")}}, "update", UpdateInfo{"1.10", "", "", ""}},
      {"newer version with nulls",
       {{kManifest, json(R"({"version":" 2.0 ","url":null,"notes":null,"sha256":null})")}},
       "update",
       UpdateInfo{" 2.0 ", "", "", ""}},
      {"same version", {{kManifest, json(R"({"version":"1.7.0"})")}}, "current"},
      {"older version", {{kManifest, json(R"({"version":"1.6.9"})")}}, "current"},
      {"older version, other keys unusable", {{kManifest, json(R"({"version":"1.6.9","sha256":5})")}}, "current"},
      {"\"v1.8\"", {{kManifest, json(R"({"version":"v1.8"})")}}, "current"},
      {"byte-order mark", {{kManifest, json("\xEF\xBB\xBF{\"version\":\"1.8.0\"}")}}, "error"},
      {"JSON list", {{kManifest, json(R"([{"version":"1.8.0"}])")}}, "error"},
      {"JSON text", {{kManifest, json(R"("1.8.0")")}}, "error"},
      {"not JSON", {{kManifest, json("<html>1.8.0</html>")}}, "error"},
      {"empty body", {{kManifest, json("")}}, "error"},
      {"no version", {{kManifest, json("{}")}}, "error"},
      {"empty version", {{kManifest, json(R"({"version":""})")}}, "error"},
      {"null version", {{kManifest, json(R"({"version":null})")}}, "error"},
      {"version a number", {{kManifest, json(R"({"version":1.8})")}}, "error"},
      {"version of 64 characters",
       {{kManifest, json(R"({"version":")" + v64 + R"("})")}},
       "update",
       UpdateInfo{v64, "", "", ""}},
      {"version of 64 two-byte characters",
       {{kManifest, json(R"({"version":")" + v64_polish + R"("})")}},
       "update",
       UpdateInfo{v64_polish, "", "", ""}},
      {"version of 65 characters", {{kManifest, json(R"({"version":")" + v64 + R"(a"})")}}, "error"},
      {"older version of 65 characters",
       {{kManifest, json(R"({"version":"1.6-)" + std::string(61, 'a') + R"("})")}},
       "error"},
      {"sha256 a number", {{kManifest, json(R"({"version":"1.8.0","sha256":123})")}}, "error"},
      {"url a list", {{kManifest, json(R"({"version":"1.8.0","url":["https://x"]})")}}, "error"},
      {"not UTF-8", {{kManifest, json("{\"version\":\"1.8.0\",\"notes\":\"\xC5\"}")}}, "error"},
      {"over 1 MiB", {{kManifest, json(R"({"version":"1.8.0","notes":")" + big_notes + R"("})")}}, "error"},
      {"over 1 MiB without Content-Length", {{kManifest, no_length}}, "error"},
      {"404", {{kManifest, Reply(R"({"version":"1.8.0"})", 404)}}, "error"},
      {"connection kept open after the body", {{kManifest, kept_open}}, "update", UpdateInfo{"1.8.0", "", "", ""}},
      {"redirect to https",
       {{kManifest, Reply::redirect("{base}/Terravid/v2/latest.json")},
        {"/Terravid/v2/latest.json", json(R"({"version":"1.8.0"})")}},
       "update",
       UpdateInfo{"1.8.0", "", "", ""},
       Cert::trusted,
       2},
      {"redirect to http refused",
       {{kManifest, Reply::redirect("{http}/Terravid/v2/latest.json")},
        {"/Terravid/v2/latest.json", json(R"({"version":"1.8.0"})")}},
       "error",
       std::nullopt,
       Cert::trusted,
       1},
      {"redirect without a target", {{kManifest, Reply("", 302)}}, "error"},
      {"certificate of another CA",
       {{kManifest, json(R"({"version":"1.8.0"})")}},
       "error",
       std::nullopt,
       Cert::other_ca,
       1},
      {"certificate of another host",
       {{kManifest, json(R"({"version":"1.8.0"})")}},
       "error",
       std::nullopt,
       Cert::other_host,
       1},
      {"manifest address http://",
       {{kManifest, json(R"({"version":"1.8.0"})")}},
       "error",
       std::nullopt,
       Cert::trusted,
       0,
       true},
      {"slow drip", {{kManifest, drip}}, "error", std::nullopt, Cert::trusted, 1, false, 1s},
      {"trickle under the low speed", {{kManifest, trickle}}, "error", std::nullopt, Cert::trusted, 1, false, 1s},
  };
  trust();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_https::Identity identity = c.cert == Cert::other_ca     ? trust().other.issue("127.0.0.1")
                                    : c.cert == Cert::other_host ? trust().ca.issue("example.invalid")
                                                                 : trust().ca.issue("127.0.0.1");
    HttpsTestServer server(identity);
    for (const auto& [target, reply] : c.replies) server.serve(target, with_addresses(reply, server));
    std::string url = server.url(kManifest);
    if (c.http) url.replace(0, 5, "http");

    auto start = std::chrono::steady_clock::now();
    CheckResult r = check_status("1.7.0", url, {}, c.timeout);
    EXPECT_EQ(r.status, c.want);
    expect_info(r.info, c.info);
    if (c.connections) {
      EXPECT_EQ(server.connections(), *c.connections);
    }
    // The slow servers are given up a little after the time-out, long before their manifest would end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

// A server that keeps sending, fast enough for each wait, never ends its manifest: the fetch gives up at
// its limit on the whole transfer, long before the size limit.
TEST(DefaultFetch, GivesUpAnEndlessManifestAtItsTotalLimit) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  Reply endless(R"({"version":"1.8.0","notes":")" + std::string(2000, 'x'));
  endless.content_length = "";
  endless.endless = true;
  endless.drip = 100ms;
  endless.drip_bytes = 2048;
  server.serve(kManifest, endless);
  const auto start = std::chrono::steady_clock::now();
  try {
    terravid::updater::default_fetch(server.url(kManifest), 5s, terravid::updater::MANIFEST_MAX_BYTES, 2s);
    ADD_FAILURE() << "no error";
  } catch (const terravid::updater::HttpsError& e) {
    EXPECT_STREQ(e.what(), "serwer nie odpowiedział w wyznaczonym czasie");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(CheckStatus, SendsOneGetWithTheUserAgentAlone) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kManifest, json(R"({"version":"1.8.0"})"));
  ASSERT_EQ(check_status(terravid::APP_VERSION, server.url(kManifest)).status, "update");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kManifest);
  EXPECT_EQ(requests[0].header("User-Agent"), "Terravid-updater");
  EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);
  EXPECT_EQ(requests[0].header("Content-Length"), std::nullopt);
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(server.connections(), 1);
}

TEST(HasUserInfo, FindsAUserOrPasswordWhereTheHttpsLibraryReadsOne) {
  struct Case {
    std::string_view url;
    bool want;
  };
  constexpr Case cases[] = {
      {"https://user:pass@host/x", true}, {"https://user@host/x", true},
      {"https://:pass@host/x", true},     {"https://@host/x", true},
      {"HTTPS://u:p@host/x", true},       {"https://u;opcje@host/x", true},
      {"https://host:443@inny/x", true},  {"https://host/a@b.exe", false},
      {"https://host/?a=@", false},       {"https://host/#@x", false},
      {"https://host:8443/x", false},     {"https://host", false},
      {"ftp://u:p@host/x", true},         {"nie adres", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(terravid::updater::has_user_info(c.url), c.want);
  }
}

// An address with user information would send it in an Authorization header: a manifest at such an
// address, or one that names such an installer or redirects to such an address, is an invalid manifest.
TEST(CheckStatus, AnAddressWithUserInformationIsAnInvalidManifest) {
  trust();
  struct Case {
    std::string name;
    std::string manifest_url;  // "{base}" and "{user}" (the base with user:pass@) stand for the server
    std::vector<std::pair<std::string, Reply>> replies;
    std::string want;
    std::size_t requests;
  };
  const std::string newer = R"({"version":"1.8.0","url":"{base}/Terravid/Terravid-Setup-v1.8.0.exe"})";
  const std::vector<Case> cases = {
      {"manifest address with user and password",
       "{user}/Terravid/latest.json",
       {{kManifest, json(newer)}},
       "error",
       0},
      {"manifest address with an empty user",
       "https://@{host}/Terravid/latest.json",
       {{kManifest, json(newer)}},
       "error",
       0},
      {"installer address with user and password",
       "{base}/Terravid/latest.json",
       {{kManifest, json(R"({"version":"1.8.0","url":"{user}/Terravid/Terravid-Setup-v1.8.0.exe"})")}},
       "error",
       1},
      {"redirect to an address with user and password",
       "{base}/Terravid/latest.json",
       {{kManifest, Reply::redirect("{user}/Terravid/v2/latest.json")}, {"/Terravid/v2/latest.json", json(newer)}},
       "error",
       1},
      {"redirect to an address with a password alone",
       "{base}/Terravid/latest.json",
       {{kManifest, Reply::redirect("https://:haslo@{host}/Terravid/v2/latest.json")},
        {"/Terravid/v2/latest.json", json(newer)}},
       "error",
       1},
      {"redirect without a scheme, with a user",
       "{base}/Terravid/latest.json",
       {{kManifest, Reply::redirect("//ktos@{host}/Terravid/v2/latest.json")},
        {"/Terravid/v2/latest.json", json(newer)}},
       "error",
       1},
      {"an @ in the path is no user",
       "{base}/Terravid/latest.json",
       {{kManifest, json(R"({"version":"1.8.0","url":"{base}/Terravid/Setup@1.8.0.exe"})")}},
       "update",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer server(trust().ca.issue("127.0.0.1"));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    auto fill = [&](std::string s) {
      for (auto [mark, value] : {std::pair<std::string, std::string>{"{base}", server.base_url()},
                                 {"{user}", "https://ktos:haslo@" + host},
                                 {"{host}", host}})
        for (auto at = s.find(mark); at != std::string::npos; at = s.find(mark)) s.replace(at, mark.size(), value);
      return s;
    };
    for (auto [target, reply] : c.replies) {
      reply.body = fill(reply.body);
      for (auto& header : reply.headers) header.second = fill(header.second);
      server.serve(target, reply);
    }
    EXPECT_EQ(check_status("1.7.0", fill(c.manifest_url)).status, c.want);
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), c.requests);
    for (const auto& r : requests) EXPECT_EQ(r.header("Authorization"), std::nullopt) << r.target;
  }
}

TEST(CheckStatus, TheRunningVersionIsCurrent) {
  trust();
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kManifest, json(R"({"version":")" + std::string(terravid::APP_VERSION) + R"("})"));
  EXPECT_EQ(check_status(terravid::APP_VERSION, server.url(kManifest)).status, "current");
}

TEST(CheckStatus, AddressesFollowTheBaseAddressOfTheEnvironment) {
  trust();
  {
    ScopedEnv none("TERRAVID_UPDATE_BASE_URL", std::nullopt);
    EXPECT_TRUE(terravid::updater::MANIFEST_URL().starts_with("https://"));
    EXPECT_TRUE(terravid::updater::MANIFEST_URL().ends_with("/Terravid/latest.json"));
    EXPECT_EQ(terravid::updater::MANIFEST_URL(), terravid::updater::update_base_url() + "/Terravid/latest.json");
  }
  HttpsTestServer server(trust().ca.issue("127.0.0.1"));
  server.serve(kManifest, json(R"({"version":"1.8.0"})"));
  ScopedEnv base("TERRAVID_UPDATE_BASE_URL", server.base_url() + "/");
  EXPECT_EQ(terravid::updater::MANIFEST_URL(), server.url(kManifest));
  EXPECT_EQ(terravid::updater::DOWNLOAD_PAGE_URL(), server.url("/Terravid/"));
  EXPECT_EQ(check_status("1.7.0").status, "update");
  EXPECT_EQ(server.connections(), 1);
}

TEST(CheckStatus, TrustsTheBundleThatLoadsElseTheSystemStore) {
  trust();
  const auto broken = trust().dir.path() / "broken.pem";
  { std::ofstream(broken) << "-----BEGIN CERTIFICATE-----\nnie certyfikat\n-----END CERTIFICATE-----\n"; }
  struct Case {
    const char* name;
    std::optional<std::string> bundle;
    std::optional<std::string> ssl_cert_file;
    const char* want;
  };
  const Case cases[] = {
      {"bundle of the server's CA", trust().ca_file.string(), std::nullopt, "update"},
      {"bundle of another CA, trusted alone", trust().other_file.string(), trust().ca_file.string(), "error"},
      {"missing bundle: system store with SSL_CERT_FILE", "/nonexistent/cacert.pem", trust().ca_file.string(),
       "update"},
      {"damaged bundle: system store with SSL_CERT_FILE", broken.string(), trust().ca_file.string(), "update"},
      {"missing bundle: system store without the CA", "/nonexistent/cacert.pem", std::nullopt, "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv bundle("TERRAVID_UPDATE_CA_FILE", c.bundle);
    ScopedEnv cert_file("SSL_CERT_FILE", c.ssl_cert_file);
    HttpsTestServer server(trust().ca.issue("127.0.0.1"));
    server.serve(kManifest, json(R"({"version":"1.8.0"})"));
    EXPECT_EQ(check_status("1.7.0", server.url(kManifest)).status, c.want);
  }
}

TEST(CheckStatus, NeverThrowsWhateverTheFetchDoes) {
  using terravid::updater::Fetch;
  const Fetch throwing = [](const std::string&, std::chrono::seconds) -> std::string {
    throw std::runtime_error("offline");
  };
  EXPECT_EQ(check_status("1.7.0", "https://example.invalid/latest.json", throwing).status, "error");
  const Fetch throwing_int = [](const std::string&, std::chrono::seconds) -> std::string { throw 5; };
  EXPECT_EQ(check_status("1.7.0", "https://example.invalid/latest.json", throwing_int).status, "error");

  std::string seen_url;
  std::chrono::seconds seen_timeout{};
  const Fetch fake = [&](const std::string& url, std::chrono::seconds timeout) {
    seen_url = url;
    seen_timeout = timeout;
    return std::string(R"({"version":"1.7.1"})");
  };
  EXPECT_EQ(check_status("1.7.0", "https://example.invalid/latest.json", fake).status, "update");
  EXPECT_EQ(seen_url, "https://example.invalid/latest.json");
  EXPECT_EQ(seen_timeout, terravid::updater::DEFAULT_TIMEOUT);
}

}  // namespace
