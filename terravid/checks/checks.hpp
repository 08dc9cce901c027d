#pragma once
// Plausibility checks of the register data: areas that do not add up, outline jumps, missing land uses
// and missing registered areas.
#include <span>

#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// The findings for every parcel, parcel by parcel in list order; never fails.
IssueList check(std::span<const Parcel> dzialki);

// Appends the findings for one parcel to `out`, in their fixed order (for callers that hold the
// parcels in some other sequence).
void check_parcel(const Parcel& p, IssueList& out);

}  // namespace terravid
