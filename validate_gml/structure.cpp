/*
 * Reads a GML file as a stream of SAX events, gathers identifiers, links, parcels and geometries
 * in one Scan, and turns its counters into Polish findings. Start and end tags drive the Scan's
 * depth and its stack of open parcels, while text is collected only for the few elements whose
 * value matters. A link can point forward to an object not yet read, so links are compared with
 * identifiers after the whole file has been parsed. A syntax error discards the counters.
 */
#include "validate_gml/structure.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "terravid/base/regex.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml.hpp"
#include "validate_gml/strict_parse.hpp"

namespace terravid {

namespace {

// A GUID as 128 bits: a county export holds millions of them.
using Guid = std::array<std::uint64_t, 2>;

// Packs the hex digits four bits at a time, the first 16 into one half and the rest into the
// other. The digits 1 and A, for example, give (1 << 4) | 10 = 26. Letters are counted from 'A',
// so find_guid has to give them in upper case.
std::optional<Guid> guid_in(std::string_view text) {
  auto g = find_guid(text);
  if (!g) return std::nullopt;
  Guid out{0, 0};
  int digit = 0;
  for (char c : *g) {
    if (c == '-') continue;
    std::uint64_t v = c <= '9' ? c - '0' : c - 'A' + 10;
    std::uint64_t& half = out[digit < 16 ? 0 : 1];
    half = (half << 4) | v;
    ++digit;
  }
  return out;
}

// Element names that matter here, by lower-case local name.
enum class Kind { other, lokalnyid, iddzialki, poleewidencyjne, point_list, geometry, dzialka };

Kind kind_of(std::string_view lower) {
  static const std::unordered_map<std::string_view, Kind> kKinds{
      {"lokalnyid", Kind::lokalnyid}, {"iddzialki", Kind::iddzialki},   {"poleewidencyjne", Kind::poleewidencyjne},
      {"pos", Kind::point_list},      {"poslist", Kind::point_list},    {"polygon", Kind::geometry},
      {"linestring", Kind::geometry}, {"point", Kind::geometry},        {"surface", Kind::geometry},
      {"curve", Kind::geometry},      {"multisurface", Kind::geometry}, {"egb_dzialkaewidencyjna", Kind::dzialka},
  };
  auto it = kKinds.find(lower);
  return it == kKinds.end() ? Kind::other : it->second;
}

std::string_view chars(const xmlChar* s) { return std::string_view(reinterpret_cast<const char*>(s)); }

// The first attribute (in document order) whose local name is `lower`, as SAX2 hands them over.
std::optional<std::string_view> sax_attr(int nb, const xmlChar** attrs, std::string_view lower) {
  for (int i = 0; i < nb; ++i) {
    // SAX2 gives five pointers per attribute: local name, prefix, namespace, value start and value
    // end. The value has no terminating zero, so its length comes from the last two.
    const xmlChar** a = attrs + 5 * static_cast<std::ptrdiff_t>(i);
    if (iequals(raw_local_name(chars(a[0])), lower))
      return std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
  }
  return std::nullopt;
}

// What has been met so far inside one parcel element; end() judges it when that element closes.
struct OpenParcel {
  long depth = 0;
  bool id_seen = false;  // a non-empty idDzialki has been met
  bool id_ok = false;
  bool pole = false;
  bool geom = false;
};

struct Scan {
  SafeXmlParser* parser = nullptr;
  SyntaxWatch watch;
  long depth = 0;
  std::unordered_map<std::string, Kind, StringViewHash, std::equal_to<>> kinds;  // by raw local name

  // The element whose text (before its first child) is being collected.
  Kind pending = Kind::other;
  std::string text;

  std::vector<OpenParcel> parcels;
  std::vector<Guid> ids;
  std::vector<Guid> refs;
  long total_ref = 0, n_dz = 0, n_dz_bad_id = 0, n_dz_no_pole = 0, n_dz_no_geom = 0, n_geom = 0, n_geom_no_srs = 0;

  Kind kind(std::string_view raw) {
    auto it = kinds.find(raw);
    // Each distinct spelling is lower-cased and classified once, then found directly.
    if (it == kinds.end()) it = kinds.emplace(std::string(raw), kind_of(to_lower(raw))).first;
    return it->second;
  }

  // Runs wherever the collected text ends. Clearing pending first makes later calls for the same
  // element do nothing, so text after its first child is ignored.
  void finish_text() {
    if (pending == Kind::other) return;
    Kind k = pending;
    pending = Kind::other;
    if (text.empty()) return;
    if (k == Kind::lokalnyid) {
      if (auto g = guid_in(text)) ids.push_back(*g);
    } else if (k == Kind::iddzialki) {
      static const Regex kIdDz(R"(^\d{6}_\d+\.\w+(\.AR[_-]?\w+)?\..+$)");
      std::optional<bool> ok;
      // The first non-empty value decides for every open parcel still without one, and the pattern
      // runs at most once per value. 141201_1.0001.12/3 passes; 141201_1.0001 fails, as nothing
      // follows its second part.
      for (OpenParcel& p : parcels) {
        if (p.id_seen) continue;
        if (!ok) ok = kIdDz.search(strip(text)).has_value();
        p.id_seen = true;
        p.id_ok = *ok;
      }
    } else if (k == Kind::poleewidencyjne) {
      for (OpenParcel& p : parcels) p.pole = true;
    }
  }

