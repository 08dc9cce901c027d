#pragma once
// The register model: what `parse` makes of one EGiB GML export. Plain records, read-only once built.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terravid/base/ordered_map.hpp"

namespace terravid {

// A text from the register, stripped and never empty, or no value.
using Text = std::optional<std::string>;
// An area in square metres, or no value.
using Area = std::optional<double>;
using Point = std::pair<double, double>;
using Outline = std::vector<Point>;

struct LandUse {
  std::string sym;   // land-use code followed by the soil class, or "—"
  std::string base;  // land-use code alone, possibly empty
  Area pole_m2;
  bool operator==(const LandUse&) const = default;
};

struct Parcel {
  Text id;
  Text je;
  Text obreb;
  Text arkusz;
  Text nr;
  Area pole_m2;
  std::vector<LandUse> uzytki;
  Text jrg_g;
  std::string adres;
  std::string kw;
  std::string dodatkowe;
  Outline geom;
  bool operator==(const Parcel&) const = default;
};

// The holder of a share. Persons and institutions carry `adres_href` and `adres_label`; placeholder
// subjects ("(podmiot nieznany)", "Osoba fizyczna" of a marriage, a group's own name) carry neither.
struct Subject {
  std::string nazwa;
  std::string adres;
  Text adres_href;
  std::optional<std::string> adres_label;  // "adres" or "siedziba"; absent on placeholders

  bool is_placeholder() const { return !adres_label.has_value(); }
  // The word printed before the address.
  const std::string& label() const {
    static const std::string kAdres = "adres";
    return adres_label ? *adres_label : kAdres;
  }
  bool operator==(const Subject&) const = default;
};

// One record per person or institution, shared by every share that names it.
using SubjectRef = std::shared_ptr<const Subject>;

struct Share {
  std::string udzial;  // "licz/mian", or "1/1"
  std::string forma;
  std::string prefix;  // "wspólność ustawowa" for a marriage, else empty
  std::vector<SubjectRef> osoby;
};

struct RegistrationUnit {
  Text nr;
  Text grupa;
  std::vector<Share> wlasc;
  long n_all = 0;
  double pole_all_m2 = 0.0;
};

struct AuditRecord {
  std::string nazwa;
  std::string typ;
  long ile = 0;
  bool operator==(const AuditRecord&) const = default;
};

struct RegisterMeta {
  OrderedMap<std::string, RegistrationUnit> jrg;
  OrderedMap<std::string, std::string> obreb_name;
  OrderedMap<std::string, std::string> je_name;
  long n_podm = 0;
  std::string woj;
  std::vector<std::string> warnings;
  std::vector<AuditRecord> audyt;
  std::vector<Outline> budynki;
};

// What `parse` returns: the parcels in document order and the metadata.
struct Register {
  std::vector<Parcel> dzialki;
  RegisterMeta meta;
};

}  // namespace terravid
