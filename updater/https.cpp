#include "updater/https.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "terravid/base/text.hpp"

namespace terravid::updater {

namespace {

namespace fs = std::filesystem;

const char kUserInfo[] = "adres zawiera nazwę użytkownika lub hasło";
// As many redirects as libcurl's own following was allowed.
constexpr int kMaxRedirects = 10;

const char kBadReply[] = "nieprawidłowa odpowiedź serwera";
const char kOutOfMemory[] = "brak pamięci";

// Allocations of libcurl that failed, in the whole process; global_init has libcurl allocate through
// the functions below. libcurl also reports a header line beyond its limit as out of memory, and only
// this count tells a lack of memory from that.
std::atomic<std::uint64_t> failed_allocations{0};

template <typename T>
T* counted(T* p, std::size_t n) {
  if (p == nullptr && n != 0) failed_allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void* curl_malloc(std::size_t n) { return counted(std::malloc(n), n); }
void curl_free_block(void* p) { std::free(p); }
void* curl_realloc(void* p, std::size_t n) { return counted(std::realloc(p, n), n); }
char* curl_strdup(const char* s) { return counted(::strdup(s), 1); }
void* curl_calloc(std::size_t n, std::size_t size) { return counted(std::calloc(n, size), n * size); }

// How a transfer that libcurl ended with a failure had got on.
struct Failure {
  CURLcode code = CURLE_OK;
  bool answered = false;      // the server had begun to answer the request that failed
  bool memory_short = false;  // an allocation of libcurl failed during the transfer
  bool socket_error = false;  // the system reported a failure of the connection
};

std::string describe(const Failure& f) {
  switch (f.code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Before the answer this is the address's scheme; in the answer, a reply of no HTTP version that
      // libcurl reads (HTTP/0.9, a line that is no status line).
      return f.answered ? kBadReply : "dozwolone są tylko adresy https://";
    case CURLE_URL_MALFORMAT:
      return "nieprawidłowy adres";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "nie znaleziono serwera pośredniczącego";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "nie znaleziono serwera";
    case CURLE_COULDNT_CONNECT:
      return "nie można połączyć się z serwerem";
    case CURLE_OPERATION_TIMEDOUT:
      return "serwer nie odpowiedział w wyznaczonym czasie";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "certyfikat serwera nie przeszedł weryfikacji";
    case CURLE_SSL_CACERT_BADFILE:
      return "nie można wczytać zaufanych certyfikatów";
    case CURLE_SSL_CONNECT_ERROR:
      return "nie udało się nawiązać bezpiecznego połączenia";
    case CURLE_TOO_MANY_REDIRECTS:
      return "zbyt wiele przekierowań";
    case CURLE_PARTIAL_FILE:
      return "połączenie zerwane przed końcem pliku";
    case CURLE_RECV_ERROR:
      // Without a failure of the system's connection, libcurl refused what the server sent: headers
      // beyond its limit, a broken chunked body.
      if (f.answered && !f.socket_error) return kBadReply;
      return "połączenie z serwerem zostało przerwane";
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
      return "połączenie z serwerem zostało przerwane";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return kBadReply;
    case CURLE_FILESIZE_EXCEEDED:
      return "odpowiedź serwera jest zbyt duża";
    case CURLE_OUT_OF_MEMORY:
      return f.answered && !f.memory_short ? kBadReply : kOutOfMemory;
    case CURLE_LOGIN_DENIED:
      return kUserInfo;
    default:
      // Whatever else ends a transfer in the answer is the answer's fault (a folded first header is
      // CURLE_BAD_FUNCTION_ARGUMENT); before it, the number is all there is to tell.
      if (f.answered) return kBadReply;
      return "błąd połączenia nr " + std::to_string(static_cast<int>(f.code));
  }
}

// The bundle trusted alone when it loads: TERRAVID_UPDATE_CA_FILE, else CA_BUNDLE_NAME beside the program.
fs::path bundle_path() {
  if (const char* env = std::getenv("TERRAVID_UPDATE_CA_FILE"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path() / CA_BUNDLE_NAME;
}

// Adds the certificates of the bundle to `store`; false, with nothing added, when it is missing,
// unreadable, damaged or holds none.
bool add_bundle(X509_STORE* store) {
  fs::path file = bundle_path();
  if (file.empty()) return false;
  X509_STORE* probe = X509_STORE_new();
  if (!probe) return false;
  bool ok = false;
  if (X509_STORE_load_file(probe, file.c_str()) == 1) {
    if (STACK_OF(X509)* certs = X509_STORE_get1_all_certs(probe)) {
      ok = sk_X509_num(certs) > 0;
      for (int i = 0; ok && i < sk_X509_num(certs); ++i) ok = X509_STORE_add_cert(store, sk_X509_value(certs, i)) == 1;
      sk_X509_pop_free(certs, X509_free);
    }
  }
  X509_STORE_free(probe);
  ERR_clear_error();
  return ok;
}

// Called by libcurl on every new TLS context, before the handshake: chooses what the peer is checked
// against. libcurl itself is given no CA file or folder.
CURLcode on_ssl_context(CURL*, void* context, void*) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  if (add_bundle(SSL_CTX_get_cert_store(ctx))) return CURLE_OK;
  // OpenSSL's default locations read SSL_CERT_FILE and SSL_CERT_DIR.
  return SSL_CTX_set_default_verify_paths(ctx) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// The libcurl handles of one request.
struct Transfer {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  bool added = false;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (added) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

// What bounds one transfer besides its time-out.
struct Bounds {
  std::size_t max_body = std::numeric_limits<std::size_t>::max();
  std::chrono::seconds total{0};  // 0: no bound on the whole transfer
  StopTest stop;
};

// The Content-Length value when it is plain decimal digits; nothing otherwise.
std::optional<std::uint64_t> plain_length(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// `location` read against the address just asked for, as libcurl resolves a redirect; empty when it
// cannot be read as an address.
std::string resolved(CURL* easy, const std::string& location) {
  char* base = nullptr;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &base) != CURLE_OK || base == nullptr ||
      curl_url_set(url.get(), CURLUPART_URL, base, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return {};
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

class CurlResponse final : public Response {
 public:
  CurlResponse(const std::string& url, std::chrono::seconds timeout, Bounds bounds);

  std::optional<std::string> header(std::string_view name) override;
  std::size_t read(std::span<char> out) override;

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  template <typename T>
  void set(CURLoption option, T value);
  void step();
  void follow(const std::string& url);
  void check_status();
  [[noreturn]] void fail() const;

  Transfer transfer_;
  CURL* const easy_ = transfer_.easy;
  CURLM* const multi_ = transfer_.multi;
  Bounds bounds_;
  std::chrono::steady_clock::time_point deadline_;  // of the whole transfer, when bounds_.total is set
  std::optional<std::string> location_;             // the Location of the reply whose headers are coming in
  std::optional<std::string> redirect_;             // where the reply whose headers just ended sends; "": nowhere
  int redirects_ = 0;
  std::size_t want_ = 1;  // body bytes the current read waits for
  std::string buffer_;    // body received and not yet read
  std::size_t received_ = 0;
  std::optional<std::uint64_t> reply_length_;  // Content-Length of the reply whose headers are coming in
  std::optional<std::uint64_t> length_;        // Content-Length of the final reply
  bool paused_ = false;                        // libcurl holds a block back until the buffer is read
  bool done_ = false;
  bool status_ok_ = false;
  bool too_large_ = false;
  bool too_long_ = false;  // more body than the Content-Length announced
  const std::uint64_t failed_allocations_ = failed_allocations.load(std::memory_order_relaxed);  // at the start
  long bad_status_ = 0;
  CURLcode result_ = CURLE_OK;
};

template <typename T>
void CurlResponse::set(CURLoption option, T value) {
  if (curl_easy_setopt(easy_, option, value) != CURLE_OK) throw HttpsError("nie można przygotować połączenia");
}

CurlResponse::CurlResponse(const std::string& url, std::chrono::seconds timeout, Bounds bounds)
    : bounds_(std::move(bounds)) {
  if (!easy_ || !multi_) throw HttpsError(kOutOfMemory);
  if (has_user_info(url)) throw HttpsError(kUserInfo);
  // Zero would mean libcurl's own defaults: no bound on a stalled transfer.
  const long seconds = std::max<long>(1, static_cast<long>(timeout.count()));
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are followed here (see on_header), each as a request of its own to an https address.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context);
  set(CURLOPT_USERAGENT, USER_AGENT.data());
  // A redirect to an address with user information ends with CURLE_LOGIN_DENIED instead of sending it.
  set(CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  set(CURLOPT_CONNECTTIMEOUT, seconds);
  set(CURLOPT_LOW_SPEED_LIMIT, LOW_SPEED_BYTES_PER_SECOND);
  set(CURLOPT_LOW_SPEED_TIME, seconds);
  if (bounds_.total.count() > 0) {
    deadline_ = std::chrono::steady_clock::now() + bounds_.total;
    set(CURLOPT_TIMEOUT, static_cast<long>(bounds_.total.count()));
  }
  set(CURLOPT_NOSIGNAL, 1L);
  // libcurl refuses a reply whose Content-Length is not a number; here such a reply only has no known
  // length, so the length is read and kept in on_header and on_body instead.
  set(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  set(CURLOPT_HEADERFUNCTION, &CurlResponse::on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_WRITEFUNCTION, &CurlResponse::on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) throw HttpsError("nie można przygotować połączenia");
  transfer_.added = true;
  // Open: the headers of the final reply are in once its first body bytes or its end arrive.
  while (buffer_.empty() && !done_) step();
  if (done_ && result_ != CURLE_OK) fail();
  check_status();
}

std::size_t CurlResponse::on_header(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlResponse*>(p);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    self->reply_length_.reset();
    self->location_.reset();
  } else if (starts_with_nocase(line, "content-length:")) {
    self->reply_length_ = plain_length(strip(line.substr(15)));
  } else if (starts_with_nocase(line, "location:")) {
    self->location_ = std::string(strip(line.substr(9)));
  } else if (strip(line).empty()) {
    // The end of a reply's headers; only the final reply has a success status.
    long code = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 300 && code <= 399 && code != 304 && self->location_ && !self->location_->empty()) {
      // A redirect's body is not read: with the length ignored, libcurl would wait for the server to
      // close the connection, which a server that keeps it open never does. Ending the transfer here
      // sends the next request at once.
      self->redirect_ = resolved(self->easy_, *self->location_);
      return 0;
    }
    if (code >= 300) {
      // A failure status is final whatever its body: the same wait is not made for it either.
      self->bad_status_ = code;
      return 0;
    }
    if (code >= 200 && code <= 299) {
      self->length_ = self->reply_length_;
      if (self->length_ == 0u) self->done_ = true;
    }
  }
  return size * count;
}

std::size_t CurlResponse::on_body(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlResponse*>(p);
  const std::size_t len = size * count;
  if (!self->status_ok_) {
    // Redirects end at their headers, so this is the final reply.
    long code = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200 || code > 299) {
      self->bad_status_ = code;
      return CURL_WRITEFUNC_ERROR;
    }
    self->status_ok_ = true;
  }
  if (self->done_) {
    // Bytes after the announced end of the body.
    self->too_long_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (self->buffer_.size() >= self->want_) {
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (self->length_ && len > *self->length_ - self->received_) {
    self->too_long_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (len > self->bounds_.max_body - self->received_) {
    self->too_large_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  self->buffer_.append(data, len);
  self->received_ += len;
  // The body has ended: a server that keeps the connection open is not waited for.
  if (self->length_ && self->received_ == *self->length_) self->done_ = true;
  return len;
}

// Runs the transfer until it has ended, the buffer holds what the read waits for, or a wait for the
// network has passed; then asks the stop test.
void CurlResponse::step() {
  int running = 0;
  if (curl_multi_perform(multi_, &running) != CURLM_OK) throw HttpsError("błąd biblioteki HTTPS");
  if (too_long_) {
    done_ = true;
    result_ = CURLE_WRITE_ERROR;
    return;
  }
  if (done_) return;
  if (running == 0) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
      if (msg->msg == CURLMSG_DONE) result_ = msg->data.result;
    if (redirect_) {
      const std::string url = std::move(*redirect_);
      redirect_.reset();
      result_ = CURLE_OK;
      follow(url);
      return;
    }
    // libcurl was told to ignore the length, so it takes an early close for the end of the body.
    if (result_ == CURLE_OK && length_ && received_ < *length_) result_ = CURLE_PARTIAL_FILE;
    done_ = true;
    return;
  }
  if (paused_ || buffer_.size() >= want_) return;
  // Short waits, so that a stop request is seen soon whatever the server does.
  const int wait_ms = bounds_.stop ? 50 : 1000;
  if (curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr) != CURLM_OK) throw HttpsError("błąd biblioteki HTTPS");
  if (bounds_.stop && bounds_.stop()) throw TransferStopped();
}

// Sends the request of a redirect on the same handle, so that every option and bound of the first one
// holds for it; the whole transfer keeps its one deadline.
void CurlResponse::follow(const std::string& url) {
  auto end = [this](CURLcode result) {
    result_ = result;
    done_ = true;
  };
  if (redirects_ == kMaxRedirects) return end(CURLE_TOO_MANY_REDIRECTS);
  ++redirects_;
  if (url.empty()) return end(CURLE_URL_MALFORMAT);
  // libcurl refuses such an address too (CURLOPT_DISALLOW_USERNAME_IN_URL); here nothing is sent at all.
  if (has_user_info(url)) return end(CURLE_LOGIN_DENIED);
  curl_multi_remove_handle(multi_, easy_);
  transfer_.added = false;
  if (bounds_.total.count() > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return end(CURLE_OPERATION_TIMEDOUT);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  }
  set(CURLOPT_URL, url.c_str());
  reply_length_.reset();
  length_.reset();
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) throw HttpsError("nie można przygotować połączenia");
  transfer_.added = true;
}

void CurlResponse::check_status() {
  if (status_ok_) return;
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) throw HttpsError("serwer odpowiedział kodem HTTP " + std::to_string(code));
  status_ok_ = true;
}

void CurlResponse::fail() const {
  if (bad_status_ != 0) throw HttpsError("serwer odpowiedział kodem HTTP " + std::to_string(bad_status_));
  if (too_long_) throw HttpsError(kBadReply);
  if (too_large_ || result_ == CURLE_FILESIZE_EXCEEDED) throw HttpsError("odpowiedź serwera jest zbyt duża");
  Failure f{.code = result_};
  // libcurl notes when the first byte of the answer (or its end) came, for each request anew.
  curl_off_t answered_at = 0;
  f.answered = curl_easy_getinfo(easy_, CURLINFO_STARTTRANSFER_TIME_T, &answered_at) == CURLE_OK && answered_at > 0;
  f.memory_short = failed_allocations.load(std::memory_order_relaxed) != failed_allocations_;
  long os_error = 0;
  f.socket_error = curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_error) == CURLE_OK && os_error != 0;
  throw HttpsError(describe(f));
}

std::optional<std::string> CurlResponse::header(std::string_view name) {
  curl_header* h = nullptr;
  if (curl_easy_header(easy_, std::string(name).c_str(), 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h)
    return std::nullopt;
  return std::string(strip(h->value));
}

std::size_t CurlResponse::read(std::span<char> out) {
  if (out.empty()) return 0;
  want_ = out.size();
  while (buffer_.size() < want_ && !done_) {
    if (paused_) {
      paused_ = false;
      // May hand the held block to on_body at once.
      if (curl_easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK) throw HttpsError("błąd biblioteki HTTPS");
    }
    step();
  }
  if (done_ && result_ != CURLE_OK) fail();
  const std::size_t n = std::min(out.size(), buffer_.size());
  std::memcpy(out.data(), buffer_.data(), n);
  buffer_.erase(0, n);
  return n;
}

}  // namespace

bool has_user_info(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  // Without memory for the parse, nothing can be sent either: refused.
  if (!parsed) return true;
  // The scheme is not checked here: an address of any scheme is parsed as libcurl would parse it.
  if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
    char* value = nullptr;
    const CURLUcode found = curl_url_get(parsed.get(), part, &value, 0);
    curl_free(value);
    if (found == CURLUE_OK) return true;
  }
  return false;
}

bool global_init() {
  static const bool ok = curl_global_init_mem(CURL_GLOBAL_DEFAULT, curl_malloc, curl_free_block, curl_realloc,
                                              curl_strdup, curl_calloc) == CURLE_OK;
  return ok;
}

std::unique_ptr<Response> default_opener(const std::string& url, std::chrono::seconds timeout, const StopTest& stop) {
  return std::make_unique<CurlResponse>(url, timeout, Bounds{.stop = stop});
}

std::string default_fetch(const std::string& url, std::chrono::seconds timeout, std::size_t max_bytes,
                          std::chrono::seconds total) {
  CurlResponse response(url, timeout, Bounds{.max_body = max_bytes, .total = total, .stop = {}});
  std::string body;
  std::string block(65536, '\0');
  while (std::size_t n = response.read(block)) body.append(block.data(), n);
  if (invalid_utf8_at(body) != std::string_view::npos) throw HttpsError("odpowiedź serwera nie jest tekstem UTF-8");
  return body;
}

}  // namespace terravid::updater
