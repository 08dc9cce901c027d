#pragma once
// XML access over libxml2: safe parsing (no network, no DTD, no entity declarations) and the small
// vocabulary the readers use: elements by lower-case local name, first non-blank text, GUID links.
//
// Every text these functions give (texts, attribute values, names for printing, parser messages) is valid
// UTF-8. libxml2 reports a document's first byte that is not UTF-8 and then reads the rest byte by byte
// (as ISO-8859-1) without converting it, so the tree holds those bytes as the file has them; they become
// U+FFFD here, when the text is taken (see to_valid_utf8).
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "terravid/xml/attribute_count.hpp"

namespace terravid {

using Node = const xmlNode*;

// A parsed document; frees it when dropped.
class XmlDoc {
 public:
  XmlDoc() = default;
  explicit XmlDoc(xmlDocPtr doc) : doc_(doc, &xmlFreeDoc) {}
  xmlDocPtr get() const { return doc_.get(); }
  Node root() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

 private:
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc_{nullptr, &xmlFreeDoc};
};

// A zeroed SAX2 handler for streaming parses that build no tree: set the callbacks wanted.
xmlSAXHandler streaming_sax();

// A message of the XML parser with the line it refers to (0 when unknown).
struct XmlProblem {
  long line = 0;
  std::string message;
  int level = 0;  // xmlErrorLevel: XML_ERR_WARNING, XML_ERR_ERROR or XML_ERR_FATAL
};

// The most attributes one start tag may have, and the most attribute defaults a document may declare
// for one element; what the register reads has a handful.
constexpr int MAX_ATTRIBUTES = 256;

// Drives a libxml2 push parser over a file with the project's safety settings: XML_PARSE_NONET and
// XML_PARSE_BIG_LINES are always on, no external entity or DTD is ever loaded, and a document that
// declares entities (parsed or not) is refused (this keeps "billion laughs" files harmless even with
// XML_PARSE_HUGE). A document with more than MAX_ATTRIBUTES attributes in one start tag, or as many
// attribute defaults for one element, is refused before the parser reaches it: libxml2's work on a
// start tag grows with the square of its attributes. Without XML_PARSE_HUGE a handler of the caller's
// own meets libxml2's default limits as its tree builder does (elements nested deeper than 256, one
// text node of more than 10 000 000 bytes): the same message, and the parse ends there. Parser
// messages are collected instead of printed.
class SafeXmlParser {
 public:
  // `sax`: the handler to use, default libxml2's SAX2 tree builder. Its callbacks receive the parser
  // context as their context argument; `from_context` gives back this object and `user()` the caller's.
  explicit SafeXmlParser(int options, const xmlSAXHandler* sax = nullptr, void* user = nullptr);
  ~SafeXmlParser();
  SafeXmlParser(const SafeXmlParser&) = delete;
  SafeXmlParser& operator=(const SafeXmlParser&) = delete;

  // Feeds the whole file in blocks, stopping early once the parser has stopped. Throws Error when it
  // cannot be read, declares entities or has too many attributes.
  void parse_file(const std::filesystem::path& path);
  // Feeds `data` as one document (for tests and small inputs).
  void parse_memory(std::string_view data);
  // Feeds the parts one after the other as one document.
  void parse_parts(std::initializer_list<std::string_view> parts);
  // Counts the lines of what is fed from `line` on (for a document that is one part of a file).
  void start_at_line(long line);

  xmlParserCtxtPtr ctxt() const { return ctxt_; }
  void* user() const { return user_; }
  // The first well-formedness error, if any.
  const std::optional<XmlProblem>& first_error() const { return first_error_; }
  // Every error and warning the parser reported, in order.
  const std::vector<XmlProblem>& problems() const { return problems_; }
  // The tree the SAX2 builder made (empty when the handler builds none).
  XmlDoc take_doc();
  // Stops the parse from inside a callback; parse_file then throws Error(message).
  void abort(std::string message);
  // Stops the parse from inside a callback; parse_file then rethrows `error` (callbacks must not let
  // exceptions cross libxml2's C frames).
  void abort(std::exception_ptr error);

  static SafeXmlParser* from_context(void* ctx);

