#include "terravid/register/audit.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "terravid/base/text.hpp"

namespace terravid {

namespace {

using Names = std::span<const std::string_view>;

struct AuditedType {
  std::string_view typ;
  Names czytane;
  Names pomijane;
};

constexpr std::string_view kParcelRead[] = {"iddzialki",
                                            "geometria",
                                            "poleewidencyjne",
                                            "klasouzytek",
                                            "jrg",
                                            "jrg2",
                                            "adresdzialki",
                                            "numerkw",
                                            "numerksiegiwieczystej",
                                            "dokumentwlasnosci",
                                            "dodatkoweinformacje"};
constexpr std::string_view kParcelSkipped[] = {"rodzajgruntu",  "lokalizacjadzialki",          "operattechniczny2",
                                               "zmianadotyczy", "dokladnoscreprezentacjipola", "punktgranicydzialki"};
constexpr std::string_view kPropertyRead[] = {"nazwaulicy", "numerporzadkowy", "numerlokalu", "nazwamiejscowosci"};
constexpr std::string_view kPropertySkipped[] = {"idmiejscowosci", "idnazwyulicy", "kodpocztowy2", "geometria"};
constexpr std::string_view kAddressRead[] = {"ulica", "numerporzadkowy", "numerlokalu", "kodpocztowy", "miejscowosc"};
constexpr std::string_view kAddressSkipped[] = {"kraj"};

constexpr AuditedType kAudytPola[] = {
    {"egb_dzialkaewidencyjna", kParcelRead, kParcelSkipped},
    {"egb_adresnieruchomosci", kPropertyRead, kPropertySkipped},
    {"egb_adrespodmiotu", kAddressRead, kAddressSkipped},
    {"egb_adreszameldowania", kAddressRead, kAddressSkipped},
    {"egb_adresstalegopobytu", kAddressRead, kAddressSkipped},
};

constexpr std::string_view kAudytTechniczne[] = {"lokalnyid",
                                                 "przestrzennazw",
                                                 "wersjaid",
                                                 "idiip",
                                                 "startobiekt",
                                                 "koniecobiekt",
                                                 "startwersjaobiekt",
                                                 "koniecwersjaobiekt",
                                                 "koniecwersjiobiektu",
                                                 "czyzmiana",
                                                 "podstawautworzeniaobiektu",
                                                 "podstawautworzeniawersjiobiektu"};

bool in(Names names, std::string_view lower) { return std::find(names.begin(), names.end(), lower) != names.end(); }

const AuditedType* audited(std::string_view lower) {
  for (const AuditedType& t : kAudytPola)
    if (t.typ == lower) return &t;
  return nullptr;
}

}  // namespace

void FieldAudit::visit(Node el) {
  if (!is_element(el)) return;
  const AuditedType* type = audited(LowerName(el).view());
  if (!type) return;
  std::string buf;
  for (Node c = first_child(el); c; c = next_sibling(c)) {
    LowerName n(c);
    if (in(type->czytane, n.view()) || in(type->pomijane, n.view()) || in(kAudytTechniczne, n.view())) continue;
    auto text = text_view(c, buf);
    if (!text || strip(*text).empty()) continue;
    std::string k = local_name_text(c);
    if (auto* found = znalezione_.find(k)) {
      ++found->second;
    } else {
      znalezione_.insert_or_assign(k, {local_name_text(el), 1});
    }
  }
}

void FieldAudit::merge(FieldAudit&& later) {
  for (auto& [nazwa, found] : later.znalezione_) {
    if (auto* mine = znalezione_.find(nazwa)) {
      mine->second += found.second;
    } else {
      znalezione_.insert_or_assign(std::move(nazwa), std::move(found));
    }
  }
  later.znalezione_ = {};
}

std::vector<AuditRecord> FieldAudit::records() const {
  std::vector<AuditRecord> out;
  out.reserve(znalezione_.size());
  for (const auto& [nazwa, found] : znalezione_) out.push_back({nazwa, found.first, found.second});
  std::stable_sort(out.begin(), out.end(), [](const AuditRecord& a, const AuditRecord& b) { return a.ile > b.ile; });
  return out;
}

std::vector<AuditRecord> audyt_szczegoly(Node root) {
  FieldAudit audit;
  for_each_in_subtree(root, [&](Node n) { audit.visit(n); });
  return audit.records();
}

std::vector<std::string> _audyt_pokrycia(const std::vector<AuditRecord>& szczegoly) {
  std::vector<std::string> out;
  out.reserve(szczegoly.size());
  for (const AuditRecord& r : szczegoly)
    out.push_back("Pole „" + r.nazwa + "” (" + r.typ + ") ma wypełnioną treść w " + std::to_string(r.ile) +
                  " obiektach, a parser go nie czyta — te dane NIE trafią do wykazu. Możliwe, że ten ośrodek trzyma "
                  "w nim informacje, których szukamy gdzie indziej.");
  return out;
}

}  // namespace terravid
