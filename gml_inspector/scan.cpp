/*
 * Reads a GML file as a stream of SAX events and turns them into counts, samples, link targets and
 * parcel anomalies. start() opens a frame per element and pushes objects of interest on their own
 * stacks; text_complete() judges an element's text once, at its first child or its end, for the
 * objects open around it; end() pops the same stacks. Links are held as GUID ids, since the object
 * they name may come later, and become type names in finish(). That call therefore follows the
 * parse and is made once, because it moves the gathered records out.
 */
#include "gml_inspector/scan.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "terravid/base/io_error.hpp"
#include "terravid/base/regex.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml.hpp"

namespace gml_inspector {

// Sorts a copy by falling count; the stable sort leaves equal counts in their old order, so a:1,
// b:3, c:1 becomes b, a, c.
Counter most_common(const Counter& c) {
  Counter out = c;
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// A linear search by exact name; a type that was not met counts 0. The stored names are
// lower-case, so `type` has to be too.
long long Statistics::count(std::string_view type) const {
  for (const auto& [name, n] : type_counts)
    if (name == type) return n;
  return 0;
}

namespace {

constexpr std::string_view kXlinkNs = "http://www.w3.org/1999/xlink";

// Names the pass looks for, interned first so their ids are these values.
enum Known : int {
  kLokalnyId,
  kIdDzialki,
  kPoleEwidencyjne,
  kPowierzchnia,
  kPos,
  kPierwszeImie,
  kDzialka,
  kKlasouzytek,
  kOsoba,
  kIdentyfikator,
  kJrg,
  kAdres,
  kNumerKw,
  kNumerKsiegi,
  kNumerPorzadkowy,
  kNazwaUlicy,
  kNazwaMiejscowosci,
  // Sizes kKnownNames; start() also uses it to tell the known ids, which lie below it, from those
  // of names met in the file.
  kKnownCount
};

// Must follow the order of Known, in lower case and without duplicates: a repeated name would take
// no new id, and the ids after it would no longer match the enumerators.
constexpr std::array<std::string_view, kKnownCount> kKnownNames = {"lokalnyid",
                                                                   "iddzialki",
                                                                   "poleewidencyjne",
                                                                   "powierzchnia",
                                                                   "pos",
                                                                   "pierwszeimie",
                                                                   "egb_dzialkaewidencyjna",
                                                                   "egb_klasouzytek",
                                                                   "egb_osobafizyczna",
                                                                   "egb_identyfikatoriip",
                                                                   "egb_jednostkarejestrowagruntow",
                                                                   "egb_adresnieruchomosci",
                                                                   "numerkw",
                                                                   "numerksiegiwieczystej",
                                                                   "numerporzadkowy",
                                                                   "nazwaulicy",
                                                                   "nazwamiejscowosci"};

// What the pass asks about a name, worked out once when the name is interned, so that start() and
// text_complete() compare no strings. Links and values under a `meta` name are not counted as
// fields.
struct NameInfo {
  std::string name;
  bool egb = false;
  bool key = false;
  bool meta = false;
};

// The transparent hash, together with std::equal_to<>, lets find() take a string_view without
// building a std::string for it.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Lower-case local names by small ids; the spellings met in the file map to them without allocation.
class Names {
 public:
  // Has to run before a name of the file is interned: ids are handed out in sequence from 0, which
  // is what makes them equal to Known.
  Names() {
    for (auto n : kKnownNames) lower_id(std::string(n));
  }
  // Looks up the spelling as it stands and lowers it only on its first appearance.
  // "egb:EGB_KlasoUzytek" is cut after the colon and lowered to "egb_klasouzytek", which gives
  // kKlasouzytek; without a colon rfind() gives npos, npos + 1 wraps to 0 and the whole name is
  // kept.
  int id(std::string_view raw) {
    auto it = by_raw_.find(raw);
    if (it != by_raw_.end()) return it->second;
    // A name that the parser could not split keeps a prefix; the local name follows the last ":".
    int id = lower_id(terravid::to_lower(terravid::to_valid_utf8(raw.substr(raw.rfind(':') + 1))));
    by_raw_.emplace(std::string(raw), id);
    return id;
  }
  // The reference holds until a new name is interned, since that may move infos_.
  const NameInfo& info(int id) const { return infos_[static_cast<std::size_t>(id)]; }

 private:
  int lower_id(std::string lower) {
    auto it = by_lower_.find(lower);
    if (it != by_lower_.end()) return it->second;
    // The id is the position the new entry takes in infos_, so nothing may be removed from or
    // reordered in that vector.
    int id = static_cast<int>(infos_.size());
    NameInfo info;
    info.egb = lower.rfind("egb_", 0) == 0;
    info.key = is_key_type(lower);
    info.meta = is_meta_field(lower);
    info.name = lower;
    infos_.push_back(std::move(info));
    by_lower_.emplace(std::move(lower), id);
    return id;
  }
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> by_raw_;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> by_lower_;
  std::vector<NameInfo> infos_;
};

// A letter or digit of any script, or "_".
bool has_word_char(std::string_view s) {
  // Plain ASCII text is settled by this loop alone: "12a" is true at its first digit, "--" is
  // false. The regex runs just for a text with bytes from 0x80 up and no ASCII letter, digit or
  // "_".
  bool ascii = true;
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
    if (c >= 0x80) ascii = false;
  }
  if (ascii) return false;
  static const terravid::Regex kWordChar(R"(\w)");
  return kWordChar.search(s).has_value();
}

// An attribute value as SAX gives it, with the "&" that the parser leaves escaped as "&#38;" restored, as
// valid UTF-8.
std::string attribute_text(const xmlChar* begin, const xmlChar* end) {
  // The value is a range inside the parser's buffer with no terminating zero, so its length comes
  // from the two pointers.
  std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    // compare() stops at the end of `raw`, so a cut-off "&#3" is simply copied. "a&#38;b" becomes
    // "a&b".
    if (raw.compare(i, 5, "&#38;") == 0) {
      out += '&';
      i += 5;
    } else {
      out += raw[i++];
    }
  }
  terravid::make_valid_utf8(out);
  return out;
}

// The first sixteen hex digits stand in `hi`, the other sixteen in `lo`.
struct Guid {
  std::uint64_t hi = 0, lo = 0;
  bool operator==(const Guid&) const = default;
};

// Multiplying `lo` before the XOR keeps the halves from cancelling out: with a plain XOR each GUID
// whose halves are equal would hash to 0.
struct GuidHash {
  std::size_t operator()(const Guid& g) const {
    return static_cast<std::size_t>(g.hi ^ (g.lo * 0x9E3779B97F4A7C15ULL));
  }
};

// The first GUID of a text as 128 bits.
std::optional<Guid> guid_in(std::string_view text) {
  auto g = terravid::find_guid(text);
  if (!g) return std::nullopt;
  Guid out;
  int digits = 0;
  for (char c : *g) {
    if (c == '-') continue;
    // Relies on find_guid() giving upper-case digits: 'A' gives 10 and 'F' 15, while 'a' would
    // give 42 and spill into the neighbouring digits.
    unsigned v = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
    std::uint64_t& half = digits < 16 ? out.hi : out.lo;
    // Each digit moves the earlier ones up by four bits, so "1", "2" gives 0x1 and then 0x12.
    half = (half << 4) | v;
    ++digits;
  }
  return out;
}

// A link or value met in a key object, counted in the statistics of its type.
struct Update {
  // Chooses which of the other members count: `target` for a link, `value` and `unit` for a plain
  // value.
  bool link = false;
  int field = 0;
  std::uint32_t target = 0;  // GUID id + 1; 0 when the link holds no GUID
  std::string value;         // stripped
  std::optional<std::string> unit;
};

// The set refuses repeated samples, while rec.samples keeps them in the order in which they were
// met.
struct FieldAcc {
  FieldRecord rec;
  std::unordered_set<std::string> sample_set;
};

// `n` counts objects and `targets` counts links: one object with two links in the same field adds
// 1 to `n` and two entries to `targets`.
struct LinkAcc {
  long long n = 0;
  std::vector<std::uint32_t> targets;  // resolved to types once the whole file is read
};

// The vectors keep fields and links in the order first met, which finish() passes on; the maps
// give the position of a field in them.
struct TypeAcc {
  std::vector<std::pair<int, FieldAcc>> fields;
  std::unordered_map<int, std::size_t> field_index;
  std::vector<std::pair<int, LinkAcc>> links;
  std::unordered_map<int, std::size_t> link_index;

