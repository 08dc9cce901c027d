#include "app/logic/texts.hpp"

#include <algorithm>

namespace terravid::app {

std::string title_text(std::string_view version) { return "Terravid — v" + std::string(version); }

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
