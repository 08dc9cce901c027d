/*
 * Turns the scan's counts and flags into label/value rows, so `stats` must be complete before
 * build_checklist runs. `n_jrg` and `anon` are set first because rows below read them, and
 * build_markdown uses both again in its conclusions.
 */
#include "gml_inspector/checklist.hpp"

#include <string>

namespace gml_inspector {

void build_checklist(Inspection& in) {
  const Statistics& st = in.stats;
  const long long n_dz = st.count("egb_dzialkaewidencyjna");
  const long long n_os = st.count("egb_osobafizyczna");
  in.n_jrg = st.count("egb_jednostkarejestrowagruntow");
  // Several persons sharing at most one distinct first name count as anonymised: 5 persons with 1
  // name give true, a single person gives false.
  in.anon = st.first_names <= 1 && n_os > 1;

  auto yes_no = [](bool b) { return std::string(b ? "TAK" : "NIE"); };
  TextMap& c = in.checklist;
  c.insert_or_assign("Działki ewidencyjne", std::to_string(n_dz));
  c.insert_or_assign("Jednostki rejestrowe gruntów (JRG)", std::to_string(in.n_jrg));
  c.insert_or_assign("Klasoużytki zagnieżdżone w działce", yes_no(st.count("egb_klasouzytek") > 0));
  c.insert_or_assign("Właściciele/władający (udziały)",
                     yes_no(st.count("egb_udzialwewlasnosci") > 0 || st.count("egb_udzialwewladaniu") > 0));
  c.insert_or_assign("Dane osobowe zanonimizowane", in.anon ? "TAK (placeholdery)" : "NIE / częściowo");
  // build_markdown finds this row and the address row by exact label and tests for a leading
  // "NIE", so change both sides together.
  c.insert_or_assign("Numer KW w pliku", yes_no(st.kw_found));
  c.insert_or_assign("Adres działki/nieruchomości (niepusty)", st.address_found ? "TAK" : "NIE / pusty");
  c.insert_or_assign("Arkusz mapy w identyfikatorze", st.arkusz ? "TAK (AR_n)" : "NIE");
  c.insert_or_assign("Jednostka powierzchni (poleEwidencyjne)", st.uom);
  c.insert_or_assign("Budynki / lokale", std::to_string(st.count("egb_budynek")) + " / " +
                                             std::to_string(st.count("egb_lokalsamodzielny")));
}

}  // namespace gml_inspector