  // Finds the entry of `field` or appends an empty one. The index stored is items.size() before
  // the append, which is where the new entry lands. The reference is good until the next append to
  // the same vector.
  template <class T>
  static T& slot(std::vector<std::pair<int, T>>& items, std::unordered_map<int, std::size_t>& index, int field) {
    auto [it, fresh] = index.try_emplace(field, items.size());
    if (fresh) items.emplace_back(field, T{});
    return items[it->second].second;
  }
};

// The state of one open element. Frames are reused by later elements at the same depth, so start()
// has to reset what the previous one left.
struct Frame {
  int name = 0;
  bool want_text = false;
  bool child = false;  // a child element, comment or processing instruction was met
  bool done = false;   // the text before the first child is complete
  // The element has a non-empty href; its text is then not counted as a value.
  bool link = false;
  std::optional<std::string> uom;
  std::string text;
};

// An open key object. One nested in an object of its own type needs no ordering of its own: everything
// its walk meets, the enclosing object's walk met just before, in the same order.
struct KeyObject {
  int type = 0;
  std::size_t depth = 0;
  // The field ids already met in this object, so that a repeated field counts once.
  std::vector<int> seen;
};

// An open egb_ object waiting for its GUID. `depth` is its index in frames_, `seq` its place in
// document order, and `found` says that a lokalnyid text has been met inside it.
struct OpenEgb {
  std::size_t depth;
  int type;
  long long seq;
  bool found;
};

struct ParcelState {
  long long seq = 0;
  std::size_t depth = 0;
  // The first parcel to start in the file; its id alone decides arkusz_.
  bool first = false;
  std::optional<std::string> id;
  // Set by the first area text that is not empty, readable or not; later ones are ignored.
  bool area_seen = false;
  std::optional<double> area;
  std::optional<std::string> bad_area;
  std::vector<std::pair<long long, double>> uses;  // (land-use class, m²)
  OutlineSteps steps;
  // The first coordinate that could not be read. Once set, no further points are added to `steps`.
  std::optional<std::string> bad_coord;
};

class Scanner {
 public:
  explicit Scanner(const ScanOptions& options) : options_(options) {}

