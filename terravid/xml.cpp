/*
 * Wraps libxml2 for parsing files and memory, and gives helpers that read the resulting tree by
 * local name, ignoring case. SafeXmlParser feeds input in blocks to a push parser; its callbacks
 * record problems or an abort message, and finish_checks turns an abort into an exception once
 * libxml2 has returned. A process-wide loader decides which external resources may be opened,
 * guided by a per-thread scope count. The load_root functions parse in recovery mode and pass the
 * tree out through take_doc, and the node helpers then walk it without changing it.
 */
#include "terravid/xml.hpp"

#include <libxml/catalog.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "terravid/error.hpp"
#include "terravid/text.hpp"

namespace terravid {

namespace {

// XML_PARSE_NONET forbids network access, and XML_PARSE_BIG_LINES keeps line numbers usable past
// 65535, which line_of needs in large files.
constexpr int kAlwaysOn = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
// 262144 bytes, well within the int size that xmlParseChunk takes.
constexpr std::size_t kBlock = 1 << 18;

// Kept per thread because the loader is shared by the whole process: a scope open on one thread
// must not permit loading on another.
thread_local int t_local_scopes = 0;
thread_local std::vector<std::string> t_refused;

bool is_network(std::string_view url) {
  std::string lower = to_lower(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("ftp://", 0) == 0;
}

// Opens a resource only inside a LocalResourceScope and only when it is not a network address;
// otherwise it notes the request and returns null.
xmlParserInputPtr safe_loader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  std::string wanted = url ? url : (id ? id : "");
  if (t_local_scopes > 0 && url) {
    std::string target = url;
    // The catalog is asked with the public identifier and the address, then with the address
    // alone. Its answer is allocated by libxml2, so it is copied and released with xmlFree.
    xmlChar* resolved = xmlCatalogResolve(reinterpret_cast<const xmlChar*>(id),
                                          reinterpret_cast<const xmlChar*>(url));
    if (!resolved) resolved = xmlCatalogResolveURI(reinterpret_cast<const xmlChar*>(url));
    if (resolved) {
      target = reinterpret_cast<const char*>(resolved);
      xmlFree(resolved);
    }
    // The test is on the catalog's answer, not on the request: a web address mapped to a local
    // file is opened, and a name mapped to a web address is refused.
    if (!is_network(target)) return xmlNewInputFromFile(ctxt, target.c_str());
  }
  t_refused.push_back(wanted);
  return nullptr;
}

}  // namespace

// libxml2 ends its messages with a line break, which would split the texts they are put into; a
// null message gives an empty string.
std::string error_text(const char* message) {
  std::string m = message ? message : "";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

// With all callbacks null, libxml2 builds no tree, and the caller sets just the ones it wants. The
// magic number makes libxml2 use the SAX2 fields of the structure.
xmlSAXHandler streaming_sax() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  return sax;
}

void install_safe_entity_loader() {
  // The loader is a global setting of libxml2, so it is set once however many threads create
  // parsers.
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(&safe_loader);
  });
}

LocalResourceScope::LocalResourceScope() {
  install_safe_entity_loader();
  // Only the outermost scope on a thread clears the list; a nested one adds to the refusals
  // already noted.
  if (t_local_scopes++ == 0) t_refused.clear();
}
LocalResourceScope::~LocalResourceScope() { --t_local_scopes; }
// The reference is to the calling thread's list, so read it on the thread that parsed and before
// another outermost scope opens there.
const std::vector<std::string>& LocalResourceScope::refused() const { return t_refused; }

// --- parser ------------------------------------------------------------------------------------

