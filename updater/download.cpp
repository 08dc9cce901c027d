#include "updater/download.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <openssl/evp.h>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid::updater {

namespace {

namespace fs = std::filesystem;

const std::string kFailed = "Nie udało się pobrać pliku: ";
const std::string kTooLarge = "odpowiedź serwera jest zbyt duża";

DownloadError cancelled() {
  return DownloadError(DownloadError::Kind::cancelled, "Pobieranie przerwane przez użytkownika.");
}

// A failure of this side of the download (file, checksum); the message follows kFailed.
class LocalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The announced total: a Content-Length of plain decimal digits other than 0; nothing otherwise.
std::optional<std::uint64_t> announced_total(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  if (n == 0) return std::nullopt;
  return n;
}

void rm(const fs::path& path) noexcept { ::unlink(path.c_str()); }

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
      throw LocalError("nie można obliczyć sumy kontrolnej");
  }
  void update(const char* data, std::size_t n) {
    if (EVP_DigestUpdate(ctx_.get(), data, n) != 1) throw LocalError("nie można obliczyć sumy kontrolnej");
  }
  std::string hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), md, &len) != 1) throw LocalError("nie można obliczyć sumy kontrolnej");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
      out += kDigits[md[i] >> 4];
      out += kDigits[md[i] & 0xF];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

DownloadResult download(std::string_view url, const fs::path& dest, std::string_view sha256, const Progress& progress,
                        const CancelTest& cancel, const Opener& opener, std::chrono::seconds timeout, std::size_t chunk,
                        std::uint64_t max_bytes) {
  if (!ascii_lower(url).starts_with("https://"))
    throw DownloadError(DownloadError::Kind::address,
                        "Adres pobierania musi zaczynać się od https:// — pobranie przerwane.");
  const fs::path part = dest.native() + ".part";
  try {
    Sha256 digest;
    std::uint64_t got = 0;
    const std::string address(url);
    std::unique_ptr<Response> response =
        opener ? opener(address, timeout, cancel) : default_opener(address, timeout, cancel);
    if (!response) throw LocalError("brak odpowiedzi serwera");
    const std::optional<std::uint64_t> total = announced_total(response->header("Content-Length"));
    if (total && *total > max_bytes) throw LocalError(kTooLarge);
    // The partial file takes the final name only once every check has passed; dropped, it is removed.
    AtomicOutput out(dest, part);
    std::vector<char> block(chunk > 0 ? chunk : DOWNLOAD_CHUNK);
    while (true) {
      if (cancel && cancel()) throw cancelled();
      const std::size_t n = response->read(block);
      if (n == 0) break;
      // Nothing beyond the announced or the largest size reaches the disk.
      if (total && n > *total - got) throw LocalError("nieprawidłowa odpowiedź serwera");
      if (n > max_bytes - got) throw LocalError(kTooLarge);
      out.write(std::string_view(block.data(), n));
      digest.update(block.data(), n);
      got += n;
      if (progress) progress(got, total);
    }
    response.reset();
    if (got == 0) throw DownloadError(DownloadError::Kind::empty, "Serwer zwrócił pusty plik.");
    const std::string hex = digest.hex();
    const bool verified = !sha256.empty();
    if (verified && hex != ascii_lower(strip(sha256)))
      throw DownloadError(DownloadError::Kind::checksum,
                          "Pobrany plik nie zgadza się z sumą kontrolną z serwera — mógł zostać uszkodzony "
                          "podczas pobierania lub podmieniony. Instalacja przerwana; pobierz instalator ręcznie "
                          "ze strony.");
    // The rename replaces an existing dest in one step.
    out.commit();
    return DownloadResult{dest, hex, got, verified};
  } catch (const DownloadError&) {
    rm(part);
    throw;
  } catch (const TransferStopped&) {
    rm(part);
    throw cancelled();
  } catch (const HttpsError& e) {
    rm(part);
    throw DownloadError(DownloadError::Kind::transfer, kFailed + e.what());
  } catch (const LocalError& e) {
    rm(part);
    throw DownloadError(DownloadError::Kind::transfer, kFailed + e.what());
  } catch (...) {
    // The file's own failures (with the disk's cause), memory, and whatever a callback threw, worded as
    // every failure of the program is.
    rm(part);
    throw DownloadError(DownloadError::Kind::transfer, failure_message(std::current_exception()));
  }
}

fs::path make_download_dir() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "terravid-update-XXXXXX").string();
  // mkdtemp makes the folder with mode 0700 under a name nobody could have prepared.
  if (!::mkdtemp(pattern.data()))
    throw DownloadError(DownloadError::Kind::transfer,
                        kFailed + "nie można utworzyć folderu w " + quoted(tmp.string()));
  return pattern;
}

std::string cleaned_text(std::string_view text, std::string_view also) {
  std::string out;
  out.reserve(text.size());
  // A direction override or an invisible character would make a window or a file manager show another
  // text than the manifest has ("…exe..txt" for "1.8.0\u202etxt."), a control a box or nothing at all.
  for (char32_t c : decode_utf8_lossy(text)) {
    const bool replaced =
        is_control_or_format(c) || (c < 0x80 && also.find(static_cast<char>(c)) != std::string_view::npos);
    if (replaced) {
      out += INSTALLER_NAME_REPLACEMENT;
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string installer_file_name(std::string_view version) {
  constexpr std::string_view kHead = "Terravid-Setup-v";
  constexpr std::string_view kTail = ".exe";
  // A Linux folder entry holds at most 255 bytes, and the partial file adds ".part" to the name.
  constexpr std::size_t kMaxName = 255 - std::string_view(".part").size();
  std::string name = std::string(kHead) + cleaned_text(version, "<>:\"/\\|?*");
  if (name.size() + kTail.size() > kMaxName) {
    // Cut before a character, never inside one: the name stays valid UTF-8.
    std::size_t cut = kMaxName - kTail.size();
    while (cut > kHead.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name + std::string(kTail);
}

}  // namespace terravid::updater