  // Callbacks left null by the memset are not called. The magic number is what makes libxml2 use
  // the namespace-aware callbacks. Text, ignorable white space and CDATA share on_chars(), so a
  // text split among them is joined again.
  static xmlSAXHandler handler() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.initialized = XML_SAX2_MAGIC;
    h.startElementNs = &Scanner::on_start;
    h.endElementNs = &Scanner::on_end;
    h.characters = &Scanner::on_chars;
    h.ignorableWhitespace = &Scanner::on_chars;
    h.cdataBlock = &Scanner::on_chars;
    h.comment = &Scanner::on_comment;
    h.processingInstruction = &Scanner::on_pi;
    return h;
  }

  Statistics finish(const terravid::SafeXmlParser& parser, const std::string& what);

 private:
  // Runs one event; no exception may cross libxml2's C frames, so a failure stops the parse instead.
  template <class F>
  static void guarded(void* ctx, F&& f) {
    auto* parser = terravid::SafeXmlParser::from_context(ctx);
    try {
      f(*static_cast<Scanner*>(parser->user()));
    } catch (...) {
      // Carried out of the parse as it is, to be worded where every failure is.
      parser->abort(std::current_exception());
    }
  }
  // Only the local name is passed on: elements are told apart without regard to prefix or
  // namespace.
  static void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                       int nb_attributes, int, const xmlChar** attributes) {
    guarded(ctx, [&](Scanner& s) { s.start(reinterpret_cast<const char*>(localname), nb_attributes, attributes); });
  }
  static void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    guarded(ctx, [](Scanner& s) { s.end(); });
  }
  static void on_chars(void* ctx, const xmlChar* ch, int len) {
    guarded(ctx, [&](Scanner& s) { s.chars(reinterpret_cast<const char*>(ch), len); });
  }
  static void on_comment(void* ctx, const xmlChar*) {
    guarded(ctx, [](Scanner& s) { s.child_node(); });
  }
  static void on_pi(void* ctx, const xmlChar*, const xmlChar*) {
    guarded(ctx, [](Scanner& s) { s.child_node(); });
  }

  void start(const char* localname, int nb_attributes, const xmlChar** attributes);
  void end();
  // Adds text to the innermost element until its first child, so <a>12<b/>34</a> yields "12" for
  // a. Text outside the root has no frame and is dropped.
  void chars(const char* ch, int len) {
    if (depth_ == 0) return;
    Frame& f = frames_[depth_ - 1];
    if (f.want_text && !f.child) f.text.append(ch, static_cast<std::size_t>(len));
  }
  void child_node();
  void text_complete(std::size_t i);

  std::uint32_t guid_id(const Guid& g);
  void apply(KeyObject& k, const Update& u);
  void close_parcel();

  ScanOptions options_;
  Names names_;
  // Does not shrink: depth_, not size(), tells how many frames are open.
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  // Elements started so far. Serves as document order and, when still 0 in finish(), shows that
  // the file held no element.
  long long seq_ = 0;

  std::vector<long long> type_count_;  // by name id
  std::vector<int> type_order_;

  std::unordered_map<Guid, std::uint32_t, GuidHash> guid_ids_;
  // Grows in step with guid_ids_, whose values are indexes into it.
  std::vector<std::pair<int, long long>> guid_type_;  // (type, seq of the object), type -1 when unmapped
  std::vector<OpenEgb> open_egb_;
  // How many entries of open_egb_ have `found` false; at 0 a lokalnyid needs no search. Each
  // change of `found` or of the stack has to keep it in step.
  std::size_t unfound_egb_ = 0;

  std::vector<KeyObject> keys_;
  std::unordered_map<int, TypeAcc> types_;

  std::vector<ParcelState> parcels_;
  // Anomalies with the seq of their parcel, held back until the outermost open parcel closes.
  std::vector<std::pair<long long, Anomaly>> nested_anomalies_;
  std::vector<std::pair<long long, std::size_t>> klas_;  // (seq, depth) of open land-use classes
  std::vector<Anomaly> anomalies_;
  bool first_parcel_met_ = false;
  bool first_parcel_open_ = false;
  bool first_uom_taken_ = false;
  std::string uom_ = "?";
  bool arkusz_ = false;

  int open_kw_types_ = 0, open_adres_ = 0, open_osoba_ = 0;
  std::set<std::string> first_names_;
  bool kw_found_ = false, address_found_ = false;
};

