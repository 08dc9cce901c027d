/*
 * Parses a command line against a list of OptionSpec and lays out the usage and help texts that go
 * with it. The constructor fills in what the specs leave out; parse then sorts the arguments into
 * tokens with the help of classify, writes the defaults, and walks the tokens to store values by
 * destination. A bad command line, help and version each end in a ParseExit, whose texts
 * write_exit prints. Mistakes in the program itself, such as asking for an unknown destination,
 * throw std::logic_error instead.
 */
#include "terravid/base/options.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "terravid/base/io_error.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

namespace {

// The help layout: 80 columns less 2, help text from column 24 at most.
constexpr std::size_t kWidth = 78;
constexpr std::size_t kMaxHelpPosition = 24;
constexpr std::size_t kIndent = 2;

// True for "-v" and "-out", false for "-" and "--out"; parse looks for joined short flags only
// behind such a name.
bool is_single_dash(std::string_view name) { return name.size() >= 2 && name[0] == '-' && name[1] != '-'; }

bool is_negative_number(std::string_view s) {
  if (s.size() < 2 || s[0] != '-') return false;
  std::size_t dot = s.find('.');
  // -5, -1.5 and -.5 count as numbers; "-5." fails on its empty fraction and "-1e5" on the letter.
  std::string_view whole = s.substr(1, dot == std::string_view::npos ? std::string_view::npos : dot - 1);
  auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
  if (dot == std::string_view::npos) return digits(whole);
  std::string_view frac = s.substr(dot + 1);
  return digits(whole) && !frac.empty() && digits(frac);
}

// --- text wrapping: blanks collapse to one; a line breaks at a blank or after a hyphen inside a word;
// a word longer than a line is cut at the line's end -----------------------------------------------

bool is_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }

// Words and single blanks; a word is also cut after a hyphen that joins two letters of a word.
std::vector<std::u32string> chunks_of(std::u32string_view text) {
  std::vector<std::u32string> chunks;
  std::u32string word;
  // Past the end this gives NUL, which is no letter, so the looks ahead need no bounds of their
  // own.
  auto at = [&](std::size_t k) -> char32_t { return k < text.size() ? text[k] : U'\0'; };
  for (std::size_t k = 0; k < text.size(); ++k) {
    char32_t c = text[k];
    if (c == U' ') {
      if (!word.empty()) chunks.push_back(std::move(word));
      word.clear();
      chunks.emplace_back(U" ");
      continue;
    }
    word.push_back(c);
    if (c != U'-') continue;
    // "kod-pocztowy" is cut into "kod-" and "pocztowy"; "e-mail" stays whole, having one letter
    // before the hyphen, and so does "2-3", since digits are no letters here. The second
    // alternative covers chains of single letters: "a-b-c-d" becomes "a-b-" and "c-d".
    bool before = (k >= 2 && is_letter(at(k - 2)) && is_letter(at(k - 1))) ||
                  (k >= 3 && is_letter(at(k - 3)) && at(k - 2) == U'-' && is_letter(at(k - 1)));
    bool after = is_letter(at(k + 1)) && (is_letter(at(k + 2)) || (at(k + 2) == U'-' && is_letter(at(k + 3))));
    if (before && after) {
      chunks.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) chunks.push_back(std::move(word));
  return chunks;
}

// Widths are counted on char32_t, so a Polish letter of two bytes fills one column; each line goes
// back to UTF-8 when it is done.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::u32string norm;
  for (char32_t c : decode_utf8_lossy(strip(text))) {
    if (is_space(c)) {
      if (norm.empty() || norm.back() != U' ') norm.push_back(U' ');
    } else {
      norm.push_back(c);
    }
  }
  std::vector<std::u32string> chunks = chunks_of(norm);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < chunks.size()) {
    std::u32string line;
    // A blank that falls at a break is dropped, so that the next line does not start with it.
    if (chunks[i] == U" " && !lines.empty()) ++i;
    while (i < chunks.size() && line.size() + chunks[i].size() <= width) line += chunks[i++];
    // Only a chunk longer than a whole line is cut; a shorter one that does not fit here waits for
    // the next line. At width 10 a word of 25 comes out as 10, 10 and 5.
    if (i < chunks.size() && chunks[i].size() > width) {
      std::size_t space_left = width > line.size() ? width - line.size() : 1;
      line += chunks[i].substr(0, space_left);
      chunks[i].erase(0, space_left);
    }
    if (!line.empty() && line.back() == U' ') line.pop_back();
    if (!line.empty()) lines.push_back(encode_utf8(line));
  }
  return lines;
}