  void start(std::string_view raw, int nb_attrs, const xmlChar** attrs) {
    // The parent's text has to be settled before begin_text clears the shared buffer.
    finish_text();
    ++depth;
    if (auto id = sax_attr(nb_attrs, attrs, "id"); id && !id->empty())
      if (auto g = guid_in(*id)) ids.push_back(*g);
    if (auto href = sax_attr(nb_attrs, attrs, "href"); href && !href->empty()) {
      // Links without a GUID count towards the total but are not compared with the identifiers.
      ++total_ref;
      if (auto g = guid_in(*href)) refs.push_back(*g);
    }
    Kind k = kind(raw);
    switch (k) {
      case Kind::lokalnyid:
        begin_text(k);
        break;
      case Kind::iddzialki:
      case Kind::poleewidencyjne:
        if (!parcels.empty()) begin_text(k);
        break;
      case Kind::point_list:
        // The coordinates are not read: the element's presence is enough, for every open parcel.
        for (OpenParcel& p : parcels) p.geom = true;
        break;
      case Kind::geometry: {
        // Each geometry element is judged by itself; a nested one does not inherit srsName from
        // the outer one.
        ++n_geom;
        auto srs = sax_attr(nb_attrs, attrs, "srsname");
        if (!srs || srs->empty()) ++n_geom_no_srs;
        break;
      }
      case Kind::dzialka:
        ++n_dz;
        parcels.push_back(OpenParcel{depth});
        break;
      case Kind::other:
        break;
    }
  }

  void begin_text(Kind k) {
    pending = k;
    text.clear();
  }

  void end() {
    finish_text();
    // start() raised depth before storing it in the parcel, so the match must be tested before
    // depth drops.
    if (!parcels.empty() && parcels.back().depth == depth) {
      const OpenParcel& p = parcels.back();
      // A missing identifier and a malformed one land in the same counter.
      n_dz_bad_id += !(p.id_seen && p.id_ok);
      n_dz_no_pole += !p.pole;
      n_dz_no_geom += !p.geom;
      parcels.pop_back();
    }
    --depth;
  }

  // Makes `ids` distinct and counts the links to GUIDs that are not among them.
  long external_refs() {
    // Sorting serves both unique and binary_search. Repeated links count separately: with ids A,
    // B, A and refs A, C, C, ids shrinks to two and the result is 2.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    long ext = 0;
    for (const Guid& g : refs) ext += !std::binary_search(ids.begin(), ids.end(), g);
    return ext;
  }
};

Scan& scan(void* ctx) { return *static_cast<Scan*>(SafeXmlParser::from_context(ctx)->user()); }

void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
              int nb_attributes, int, const xmlChar** attributes) {
  Scan& s = scan(ctx);
  if (s.watch.tripped(*s.parser)) return;
  s.start(raw_local_name(chars(localname)), nb_attributes, attributes);
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  Scan& s = scan(ctx);
  if (s.watch.tripped(*s.parser)) return;
  s.end();
}

void on_text(void* ctx, const xmlChar* ch, int len) {
  Scan& s = scan(ctx);
  // The parser may deliver one value in several pieces, so they are appended.
  if (s.pending != Kind::other) s.text.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
}

// A comment, an instruction or an entity reference is a child node: the text before it is complete.
void on_comment(void* ctx, const xmlChar*) { scan(ctx).finish_text(); }
void on_pi(void* ctx, const xmlChar*, const xmlChar*) { scan(ctx).finish_text(); }
void on_reference(void* ctx, const xmlChar*) { scan(ctx).finish_text(); }

std::string count_of(long part, long all) { return std::to_string(part) + "/" + std::to_string(all); }

}  // namespace

StructuralReport validate_lite(const std::filesystem::path& gml_path) {
  xmlSAXHandler sax = streaming_sax();
  sax.startElementNs = &on_start;
  sax.endElementNs = &on_end;
  sax.characters = &on_text;
  sax.ignorableWhitespace = &on_text;
  sax.cdataBlock = &on_text;
  sax.comment = &on_comment;
  sax.processingInstruction = &on_pi;
  sax.reference = &on_reference;
  Scan s;
  SafeXmlParser parser(0, &sax, &s);
  // The callbacks dereference s.parser, so it must be set before parsing starts.
  s.parser = &parser;
  parser.parse_file(gml_path);

  StructuralReport r;
  if (auto err = first_syntax_error(parser)) {
    std::string line = err->line > 0 ? std::to_string(err->line) : "?";
    r.errors.push_back("XML niepoprawny składniowo (linia " + line + "): " + err->message);
    return r;
  }
  // Has to run before the info line is built, which takes the number of unique identifiers from
  // the size of ids.
  long ext = s.external_refs();
  if (ext)
    r.warnings.push_back("Referencje xlink wskazujące poza plik: " + count_of(ext, s.total_ref) +
                         " (typowe dla eksportu-podzbioru; w pełnym eksporcie powinno być 0).");
  if (s.n_dz_bad_id)
    r.warnings.push_back("Działki z nietypowym/brakującym idDzialki: " + count_of(s.n_dz_bad_id, s.n_dz) + ".");
  if (s.n_dz_no_pole) r.errors.push_back("Działki bez poleEwidencyjne: " + count_of(s.n_dz_no_pole, s.n_dz) + ".");
  if (s.n_dz_no_geom) r.warnings.push_back("Działki bez geometrii: " + count_of(s.n_dz_no_geom, s.n_dz) + ".");
  if (s.n_geom_no_srs)
    r.warnings.push_back("Obiekty geometryczne bez atrybutu srsName: " + count_of(s.n_geom_no_srs, s.n_geom) +
                         " (schemat EGiB wymaga srsName na geometrii).");
  r.info.push_back("Działek: " + std::to_string(s.n_dz) + "; obiektów geometrycznych: " + std::to_string(s.n_geom) +
                   "; unikalnych identyfikatorów: " + std::to_string(s.ids.size()) +
                   "; referencji xlink: " + std::to_string(s.total_ref) + ".");
  return r;
}

}  // namespace terravid
