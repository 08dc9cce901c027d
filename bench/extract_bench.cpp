// Times the official extract and the split set over a synthetic register model built in memory:
// precincts of about 1000 parcels, 1-4 land uses per parcel, registration units of 1-20 parcels with
// 1-6 shares (some of married couples) and addresses, five road units of 300 co-owners, outlines of
// 8 points. Each run prints its figures beside the target it is measured against.
//
// Usage: extract_bench extract PARCELS [MODEL]     extract of the first PARCELS of a MODEL-parcel file
//        extract_bench split PARCELS [MODEL] [jrg|dzialka]
// (MODEL defaults to 10000; a MODEL ending in ".gml" is a GML file read with parse instead; PARCELS 0
// means all).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "terravid/extract/extract.hpp"
#include "terravid/extract/split.hpp"
#include "terravid/register/reader.hpp"

namespace {

using namespace terravid;
namespace fs = std::filesystem;

// A parcel names its registration unit by `jrg_g`, the key of `meta.jrg`, so both members must
// come from the same source.
struct Model {
  std::vector<Parcel> dzialki;
  RegisterMeta meta;
};

// Pads the number to 12 digits, so 7 gives B0000000-0000-0000-0000-000000000007. Units get
// distinct keys because `unit_no` runs on across precincts.
std::string guid(long n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "B0000000-0000-0000-0000-%012ld", n);
  return buf;
}

