#include "app/logic/texts.hpp"

#include <algorithm>
#include <vector>

#include "terravid/base/text.hpp"

namespace terravid::app {

std::string title_text(std::string_view version) { return "Terravid — v" + std::string(version); }

std::string start_failure_text(std::string_view message) {
  if (message.ends_with('.')) message.remove_suffix(1);
  return "Nie udało się uruchomić programu: " + std::string(message) + ".";
}

std::string about_text(std::string_view version) {
  return "Terravid\n"
         "wersja " +
         std::string(version) +
         "\n"
         "\n"
         "Wykazy z rejestru gruntów z plików EGiB GML (schematy 1.9 i 1.11).\n"
         "\n"
         "Program pracuje offline: wczytane pliki, wykazy i zestawienia nie opuszczają komputera. "
         "Jedyne połączenie z internetem to sprawdzenie numeru najnowszej wersji (można je wyłączyć) "
         "i, na Twoje żądanie, pobranie instalatora.\n"
         "\n"
         "Dokument wygenerowany tutaj z danych EGiB udostępnionych na licencji jest dokumentem roboczym: "
         "nie jest uwierzytelnionym wypisem z rejestru gruntów wydanym przez organ prowadzący ewidencję.";
}

namespace {

// Bytes of the longest head of `part` of whole characters, one at least, that `measure` gives at most
// `width`.
std::size_t fitting_head(std::string_view part, int width, const TextMeasure& measure) {
  std::vector<std::size_t> ends;  // the end of each character
  for (std::size_t i = 1; i <= part.size(); ++i) {
    if (i == part.size() || (static_cast<unsigned char>(part[i]) & 0xC0) != 0x80) ends.push_back(i);
  }
  // A head is never wider than a longer one: the longest that fits is found by halving.
  std::size_t fits = 0, fails = ends.size();
  while (fails - fits > 1) {
    const std::size_t mid = fits + (fails - fits) / 2;
    if (measure(part.substr(0, ends[mid - 1])) <= width) {
      fits = mid;
    } else {
      fails = mid;
    }
  }
  return ends[std::max<std::size_t>(fits, 1) - 1];
}

// `word` cut after its separators into lines of at most `width`, where it is wider; a part wider than a
// line alone is cut after the last character that fits.
std::string break_word(std::string_view word, int width, const TextMeasure& measure) {
  if (word.empty() || measure(word) <= width) return std::string(word);
  std::string out;
  std::size_t line = 0, end = 0;  // the line being filled is word[line, end)
  while (end < word.size()) {
    const std::size_t sep = word.find_first_of("/\\", end);
    const std::size_t next = sep == std::string_view::npos ? word.size() : sep + 1;
    if (measure(word.substr(line, next - line)) > width) {
      if (end > line) {
        out.append(word.substr(line, end - line));
        out += '\n';
        line = end;
      }
      while (measure(word.substr(line, next - line)) > width) {
        const std::size_t head = fitting_head(word.substr(line, next - line), width, measure);
        if (line + head == next) break;  // one character wider than a line
        out.append(word.substr(line, head));
        out += '\n';
        line += head;
      }
    }
    end = next;
  }
  out.append(word.substr(line));
  return out;
}

}  // namespace

std::string break_long_paths(std::string_view text, int width, const TextMeasure& measure) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \n", i), text.size());
    out += break_word(text.substr(i, end - i), width, measure);
    if (end < text.size()) out += text[end];
    i = end + 1;
  }
  return out;
}

std::string cut_to_fit(std::string_view text, int max_px, const TextMeasure& measure) {
  if (measure(text) <= max_px) return std::string(text);
  // A head is never wider than a longer one, so the longest that fits is found by halving.
  const std::string valid = to_valid_utf8(text);
  std::size_t fits = 0, fails = cp_len(valid);
  std::string best;
  while (fails - fits > 1) {
    const std::size_t mid = fits + (fails - fits) / 2;
    std::string head = first_code_points(valid, mid) + "…";
    if (measure(head) <= max_px) {
      fits = mid;
      best = std::move(head);
    } else {
      fails = mid;
    }
  }
  return fits == 0 ? std::string("…") : best;
}

std::string update_check_tooltip(std::string_view host) {
  return "Sprawdza, czy jest nowsza wersja (łączy się z " + std::string(host) +
         " tylko po numer najnowszej wersji — nie wysyła żadnych Twoich danych).";
}

std::string url_host(std::string_view url) {
  std::size_t scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.starts_with("[")) return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

int warning_wraplength(int width) { return std::max(200, width - 24); }

int tree_row_height(int linespace) { return static_cast<int>((linespace + 6) * 1.2); }

int preview_wheel_units(int delta) { return -delta / 120; }

}  // namespace terravid::app