// Usage parts joined into lines of at most kWidth characters, the first behind `prefix`.
std::vector<std::string> usage_lines(const std::vector<std::string>& parts, const std::string& indent,
                                     const std::string* prefix) {
  std::vector<std::string> lines;
  std::string line;
  bool empty = true;
  // One less, since each part is counted with a blank in front and the first has none: behind an
  // indent of 8, a part of 4 ends at 7 + 5 = 12.
  std::size_t len = (prefix ? cp_len(*prefix) : indent.size()) - 1;
  for (const auto& part : parts) {
    // An empty line takes its part whatever the length, so a part wider than kWidth gets a line to
    // itself and is not cut.
    if (len + 1 + cp_len(part) > kWidth && !empty) {
      lines.push_back(indent + line);
      line.clear();
      empty = true;
      len = indent.size() - 1;
    }
    if (!empty) line += ' ';
    line += part;
    empty = false;
    len += cp_len(part) + 1;
  }
  if (!empty) lines.push_back(indent + line);
  // The caller puts the prefix itself in front of the first line, so the indent there has to go.
  if (prefix && !lines.empty()) lines[0].erase(0, indent.size());
  return lines;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty: it would match without end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

bool takes_value(OptionKind k) { return k == OptionKind::Text || k == OptionKind::Integer || k == OptionKind::Choice; }

}  // namespace

// --- values ------------------------------------------------------------------------------------

void OptionValues::set(const std::string& dest, Value v) { values_[dest] = std::move(v); }

// parse files no value for Help and Version options, so their destinations count as unknown here.
const OptionValues::Value& OptionValues::get(std::string_view dest) const {
  auto it = values_.find(dest);
  if (it == values_.end()) throw std::logic_error("unknown option destination: " + std::string(dest));
  return it->second;
}

// An option not given and without a default holds monostate. A flag holds a bool from the start of
// parse, so this is true for it even when it was not given.
bool OptionValues::has(std::string_view dest) const { return !std::holds_alternative<std::monostate>(get(dest)); }

std::optional<std::string> OptionValues::text(std::string_view dest) const {
  const Value& v = get(dest);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  throw std::logic_error("option destination is not text: " + std::string(dest));
}

bool OptionValues::flag(std::string_view dest) const {
  if (auto* b = std::get_if<bool>(&get(dest))) return *b;
  throw std::logic_error("option destination is not a flag: " + std::string(dest));
}

std::optional<long long> OptionValues::integer(std::string_view dest) const {
  const Value& v = get(dest);
  if (auto* n = std::get_if<long long>(&v)) return *n;
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  throw std::logic_error("option destination is not an integer: " + std::string(dest));
}

// --- parser ------------------------------------------------------------------------------------

struct OptionParser::Match {
  std::size_t index = 0;
  // The name as declared, also when only a prefix of it was typed.
  std::string name;
  // The text after "=" or right behind a short name. "--out=" gives an empty text and "--out"
  // none, a difference that parse relies on.
  std::optional<std::string> explicit_value;
};

