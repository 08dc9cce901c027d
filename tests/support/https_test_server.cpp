/*
 * Makes test certificates at run time and serves scripted replies over TLS on the loopback
 * address. A TestCa signs an Identity, the server loads it into its TLS context, and run accepts
 * connections on one thread and hands each to a handler thread, which reads one request, looks up
 * the reply and plays out its pauses, pieces and ending. mutex_ guards the scripted replies and
 * recorded requests. The threads poll stop_, so destruction ends the handlers and the accept
 * thread before the socket and context go.
 */
#include "tests/support/https_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace test_https {

namespace {

// Clears this thread's OpenSSL error queue before throwing, so that a later TLS call on the thread
// isn't judged by a stale error.
[[noreturn]] void fail(const std::string& what) {
  ERR_clear_error();
  throw std::runtime_error("test server: " + what);
}

std::shared_ptr<EVP_PKEY> make_key() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (!key) fail("key generation");
  return {key, EVP_PKEY_free};
}

void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  if (!ext) fail("extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`; self-signed when `issuer` is null.
std::shared_ptr<X509> make_cert(EVP_PKEY* key, const std::string& cn, const Identity* issuer, bool ca,
                                const std::string& alt_name) {
  std::shared_ptr<X509> cert(X509_new(), X509_free);
  X509* x = cert.get();
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial within eight bytes in DER, which would otherwise need a
  // leading zero byte to keep it positive.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
  BN_free(bn);
  X509_set_version(x, 2);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7 * 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509* issuer_cert = issuer ? issuer->cert.get() : x;
  // A self-signed certificate copies its own subject here, so the subject has to be filled in
  // first.
  X509_set_issuer_name(x, X509_get_subject_name(issuer_cert));

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer_cert, x, nullptr, nullptr, 0);
  add_extension(x, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_extension(x, &ctx, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  // "hash" is computed from the public key, so the key must be set by now. "keyid:always" below
  // takes this identifier from the issuer, which is why the CA carries one too.
  add_extension(x, &ctx, NID_subject_key_identifier, "hash");
  if (!ca) {
    add_extension(x, &ctx, NID_authority_key_identifier, "keyid:always");
    add_extension(x, &ctx, NID_ext_key_usage, "serverAuth");
    add_extension(x, &ctx, NID_subject_alt_name, alt_name);
  }
  if (X509_sign(x, issuer ? issuer->key.get() : key, EVP_sha256()) == 0) fail("signing");
  return cert;
}

bool is_ip_address(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

bool write_all(SSL* ssl, std::string_view data) {
  while (!data.empty()) {
    // SSL_write takes an int length, so a large body goes in steps of at most 1 MiB. A result of
    // zero or less, as after a hang-up or a send timeout, ends the reply.
    int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is 6 - 3 - 1 = 2 characters from
// position 4. A line without a space leaves method and target empty, which handle answers with
// 404. Repeated headers are kept in order; a line with no colon is skipped.
Request parse_request(std::string_view head) {
  Request req;
  std::size_t eol = head.find("\r\n");
  std::string_view line = head.substr(0, eol);
  std::size_t sp1 = line.find(' ');
  std::size_t sp2 = line.find(' ', sp1 == std::string_view::npos ? sp1 : sp1 + 1);
  if (sp1 != std::string_view::npos) {
    req.method = std::string(line.substr(0, sp1));
    req.target = std::string(line.substr(sp1 + 1, sp2 == std::string_view::npos ? sp2 : sp2 - sp1 - 1));
  }
  while (eol != std::string_view::npos) {
    std::size_t start = eol + 2;
    eol = head.find("\r\n", start);
    std::string_view field = head.substr(start, eol == std::string_view::npos ? eol : eol - start);
    if (field.empty()) break;
    std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    req.headers.emplace_back(std::string(field.substr(0, colon)), std::string(trim(field.substr(colon + 1))));
  }
  return req;
}

}  // namespace

TestCa::TestCa(const std::string& name) {
  self_.key = make_key();
  self_.cert = make_cert(self_.key.get(), name, nullptr, true, "");
}

Identity TestCa::issue(const std::string& host) const {
  Identity id;
  id.key = make_key();
  id.cert = make_cert(id.key.get(), host, &self_, false, (is_ip_address(host) ? "IP:" : "DNS:") + host);
  return id;
}

std::string TestCa::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, self_.cert.get());
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so the text is copied before BIO_free.
  std::string out(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return out;
}

void TestCa::write(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary);
  out << pem();
  // Flushing brings out write errors still held back by the buffer; a file that could not be
  // opened fails here too.
  if (!out.flush()) fail("cannot write " + file.string());
}

Reply Reply::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (lower(key) == lower(name)) return value;
  return std::nullopt;
}

HttpsTestServer::HttpsTestServer(const Identity& identity) {
  // A client that hangs up mid-reply must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_ || SSL_CTX_use_certificate(ctx_, identity.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx_, identity.key.get()) != 1)
    fail("TLS context");
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    fail("listening socket");
  port_ = ntohs(addr.sin_port);
  // Started last, since its threads use the socket and the context. Clients that connect before
  // the first accept wait in the listen queue.
  thread_ = std::thread([this] { run(); });
}

HttpsTestServer::~HttpsTestServer() {
  stop_ = true;
  // run joins the handlers before it returns, so after this no thread uses the socket or the
  // context. Releasing them first would pull them away from replies in progress.
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
  SSL_CTX_free(ctx_);
}

void HttpsTestServer::serve(const std::string& target, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[target] = std::move(reply);
}

std::string HttpsTestServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<Request> HttpsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsTestServer::run() {
  while (!stop_) {
    // Handlers that have finished are joined as the server goes, so that a long test keeps no pile of
    // ended threads.
    std::erase_if(handlers_, [](Handler& h) {
      if (!*h.done) return false;
      h.thread.join();
      return true;
    });
    pollfd p{listen_, POLLIN, 0};
    // The 20 ms limit lets the loop notice stop_ and finished handlers when no client connects;
    // accept alone would block.
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The socket is closed after handle has freed the SSL object using it, and done is set last,
    // so the join in the loop above waits for little more than the thread's return.
    handlers_.push_back({std::thread([this, fd, done] {
                           handle(fd);
                           ::close(fd);
                           *done = true;
                         }),
                         done});
  }
  for (Handler& h : handlers_) h.thread.join();
}

void HttpsTestServer::handle(int fd) {
  // A silent client makes a blocked read or write fail after 5 seconds, so it can't hold up the
  // final join in run for ever.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx_), SSL_free);
  SSL_set_fd(ssl.get(), fd);
  if (SSL_accept(ssl.get()) != 1) {
    ERR_clear_error();
    return;
  }
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    int n = SSL_read(ssl.get(), buf, sizeof buf);
    // The size is checked before appending, so head reaches 65536 + 4096 = 69632 bytes at most. A
    // client that leaves or stalls before the blank line gets no reply, and no request is
    // recorded.
    if (n <= 0 || head.size() > 65536) {
      ERR_clear_error();
      return;
    }
    head.append(buf, static_cast<std::size_t>(n));
  }
  Request req = parse_request(head);
  Reply reply;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the reply goes out, so a test that has its reply finds the request in
    // requests(), even for an unknown target. The reply is copied under the lock, so a slow one
    // doesn't hold it.
    requests_.push_back(req);
    auto it = replies_.find(req.target);
    if (it != replies_.end() && req.method == "GET")
      reply = it->second;
    else
      reply.status = 404;
  }

  std::string out;
  if (reply.head) {
    out = *reply.head;
  } else {
    out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    for (const auto& [key, value] : reply.headers) out += key + ": " + value + "\r\n";
    std::string length = reply.content_length.value_or(std::to_string(reply.body.size()));
    if (!length.empty()) out += "Content-Length: " + length + "\r\n";
    out += reply.keep_open ? "\r\n" : "Connection: close\r\n\r\n";
  }
  // Waits in short steps, so that the server stops soon when it is destroyed; false once the client has
  // hung up (after its request it sends nothing but the end of the connection).
  auto pause = [this, fd](std::chrono::milliseconds length) {
    for (auto waited = std::chrono::milliseconds(0); waited < length; waited += std::chrono::milliseconds(10)) {
      if (stop_) return false;
      pollfd p{fd, POLLIN | POLLRDHUP, 0};
      if (::poll(&p, 1, 10) != 0) return false;
    }
    return !stop_;
  };
  std::string_view body = reply.body;
  const bool held = !reply.held_until.empty();
  // With no drip and no hold the whole body goes out with the head. Otherwise drip_from bytes do,
  // capped at the body's size: a dripped 10-byte body with drip_from 4 and drip_bytes 4 sends 4
  // bytes at once, then pieces of 4 and 2.
  const std::size_t at_once = reply.drip.count() == 0 && !held ? body.size() : std::min(reply.drip_from, body.size());
  bool ok = pause(reply.delay) && write_all(ssl.get(), out + std::string(body.substr(0, at_once)));
  // A test releases a held body when its client has reached the point it wants.
  while (ok && held && !std::filesystem::exists(reply.held_until)) ok = pause(std::chrono::milliseconds(10));
  std::size_t at = at_once;
  // At least one byte, since a piece of 0 would leave the position unchanged and the loop would
  // not advance.
  const std::size_t piece = std::max<std::size_t>(1, reply.drip_bytes);
  // An empty body is left out, because an endless reply would restart it again and again with
  // nothing to send.
  while (ok && !stop_ && !body.empty()) {
    if (at >= body.size()) {
      if (!reply.endless) break;
      at = 0;
    }
    if (reply.drip.count() == 0) {
      ok = write_all(ssl.get(), body.substr(at));
      at = body.size();
      continue;
    }
    const std::size_t n = std::min(piece, body.size() - at);
    ok = pause(reply.drip) && write_all(ssl.get(), body.substr(at, n));
    at += n;
  }
  // pause gives false when the client hangs up or the server stops, and the TLS close below is
  // then skipped.
  if (ok && reply.keep_open) ok = pause(std::chrono::hours(1));
  if (reply.reset) {
    // Closed with unread data or a zero linger, a socket sends RST instead of FIN.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    // The reset goes out when the handler thread in run closes fd. SSL_shutdown is skipped, as its
    // close message would tell the client that the reply ended normally.
    ok = false;
  }
  if (ok) SSL_shutdown(ssl.get());
  ERR_clear_error();
}

}  // namespace test_https