// The seed is fixed, so runs of one build with the same size time the same data. Each draw moves
// the shared generator on: adding or dropping one changes what is made after it.
Model make_model(long n_parcels) {
  std::mt19937 rng(7);
  // Both ends are included, so the upper bounds used with the arrays below must be their last
  // index.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* surnames[] = {"Kowalski",  "Nowak",   "Wiśniewska", "Wójcik",    "Kamińska",  "Lewandowski", "Zieliński",
                            "Szymańska", "Woźniak", "Dąbrowski",  "Kozłowska", "Jankowski", "Mazur",       "Krawczyk"};
  const char* names[] = {"Jan", "Anna", "Piotr", "Małgorzata", "Krzysztof", "Barbara", "Łukasz", "Zofia"};
  const char* streets[] = {"ul. Długa",      "ul. Źródlana",    "ul. Świętokrzyska", "ul. Polna",
                           "Kolonia Łączna", "ul. Żeromskiego", "ul. Ściegiennego"};
  const char* syms[][2] = {{"RIVa", "R"}, {"RIIIb", "R"},  {"PsIV", "Ps"}, {"ŁIII", "Ł"}, {"B", "B"},
                           {"dr", "dr"},  {"W-RIVa", "W"}, {"LsV", "Ls"},  {"Bi", "Bi"},  {"N", "N"}};
  auto address = [&] {
    return std::string(streets[pick(0, 6)]) + " " + std::to_string(pick(1, 150)) + ", 26-" +
           std::to_string(pick(100, 999)) + " Chęciny";
  };
  // About one subject in twenty gets no address, which leaves `adres` unset while the label is
  // still filled in.
  auto person = [&](bool inst = false) {
    Subject s;
    s.nazwa = inst ? "Gmina Chęciny" : std::string(surnames[pick(0, 13)]) + " " + names[pick(0, 7)];
    if (pick(1, 20) > 1) s.adres = address();
    s.adres_label = inst ? "siedziba" : "adres";
    return std::make_shared<const Subject>(s);
  };

  Model m;
  m.dzialki.reserve(static_cast<std::size_t>(n_parcels));
  long unit_no = 0, parcel_no = 0;
  int roads = 0;
  for (int precinct = 1; parcel_no < n_parcels; ++precinct) {
    char obreb[16];
    std::snprintf(obreb, sizeof obreb, "%04d", precinct);
    m.meta.obreb_name.insert_or_assign("141201_1." + std::string(obreb), "Obręb " + std::to_string(precinct));
    std::vector<Parcel> here;
    // The limit is tested between units, not inside one: a precinct at 999 parcels still takes a
    // whole unit, up to 20 more, and closes at 1019.
    while (here.size() < 1000 && parcel_no < n_parcels) {
      const std::string g = guid(++unit_no);
      RegistrationUnit u;
      u.nr = "141201_1." + std::string(obreb) + ".G" + std::to_string(unit_no);
      // Picks units 7, 407, 807, 1207 and 1607, as far as the model is long enough to reach them.
      const bool road = roads < 5 && unit_no % 400 == 7;
      if (road) {
        ++roads;
        for (int i = 0; i < 300; ++i) u.wlasc.push_back({"1/300", "współwłasność", "", {person()}});
      } else {
        // Each share is drawn by itself, one in four being a couple with two subjects, so the
        // fractions of a unit need not add up to one.
        for (int s = pick(1, 6); s > 0; --s) {
          if (pick(1, 4) == 1) {
            u.wlasc.push_back({"1/2", "współwłasność", "wspólność ustawowa", {person(), person()}});
          } else {
            u.wlasc.push_back({"1/" + std::to_string(pick(1, 6)),
                               pick(1, 2) == 1 ? "własność" : "współwłasność",
                               "",
                               {person(pick(1, 30) == 1)}});
          }
        }
      }
      // The second condition cuts the last unit short, so the model has exactly `n_parcels`
      // parcels.
      for (int k = road ? 10 : pick(1, 20); k > 0 && parcel_no < n_parcels; --k) {
        Parcel p;
        p.je = "141201_1";
        p.obreb = obreb;
        p.nr = std::to_string(pick(1, 2000)) + (pick(1, 3) == 1 ? "/" + std::to_string(pick(1, 40)) : "");
        if (pick(1, 5) == 1) p.arkusz = std::string(obreb) + "_" + std::to_string(pick(1, 9));
        // `substr(5)` drops the four-digit precinct and the underscore: sheet 0001_3 of parcel
        // 12/5 gives 141201_1.0001.AR_3.12/5. Without a sheet that part is left out.
        p.id = "141201_1." + std::string(obreb) + "." + (p.arkusz ? "AR_" + p.arkusz->substr(5) + "." : "") + *p.nr;
        p.jrg_g = g;
        double total = 0;
        for (int l = pick(1, 4); l > 0; --l) {
          const auto& s = syms[pick(0, 9)];
          const double a = pick(100, 9000) + pick(0, 99) / 100.0;
          p.uzytki.push_back({s[0], s[1], a});
          total += a;
        }
        // The parcel's area is the sum of its land uses, so the two agree apart from
        // floating-point rounding.
        p.pole_m2 = total;
        if (pick(1, 10) > 1) p.adres = std::string(streets[pick(0, 6)]) + " " + std::to_string(pick(1, 99));
        if (pick(1, 10) > 1) p.kw = "KI1L/000" + std::to_string(pick(10000, 99999)) + "/" + std::to_string(pick(0, 9));
        for (int pt = 0; pt < 8; ++pt) p.geom.emplace_back(6.5e6 + pick(0, 99999), 5.6e6 + pick(0, 99999));
        // The unit's totals cover its parcels in the whole model. They do not shrink when main
        // later takes only the first PARCELS.
        u.n_all += 1;
        u.pole_all_m2 += total;
        here.push_back(std::move(p));
        ++parcel_no;
      }
      // The unit is moved into the map only now, when its parcels have been added to the totals.
      m.meta.jrg.insert_or_assign(g, std::move(u));
    }
    // Document order is by parcel, so units lie scattered over their precinct.
    std::shuffle(here.begin(), here.end(), rng);
    // The shuffle stays inside a precinct, so precincts still follow one another in the list,
    // while a short run from its start touches many units.
    for (Parcel& p : here) m.dzialki.push_back(std::move(p));
  }
  m.meta.je_name.insert_or_assign("141201_1", "Chęciny");
  return m;
}

// Linux gives this in kilobytes, as the highest value the process has reached. It never falls, so
// a difference of two readings shows only growth beyond the earlier peak.
long peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Returns -1 when pdfinfo cannot be run or prints no page count.
int pdf_pages(const fs::path& pdf) {
  FILE* p = ::popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  char line[512];
  int pages = -1;
  while (std::fgets(line, sizeof line, p)) {
    // A space in the format matches any run of blanks, so the padding after the colon does not
    // matter.
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  }
  ::pclose(p);
  return pages;
}