 private:
  static void on_error(void* ctx, xmlErrorPtr error);
  static void on_entity_decl(void* ctx, const xmlChar* name, int type, const xmlChar* public_id,
                             const xmlChar* system_id, xmlChar* content);
  static void on_unparsed_entity_decl(void* ctx, const xmlChar* name, const xmlChar* public_id,
                                      const xmlChar* system_id, const xmlChar* notation);
  static void on_attribute_decl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                                const xmlChar* default_value, xmlEnumerationPtr tree);
  friend struct DefaultLimits;
  void stop_at_limit(int code, int level, const char* message, bool halt);
  void feed(const char* data, int size, bool last);
  void note_content(std::string_view data, bool last);
  void finish_checks();
  std::string end_of_input_message() const;
  std::string no_element_message() const;
  // The input held a byte that its encoding could not convert, and what the report of it says.
  bool unconverted() const;
  std::string unconverted_message() const;

  xmlParserCtxtPtr ctxt_ = nullptr;
  void* user_ = nullptr;
  std::optional<XmlProblem> first_error_;
  std::vector<XmlProblem> problems_;
  std::optional<std::string> abort_message_;
  std::exception_ptr abort_error_;
  bool content_ = false;  // a byte other than XML white space or the leading byte-order mark was handed to the parser
  std::size_t head_ = 0;  // bytes looked at for content_ so far
  std::size_t bom_ = 0;   // how many of them began a UTF-8 byte-order mark
  bool terminating_ = false;       // the last block is being parsed
  bool unconverted_said_ = false;  // the byte the encoding could not convert is reported
  AttributeCounter attributes_{MAX_ATTRIBUTES};
  std::unordered_map<std::string, int> defaults_;  // attribute defaults declared, by element
  attributeDeclSAXFunc attribute_decl_ = nullptr;  // the handler's own, called after counting
  xmlSAXHandler own_{};                            // the caller's handler, when the default limits are kept here
  long depth_ = 0;                                 // elements open
  std::size_t text_ = 0;                           // bytes of the text node being read
};

// Keeps the start line of the element the SAX2 builder has just opened (ctxt->node) when it is beyond
// what libxml2 stores on elements (65535), so that line_of() gives it. Custom handlers that call
// xmlSAX2StartElementNs call this right after it; the default handler does so itself.
void record_element_line(xmlParserCtxtPtr ctxt);

// The failure of a document in which recovery found no element (`what` names the file, its path quoted).
[[noreturn]] void throw_no_element(const SafeXmlParser& parser, const std::string& what);

// While alive, XML reads on this thread may open local documents (schemas and what they include or
// import), resolved through the XML catalogs when XML_CATALOG_FILES names any; http, https and ftp stay
// refused, and so does every external entity or DTD. Each document is first read whole by a strict
// SafeXmlParser; one that it refuses or finds not well-formed is not handed to libxml2, and the reason
// is kept. libxml2's own messages about these documents are not printed.
class LocalResourceScope {
 public:
  LocalResourceScope();
  ~LocalResourceScope();
  LocalResourceScope(const LocalResourceScope&) = delete;
  LocalResourceScope& operator=(const LocalResourceScope&) = delete;
  // Addresses that were refused on this thread since the scope began.
  const std::vector<std::string>& refused() const;
  // Why the first local document that could not be read safely was refused, naming the file.
  const std::optional<std::string>& failure() const;
};

// Installs the process-wide entity loader that refuses every external resource outside a
// LocalResourceScope, and keeps libxml2 from printing anything on its own, on this thread and on every
// thread that uses it later. Called by every parser of the project; safe to call more than once.
void install_safe_entity_loader();

// Parses the whole file into a tree (huge documents, recovery) and returns it; fails when the file
// cannot be read or holds no element at all.
XmlDoc load_root(const std::filesystem::path& path);
// The same for a document held in memory. The tests of this module and of the register reader read their
// documents through it: it sets the parser up as load_root does, which only this module can.
XmlDoc load_root_memory(std::string_view data);

// --- node access -----------------------------------------------------------------------------

bool is_element(Node n);
// First child node that is not text (elements, comments, processing instructions), or nullptr.
Node first_child(Node n);
// Next sibling that is not text, or nullptr.
Node next_sibling(Node n);

