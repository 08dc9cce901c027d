#pragma once
// The HTTPS client of the updates: GET only, https only (for every redirect too), the server's certificate
// and host name always verified, the User-Agent "Terravid-updater" the only header of its own.
//
// Trust: the CA bundle file CA_BUNDLE_NAME beside the running program, or the file that
// TERRAVID_UPDATE_CA_FILE in the environment names; when that file cannot be loaded, the system's trust
// store (OpenSSL's default locations, SSL_CERT_FILE and SSL_CERT_DIR honoured).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace terravid::updater {

inline constexpr std::string_view USER_AGENT = "Terravid-updater";
inline constexpr std::string_view CA_BUNDLE_NAME = "cacert.pem";
// The largest body that default_fetch reads.
inline constexpr std::size_t MANIFEST_MAX_BYTES = std::size_t{1} << 20;
// The longest that default_fetch may take from the request to the last byte, however fast the server
// keeps sending.
inline constexpr std::chrono::seconds MANIFEST_TOTAL_TIMEOUT{30};
// A transfer that moves fewer bytes a second than this for a whole time-out has stalled, so a trickle
// of a byte now and then cannot keep it alive.
inline constexpr long LOW_SPEED_BYTES_PER_SECOND = 1024;

// A failure of the connection or of the reply. The message is a short Polish text without a capital and
// without a full stop, to follow a sentence such as "Nie udało się pobrać pliku: ".
class HttpsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A transfer ended because its stop test answered true; no message is shown for it.
class TransferStopped : public std::runtime_error {
 public:
  TransferStopped() : std::runtime_error("przerwano") {}
};

// Asked on the transferring thread at least every 50 ms while a reply is opened or read; true ends the
// transfer with TransferStopped.
using StopTest = std::function<bool()>;

// True when the address holds user information ("https://user:pass@host/", "https://@host/" too): the
// HTTPS library would send it in an Authorization header, and the updates send no header but the user
// agent, so such an address is refused.
bool has_user_info(std::string_view url);

// Sets up the HTTPS library; the program calls it once at start, before any thread of its own. Later
// calls do nothing. False when the library could not be set up (every request then fails). The library
// then allocates through functions that count its failed allocations: it reports a header line beyond
// its limit as a lack of memory too, and the count tells "brak pamięci" from a reply that is invalid.
bool global_init();

// An open reply with a success status: its headers and its body, read in blocks. Closed when destroyed.
class Response {
 public:
  virtual ~Response() = default;
  // The value of a header of the final reply, without blanks at either end; nothing when it is absent.
  virtual std::optional<std::string> header(std::string_view name) = 0;
  // Reads up to out.size() bytes of the body into out, fewer only at its end; 0 once the body has ended.
  // Throws HttpsError.
  virtual std::size_t read(std::span<char> out) = 0;
};

// Opens a reply for (address, time-out, stop test).
using Opener = std::function<std::unique_ptr<Response>(const std::string& url, std::chrono::seconds timeout,
                                                       const StopTest& stop)>;

// Sends the GET and returns the reply once its headers are in. An address with user information
// (has_user_info) is refused before anything is sent, and so is a redirect to one. `timeout` bounds the connection and
// each wait for data, and under LOW_SPEED_BYTES_PER_SECOND for `timeout` ends the transfer; the whole transfer has no
// bound. A body ends at its Content-Length when that is a plain number; a longer one fails, as does a shorter one.
// Throws HttpsError, also for a final status other than 2xx, and TransferStopped once `stop` (when given) answers true.
std::unique_ptr<Response> default_opener(const std::string& url, std::chrono::seconds timeout,
                                         const StopTest& stop = {});

// The whole body of the reply to a GET of `url`, checked to be UTF-8; at most `max_bytes` long and
// received within `total`, each wait for data bounded as default_opener bounds it. Throws HttpsError.
std::string default_fetch(const std::string& url, std::chrono::seconds timeout,
                          std::size_t max_bytes = MANIFEST_MAX_BYTES,
                          std::chrono::seconds total = MANIFEST_TOTAL_TIMEOUT);

}  // namespace terravid::updater