OptionParser::OptionParser(std::string_view argv0, std::vector<OptionSpec> specs)
    : prog_(std::filesystem::path(std::string(argv0)).filename().string()) {
  // Help goes in ahead of the caller's specs, so it heads the list and the options section is
  // never empty.
  specs_.push_back({.names = {"-h", "--help"}, .kind = OptionKind::Help, .help = "pokazuje tę pomoc i kończy"});
  for (auto& s : specs) specs_.push_back(std::move(s));
  for (auto& s : specs_) {
    if (s.dest.empty()) {
      std::string_view from = s.names.empty() ? "" : s.names[0];
      // The first long name decides the destination: {"-o", "--out-dir"} is filed under out_dir.
      for (const auto& n : s.names)
        if (n.rfind("--", 0) == 0) {
          from = n;
          break;
        }
      std::string dest(from.substr(
          from.find_first_not_of('-') == std::string_view::npos ? from.size() : from.find_first_not_of('-')));
      for (char& c : dest)
        if (c == '-') c = '_';
      s.dest = dest;
    }
    if (s.dest.empty()) throw std::logic_error("option without a destination");
    if (s.kind == OptionKind::Version && s.help.empty()) s.help = "pokazuje wersję programu i kończy";
    // parse stores a positional as it stands, without the checks made for Integer and Choice, so
    // no other kind may be declared.
    if (s.names.empty() && s.kind != OptionKind::Text) throw std::logic_error("a positional takes one text");
  }
}

// A metavar wins; otherwise a Choice shows as "{a,b}", an option filed under out_dir as OUT_DIR,
// and a positional by its destination as written.
std::string OptionParser::value_name(const OptionSpec& s) const {
  if (!s.metavar.empty()) return s.metavar;
  if (s.kind == OptionKind::Choice) return "{" + join(s.choices, ",") + "}";
  return s.names.empty() ? s.dest : to_upper(s.dest);
}

std::string OptionParser::invocation(const OptionSpec& s) const {
  if (s.names.empty()) return value_name(s);
  if (!takes_value(s.kind)) return join(s.names, ", ");
  std::vector<std::string> forms;
  for (const auto& n : s.names) forms.push_back(n + " " + value_name(s));
  return join(forms, ", ");
}

std::string OptionParser::format_usage() const {
  static const std::string kPrefix = "użycie: ";
  // "ż" is two bytes in UTF-8, so size() would make this prefix 9 columns wide instead of 8.
  const std::size_t prefix_len = cp_len(kPrefix);
  std::vector<std::string> opt_parts, pos_parts;
  for (const auto& s : specs_) {
    if (s.names.empty()) {
      pos_parts.push_back(value_name(s));
    } else {
      std::string part = s.names[0];
      if (takes_value(s.kind)) part += " " + value_name(s);
      opt_parts.push_back("[" + part + "]");
    }
  }
  std::vector<std::string> all{prog_};
  all.insert(all.end(), opt_parts.begin(), opt_parts.end());
  all.insert(all.end(), pos_parts.begin(), pos_parts.end());
  std::string usage = join(all, " ");
  if (prefix_len + cp_len(usage) > kWidth) {
    std::vector<std::string> lines;
    // Parts are aligned behind the program's name while prefix and name fill at most three
    // quarters of the width: 4 * (8 + 50) = 232 is within 3 * 78 = 234, so a name of up to 50
    // characters qualifies. A longer one gets a line to itself.
    if (4 * (prefix_len + cp_len(prog_)) <= 3 * kWidth) {
      std::string indent(prefix_len + cp_len(prog_) + 1, ' ');
      std::vector<std::string> first{prog_};
      first.insert(first.end(), opt_parts.begin(), opt_parts.end());
      lines = usage_lines(first, indent, &kPrefix);
      for (auto& l : usage_lines(pos_parts, indent, nullptr)) lines.push_back(std::move(l));
    } else {
      std::string indent(prefix_len, ' ');
      std::vector<std::string> parts = opt_parts;
      parts.insert(parts.end(), pos_parts.begin(), pos_parts.end());
      lines = usage_lines(parts, indent, nullptr);
      // Options and positionals share a line if all of them fit in one; otherwise the positionals
      // start on a new line.
      if (lines.size() > 1) {
        lines = usage_lines(opt_parts, indent, nullptr);
        for (auto& l : usage_lines(pos_parts, indent, nullptr)) lines.push_back(std::move(l));
      }
      lines.insert(lines.begin(), prog_);
    }
    usage = join(lines, "\n");
  }
  return kPrefix + usage + "\n";
}

