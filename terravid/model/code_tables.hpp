#pragma once
// The code tables of the register model: land uses, kinds of possession, voivodeships.
#include <string>

#include "terravid/base/ordered_map.hpp"

namespace terravid {

using CodeTable = OrderedMap<std::string, std::string>;

// Land-use description by land-use code (23 rows).
extern const CodeTable UZYTEK_OPIS;
// Label of a kind of possession by its code (6 rows); slownik.json may add or replace labels at start-up.
extern CodeTable RODZAJ_WLAD;
// Voivodeship name by the two-digit TERYT code (16 rows).
extern const CodeTable WOJ_TERYT;

}  // namespace terravid
