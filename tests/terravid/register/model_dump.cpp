/*
 * Writes a register as text, so that tests can compare two models as strings and see where they
 * differ. The private body function walks the parcels, then the units with their shares and
 * subjects, then the names, totals, warnings, audit records and building outlines. Small helpers
 * format single values. The public functions differ only in whether the warning texts are written.
 */
#include "tests/terravid/register/model_dump.hpp"

#include <cstdio>

namespace terravid::testing {

namespace {

std::string num(double v) {
  char b[40];
  // Seventeen significant digits tell any two different finite doubles apart, so areas that differ
  // in the last bit give different dumps.
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// A present text is quoted and a missing one is a bare dash, which keeps missing, empty and "-"
// distinct.
std::string opt(const Text& t) { return t ? "\"" + *t + "\"" : "-"; }
std::string opt(const Area& a) { return a ? num(*a) : "-"; }

std::string outline(const Outline& o) {
  std::string s = std::to_string(o.size()) + ":";
  for (const auto& [x, y] : o) s += " " + num(x) + "," + num(y);
  return s;
}

std::string subject(const Subject& s) {
  return "nazwa=\"" + s.nazwa + "\" adres=\"" + s.adres + "\" href=" + opt(s.adres_href) +
         " label=" + opt(s.adres_label);
}

std::string body(const Register& reg, bool warnings) {
  std::string out;
  // The index puts the order of the parcels into the text, so equal parcels in another order give
  // another dump.
  for (std::size_t i = 0; i < reg.dzialki.size(); ++i) {
    const Parcel& p = reg.dzialki[i];
    out += "parcel " + std::to_string(i) + " id=" + opt(p.id) + " je=" + opt(p.je) + " obreb=" + opt(p.obreb) +
           " arkusz=" + opt(p.arkusz) + " nr=" + opt(p.nr) + " pole=" + opt(p.pole_m2) + " jrg=" + opt(p.jrg_g) +
           " adres=\"" + p.adres + "\" kw=\"" + p.kw + "\" dod=\"" + p.dodatkowe + "\"\n";
    for (const LandUse& u : p.uzytki)
      out += "  uzytek sym=" + u.sym + " base=" + u.base + " pole=" + opt(u.pole_m2) + "\n";
    out += "  geom " + outline(p.geom) + "\n";
  }
  const RegisterMeta& m = reg.meta;
  for (const auto& [key, u] : m.jrg) {
    out += "unit " + key + " nr=" + opt(u.nr) + " grupa=" + opt(u.grupa) + " n_all=" + std::to_string(u.n_all) +
           " pole_all=" + num(u.pole_all_m2) + "\n";
    for (const Share& s : u.wlasc) {
      out += "  share udzial=" + s.udzial + " forma=" + s.forma + " prefix=\"" + s.prefix + "\"\n";
      // Subjects are written by value through their pointers. Whether two shares point at one
      // Subject or at equal copies does not show in the dump.
      for (const SubjectRef& o : s.osoby) out += "    subject " + subject(*o) + "\n";
    }
  }
  for (const auto& [k, v] : m.obreb_name) out += "obreb " + k + "=" + v + "\n";
  for (const auto& [k, v] : m.je_name) out += "je " + k + "=" + v + "\n";
  out += "n_podm=" + std::to_string(m.n_podm) + "\nwoj=" + m.woj + "\n";
  if (warnings)
    for (const std::string& w : m.warnings) out += "warning " + w + "\n";
  for (const AuditRecord& a : m.audyt) out += "audit " + a.nazwa + " " + a.typ + " " + std::to_string(a.ile) + "\n";
  for (const Outline& b : m.budynki) out += "budynek " + outline(b) + "\n";
  return out;
}

}  // namespace

std::string dump(const Register& reg) { return body(reg, true); }
std::string dump_without_warnings(const Register& reg) { return body(reg, false); }

}  // namespace terravid::testing