// Gives a GUID its id on first sight, from a link or from an object. A new one starts unmapped,
// with seq -1, so that the first object to claim it wins against that.
std::uint32_t Scanner::guid_id(const Guid& g) {
  auto [it, fresh] = guid_ids_.try_emplace(g, static_cast<std::uint32_t>(guid_type_.size()));
  if (fresh) guid_type_.emplace_back(-1, -1);
  return it->second;
}

void Scanner::child_node() {
  if (depth_ == 0) return;
  std::size_t i = depth_ - 1;
  if (frames_[i].child) return;
  // Set before text_complete(), which takes an element without children for a plain value:
  // otherwise the text in front of the first child would be counted as one.
  frames_[i].child = true;
  if (!frames_[i].done) text_complete(i);
}

void Scanner::start(const char* localname, int nb_attributes, const xmlChar** attributes) {
  // Comes first, while the parent is still the innermost frame: the parent's text ends here, and
  // it is judged against the stacks as they were before this element.
  child_node();
  ++seq_;
  int id = names_.id(localname);
  const NameInfo& info = names_.info(id);
  // May move the frames, so the reference `f` is taken after it.
  if (frames_.size() <= depth_) frames_.emplace_back();
  std::size_t i = depth_++;
  Frame& f = frames_[i];
  f.name = id;
  f.child = f.done = f.link = false;
  f.uom.reset();
  f.text.clear();

  if (info.egb) {
    if (type_count_.size() <= static_cast<std::size_t>(id)) type_count_.resize(static_cast<std::size_t>(id) + 1, 0);
    // The first object of a type also fixes the place of that type in the results.
    if (type_count_[static_cast<std::size_t>(id)]++ == 0) type_order_.push_back(id);
  }

  // Attribute values come as pointer ranges; an escaped "&" arrives as "&#38;".
  std::optional<std::string> xlink_href, any_href;
  for (int a = 0; a < nb_attributes; ++a) {
    // libxml2 gives five pointers per attribute: local name, prefix, namespace, start of the value
    // and its end.
    const xmlChar** at = attributes + 5 * static_cast<std::ptrdiff_t>(a);
    std::string_view local(reinterpret_cast<const char*>(at[0]));
    bool is_href = terravid::iequals(local, "href");
    // The first uom attribute wins, whatever its case or namespace.
    bool is_uom = !f.uom && terravid::iequals(local, "uom");
    if (!is_href && !is_uom) continue;
    std::string value = attribute_text(at[3], at[4]);
    if (is_uom) f.uom = value;
    if (is_href) {
      if (!any_href) any_href = value;
      // A non-empty href of the XLink namespace is preferred; failing that, the first href of any
      // kind serves. With href="x" followed by xlink:href="#y" the link is "#y".
      if (!xlink_href && local == "href" && at[2] && kXlinkNs == reinterpret_cast<const char*>(at[2]) && !value.empty())
        xlink_href = value;
    }
  }
  // The last alternative is a temporary, so the whole expression yields a new string, whose life
  // this reference extends.
  const std::string& link = xlink_href ? *xlink_href : (any_href ? *any_href : std::string());
  f.link = !link.empty();

  // Runs before this element is pushed on keys_, so its link counts for the key objects around it
  // and not for itself. Those of its own type are skipped too.
  if (f.link && !info.meta && !keys_.empty()) {
    std::uint32_t target = 0;
    // The shift by one leaves 0 free for a link without a GUID: id 0 is stored as 1.
    if (auto g = guid_in(link)) target = guid_id(*g) + 1;
    const Update u{true, id, target, {}, {}};
    for (auto& k : keys_)
      if (k.type != id) apply(k, u);
  }

  // kIdentyfikator is left out so that the lokalnyid inside it is credited to the object that
  // holds it, not to the identifier element.
  if (info.egb && id != kIdentyfikator) {
    open_egb_.push_back({i, id, seq_, false});
    ++unfound_egb_;
  }
  if (info.key) keys_.push_back({id, i, {}});
  switch (id) {
    case kDzialka: {
      ParcelState p;
      p.seq = seq_;
      p.depth = i;
      p.first = !first_parcel_met_;
      first_parcel_met_ = first_parcel_open_ = true;
      parcels_.push_back(std::move(p));
      // Counts open parcels and kJrg objects together: a kNumerKw or kNumerKsiegi text is looked
      // at inside either.
      ++open_kw_types_;
      break;
    }
    case kJrg:
      ++open_kw_types_;
      break;
    case kAdres:
      ++open_adres_;
      break;
    case kOsoba:
      ++open_osoba_;
      break;
    case kKlasouzytek:
      klas_.emplace_back(seq_, i);
      break;
    case kPoleEwidencyjne:
      // The first kPoleEwidencyjne inside the first parcel settles the unit, even when it has no
      // uom attribute and "?" stays.
      if (first_parcel_open_ && parcels_.front().first && !first_uom_taken_) {
        first_uom_taken_ = true;
        uom_ = f.uom.value_or("?");
      }
      break;
    default:
      break;
  }
  // Text is gathered where it can be used: inside a key object or under a known name. Elsewhere
  // chars() skips it.
  f.want_text = !keys_.empty() || id < kKnownCount;
}