SafeXmlParser::SafeXmlParser(int options, const xmlSAXHandler* sax, void* user) : user_(user) {
  install_safe_entity_loader();
  xmlSAXHandler handler;
  // A given handler is used in place of the tree builder; without one, the default SAX2 callbacks
  // build the document that take_doc returns.
  if (sax) {
    handler = *sax;
  } else {
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
  }
  // Set after the copy so that the rules hold for a caller's handler too: libxml2 calls serror
  // only when this magic number is present.
  handler.initialized = XML_SAX2_MAGIC;
  handler.serror = &SafeXmlParser::on_error;
  handler.error = nullptr;
  handler.warning = nullptr;
  handler.fatalError = nullptr;
  handler.entityDecl = &SafeXmlParser::on_entity_decl;
  // Without this callback a DOCTYPE does not bring in its external DTD.
  handler.externalSubset = nullptr;
  // Null user data makes libxml2 pass the context itself to the callbacks, which from_context
  // relies on. The handler is copied, so a local variable will do.
  ctxt_ = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
  if (!ctxt_) throw Error("Nie udało się utworzyć parsera XML (brak pamięci).");
  xmlCtxtUseOptions(ctxt_, options | kAlwaysOn);
  // Must be set before the first feed, because the callbacks find their parser object through it.
  ctxt_->_private = this;
}

SafeXmlParser::~SafeXmlParser() {
  if (ctxt_) {
    // xmlFreeParserCtxt does not free the document, so a tree that take_doc has not taken is
    // released here.
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
  }
}

SafeXmlParser* SafeXmlParser::from_context(void* ctx) {
  return static_cast<SafeXmlParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void SafeXmlParser::on_error(void* ctx, xmlErrorPtr error) {
  if (!ctx || !error) return;
  auto* self = from_context(ctx);
  XmlProblem p{error->line, error_text(error->message), error->level};
  // Only the error raised while the last block is being parsed is reworded. In the epilog the root
  // is already closed, so the message about extra content is accurate and stays.
  if (self->terminating_ && error->domain == XML_FROM_PARSER && error->code == XML_ERR_DOCUMENT_END &&
      self->ctxt_->instate != XML_PARSER_EPILOG)
    p.message = self->end_of_input_message();
  // Warnings and errors from other domains, such as namespaces, go into problems_ but do not
  // become the first error.
  if (error->domain == XML_FROM_PARSER && error->level >= XML_ERR_ERROR && !self->first_error_)
    self->first_error_ = p;
  self->problems_.push_back(std::move(p));
}

// The declaration alone ends the parse, whether or not the entity is used.
void SafeXmlParser::on_entity_decl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*,
                                   xmlChar*) {
  from_context(ctx)->abort(std::string("Plik zawiera deklarację encji XML „") +
                           reinterpret_cast<const char*>(name) +
                           "”; takich plików program ze względów bezpieczeństwa nie wczytuje.");
}

void SafeXmlParser::abort(std::string message) {
  // Keeps the first reason. It is stored rather than thrown because this runs inside a libxml2
  // callback, and an exception must not cross C code.
  if (!abort_message_) abort_message_ = std::move(message);
  xmlStopParser(ctxt_);
}

// A push parser reports every input that ends too early as "Extra content at the end of the
// document"; this is what the whole-file parser says of the same input.
std::string SafeXmlParser::end_of_input_message() const {
  // The innermost open element is named: input that ends after "<a><b>" is reported for tag b.
  if (ctxt_->nameNr > 0 && ctxt_->name)
    return std::string("Premature end of data in tag ") + reinterpret_cast<const char*>(ctxt_->name);
  return fed_ == 0 ? "Document is empty" : "Start tag expected, '<' not found";
}

// Does nothing after an abort. `last` tells libxml2 that the input is complete, so it belongs to
// the final block alone.
void SafeXmlParser::feed(const char* data, int size, bool last) {
  if (abort_message_) return;
  fed_ += size;
  terminating_ = last;
  xmlParseChunk(ctxt_, data, size, last ? 1 : 0);
  terminating_ = false;
}

// Throws for an abort only; ordinary XML errors stay recorded for the caller to judge.
void SafeXmlParser::finish_checks() {
  if (abort_message_) throw Error(*abort_message_);
}

void SafeXmlParser::parse_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw Error("Nie można odczytać pliku " + path.string() + ": to jest folder");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw Error("Nie można otworzyć pliku " + path.string() + ": " + std::strerror(errno));
  std::vector<char> buf(kBlock);
  for (;;) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    // A short read means either the end of the file or a failure, and only ferror tells them
    // apart.
    if (n < buf.size() && std::ferror(f.get()))
      throw Error("Błąd odczytu pliku " + path.string() + ": " + std::strerror(errno));
    // A file of exactly 262144 bytes fills the first read, so a second read of 0 bytes is what
    // ends the parse.
    bool last = n < buf.size();
    feed(buf.data(), static_cast<int>(n), last);
    // A strict parse disables SAX at its first fatal error: the rest of the file need not be read.
    if (last || abort_message_ || ctxt_->instate == XML_PARSER_EOF || ctxt_->disableSAX) break;
  }
  finish_checks();
}

