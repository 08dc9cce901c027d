#pragma once
// A table-driven command-line parser: unique prefixes of long options, "--opt=v" and "--opt v",
// "-oFILE", flags, choices, integers, the last occurrence wins, positionals anywhere, "--" ends the
// options, -h/--help and a version option.
// Parsing never prints or exits: it returns the values or an exit request that the program's main()
// carries out, so tests can check every outcome.
// What it prints is Polish, values in „…": "użycie: ...", the headings "argumenty pozycyjne:" and
// "opcje:", and one error line such as "terravid: błąd: opcja --jrg wymaga wartości".
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace terravid {

// How an option takes its value.
enum class OptionKind {
  Text,     // one text value
  Flag,     // no value; true when given
  Integer,  // one value read as a decimal integer
  Choice,   // one value out of `choices`
  Version,  // prints `version` and ends the run with status 0
  Help,     // prints the help and ends the run with status 0 (the parser adds -h/--help itself)
};

// One row of a parser's table: an option (with `names`) or the positional (without).
struct OptionSpec {
  std::vector<std::string> names{};  // "-o", "--output"; empty for a positional
  OptionKind kind = OptionKind::Text;
  std::string dest{};                         // key of the value; empty: from the first long name
  std::string help{};                         // empty: the option is listed without help text
  std::optional<std::string> default_text{};  // Text and Choice: value when not given
  std::optional<long long> default_int{};     // Integer: value when not given
  std::vector<std::string> choices{};         // Choice: the accepted values
  std::string metavar{};                      // shown value name; empty: DEST, or {a,b} for choices
  std::string version{};                      // Version: the line printed, "%(prog)s" replaced by the program
};

// The values of one successful parse, by destination.
class OptionValues {
 public:
  using Value = std::variant<std::monostate, std::string, bool, long long>;

  // True when the destination holds a value (given or by default).
  bool has(std::string_view dest) const;
  // The text of a Text, Choice or positional destination; no value when absent.
  std::optional<std::string> text(std::string_view dest) const;
  // The state of a Flag destination.
  bool flag(std::string_view dest) const;
  // The number of an Integer destination; no value when absent.
  std::optional<long long> integer(std::string_view dest) const;

  // Used by the parser: stores a value.
  void set(const std::string& dest, Value v);

 private:
  const Value& get(std::string_view dest) const;
  std::map<std::string, Value, std::less<>> values_;
};

// What the program must do instead of running: print `out` and `err`, end with `status`.
struct ParseExit {
  int status = 0;
  std::string out;
  std::string err;
};

// The outcome of a parse: the values, or an exit request (help, version, an option error).
struct ParseResult {
  OptionValues values;
  std::optional<ParseExit> exit;
  bool ok() const { return !exit.has_value(); }
};

class OptionParser {
 public:
  // `argv0`: the name the program was started under (its folders are dropped). The help option is
  // added before the rows of `specs`; rows keep their order in the usage line and the help.
  OptionParser(std::string_view argv0, std::vector<OptionSpec> specs);

  // The program name shown in usage, error and version lines.
  const std::string& prog() const { return prog_; }
  // "użycie: ..." with its line break, wrapped at 78 columns.
  std::string format_usage() const;
  // The full help: the usage line, the positional arguments and the options, headed in Polish.
  std::string format_help() const;

  // Parses the arguments that follow the program name.
  ParseResult parse(const std::vector<std::string>& args) const;
  // Parses argv[1..argc).
  ParseResult parse(int argc, const char* const* argv) const;

 private:
  struct Match;
  ParseExit error(const std::string& message) const;
  std::string invocation(const OptionSpec& s) const;
  std::string value_name(const OptionSpec& s) const;
  std::vector<Match> classify(const std::string& arg) const;

  std::string prog_;
  std::vector<OptionSpec> specs_;
};

// Writes the exit request's texts to the two streams and gives its status.
int write_exit(const ParseExit& e, std::ostream& out, std::ostream& err);

}  // namespace terravid