RenderContext context() {
  RenderContext c;
  c.organ_lines = std::vector<std::string>{"Starosta Kielecki", "ul. Wrzosowa 44", "25-211 Kielce"};
  c.woj = "świętokrzyskie";
  c.powiat = "kielecki";
  c.znak = "GN.6621.1.2026";
  c.sporzadzil = "Jan Nowak";
  c.stanowisko = "Inspektor";
  c.licencja = "123/2026";
  c.eidas = true;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "użycie: extract_bench extract|split DZIAŁKI [MODEL] [jrg|dzialka]\n");
    return 2;
  }
  const std::string what = argv[1];
  const long chosen = std::atol(argv[2]);
  const std::string model_arg = argc > 3 ? argv[3] : "10000";
  const std::string mode = argc > 4 ? argv[4] : "dzialka";

  // The length test comes first so that `size() - 4` cannot wrap below zero for a short argument.
  const bool from_gml = model_arg.size() > 4 && model_arg.substr(model_arg.size() - 4) == ".gml";
  Model m;
  if (from_gml) {
    Register r = parse(model_arg);
    m.dzialki = std::move(r.dzialki);
    m.meta = std::move(r.meta);
  } else {
    m = make_model(std::atol(model_arg.c_str()));
  }
  const long model_size = static_cast<long>(m.dzialki.size());
  // A count above the model's size is cut to it, and zero, a negative or a non-numeric PARCELS
  // takes the whole model. This is a copy, made before `model_kb` is read, so its memory counts as
  // the model's.
  const std::vector<Parcel> parcels(m.dzialki.begin(),
                                    m.dzialki.begin() + (chosen > 0 ? std::min<long>(chosen, model_size) : model_size));
  const long model_kb = peak_kb();
  const RenderContext ctx = context();
  // The process id keeps runs going on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("terravid-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  if (what == "extract") {
    const auto t0 = std::chrono::steady_clock::now();
    const fs::path out = dir / "wypis.pdf";
    build_official(parcels, m.meta, out.string(), ctx, ProblemSet{});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Pages are counted after the clock has been read, so pdfinfo adds nothing to the time.
    const int pages = pdf_pages(out);
    std::printf(
        "extract: model %ld parcels, chosen %zu, %d pages, %.3f s, %.0f pages/s (target 200: %.2fx), "
        "%.1f MB PDF, peak RSS %.1f MB (model %.1f MB, extract +%.1f MB)\n",
        model_size, parcels.size(), pages, s, pages / s, pages / s / 200, fs::file_size(out) / 1e6, peak_kb() / 1024.0,
        model_kb / 1024.0, (peak_kb() - model_kb) / 1024.0);
  } else {
    // The plain run goes first. The peak printed for the ZIP run therefore covers both, since the
    // peak is that of the process.
    for (const bool zip : {false, true}) {
      const fs::path out = dir / (zip ? "split-zip" : "split");
      const auto t = std::chrono::steady_clock::now();
      const SplitMode split = mode == "jrg" ? SplitMode::jrg : SplitMode::dzialka;
      const auto paths = build_split(parcels, m.meta, out.string(), ctx, ProblemSet{}, split, zip);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
      // The ZIP size is cut to five characters, not rounded: 12.345678 prints as 12.34. The
      // temporary string behind `c_str()` lives until the whole printf call ends.
      std::printf(
          "split (%s%s): %zu parcels, %zu files, %.3f s, %.0f files/s (target 100: %.2fx), "
          "peak RSS %.1f MB (model %.1f MB)%s\n",
          mode.c_str(), zip ? ", with ZIP" : "", parcels.size(), paths.size(), s, paths.size() / s,
          paths.size() / s / 100, peak_kb() / 1024.0, model_kb / 1024.0,
          zip ? (", ZIP " + std::to_string(fs::file_size(out.string() + ".zip") / 1000000.0).substr(0, 5) + " MB")
                    .c_str()
              : "");
    }
  }
  fs::remove_all(dir);  // the archive lies beside the split folder, inside `dir`
  return 0;
}