void Scanner::text_complete(std::size_t i) {
  Frame& f = frames_[i];
  f.done = true;
  if (!f.want_text) return;
  // The text is whole only now: the parser may hand it over cut inside a character.
  terravid::make_valid_utf8(f.text);
  const int id = f.name;
  const NameInfo& info = names_.info(id);
  const std::string& text = f.text;

  // `child` is still false here just when end() made the call, so this takes leaf elements. An
  // empty text goes on to apply() as well, which notes the field and its unit.
  if (!f.child && !f.link && !info.meta) {
    const Update u{false, id, 0, std::string(terravid::strip(text)), f.uom};
    for (auto& k : keys_)
      if (k.depth < i && k.type != id) apply(k, u);
  }
  // Stands after the values, since the cases below need some text while an empty field is still
  // recorded above.
  if (text.empty()) return;

  switch (id) {
    case kLokalnyId:
      // The first lokalnyid text settles all open objects that still lack one, also when it holds
      // no GUID.
      if (unfound_egb_ > 0) {
        auto g = guid_in(text);
        for (auto& e : open_egb_) {
          if (e.found) continue;
          e.found = true;
          --unfound_egb_;
          if (!g) continue;
          // The object that starts later in the document keeps the GUID.
          auto& slot = guid_type_[guid_id(*g)];
          // With an object of seq 10 around one of seq 12 and neither found yet, both claim the
          // GUID and the type of 12 stays. An object with a smaller seq cannot take it back.
          if (e.seq > slot.second) slot = {e.type, e.seq};
        }
      }
      break;
    case kIdDzialki:
      // An id fills each open parcel that has none yet, so the first non-empty one stays.
      for (auto& p : parcels_)
        if (!p.id) p.id = text;
      break;
    case kPoleEwidencyjne: {
      std::optional<double> v;
      bool parsed = false;
      for (auto& p : parcels_) {
        if (p.area_seen) continue;
        // Read once, for the first parcel that needs it, and shared by the others.
        if (!parsed) v = read_area(text, f.uom.value_or(""));
        parsed = true;
        p.area_seen = true;
        if (v)
          p.area = v;
        else
          p.bad_area = text;
      }
      break;
    }
    case kPowierzchnia: {
      if (parcels_.empty() || klas_.empty()) break;
      std::optional<double> v = read_area(text, f.uom.value_or(""));
      for (auto& p : parcels_)
        for (const auto& [klas_seq, klas_depth] : klas_) {
          // The class has to lie inside the parcel: one opened at depth 4 does not count for a
          // parcel nested in it at depth 6, but does for one at depth 2.
          if (klas_depth <= p.depth) continue;
          if (v)
            p.uses.emplace_back(klas_seq, *v);
          else if (!p.bad_area)
            p.bad_area = text;
        }
      break;
    }
    case kPos: {
      if (parcels_.empty()) break;
      auto pieces = terravid::split_ws(text);
      // Takes the first two numbers of a position; a third is ignored, and a text with fewer than
      // two pieces is skipped.
      if (pieces.size() < 2) break;
      auto x = read_coordinate(pieces[0]);
      auto y = read_coordinate(pieces[1]);
      for (auto& p : parcels_) {
        if (p.bad_coord) continue;
        if (x && y)
          p.steps.add(*x, *y);
        else
          p.bad_coord = std::string(x ? pieces[1] : pieces[0]);
      }
      break;
    }
    case kPierwszeImie:
      // Two different names are enough: finish() passes on just their number, which is thus 0, 1
      // or 2.
      if (open_osoba_ > 0 && first_names_.size() < 2) first_names_.emplace(terravid::strip(text));
      break;
    case kNumerKw:
    case kNumerKsiegi:
      if (open_kw_types_ > 0 && !kw_found_) kw_found_ = has_word_char(text);
      break;
    case kNumerPorzadkowy:
    case kNazwaUlicy:
    case kNazwaMiejscowosci:
      if (open_adres_ > 0 && !address_found_) address_found_ = has_word_char(text);
      break;
    default:
      break;
  }
}

