#pragma once
// The link sanity check: warnings about data the file holds but the reader could not link.
#include <string>
#include <vector>

#include "terravid/base/ordered_map.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// Persons or institutions by object key.
using SubjectMap = OrderedMap<std::string, SubjectRef>;
using UnitMap = OrderedMap<std::string, RegistrationUnit>;

// The warning texts about shares, units, subjects, addresses and parcel links, in the order of the checks;
// empty when everything is linked.
std::vector<std::string> _sanity_check(const std::vector<Parcel>& dzialki, const UnitMap& jrg, const SubjectMap& osoby,
                                       const SubjectMap& inst, long n_ud, long n_ud_link, long n_ud_inne = 0);

}  // namespace terravid
