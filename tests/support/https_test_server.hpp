#pragma once
// A loopback HTTPS server for tests: a certificate authority and server certificates made at run time,
// threads that serve scripted replies on 127.0.0.1, one for each connection, and a count of the
// connections accepted.
//
//   test_https::TestCa ca("Testowy urząd");
//   ca.write(dir / "ca.pem");                       // the file the client is told to trust
//   test_https::HttpsTestServer server(ca.issue("127.0.0.1"));
//   server.serve("/Terravid/latest.json", test_https::Reply(R"({"version":"9.0"})"));
//   ... server.url("/Terravid/latest.json"), server.connections(), server.requests()
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace test_https {

// A private key and the certificate of its public key.
struct Identity {
  std::shared_ptr<EVP_PKEY> key;
  std::shared_ptr<X509> cert;
};

// A self-signed certificate authority.
class TestCa {
 public:
  explicit TestCa(const std::string& name);
  // A server certificate for `host`, valid from an hour ago for a week: an IP address entry for a numeric
  // address, else a DNS name.
  Identity issue(const std::string& host) const;
  // The authority's certificate in PEM form.
  std::string pem() const;
  void write(const std::filesystem::path& file) const;

 private:
  Identity self_;
};

// One scripted reply.
struct Reply {
  Reply() = default;
  explicit Reply(std::string body, int status = 200) : status(status), body(std::move(body)) {}

  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // sent after the status line
  std::optional<std::string> content_length;  // the Content-Length value; unset: the body's size; "": none
  std::chrono::milliseconds delay{0};         // pause before the status line
  std::chrono::milliseconds drip{0};          // pause before each piece of the body
  std::size_t drip_bytes = 1;                 // bytes of each piece after a pause
  std::size_t drip_from = 0;                  // bytes of the body sent at once before the pauses begin
  std::filesystem::path held_until;           // when set, the body after drip_from waits until this file exists
  bool endless = false;                       // the body again and again, until the client hangs up
  bool keep_open = false;                     // no "Connection: close"; open after the body until the client hangs up
  bool reset = false;                         // after the body the connection is reset (TCP RST), with no TLS close
  // Sent as it is in place of the status line, the headers and the blank line that ends them, for a
  // reply that no well-formed one could be; the body follows as for any reply.
  std::optional<std::string> head;

  static Reply redirect(std::string location, int status = 302);
};

// A request as the server read it.
struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  // The value of the first header of that name (any letter case); nothing when absent.
  std::optional<std::string> header(std::string_view name) const;
};

// Serves each connection on a thread of its own, as a real server does, so that a reply held up in
// the middle holds up no other client; each connection gets one reply and, unless the reply keeps it
// open, "Connection: close". A target without a scripted reply gets 404. Stops when destroyed.
class HttpsTestServer {
 public:
  explicit HttpsTestServer(const Identity& identity);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // Replies to a GET of `target` (path and query) with `reply`, for every request from now on.
  void serve(const std::string& target, Reply reply);
  int port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string base_url() const;
  std::string url(std::string_view target) const { return base_url() + std::string(target); }
  // Connections accepted so far, whether or not they completed the handshake.
  int connections() const { return connections_; }
  std::vector<Request> requests() const;

 private:
  void run();
  void handle(int fd);

  // The thread of one connection; `done` once it has closed the connection.
  struct Handler {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  SSL_CTX* ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<Request> requests_;
  std::vector<Handler> handlers_;  // the server thread's alone
  std::thread thread_;
};

}  // namespace test_https
