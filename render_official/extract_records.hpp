#pragma once
// The precinct sections that the extract assembly builds for the layout. Plain structs; the layout only
// reads them.
#include <optional>
#include <string>
#include <vector>

#include "terravid/model/model.hpp"

namespace terravid {

// One land use of a parcel row.
struct ExtractLandUse {
  std::string sym;   // symbol with soil class, or "—" for a parcel without land uses
  std::string pow;   // hectares with four decimals, or "—"
  std::string opis;  // description of the base land use, empty when it has none
  bool operator==(const ExtractLandUse&) const = default;
};

// One parcel row of a registration unit.
struct ExtractRow {
  std::string nr;  // parcel number, else its identifier, else "—"
  std::string id;  // identifier, empty when the parcel has none
  Text arkusz;     // map sheet; the row prints its last piece after "_"
  std::string adres;
  std::string pole;  // hectares with four decimals, or "—"
  Area pole_m2;      // the unit total counts a missing area as 0
  std::string kw;
  bool flag = false;                   // the parcel has an issue: "⚠" follows the number
  std::vector<ExtractLandUse> uzytki;  // never empty
};

// One registration unit of a precinct section.
struct JrgEntry {
  std::string nr;            // unit number as printed, "—" when the register has none
  std::vector<Share> wlasc;  // the unit's shares in register order; the subjects are shared
  // The area of this entry's rows in square metres, a compensated sum with a missing area counting 0.
  // The printed total and `slownie` both come from it, so figure and words always agree.
  double suma = 0.0;
  std::string slownie;  // `suma` in words
  std::vector<ExtractRow> dzialki;
  // Set together, only when the extract holds part of the unit: the count, hectares and words of the
  // whole unit.
  std::optional<long> n_all;
  std::optional<std::string> pole_all;
  std::optional<std::string> pole_all_slownie;
};

// One precinct section of the extract.
struct JrgGroup {
  std::string woj;
  std::string powiat;
  std::string je;        // registration area, "—" when the parcels name none
  std::string je_nazwa;  // empty when the register names none
  std::string obreb;     // precinct, "—" for parcels without one
  std::string obreb_nazwa;
  std::vector<JrgEntry> jrg;
};

}  // namespace terravid
