#pragma once
// A small register for the export tests, built by hand: four parcels of two precincts, a unit held by
// a married couple and a cooperative, a unit whose share names no subject, a broken unit link, a missing
// area and a precinct named only under its bare number.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifdef TERRAVID_PYTHON3
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#endif

#include "render_official/render_context.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"
#include "tests/test_files.hpp"

namespace terravid::testing {

using ::terravid::slurp;

inline SubjectRef person(std::string nazwa, std::string adres) {
  auto s = std::make_shared<Subject>();
  s->nazwa = std::move(nazwa);
  s->adres = std::move(adres);
  s->adres_label = "adres";
  return s;
}

// A parcel of area 141201_1 with the identifier made of its precinct, optional sheet and number.
inline Parcel parcel(std::string obreb, std::string nr, Area pole_m2, Text jrg_g, std::vector<LandUse> uzytki = {},
                     Text arkusz = std::nullopt) {
  Parcel p;
  p.je = "141201_1";
  p.obreb = obreb;
  p.arkusz = arkusz;
  p.nr = nr;
  p.id = "141201_1." + obreb + "." + (arkusz ? *arkusz + "." : std::string()) + nr;
  p.pole_m2 = pole_m2;
  p.jrg_g = std::move(jrg_g);
  p.uzytki = std::move(uzytki);
  return p;
}

struct ExportFixture {
  std::vector<Parcel> dzialki;
  RegisterMeta meta;
  ProblemSet problem;
  RenderContext ctx;
};

inline ExportFixture export_fixture() {
  ExportFixture f;
  f.meta.woj = "świętokrzyskie";
  f.meta.obreb_name.insert_or_assign("141201_1.0001", "Śródmieście");
  // Precinct 0002 is named under its bare number only.
  f.meta.obreb_name.insert_or_assign("0002", "Barcza");

  RegistrationUnit a;
  a.nr = "141201_1.0001.12";
  a.grupa = "1.1";
  a.wlasc.push_back(
      {"1/2",
       "współwłasność",
       "wspólność ustawowa",
       {person("KOWALSKI JAN", "ul. Polna 1, 25-001 Kielce"), person("KOWALSKA ANNA", "ul. Polna 1, 25-001 Kielce")}});
  a.wlasc.push_back({"1/2", "współwłasność", "", {person("Spółdzielnia \"Zgoda\"", "ul. Długa 5; lok. 2")}});
  a.n_all = 3;
  a.pole_all_m2 = 25000.0;
  f.meta.jrg.insert_or_assign("G-A", a);

  RegistrationUnit b;
  b.nr = "141201_1.0002.7";
  b.grupa = "2";
  b.wlasc.push_back({"1/1", "użytkowanie wieczyste", "", {}});
  b.n_all = 1;
  b.pole_all_m2 = 801.5;
  f.meta.jrg.insert_or_assign("G-B", b);

  Parcel p1 = parcel("0001", "15/2", 12345.0, "G-A", {{"RIVa", "R", 10000.0}, {"ŁIII", "Ł", 2345.0}}, "AR_3");
  p1.adres = "Kielce, ul. Polna";
  p1.kw = "KI1L/00012345/6";
  p1.dodatkowe = "linia 1\nlinia 2";
  Parcel p2 = parcel("0001", "16", std::nullopt, "G-A", {{"Bp", "Bp", 500.0}, {"ZZ", "ZZ", std::nullopt}});
  Parcel p3 = parcel("0002", "7", 801.5, "G-B", {{"PsIV", "Ps", 801.5}});
  Parcel p4 = parcel("0002", "8", 2.5, "G-BRAK");
  f.dzialki = {p1, p2, p3, p4};

  f.problem.add(parcel_key(p2));

  f.ctx.organ_lines = std::vector<std::string>{"", "Starosta Kielecki", "ul. Wrzosowa 44"};
  f.ctx.powiat = "kielecki";
  f.ctx.zrodlo = "Starostę Kieleckiego";
  f.ctx.licencja = "L.6640.1.2024";
  f.ctx.licencja_data = "2024-05-01";
  f.ctx.znak = "GK.6642.15.2024";
  f.ctx.data = "01-06-2024";
  f.ctx.sporzadzil = "Jan Nowak";
  return f;
}

// A fresh folder under the system temporary folder, removed with its content at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Names of the files in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// Standard output of `command`, and its exit status.
struct CommandResult {
  int status = -1;
  std::string out;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  r.status = ::pclose(pipe);
  return r;
}

#ifdef TERRAVID_PYTHON3
// What the reader script `script` (beside the tests, run by Debian's Python) prints as JSON for the file
// at `path`; an empty object, and a test failure, when it cannot read the file.
inline nlohmann::json read_back(const std::string& script, const std::string& path) {
  auto r = run_command(std::string("'") + TERRAVID_PYTHON3 + "' '" + TERRAVID_TEST_SCRIPTS + "/" + script + "' '" +
                       path + "'");
  EXPECT_EQ(r.status, 0) << script << " could not read " << path;
  return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::object();
}
#endif

}  // namespace terravid::testing
