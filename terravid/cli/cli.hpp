#pragma once
// The core's command line `terravid`: one GML file and one output or diagnostic mode per run.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "render_official/render_context.hpp"
#include "terravid/base/options.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// The parser of the program's options; `argv0` names the program in the usage and version lines.
OptionParser cli_parser(std::string_view argv0);

// The render context of a run: the header options, with the voivodeship of `meta` and the licence code
// at the start of the GML file standing in for an empty --woj and --licencja.
RenderContext cli_context(const OptionValues& opts, const RegisterMeta& meta, const std::filesystem::path& gml);

// The parcels that the --dzialki, --obreb and --jrg filters keep, in their order. A filter that is not
// given or empty keeps every parcel; empty items of the lists are dropped.
std::vector<Parcel> filter_parcels(std::vector<Parcel> dzialki, const RegisterMeta& meta, const OptionValues& opts);

// Runs the program on `args` (args[0] is the name it was started under) and gives its exit status:
// results on `out`, data warnings and failures on `err`. Never throws.
int run_cli(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace terravid
