#include "updater/https.hpp"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace terravid::updater {

namespace {

namespace fs = std::filesystem;

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// True when `s` is well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// above U+10FFFF.
bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if (c < 0x80 || c > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

std::string describe(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "dozwolone są tylko adresy https://";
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
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return "połączenie z serwerem zostało przerwane";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return "nieprawidłowa odpowiedź serwera";
    case CURLE_FILESIZE_EXCEEDED:
      return "odpowiedź serwera jest zbyt duża";
    case CURLE_OUT_OF_MEMORY:
      return "brak pamięci";
    default:
      return "błąd połączenia nr " + std::to_string(static_cast<int>(code));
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

class CurlResponse final : public Response {
 public:
  CurlResponse(const std::string& url, std::chrono::seconds timeout, std::size_t max_body);

  std::optional<std::string> header(std::string_view name) override;
  std::size_t read(std::span<char> out) override;

 private:
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  template <typename T>
  void set(CURLoption option, T value);
  void step();
  void check_status();
  [[noreturn]] void fail() const;

  Transfer transfer_;
  CURL* const easy_ = transfer_.easy;
  CURLM* const multi_ = transfer_.multi;
  std::size_t max_body_;
  std::size_t want_ = 1;   // body bytes the current read waits for
  std::string buffer_;     // body received and not yet read
  std::size_t received_ = 0;
  bool paused_ = false;    // libcurl holds a block back until the buffer is read
  bool done_ = false;
  bool status_ok_ = false;
  bool too_large_ = false;
  long bad_status_ = 0;
  CURLcode result_ = CURLE_OK;
};

template <typename T>
void CurlResponse::set(CURLoption option, T value) {
  if (curl_easy_setopt(easy_, option, value) != CURLE_OK) throw HttpsError("nie można przygotować połączenia");
}

CurlResponse::CurlResponse(const std::string& url, std::chrono::seconds timeout, std::size_t max_body)
    : max_body_(max_body) {
  if (!easy_ || !multi_) throw HttpsError("brak pamięci");
  // Zero would mean libcurl's own defaults: no bound on a stalled transfer.
  const long seconds = std::max<long>(1, static_cast<long>(timeout.count()));
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &on_ssl_context);
  set(CURLOPT_USERAGENT, USER_AGENT.data());
  set(CURLOPT_CONNECTTIMEOUT, seconds);
  // Less than one byte a second for `timeout` seconds: the wait for data has lasted too long.
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, seconds);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_WRITEFUNCTION, &CurlResponse::on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  if (max_body_ < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_));
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) throw HttpsError("nie można przygotować połączenia");
  transfer_.added = true;
  // Open: the headers of the final reply are in once its first body bytes or its end arrive.
  while (buffer_.empty() && !done_) step();
  if (done_ && result_ != CURLE_OK) fail();
  check_status();
}

std::size_t CurlResponse::on_body(char* data, std::size_t size, std::size_t count, void* p) {
  auto* self = static_cast<CurlResponse*>(p);
  const std::size_t len = size * count;
  if (!self->status_ok_) {
    // Bodies of followed redirects never come here, so this is the final reply.
    long code = 0;
    curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200 || code > 299) {
      self->bad_status_ = code;
      return CURL_WRITEFUNC_ERROR;
    }
    self->status_ok_ = true;
  }
  if (self->buffer_.size() >= self->want_) {
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (len > self->max_body_ - self->received_) {
    self->too_large_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  self->buffer_.append(data, len);
  self->received_ += len;
  return len;
}

// Runs the transfer until it has ended, the buffer holds what the read waits for, or a wait for the
// network has passed.
void CurlResponse::step() {
  int running = 0;
  if (curl_multi_perform(multi_, &running) != CURLM_OK) throw HttpsError("błąd biblioteki HTTPS");
  if (running == 0) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left))
      if (msg->msg == CURLMSG_DONE) result_ = msg->data.result;
    done_ = true;
    return;
  }
  if (paused_ || buffer_.size() >= want_) return;
  if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) throw HttpsError("błąd biblioteki HTTPS");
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
  if (too_large_ || result_ == CURLE_FILESIZE_EXCEEDED) throw HttpsError("odpowiedź serwera jest zbyt duża");
  throw HttpsError(describe(result_));
}

std::optional<std::string> CurlResponse::header(std::string_view name) {
  curl_header* h = nullptr;
  if (curl_easy_header(easy_, std::string(name).c_str(), 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h) return std::nullopt;
  return std::string(trim(h->value));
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

bool global_init() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

std::unique_ptr<Response> default_opener(const std::string& url, std::chrono::seconds timeout) {
  return std::make_unique<CurlResponse>(url, timeout, std::numeric_limits<std::size_t>::max());
}

std::string default_fetch(const std::string& url, std::chrono::seconds timeout, std::size_t max_bytes) {
  CurlResponse response(url, timeout, max_bytes);
  std::string body;
  std::string block(65536, '\0');
  while (std::size_t n = response.read(block)) body.append(block.data(), n);
  if (!is_utf8(body)) throw HttpsError("odpowiedź serwera nie jest tekstem UTF-8");
  return body;
}

}  // namespace terravid::updater