void Scanner::apply(KeyObject& k, const Update& u) {
  const int type = k.type;
  std::vector<int>& seen = k.seen;
  TypeAcc& acc = types_[type];
  // Makes the counts below tell objects rather than occurrences: three non-empty values of one
  // field in the same object raise its `n` by 1.
  bool first = std::find(seen.begin(), seen.end(), u.field) == seen.end();
  if (first) seen.push_back(u.field);
  if (u.link) {
    LinkAcc& l = TypeAcc::slot(acc.links, acc.link_index, u.field);
    if (first) ++l.n;
    l.targets.push_back(u.target);
    return;
  }
  FieldAcc& fa = TypeAcc::slot(acc.fields, acc.field_index, u.field);
  // Noted before the test for an empty value, so a unit is kept even where the element holds no
  // text.
  if (u.unit && !u.unit->empty()) fa.rec.attrs.insert("uom=" + *u.unit);
  if (u.value.empty()) return;
  if (first) ++fa.rec.n;
  // Checked before sample_val() so that a full field costs no more work; a limit of 0 keeps no
  // samples.
  if (static_cast<long long>(fa.rec.samples.size()) >= options_.samples) return;
  const std::string& t = names_.info(type).name;
  const std::string& field = names_.info(u.field).name;
  // Masked before the duplicate check, so two values that are masked to the same text give one
  // sample.
  std::string s = sample_val(u.value, options_.redact && redactable(t, field));
  if (!s.empty() && fa.sample_set.insert(s).second) fa.rec.samples.push_back(std::move(s));
}