std::string OptionParser::format_help() const {
  std::size_t longest = 0;
  for (const auto& s : specs_) longest = std::max(longest, cp_len(invocation(s)) + kIndent);
  // longest already counts kIndent, so 2 more keep two blanks between the longest head and its
  // help.
  const std::size_t help_position = std::min(longest + 2, kMaxHelpPosition);
  const std::size_t help_width = std::max<std::size_t>(kWidth - help_position, 11);
  const std::size_t action_width = help_position - kIndent - 2;

  auto item = [&](const OptionSpec& s) {
    std::string head = invocation(s);
    std::string out(kIndent, ' ');
    if (s.help.empty()) return out + head + "\n";
    std::vector<std::string> lines = wrap(s.help, help_width);
    // With the help at column 24 a head of up to 20 characters shares its line: "-h, --help" takes
    // 2 + 10, and 12 blanks fill up to 24. A longer head pushes its help to the next line.
    if (cp_len(head) <= action_width) {
      out += head + std::string(action_width - cp_len(head) + 2, ' ');
    } else {
      out += head + "\n" + std::string(help_position, ' ');
    }
    out += lines.empty() ? "" : lines[0];
    out += "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) out += std::string(help_position, ' ') + lines[i] + "\n";
    return out;
  };

  std::string positionals, options;
  for (const auto& s : specs_) (s.names.empty() ? positionals : options) += item(s);
  std::string out = format_usage() + "\n";
  if (!positionals.empty()) out += "argumenty pozycyjne:\n" + positionals + "\n";
  out += "opcje:\n" + options;
  return out;
}

ParseExit OptionParser::error(const std::string& message) const {
  return {2, "", format_usage() + prog_ + ": błąd: " + message + "\n"};
}

std::vector<OptionParser::Match> OptionParser::classify(const std::string& arg) const {
  std::vector<Match> matches;
  auto exact = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < specs_.size(); ++i)
      for (const auto& n : specs_[i].names)
        if (n == name) return i;
    return std::nullopt;
  };
  // A full name wins before prefixes are tried, so "--out" is not ambiguous beside "--output".
  if (auto i = exact(arg)) return {{*i, arg, std::nullopt}};
  // A lone dash names no option; leaving here also makes sure that arg[1] exists below.
  if (arg.size() == 1) return {};
  // The cut is at the first "=", so "--out=a=b" carries the value "a=b".
  std::size_t eq = arg.find('=');
  if (eq != std::string::npos)
    if (auto i = exact(std::string_view(arg).substr(0, eq))) return {{*i, arg.substr(0, eq), arg.substr(eq + 1)}};

  // A long option may be shortened: each declared name that starts with the typed text is a match,
  // and parse decides whether they belong to one option.
  if (arg[1] == '-') {
    std::string prefix = arg.substr(0, eq);
    std::optional<std::string> value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    for (std::size_t i = 0; i < specs_.size(); ++i)
      for (const auto& n : specs_[i].names)
        if (n.rfind(prefix, 0) == 0) matches.push_back({i, n, value});
  } else {
    // "-ofile" is -o with "file" attached, but it may also be the start of a longer single-dash
    // name, which then gives a second match.
    std::string short_name = arg.substr(0, 2);
    for (std::size_t i = 0; i < specs_.size(); ++i)
      for (const auto& n : specs_[i].names) {
        if (n == short_name)
          matches.push_back({i, n, arg.substr(2)});
        else if (n.rfind(arg, 0) == 0)
          matches.push_back({i, n, std::nullopt});
      }
  }
  return matches;
}