void SafeXmlParser::parse_memory(std::string_view data) {
  // The strict comparison leaves a remainder for the closing feed: 600000 bytes go in as 262144,
  // 262144 and 75712.
  while (data.size() > kBlock && !abort_message_) {
    feed(data.data(), static_cast<int>(kBlock), false);
    data.remove_prefix(kBlock);
  }
  feed(data.data(), static_cast<int>(data.size()), true);
  finish_checks();
}

XmlDoc SafeXmlParser::take_doc() {
  xmlDocPtr doc = ctxt_->myDoc;
  // Clearing the pointer moves ownership to the caller, so the destructor does not free the tree
  // as well.
  ctxt_->myDoc = nullptr;
  return XmlDoc(doc);
}

namespace {

XmlDoc finish_root(SafeXmlParser& parser, const std::string& what) {
  XmlDoc doc = parser.take_doc();
  // Recovery mode can return a partial tree, so only a missing root counts as failure here.
  if (!doc.root()) throw no_element_error(parser, what);
  return doc;
}

}  // namespace

// Builds the error without throwing it, and adds the first parser error as the reason when there
// is one.
Error no_element_error(const SafeXmlParser& parser, const std::string& what) {
  std::string why = parser.first_error() ? ": " + parser.first_error()->message : "";
  return Error("Plik " + what + " nie zawiera żadnego elementu XML" + why);
}

XmlDoc load_root(const std::filesystem::path& path) {
  // XML_PARSE_HUGE lifts libxml2's built-in limits on depth and text size; XML_PARSE_RECOVER goes
  // on past errors.
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER);
  parser.parse_file(path);
  return finish_root(parser, path.string());
}

XmlDoc load_root_memory(std::string_view data) {
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER);
  parser.parse_memory(data);
  return finish_root(parser, "XML");
}

// --- node access -----------------------------------------------------------------------------

namespace {

bool is_text(Node n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

// Text and CDATA are skipped, but comments and processing instructions are not, so callers must
// still test is_element.
bool is_walked(Node n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE ||
         n->type == XML_ENTITY_REF_NODE;
}

std::string_view after_last(std::string_view s, char c) {
  auto p = s.rfind(c);
  return p == std::string_view::npos ? s : s.substr(p + 1);
}

std::string_view chars(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view{};
}

std::string attr_value(const xmlAttr* a) {
  const xmlNode* c = a->children;
  // The usual value is one text node and is copied directly; otherwise libxml2 joins the pieces
  // and expands entity references.
  if (c && !c->next && c->type == XML_TEXT_NODE) return std::string(chars(c->content));
  xmlChar* v = xmlNodeListGetString(a->doc, a->children, 1);
  std::string out(chars(v));
  xmlFree(v);
  return out;
}

}  // namespace

bool is_element(Node n) { return n && n->type == XML_ELEMENT_NODE; }

Node first_child(Node n) {
  if (!n || (n->type != XML_ELEMENT_NODE && n->type != XML_DOCUMENT_NODE)) return nullptr;
  for (Node c = n->children; c; c = c->next)
    if (is_walked(c)) return c;
  return nullptr;
}

// Unlike first_child, this needs a node that is not null.
Node next_sibling(Node n) {
  for (Node c = n->next; c; c = c->next)
    if (is_walked(c)) return c;
  return nullptr;
}

std::string_view raw_local_name(Node n) {
  if (!is_element(n)) return {};
  // libxml2 leaves the prefix in the name when its namespace is not declared, so it is cut off
  // here.
  return after_last(chars(n->name), ':');
}

std::string_view raw_local_name(std::string_view name) { return after_last(name, ':'); }

std::string lname(std::optional<std::string_view> tag) {
  if (!tag) return {};
  // The brace is cut first because a namespace may hold colons: "{urn:x}gml:Name" becomes "name".
  return to_lower(after_last(after_last(*tag, '}'), ':'));
}

std::string lname(Node n) { return to_lower(raw_local_name(n)); }

// `lower` must already be in lower case.
bool has_lname(Node n, std::string_view lower) {
  return is_element(n) && equals_lower(raw_local_name(n), lower);
}

std::optional<std::string> node_text(Node n) {
  if (!n) return std::nullopt;
  if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
    if (!n->content) return std::nullopt;
    return std::string(chars(n->content));
  }
  if (n->type != XML_ELEMENT_NODE) return std::nullopt;
  const xmlNode* c = n->children;
  // Only text before the first child that is not text is returned: "x<b/>y" gives "x". An element
  // that starts with a child gives no value rather than an empty string.
  if (!c || !is_text(c)) return std::nullopt;
  std::string out(chars(c->content));
  for (c = c->next; c && is_text(c); c = c->next) out.append(chars(c->content));
  return out;
}

