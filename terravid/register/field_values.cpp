#include "terravid/register/field_values.hpp"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "terravid/base/error.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

namespace {

bool is_sheet(std::string_view seg) {
  return seg.size() >= 2 && (seg[0] == 'A' || seg[0] == 'a') && (seg[1] == 'R' || seg[1] == 'r');
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out.push_back('.');
    out.append(parts[i]);
  }
  return out;
}

// A plain decimal token (the usual coordinate) that from_chars reads whole has the value parse_float gives
// it: both take the same digits, point and exponent. Anything else goes the full way.
std::optional<double> plain_decimal(std::string_view v) {
  for (char c : v)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
  double x = 0.0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x, std::chars_format::general);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return x;
}

double coordinate(std::string_view v, Node n) {
  auto x = plain_decimal(v);
  if (!x) x = parse_float(v);
  // NaN would pass every later comparison unnoticed; infinity shows as an infinite jump.
  if (!x || std::isnan(*x))
    throw CoordinateError("Nieprawidłowa współrzędna w linii " + std::to_string(line_of(n)) + ": " + quoted(v));
  return *x;
}

}  // namespace

ParcelIdParts split_iddzialki(const std::optional<std::string_view>& idd) {
  ParcelIdParts out;
  if (!idd || idd->empty()) return out;
  std::string_view s = strip(*idd);
  std::vector<std::string_view> seg;
  for (std::size_t start = 0;;) {
    std::size_t dot = s.find('.', start);
    seg.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  out.je = std::string(seg[0]);
  if (seg.size() >= 2) out.obreb = std::string(seg[1]);
  if (seg.size() >= 3) {
    if (is_sheet(seg[2])) {
      out.arkusz = std::string(seg[2]);
      if (seg.size() >= 4) out.nr = join(seg, 3);
    } else {
      out.nr = join(seg, 2);
    }
  }
  return out;
}

Area to_m2(const std::optional<std::string_view>& val, const std::optional<std::string_view>& uom) {
  if (!val) return std::nullopt;
  std::string text(*val);
  for (char& c : text)
    if (c == ',') c = '.';
  auto v = parse_float(text);
  // A non-finite area would stop every later sum and print; treat it as not given.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  if (uom && !uom->empty() && to_lower(*uom).find("ha") != std::string::npos) return *v * 10000.0;
  return *v;
}

void add_points(Node n, Outline& pts) {
  if (!is_element(n)) return;
  bool is_pos = has_lname(n, "pos");
  if (!is_pos && !has_lname(n, "poslist")) return;
  std::string buf;
  auto text = text_view(n, buf);
  if (!text || text->empty()) return;
  auto v = split_ws(*text);
  if (is_pos) {
    if (v.size() >= 2) pts.emplace_back(coordinate(v[0], n), coordinate(v[1], n));
    return;
  }
  std::size_t dim = 2;
  if (auto d = attr(n, "srsDimension"); d && !d->empty()) {
    auto k = parse_int(*d);
    if (k && *k > 2) dim = static_cast<std::size_t>(*k);
  }
  pts.reserve(pts.size() + v.size() / dim);
  for (std::size_t i = 0; i + dim <= v.size(); i += dim) pts.emplace_back(coordinate(v[i], n), coordinate(v[i + 1], n));
}

Outline poslist(Node el) {
  Outline pts;
  for_each_in_subtree(el, [&](Node n) { add_points(n, pts); });
  return pts;
}

}  // namespace terravid
