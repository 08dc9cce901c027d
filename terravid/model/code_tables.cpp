/*
 * Fills the lookup tables from literal rows during static initialisation, before main starts. The
 * order of that step between source files is not fixed, so initialisers of globals elsewhere must
 * not read these tables.
 */
#include "terravid/model/code_tables.hpp"

#include <initializer_list>
#include <utility>

namespace terravid {

namespace {

// The literals become std::string on insertion; with a repeated key, the later row replaces the
// earlier label.
CodeTable make(std::initializer_list<std::pair<const char*, const char*>> rows) {
  CodeTable t;
  for (const auto& [k, v] : rows) t.insert_or_assign(k, v);
  return t;
}

}  // namespace

// Keyed by the land-use code without the soil class: a use with the symbol "RIIIa" is found by its
// base "R".
const CodeTable UZYTEK_OPIS = make({
    {"R", "Grunty orne"},
    {"Ł", "Łąki trwałe"},
    {"Ps", "Pastwiska trwałe"},
    {"S", "Sady"},
    {"Br", "Grunty rolne zabudowane"},
    {"Wsr", "Grunty pod stawami"},
    {"W", "Rowy"},
    {"Wp", "Grunty pod wodami powierzchniowymi płynącymi"},
    {"Ws", "Grunty pod wodami powierzchniowymi stojącymi"},
    {"Ls", "Lasy"},
    {"Lz", "Grunty zadrzewione i zakrzewione"},
    {"Lzr", "Grunty zadrzewione i zakrzewione na UR"},
    {"N", "Nieużytki"},
    {"dr", "Drogi"},
    {"Tk", "Tereny kolejowe"},
    {"Ti", "Inne tereny komunikacyjne"},
    {"Tr", "Tereny różne"},
    {"B", "Tereny mieszkaniowe"},
    {"Ba", "Tereny przemysłowe"},
    {"Bi", "Inne tereny zabudowane"},
    {"Bp", "Zurbanizowane tereny niezabudowane lub w trakcie zabudowy"},
    {"Bz", "Tereny rekreacyjno-wypoczynkowe"},
    {"K", "Użytki kopalne"},
});

// Not const, because labels may be replaced at start-up; read it after that. Codes 3 and 4 have no
// row here.
CodeTable RODZAJ_WLAD = make({
    {"1", "władanie"},
    {"2", "współwładanie"},
    {"5", "trwały zarząd"},
    {"6", "gospodarowanie zasobem nieruchomości"},
    {"7", "gospodarowanie zasobem nieruchomości"},
    {"8", "dzierżawa"},
});

// Keys are text, so the leading zero counts: "02" is found, "2" is not.
const CodeTable WOJ_TERYT = make({
    {"02", "dolnośląskie"},
    {"04", "kujawsko-pomorskie"},
    {"06", "lubelskie"},
    {"08", "lubuskie"},
    {"10", "łódzkie"},
    {"12", "małopolskie"},
    {"14", "mazowieckie"},
    {"16", "opolskie"},
    {"18", "podkarpackie"},
    {"20", "podlaskie"},
    {"22", "pomorskie"},
    {"24", "śląskie"},
    {"26", "świętokrzyskie"},
    {"28", "warmińsko-mazurskie"},
    {"30", "wielkopolskie"},
    {"32", "zachodniopomorskie"},
});

}  // namespace terravid