// Called by end() for the innermost parcel, once everything inside it has been read; turns what
// was gathered into at most one area and one coordinate anomaly.
void Scanner::close_parcel() {
  ParcelState p = std::move(parcels_.back());
  parcels_.pop_back();
  if (p.first) {
    first_parcel_open_ = false;
    arkusz_ = p.id && (p.id->find(".AR_") != std::string::npos || p.id->find(".AR-") != std::string::npos);
  }
  std::string nr = parcel_number(p.id);
  std::vector<Anomaly> found;
  // An unreadable area is reported in place of the comparison, whose figures would be incomplete.
  // Without an area or any land-use areas there is nothing to compare.
  if (p.bad_area) {
    found.emplace_back(nr, unreadable_area(*p.bad_area));
  } else if (p.area && !p.uses.empty()) {
    // Adds the areas in the order in which their classes started; the order of addition can change
    // the last digits of a floating-point sum.
    std::stable_sort(p.uses.begin(), p.uses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double sum = 0.0;
    for (const auto& [klas, v] : p.uses) sum += v;
    if (auto m = area_anomaly(*p.area, sum)) found.emplace_back(nr, std::move(*m));
  }
  if (p.bad_coord) {
    found.emplace_back(nr, unreadable_coordinate(*p.bad_coord));
  } else if (auto step = p.steps.largest()) {
    if (auto m = step_anomaly(*step)) found.emplace_back(nr, std::move(*m));
  }
  for (auto& a : found) nested_anomalies_.emplace_back(p.seq, std::move(a));
  // A nested parcel closes before the one around it. With seq 5 outside and seq 9 inside, the
  // anomalies of 9 arrive first, and the sort below puts those of 5 in front.
  if (!parcels_.empty()) return;
  // Parcels in document order, also when one was nested in another.
  std::stable_sort(nested_anomalies_.begin(), nested_anomalies_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [seq, a] : nested_anomalies_) anomalies_.push_back(std::move(a));
  nested_anomalies_.clear();
}

void Scanner::end() {
  if (depth_ == 0) return;
  std::size_t i = depth_ - 1;
  Frame& f = frames_[i];
  // An element without a child comes here with its text not yet judged.
  if (!f.done) text_complete(i);
  // Depths rise along each stack, so only its last entry can belong to the element that closes.
  if (!keys_.empty() && keys_.back().depth == i) keys_.pop_back();
  if (!open_egb_.empty() && open_egb_.back().depth == i) {
    // An object that ends without a lokalnyid leaves the count of those waiting for one.
    if (!open_egb_.back().found) --unfound_egb_;
    open_egb_.pop_back();
  }
  // Undoes the pushes and counts of the switch in start(); a case added there needs its
  // counterpart here.
  switch (f.name) {
    case kDzialka:
      close_parcel();
      --open_kw_types_;
      break;
    case kJrg:
      --open_kw_types_;
      break;
    case kAdres:
      --open_adres_;
      break;
    case kOsoba:
      --open_osoba_;
      break;
    case kKlasouzytek:
      klas_.pop_back();
      break;
    default:
      break;
  }
  // Frames are reused, so the buffer of one long text would otherwise stay for the rest of the
  // file; above 65536 bytes it is given back.
  if (f.text.capacity() > (1u << 16)) std::string().swap(f.text);
  --depth_;
}

Statistics Scanner::finish(const terravid::SafeXmlParser& parser, const std::string& what) {
  // A truncated file leaves elements open; what they held so far still counts.
  while (depth_ > 0) end();
  // Worded as the other programs word it, with why: an empty file, or one that is not XML at all.
  if (seq_ == 0) terravid::throw_no_element(parser, what);

  Statistics st;
  for (int id : type_order_) {
    const std::string& name = names_.info(id).name;
    long long n = type_count_[static_cast<std::size_t>(id)];
    st.type_counts.emplace_back(name, n);
    if (!names_.info(id).key) continue;
    st.key_types.push_back(name);
    st.obj_total.insert_or_assign(name, n);
    // A key type gets its entries in both maps even when no field or link was met in it.
    FieldMap& fields = st.field_stats.insert_or_assign(name, {});
    LinkMap& links = st.rel_stats.insert_or_assign(name, {});
    auto it = types_.find(id);
    if (it == types_.end()) continue;
    for (auto& [field, fa] : it->second.fields) fields.insert_or_assign(names_.info(field).name, std::move(fa.rec));
    for (auto& [field, la] : it->second.links) {
      LinkRecord rec;
      rec.n = la.n;
      // The keys view names held by names_, which no longer grows here. Views of the strings in
      // rec.targets would break when that vector moves them.
      std::unordered_map<std::string_view, std::size_t> at;
      for (std::uint32_t t : la.targets) {
        int type = t == 0 ? -1 : guid_type_[t - 1].first;
        std::string_view target = type < 0 ? std::string_view("???") : std::string_view(names_.info(type).name);
        auto [pos, fresh] = at.try_emplace(target, rec.targets.size());
        if (fresh) rec.targets.emplace_back(std::string(target), 0);
        ++rec.targets[pos->second].second;
      }
      // Frees each list as soon as it is counted, so that lists and results do not all stand in
      // memory together.
      std::vector<std::uint32_t>().swap(la.targets);
      links.insert_or_assign(names_.info(field).name, std::move(rec));
    }
  }
  st.first_names = first_names_.size();
  st.arkusz = arkusz_;
  st.uom = uom_;
  st.kw_found = kw_found_;
  st.address_found = address_found_;
  st.anomalie = std::move(anomalies_);
  return st;
}

}  // namespace

Statistics scan_file(const std::filesystem::path& path, const ScanOptions& options) {
  // The scanner and the handler are declared before the parser, which holds pointers to the
  // scanner, and so outlive it.
  Scanner scanner(options);
  xmlSAXHandler h = Scanner::handler();
  // Recovery lets a damaged file yield what could be read, and the huge option lifts libxml2's
  // built-in size limits.
  terravid::SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER, &h, &scanner);
  parser.parse_file(path);
  return scanner.finish(parser, terravid::quoted(path.string()));
}

}  // namespace gml_inspector
