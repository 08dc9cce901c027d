/*
 * Drives one run from arguments to exit status: options are parsed, paths checked, the file
 * scanned, the report built, written and finally echoed to `out`. inspect_gml gathers the data in
 * one Inspection, which both report writers then read. Failures travel as exceptions to the single
 * handler in run, which prints a message and gives status 1.
 */
#include "gml_inspector/cli.hpp"

#include <chrono>
#include <exception>
#include <filesystem>
#include <new>

#include "gml_inspector/checklist.hpp"
#include "gml_inspector/report.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/options.hpp"
#include "terravid/base/text.hpp"

namespace gml_inspector {

namespace fs = std::filesystem;

std::tm local_now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm t{};
#ifdef _WIN32
  // The Windows call takes the result first, the POSIX one takes the time first.
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  return t;
}

Inspection inspect_gml(const fs::path& gml, const ScanOptions& options) {
  Inspection in;
  in.stats = scan_file(gml, options);
  in.meta = read_header_comment(gml);
  std::error_code ec;
  // The error_code form does not throw, so a failure can be worded below like the tool's other
  // errors.
  auto size = fs::file_size(gml, ec);
  if (ec)
    throw terravid::Error("Nie można odczytać rozmiaru pliku " + terravid::quoted(gml.string()) + ": " +
                          terravid::io_reason(terravid::io_cause(ec.value(), false), false, ec.value()) + ".");
  // Bytes over 1024 * 1024: 3145728 bytes give "3.00 MB".
  in.meta.insert_or_assign("Rozmiar pliku", terravid::format_fixed(static_cast<double>(size) / 1048576.0, 2) + " MB");
  // Reads `stats`, so it has to follow scan_file.
  build_checklist(in);
  return in;
}

namespace {

terravid::OptionParser parser(std::string_view argv0) {
  using terravid::OptionKind;
  return terravid::OptionParser(
      argv0, {
                 {.names = {}, .dest = "gml"},
                 {.names = {"-o", "--out"}, .default_text = "gml_wytyczne.md"},
                 {.names = {"--json"}},
                 {.names = {"--redact"}, .kind = OptionKind::Flag, .help = "maskuj dane osobowe w przykladach"},
                 {.names = {"--samples"}, .kind = OptionKind::Integer, .default_int = 2},
             });
}

}  // namespace

int run(std::string_view argv0, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Clock& clock) {
  try {
    terravid::ParseResult parsed = parser(argv0).parse(args);
    if (!parsed.ok()) return terravid::write_exit(*parsed.exit, out, err);
    const std::string gml = *parsed.values.text("gml");
    const std::string out_path = *parsed.values.text("out");
    const std::string json_path = parsed.values.text("json").value_or("");
    ScanOptions options{*parsed.values.integer("samples"), parsed.values.flag("redact")};

    std::error_code ec;
    // With `ec` this gives false instead of throwing, so a path that cannot be examined is
    // reported as missing too.
    if (!fs::exists(fs::path(gml), ec)) {
      err << "Nie ma pliku: " << terravid::escaped(gml) << "\n";
      return 1;
    }
    terravid::refuse_input(gml, {out_path, json_path});
    Inspection in = inspect_gml(gml, options);
    std::string markdown = build_markdown(in, gml, format_stamp(clock()));
    write_report_file(out_path, markdown);
    // The Markdown file is already committed here; if the JSON report fails, it stays and the
    // status is 1.
    if (!json_path.empty()) write_json_report(json_path, in);
    out << markdown << "\n\n[zapisano: " << out_path;
    if (!json_path.empty()) out << " oraz " << json_path;
    out << "]\n";
    out.flush();
    return 0;
  } catch (...) {
    err << terravid::failure_message(std::current_exception()) << "\n";
  }
  return 1;
}

}  // namespace gml_inspector
