#pragma once
// Hand-built extract records: a full header context and precinct sections with the cases the layout
// must show (a married couple, an institution, missing addresses and land-book numbers, a flagged
// parcel on a map sheet, a partial unit, a parcel without land uses).
#include <memory>
#include <string>
#include <vector>

#include "render_official/extract_records.hpp"
#include "render_official/render_context.hpp"

namespace terravid::fixture {

inline SubjectRef person(std::string nazwa, std::string adres, std::string label = "adres") {
  return std::make_shared<const Subject>(Subject{std::move(nazwa), std::move(adres), std::nullopt, std::move(label)});
}

inline Share share(std::string udzial, std::string forma, std::vector<SubjectRef> osoby, std::string prefix = "") {
  return Share{std::move(udzial), std::move(forma), std::move(prefix), std::move(osoby)};
}

inline ExtractRow row(std::string nr, std::string id, double m2, std::vector<ExtractLandUse> uzytki,
                      std::string adres = "ul. Polna 3", std::string kw = "KI1L/00012345/6") {
  ExtractRow r;
  r.nr = std::move(nr);
  r.id = std::move(id);
  r.adres = std::move(adres);
  r.pole_m2 = m2;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", m2 / 10000);
  r.pole = buf;
  r.kw = std::move(kw);
  r.uzytki = std::move(uzytki);
  return r;
}

inline RenderContext full_context() {
  RenderContext c;
  c.organ_lines = std::vector<std::string>{"Starosta Kielecki", "ul. Wrzosowa 44", "25-211 Kielce"};
  c.woj = "świętokrzyskie";
  c.powiat = "kielecki";
  c.znak = "GN.6621.12.2024";
  c.data = "12-05-2024 10:00";
  c.sporzadzil = "Jan Nowak";
  c.stanowisko = "Inspektor";
  c.eidas = true;
  c.licencja = "123/2024";
  c.licencja_data = "01-02-2024";
  c.zrodlo = "Starostę Kieleckiego";
  return c;
}

// Unit G850: a married couple (one spouse without address) and a municipality; two parcels of the
// five of the unit, the first flagged on sheet 0001_2, the second without address and land-book number.
inline JrgEntry unit_g850() {
  JrgEntry e;
  e.nr = "G850";
  e.wlasc = {share("1/2", "współwłasność",
                   {person("Kowalski Jan", "ul. Długa 1, 25-001 Kielce"), person("Kowalska Anna", "  ")},
                   "wspólność ustawowa"),
             share("1/2", "współwłasność", {person("Gmina Kielce", "Rynek 1, 25-303 Kielce", "siedziba")})};
  ExtractRow a = row("12/3", "141201_1.0001.AR_2.12/3", 2500,
                     {{"RIVa", "0.2000", "Grunty orne"}, {"B", "0.0500", "Tereny mieszkaniowe"}});
  a.arkusz = "0001_2";
  a.flag = true;
  ExtractRow b = row("14", "141201_1.0001.14", 1000.25, {{"RIVa", "0.1000", "Grunty orne"}}, "", "");
  e.dzialki = {a, b};
  e.suma = 3500.25;
  e.slownie = "trzy tysiące pięćset metrów kwadratowych";
  e.n_all = 5;
  e.pole_all = "1.2000";
  e.pole_all_slownie = "jeden hektar dwa tysiące metrów kwadratowych";
  return e;
}

// A unit wholly in the extract, one parcel without land uses.
inline JrgEntry unit_g7() {
  JrgEntry e;
  e.nr = "G7";
  e.wlasc = {share("1/1", "własność", {person("Skarb Państwa", "Warszawa", "siedziba")})};
  e.dzialki = {row("20", "141201_2.0002.20", 500, {{"—", "0.0500", ""}})};
  e.suma = 500;
  e.slownie = "pięćset metrów kwadratowych";
  return e;
}

inline JrgGroup section(std::string obreb, std::string obreb_nazwa, std::vector<JrgEntry> jrg) {
  JrgGroup g;
  g.woj = "świętokrzyskie";
  g.powiat = "kielecki";
  g.je = "141201_1";
  g.je_nazwa = "Kielce";
  g.obreb = std::move(obreb);
  g.obreb_nazwa = std::move(obreb_nazwa);
  g.jrg = std::move(jrg);
  return g;
}

// A road: one unit of `owners` co-owners, each in a share of their own, and `parcels` parcels.
inline JrgEntry road(int owners, int parcels = 3) {
  JrgEntry e;
  e.nr = "G1000";
  for (int i = 1; i <= owners; ++i) {
    e.wlasc.push_back(share(
        "1/" + std::to_string(owners), "współwłasność",
        {person("Współwłaściciel Drogi " + std::to_string(i), "ul. Leśna " + std::to_string(i) + ", 26-060 Chęciny")}));
  }
  for (int i = 1; i <= parcels; ++i) {
    e.dzialki.push_back(
        row(std::to_string(100 + i), "141201_1.0003." + std::to_string(100 + i), 800, {{"dr", "0.0800", "Drogi"}}));
  }
  e.suma = 800.0 * parcels;
  e.slownie = "droga";
  return e;
}

}  // namespace terravid::fixture
