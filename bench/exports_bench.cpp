// Builds a synthetic register of N parcels in memory and writes one export of it, printing the times.
// Usage: exports_bench <parcels> <xlsx|csv|docx|anchor|none> <output path>
// "anchor" writes as many rows of 23 cells (fixed short texts and numbers) with bare libxlsxwriter in
// constant-memory mode, the floor that the workbook export is measured against; "none" builds the model
// only, the floor of the memory figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "terravid/exports/docx.hpp"
#include "terravid/exports/export_csv.hpp"
#include "terravid/exports/export_rows.hpp"
#include "terravid/exports/export_xlsx.hpp"

namespace {

using namespace terravid;

// Units of one to four parcels; every third unit is held by a married couple and a second owner, the
// others by one person; parcels carry one to three land uses.
Register synthetic(long n) {
  static const char* kSym[] = {"RIVa", "ŁIII", "PsIV", "Bp", "LsV", "W"};
  static const char* kBase[] = {"R", "Ł", "Ps", "Bp", "Ls", "W"};
  Register reg;
  reg.meta.woj = "świętokrzyskie";
  reg.meta.obreb_name.insert_or_assign("0001", "Śródmieście");
  reg.dzialki.reserve(static_cast<std::size_t>(n));
  long unit_no = 0;
  for (long i = 0; i < n;) {
    ++unit_no;
    std::string guid = "GUID-" + std::to_string(unit_no);
    RegistrationUnit u;
    u.nr = "141201_1.0001.G" + std::to_string(unit_no);
    u.grupa = "1.1";
    auto person = [&](const std::string& who) {
      auto s = std::make_shared<Subject>();
      s->nazwa = who + " " + std::to_string(unit_no);
      s->adres = "ul. Wrzosowa " + std::to_string(unit_no % 200) + ", 25-211 Kielce";
      s->adres_label = "adres";
      return SubjectRef(s);
    };
    if (unit_no % 3 == 0) {
      u.wlasc.push_back(
          {"1/2", "współwłasność", "wspólność ustawowa", {person("KOWALSKI JAN"), person("KOWALSKA ANNA")}});
      u.wlasc.push_back({"1/2", "współwłasność", "", {person("NOWAK PIOTR")}});
    } else {
      u.wlasc.push_back({"1/1", "własność", "", {person("WIŚNIEWSKA MARIA")}});
    }
    long parcels = 1 + unit_no % 4;
    for (long k = 0; k < parcels && i < n; ++k, ++i) {
      Parcel p;
      p.je = "141201_1";
      p.obreb = "0001";
      p.nr = std::to_string(i + 1) + "/" + std::to_string(k + 1);
      p.id = *p.je + "." + *p.obreb + "." + *p.nr;
      p.pole_m2 = 500.0 + static_cast<double>(i % 5000);
      p.jrg_g = guid;
      p.adres = "Kielce, ul. Polna " + std::to_string(i % 300);
      p.kw = "KI1L/000" + std::to_string(10000 + i % 90000) + "/1";
      for (long j = 0; j <= i % 3; ++j) {
        p.uzytki.push_back({kSym[(i + j) % 6], kBase[(i + j) % 6], *p.pole_m2 / static_cast<double>(i % 3 + 1)});
      }
      u.n_all += 1;
      u.pole_all_m2 += *p.pole_m2;
      reg.dzialki.push_back(std::move(p));
    }
    reg.meta.jrg.insert_or_assign(guid, std::move(u));
  }
  return reg;
}

// The same number of rows and cells as the workbook's parcel sheet, straight into libxlsxwriter.
bool write_anchor(const std::string& out, std::size_t rows) {
  lxw_workbook_options opt{};
  opt.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(out.c_str(), &opt);
  if (!wb) return false;
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Działki");
  lxw_format* num = workbook_add_format(wb);
  format_set_num_format(num, "0.0000");
  for (lxw_row_t r = 0; r <= rows; ++r) {
    for (lxw_col_t c = 0; c < 23; ++c) {
      if (c == 0 || c == 9 || c == 13 || c >= 21) {
        worksheet_write_number(ws, r, c, 1.2345, c == 9 || c == 13 ? num : nullptr);
      } else {
        worksheet_write_string(ws, r, c, "141201_1.0001.15/2", nullptr);
      }
    }
  }
  return workbook_close(wb) == LXW_NO_ERROR;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <parcels> <xlsx|csv|docx|anchor|none> <output path>\n", argv[0]);
    return 2;
  }
  long n = std::atol(argv[1]);
  std::string what = argv[2], out = argv[3];

  auto t0 = std::chrono::steady_clock::now();
  Register reg = synthetic(n);
  double t_model = seconds_since(t0);

  ProblemSet problem;
  for (std::size_t i = 0; i < reg.dzialki.size(); i += 97) problem.add(parcel_key(reg.dzialki[i]));

  std::size_t rows = 0;
  for (const Parcel& p : reg.dzialki) rows += crossjoin_row_count(p, reg.meta);

  auto t1 = std::chrono::steady_clock::now();
  try {
    if (what == "xlsx") {
      export_xlsx(reg.dzialki, reg.meta, problem, out);
    } else if (what == "csv") {
      export_csv(reg.dzialki, reg.meta, problem, out);
    } else if (what == "anchor") {
      if (!write_anchor(out, rows)) return 1;
    } else if (what == "docx") {
      build_docx(reg.dzialki, reg.meta, out, "Starosta Kielecki", problem);
    } else if (what != "none") {
      std::fprintf(stderr, "unknown output %s\n", what.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  double t_export = seconds_since(t1);
  std::printf("parcels %ld units %zu cross-join rows %zu model %.2f s %s %.2f s\n", n, reg.meta.jrg.size(), rows,
              t_model, what.c_str(), t_export);
  return 0;
}