// The local name of an element as written (prefix removed); empty for other nodes. The bytes are the
// file's: compare them, but print local_name_text.
std::string_view raw_local_name(Node n);
// The local name as text for messages and reports (raw_local_name as valid UTF-8).
std::string local_name_text(Node n);
// The same rule for a name as libxml2 hands it to SAX callbacks: the text after the last ':'.
std::string_view raw_local_name(std::string_view name);
// Local name of a tag text ("{uri}local", "prefix:local" or "local") in lower case; empty for no value.
std::string lname(std::optional<std::string_view> tag);
// Local name of a node in lower case; empty for nodes that are not elements.
std::string lname(Node n);
// True when the node's lower-case local name equals `lower`.
bool has_lname(Node n, std::string_view lower);

// The lower-case local name of an element (empty for other nodes), kept on the stack for names of
// usual length so that hot loops need no allocation.
class LowerName {
 public:
  explicit LowerName(Node n);
  LowerName(const LowerName&) = delete;
  LowerName& operator=(const LowerName&) = delete;
  std::string_view view() const { return view_; }

 private:
  char buf_[64];
  std::string heap_;
  std::string_view view_;
};

// Up to three lower-case element names that stand for one field.
struct NameSet {
  std::string_view first, second = {}, third = {};
  // True when `lower` (a lower-case local name) is one of the names.
  bool has(std::string_view lower) const {
    return lower == first || (!second.empty() && lower == second) || (!third.empty() && lower == third);
  }
};

// An element's text before its first child node (text and CDATA joined); a comment's or processing
// instruction's content; no value when there is none.
std::optional<std::string> node_text(Node n);

// Value of the first attribute whose local name equals `name` in any case, unchanged; no value when none.
std::optional<std::string> attr(Node el, std::string_view name);

// The node's text as node_text gives it, as a view into the tree when it is one text node (else joined
// into `buf`); no value when there is none.
std::optional<std::string_view> text_view(Node n, std::string& buf);
// The node's text stripped, or no value when it is missing or blank.
std::optional<std::string> stripped_text(Node n);

// The first non-blank text, trimmed, of the subtree (the node first) among elements of the given names
// (any case); no value when none.
std::optional<std::string> ctext(Node el, std::initializer_list<std::string_view> names);

// ctext of several fields in one walk: out[i] is what ctext gives for the names of fields[i].
void ctexts(Node el, std::initializer_list<NameSet> fields, std::optional<std::string>* out);

// The first GUID (8-4-4-4-12 hex digits) in `text`, upper-cased; no value when none.
std::optional<std::string> find_guid(std::string_view text);
// The first GUID of the node's href attribute, upper-cased.
std::optional<std::string> href_guid(Node el);
// True when the node has an href attribute with a non-empty value.
bool has_href(Node el);
// The first GUID that href_guid finds in the subtree, the node first.
std::optional<std::string> deep_href(Node el);
// href_guid of the first direct child with a non-empty href, looked for name by name in the given
// priority (lower-case names); no value when the first such child's href holds no GUID.
std::optional<std::string> _href_child(Node el, std::initializer_list<std::string_view> names);

// The line of a node in its file (for an element, the line where its start tag ends).
long line_of(Node n);

// Calls f(node) for the node and every descendant that is not text, in document order; stops when f
// returns true, and then returns that node.
template <class F>
Node find_in_subtree(Node root, F&& f) {
  Node n = root;
  while (n) {
    if (f(n)) return n;
    Node child = n->type == XML_ENTITY_REF_NODE ? nullptr : first_child(n);
    if (child) {
      n = child;
      continue;
    }
    while (n && n != root) {
      Node sib = next_sibling(n);
      if (sib) {
        n = sib;
        break;
      }
      n = n->parent;
    }
    if (n == root) break;
  }
  return nullptr;
}

// Calls f(node) for the node and every descendant that is not text, in document order.
template <class F>
void for_each_in_subtree(Node root, F&& f) {
  find_in_subtree(root, [&](Node n) {
    f(n);
    return false;
  });
}

}  // namespace terravid
