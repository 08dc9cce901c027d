#pragma once
// The ten-row data-availability checklist of the report.
#include "gml_inspector/inspection.hpp"

namespace gml_inspector {

// Fills `checklist`, `n_jrg` and `anon` of the inspection from its statistics.
void build_checklist(Inspection& in);

}  // namespace gml_inspector