std::optional<std::string> attr(Node el, std::string_view name) {
  if (!is_element(el)) return std::nullopt;
  std::string lower = to_lower(name);
  // Any prefix matches, so "href" finds xlink:href. An attribute that is present but empty gives
  // an empty string, not a missing value.
  for (const xmlAttr* a = el->properties; a; a = a->next)
    if (equals_lower(after_last(chars(a->name), ':'), lower)) return attr_value(a);
  return std::nullopt;
}

std::optional<std::string> ctext(Node el, std::initializer_list<std::string_view> names) {
  if (names.size() == 0) return std::nullopt;
  std::vector<std::string> lower;
  lower.reserve(names.size());
  for (auto n : names) lower.push_back(to_lower(n));
  std::optional<std::string> found;
  // Blank matches do not end the walk, so the first match with real text wins; the order of
  // `names` plays no part.
  find_in_subtree(el, [&](Node n) {
    if (!is_element(n)) return false;
    std::string_view local = raw_local_name(n);
    bool wanted = false;
    for (const auto& l : lower)
      if (equals_lower(local, l)) wanted = true;
    if (!wanted) return false;
    auto text = node_text(n);
    if (!text) return false;
    std::string_view t = strip(*text);
    if (t.empty()) return false;
    found = std::string(t);
    return true;
  });
  return found;
}

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads up to 36 characters from i (32 hex digits and 4 hyphens) without a bounds check; find_guid
// makes sure they exist.
bool guid_at(std::string_view s, std::size_t i) {
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  for (int g = 0; g < 5; ++g) {
    for (int k = 0; k < kGroups[g]; ++k, ++i)
      if (!is_hex(s[i])) return false;
    if (g < 4 && s[i++] != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> find_guid(std::string_view text) {
  constexpr std::size_t kLen = 36;
  for (std::size_t i = 0; i + kLen <= text.size(); ++i) {
    if (!is_hex(text[i])) continue;
    if (guid_at(text, i)) {
      std::string g(text.substr(i, kLen));
      // Upper case gives one spelling per GUID, so links and identifiers can be compared as plain
      // strings.
      for (char& c : g)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
      return g;
    }
  }
  return std::nullopt;
}

std::optional<std::string> href_guid(Node el) {
  auto h = attr(el, "href");
  if (!h || h->empty()) return std::nullopt;
  return find_guid(*h);
}

std::optional<std::string> deep_href(Node el) {
  std::optional<std::string> found;
  find_in_subtree(el, [&](Node n) {
    // Each visited node overwrites the result, and the walk stops at the first one whose href
    // holds a GUID.
    found = href_guid(n);
    return found.has_value();
  });
  return found;
}

// Looks at direct children only, taking `names` in order of preference; they must be in lower
// case.
std::optional<std::string> _href_child(Node el, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    for (Node c = first_child(el); c; c = next_sibling(c)) {
      if (!is_element(c) || lname(c) != name) continue;
      auto h = attr(c, "href");
      // The first non-empty href decides: if it holds no GUID, the result is empty and later names
      // are not tried.
      if (h && !h->empty()) return find_guid(*h);
    }
  }
  return std::nullopt;
}

long line_of(Node n) { return n ? xmlGetLineNo(n) : 0; }

}  // namespace terravid
