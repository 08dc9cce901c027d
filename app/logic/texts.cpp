#include "app/logic/texts.hpp"

#include <algorithm>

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

// `word` cut after its separators into lines of at most `width`, where it is wider.
std::string break_word(std::string_view word, int width, const std::function<int(std::string_view)>& measure) {
  if (word.empty() || measure(word) <= width) return std::string(word);
  std::string out;
  std::size_t line = 0, end = 0;  // the line being filled is word[line, end)
  while (end < word.size()) {
    const std::size_t sep = word.find_first_of("/\\", end);
    const std::size_t next = sep == std::string_view::npos ? word.size() : sep + 1;
    if (end > line && measure(word.substr(line, next - line)) > width) {
      out.append(word.substr(line, end - line));
      out += '\n';
      line = end;
    }
    end = next;
  }
  out.append(word.substr(line));
  return out;
}

}  // namespace

std::string break_long_paths(std::string_view text, int width, const std::function<int(std::string_view)>& measure) {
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