ParseResult OptionParser::parse(const std::vector<std::string>& args) const {
  enum class Kind { Positional, Option, Unknown, EndOfOptions };
  struct Token {
    Kind kind;
    std::string text;
    Match match;
  };

  // Every argument is classified before any is used, so an ambiguous prefix fails the whole line.
  std::vector<Token> tokens;
  bool options_ended = false;
  for (const auto& arg : args) {
    // Behind "--" even "--help" is a positional.
    if (options_ended || arg.empty() || arg[0] != '-') {
      tokens.push_back({Kind::Positional, arg, {}});
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      // The mark stays in the list, so an option that needs a value does not reach across it:
      // "--out -- file" fails for want of one.
      tokens.push_back({Kind::EndOfOptions, arg, {}});
      continue;
    }
    std::vector<Match> matches = classify(arg);
    bool one_option = !matches.empty();
    // Several names of one option may share the typed prefix; they carry the same index, so that
    // is not ambiguous.
    for (const auto& m : matches) one_option = one_option && m.index == matches[0].index;
    if (one_option) {
      tokens.push_back({Kind::Option, arg, matches[0]});
    } else if (!matches.empty()) {
      std::vector<std::string> names;
      names.reserve(matches.size());
      for (const auto& m : matches) names.push_back(m.name);
      // A long option's value is no part of the name that failed to match.
      const std::string shown = arg[1] == '-' ? arg.substr(0, arg.find('=')) : arg;
      return {{}, error("niejednoznaczna opcja: " + escaped(shown) + " (pasuje: " + join(names, ", ") + ")")};
    } else if (arg == "-" || is_negative_number(arg) || arg.find(' ') != std::string::npos) {
      // Reached only when no option name matched: "-", "-5" and "-a b" are then plain values, so a
      // negative number can follow an Integer option.
      tokens.push_back({Kind::Positional, arg, {}});
    } else {
      tokens.push_back({Kind::Unknown, arg, {}});
    }
  }

  ParseResult result;
  std::vector<std::size_t> positionals;
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    const OptionSpec& s = specs_[i];
    if (s.names.empty()) positionals.push_back(i);
    // Defaults go in before any token is used, so that the getters also find a destination that
    // the command line never mentioned; a value without a default is stored as monostate.
    switch (s.kind) {
      case OptionKind::Flag:
        result.values.set(s.dest, false);
        break;
      case OptionKind::Integer:
        result.values.set(s.dest, s.default_int ? OptionValues::Value(*s.default_int) : OptionValues::Value());
        break;
      case OptionKind::Text:
      case OptionKind::Choice:
        result.values.set(s.dest, s.default_text ? OptionValues::Value(*s.default_text) : OptionValues::Value());
        break;
      default:
        break;
    }
  }

  std::size_t next_positional = 0;
  std::vector<std::string> unknown, extras;
  auto fail = [&](const std::string& message) {
    result.exit = error(message);
    return result;
  };
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    Token& tok = tokens[t];
    if (tok.kind == Kind::EndOfOptions) continue;
    // Unknown options and surplus positionals are gathered for one message at the end, so a
    // "--help" later in the line still prints its text.
    if (tok.kind == Kind::Unknown) {
      unknown.push_back(escaped(tok.text));
      continue;
    }
    if (tok.kind == Kind::Positional) {
      if (next_positional < positionals.size())
        result.values.set(specs_[positionals[next_positional++]].dest, tok.text);
      else
        extras.push_back(terravid::quoted(tok.text));
      continue;
    }
    Match m = tok.match;
    // Short flags may be joined: "-hx" is -h followed by -x.
    std::vector<std::size_t> flags;
    // Each turn takes an option without a value but with text attached, and makes the first letter
    // of that text the next option: "-vofile" gives -v, then -o with "file" if -o takes a value. A
    // long name has no joined letters, so "--verbose=1" fails when --verbose is a flag.
    while (!takes_value(specs_[m.index].kind) && m.explicit_value) {
      const std::string option = "opcja " + join(specs_[m.index].names, "/");
      std::string next = is_single_dash(m.name) && !m.explicit_value->empty()
                             ? std::string(1, m.name[0]) + (*m.explicit_value)[0]
                             : std::string();
      std::optional<std::size_t> joined;
      for (std::size_t i = 0; i < specs_.size() && !next.empty(); ++i)
        for (const auto& n : specs_[i].names)
          if (n == next) joined = i;
      if (!joined) return fail(option + " nie przyjmuje wartości (podano " + terravid::quoted(*m.explicit_value) + ")");
      flags.push_back(m.index);
      std::string rest = m.explicit_value->substr(1);
      m = {*joined, next, rest.empty() ? std::nullopt : std::optional<std::string>(rest)};
    }
    // The loop above passed over options that take no value, so only this last one can use the
    // explicit_value left in m.
    flags.push_back(m.index);
    for (std::size_t index : flags) {
      const OptionSpec& s = specs_[index];
      const std::string option = "opcja " + join(s.names, "/");
      // Help and version end the parse at once: missing positionals and unknown options gathered
      // so far go unreported.
      if (s.kind == OptionKind::Help) {
        result.exit = ParseExit{0, format_help(), ""};
        return result;
      }
      if (s.kind == OptionKind::Version) {
        result.exit = ParseExit{0, replace_all(s.version, "%(prog)s", prog_) + "\n", ""};
        return result;
      }
      if (s.kind == OptionKind::Flag) {
        result.values.set(s.dest, true);
        continue;
      }
      std::string value;
      // Presence counts, not content: "--out=" stores an empty text and leaves the next argument
      // alone.
      if (m.explicit_value) {
        value = *m.explicit_value;
      } else if (t + 1 < tokens.size() && tokens[t + 1].kind == Kind::Positional) {
        // Steps over the token as well, or the loop would read it again as a positional.
        value = tokens[++t].text;
      } else {
        return fail(option + " wymaga wartości");
      }
      if (s.kind == OptionKind::Integer) {
        // parse_int holds numbers beyond long long at its ends, so such a number is accepted here
        // and not refused.
        auto n = parse_int(value);
        if (!n) return fail(option + ": nieprawidłowa liczba całkowita: " + terravid::quoted(value));
        result.values.set(s.dest, *n);
      } else if (s.kind == OptionKind::Choice) {
        if (std::find(s.choices.begin(), s.choices.end(), value) == s.choices.end())
          return fail(option + ": nieprawidłowy wybór: " + terravid::quoted(value) +
                      ", dozwolone: " + join(s.choices, ", "));
        result.values.set(s.dest, value);
      } else {
        result.values.set(s.dest, value);
      }
    }
  }

  // Missing positionals are reported alone, ahead of unknown options; surplus ones cannot occur
  // together with them.
  if (next_positional < positionals.size()) {
    std::vector<std::string> missing;
    for (std::size_t i = next_positional; i < positionals.size(); ++i)
      missing.push_back(value_name(specs_[positionals[i]]));
    return fail((missing.size() == 1 ? "wymagany argument: " : "wymagane argumenty: ") + join(missing, ", "));
  }
  std::vector<std::string> problems;
  if (!unknown.empty())
    problems.push_back((unknown.size() == 1 ? "nieznana opcja: " : "nieznane opcje: ") + join(unknown, ", "));
  if (!extras.empty())
    problems.push_back((extras.size() == 1 ? "nadmiarowy argument: " : "nadmiarowe argumenty: ") + join(extras, ", "));
  if (!problems.empty()) return fail(join(problems, "; "));
  return result;
}

ParseResult OptionParser::parse(int argc, const char* const* argv) const {
  std::vector<std::string> args;
  // The loop starts at 1 because argv[0] is the program's name, which the constructor takes on its
  // own.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse(args);
}

int write_exit(const ParseExit& e, std::ostream& out, std::ostream& err) {
  out << e.out;
  err << e.err;
  // Flushed before the status goes back, so the texts are out even if the caller ends the process
  // without flushing.
  out.flush();
  err.flush();
  return e.status;
}

}  // namespace terravid
