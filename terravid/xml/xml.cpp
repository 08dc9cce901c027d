#include "terravid/xml/xml.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include <libxml/SAX2.h>
#include <libxml/catalog.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml_messages.hpp"

namespace terravid {

namespace {

constexpr int kAlwaysOn = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
constexpr std::size_t kBlock = 1 << 18;

thread_local int t_local_scopes = 0;
thread_local std::vector<std::string> t_refused;
thread_local std::optional<std::string> t_failure;

bool is_network(std::string_view url) {
  std::string lower = to_lower(url.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("ftp://", 0) == 0;
}

void note_failure(std::string why) {
  if (!t_failure) t_failure = std::move(why);
}

// libxml2's messages about a document it reads for a schema: the same document has already passed
// the strict check, which kept whatever mattered.
void drop_message(void*, xmlErrorPtr) {}

// Reads the local document at `target` whole, checks it as the user's own schema is checked (entities,
// attributes, well-formedness) and gives libxml2 the bytes that were checked.
xmlParserInputPtr load_checked(xmlParserCtxtPtr ctxt, const std::string& target) {
  if (ctxt->sax) ctxt->sax->serror = &drop_message;
  xmlParserInputBufferPtr buf = xmlParserInputBufferCreateFilename(target.c_str(), XML_CHAR_ENCODING_NONE);
  if (!buf) {
    // libxml2's own attempt records why it failed, so that the schema facility reports the include
    // or import as not found; whatever it might open now is not read.
    if (xmlParserInputPtr unchecked = xmlNewInputFromFile(ctxt, target.c_str())) xmlFreeInputStream(unchecked);
    return nullptr;
  }
  int got;
  while ((got = xmlParserInputBufferRead(buf, static_cast<int>(kBlock))) > 0) {
  }
  if (got < 0) {
    const int err = errno;
    xmlFreeParserInputBuffer(buf);
    note_failure(read_error(target, err));
    return nullptr;
  }
  const std::string where = quoted(target);
  std::string_view bytes(reinterpret_cast<const char*>(xmlBufContent(buf->buffer)), xmlBufUse(buf->buffer));
  try {
    xmlSAXHandler sax = streaming_sax();
    SafeXmlParser check(0, &sax);
    check.parse_memory(bytes);
    for (const XmlProblem& p : check.problems()) {
      if (p.level < XML_ERR_ERROR) continue;
      note_failure(p.message + " (" + where + ", linia " + std::to_string(p.line) + ")");
      xmlFreeParserInputBuffer(buf);
      return nullptr;
    }
  } catch (const Error& e) {
    note_failure(std::string(e.what()) + " (" + where + ")");
    xmlFreeParserInputBuffer(buf);
    return nullptr;
  }
  xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
  if (!input) {
    xmlFreeParserInputBuffer(buf);
    return nullptr;
  }
  // The document's own address: includes and imports inside it are resolved against it.
  input->filename = reinterpret_cast<const char*>(xmlCanonicPath(reinterpret_cast<const xmlChar*>(target.c_str())));
  return input;
}

xmlParserInputPtr safe_loader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  std::string wanted = url ? url : (id ? id : "");
  // A load while a document is open is an external entity or DTD: never. Whole documents (a schema's
  // includes and imports) are read inside a LocalResourceScope only.
  const bool document = ctxt && ctxt->inputNr == 0;
  if (t_local_scopes > 0 && !document) return nullptr;
  if (t_local_scopes > 0 && url) {
    std::string target = url;
    xmlChar* resolved = xmlCatalogResolve(reinterpret_cast<const xmlChar*>(id), reinterpret_cast<const xmlChar*>(url));
    if (!resolved) resolved = xmlCatalogResolveURI(reinterpret_cast<const xmlChar*>(url));
    if (resolved) {
      target = reinterpret_cast<const char*>(resolved);
      xmlFree(resolved);
    }
    if (!is_network(target)) return load_checked(ctxt, target);
  }
  t_refused.push_back(wanted);
  return nullptr;
}

// libxml2 keeps at most 65535 on an element; the real line goes into the otherwise unused psvi.
constexpr unsigned short kLineCap = 65535;

void start_element_with_line(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                             int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int nb_defaulted,
                             const xmlChar** attributes) {
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                        attributes);
  record_element_line(static_cast<xmlParserCtxtPtr>(ctx));
}

}  // namespace

xmlSAXHandler streaming_sax() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  return sax;
}

namespace {

// What libxml2 cannot hand to a parser's own handler (a failed allocation in its string or buffer code,
// a document read for a schema) goes to its default handlers, which print; these drop it.
void drop_generic(void*, const char*, ...) {}

// libxml2 reports a byte that the document's declared encoding cannot convert without its parser, so
// to the thread's handler; the parser itself then sees only its input ending early. The bytes are kept
// here for the parser's own report of that end.
thread_local std::string t_unconverted;

void drop_structured(void*, xmlErrorPtr error) {
  if (!error || error->domain != XML_FROM_I18N || error->code != XML_I18N_CONV_FAILED) return;
  try {
    t_unconverted = error->str1 ? std::string(error->str1) : std::string();
  } catch (...) {
    t_unconverted.clear();  // the report then names no bytes
  }
}

}  // namespace

// libxml2 checks the nesting and the length of a text node in its tree builder (nodePush, SAX2's text
// nodes) and not in the parser: a handler that builds no tree is checked here, with the builder's
// message, so that a document is refused alike however it is read. A text node ends at every other
// node; CDATA sections are limited by the parser itself.
struct DefaultLimits {
  static SafeXmlParser& of(void* ctx) { return *SafeXmlParser::from_context(ctx); }

  static void start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                    const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    if (p.depth_ > static_cast<long>(xmlParserMaxDepth)) {
      const std::string message =
          "Excessive depth in document: " + std::to_string(xmlParserMaxDepth) + " use XML_PARSE_HUGE option\n";
      p.stop_at_limit(XML_ERR_INTERNAL_ERROR, XML_ERR_FATAL, message.c_str(), true);
      return;
    }
    ++p.depth_;
    if (p.own_.startElementNs)
      p.own_.startElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted,
                            attributes);
  }
  static void end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    --p.depth_;
    if (p.own_.endElementNs) p.own_.endElementNs(ctx, localname, prefix, uri);
  }
  static bool text_fits(SafeXmlParser& p, int len) {
    p.text_ += static_cast<std::size_t>(len);
    if (p.text_ <= XML_MAX_TEXT_LENGTH) return true;
    p.stop_at_limit(XML_ERR_NO_MEMORY, XML_ERR_ERROR, "xmlSAX2Characters: huge text node", false);
    return false;
  }
  static void characters(void* ctx, const xmlChar* ch, int len) {
    SafeXmlParser& p = of(ctx);
    if (text_fits(p, len) && p.own_.characters) p.own_.characters(ctx, ch, len);
  }
  static void whitespace(void* ctx, const xmlChar* ch, int len) {
    SafeXmlParser& p = of(ctx);
    if (text_fits(p, len) && p.own_.ignorableWhitespace) p.own_.ignorableWhitespace(ctx, ch, len);
  }
  static void cdata(void* ctx, const xmlChar* value, int len) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    if (p.own_.cdataBlock) p.own_.cdataBlock(ctx, value, len);
  }
  static void comment(void* ctx, const xmlChar* value) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    if (p.own_.comment) p.own_.comment(ctx, value);
  }
  static void instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    if (p.own_.processingInstruction) p.own_.processingInstruction(ctx, target, data);
  }
  static void reference(void* ctx, const xmlChar* name) {
    SafeXmlParser& p = of(ctx);
    p.text_ = 0;
    if (p.own_.reference) p.own_.reference(ctx, name);
  }

  static void install(SafeXmlParser& p, xmlSAXHandler& handler) {
    p.own_ = handler;
    handler.startElementNs = &start;
    handler.endElementNs = &end;
    handler.characters = &characters;
    handler.ignorableWhitespace = &whitespace;
    handler.cdataBlock = &cdata;
    handler.comment = &comment;
    handler.processingInstruction = &instruction;
    handler.reference = &reference;
  }
};

void SafeXmlParser::stop_at_limit(int code, int level, const char* message, bool halt) {
  xmlError e;
  std::memset(&e, 0, sizeof e);
  e.domain = XML_FROM_PARSER;
  e.code = code;
  e.level = static_cast<xmlErrorLevel>(level);
  e.message = const_cast<char*>(message);
  e.line = ctxt_->input ? ctxt_->input->line : 0;
  on_error(ctxt_, &e);
  ctxt_->wellFormed = 0;
  // As the tree builder ends there: inside the character data the parser is still reading its input,
  // so it is only told to go no further.
  if (halt) {
    xmlStopParser(ctxt_);
  } else {
    ctxt_->instate = XML_PARSER_EOF;
    ctxt_->disableSAX = 1;
  }
}

void install_safe_entity_loader() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(&safe_loader);
    // The handlers are the thread's own: these are the ones threads that meet libxml2 later start with,
    xmlThrDefSetGenericErrorFunc(nullptr, &drop_generic);
    xmlThrDefSetStructuredErrorFunc(nullptr, &drop_structured);
  });
  // and a thread that met it before gets them here.
  thread_local bool quiet = false;
  if (!quiet) {
    xmlSetGenericErrorFunc(nullptr, &drop_generic);
    xmlSetStructuredErrorFunc(nullptr, &drop_structured);
    quiet = true;
  }
}

LocalResourceScope::LocalResourceScope() {
  install_safe_entity_loader();
  if (t_local_scopes++ == 0) {
    t_refused.clear();
    t_failure.reset();
  }
}
LocalResourceScope::~LocalResourceScope() { --t_local_scopes; }
const std::vector<std::string>& LocalResourceScope::refused() const { return t_refused; }
const std::optional<std::string>& LocalResourceScope::failure() const { return t_failure; }

// --- parser ------------------------------------------------------------------------------------

SafeXmlParser::SafeXmlParser(int options, const xmlSAXHandler* sax, void* user) : user_(user) {
  install_safe_entity_loader();
  t_unconverted.clear();
  xmlSAXHandler handler;
  if (sax) {
    handler = *sax;
  } else {
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = &start_element_with_line;
  }
  handler.initialized = XML_SAX2_MAGIC;
  handler.serror = &SafeXmlParser::on_error;
  handler.error = nullptr;
  handler.warning = nullptr;
  handler.fatalError = nullptr;
  handler.entityDecl = &SafeXmlParser::on_entity_decl;
  handler.unparsedEntityDecl = &SafeXmlParser::on_unparsed_entity_decl;
  attribute_decl_ = handler.attributeDecl;
  handler.attributeDecl = &SafeXmlParser::on_attribute_decl;
  handler.externalSubset = nullptr;
  if (sax && (options & XML_PARSE_HUGE) == 0) DefaultLimits::install(*this, handler);
  ctxt_ = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
  if (!ctxt_) throw std::bad_alloc();
  xmlCtxtUseOptions(ctxt_, options | kAlwaysOn);
  ctxt_->_private = this;
}

SafeXmlParser::~SafeXmlParser() {
  if (ctxt_) {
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
  // A failure while the context is being made comes before it knows this object; the constructor
  // reports it.
  if (!self) return;
  // An allocation that failed is no fault of the document: the read ends as memory that ran out. (After
  // an earlier error the parser reports its own limits with this code too.) libxml2 stops the parse
  // itself; stopping it here would free the input that the failing call still reads.
  if (error->domain == XML_FROM_PARSER && error->code == XML_ERR_NO_MEMORY && !self->first_error_ &&
      message_view(error->message).starts_with("Memory allocation failed")) {
    if (!self->abort_message_ && !self->abort_error_) self->abort_error_ = std::make_exception_ptr(std::bad_alloc());
    return;
  }
  XmlProblem p{error->line, xml_syntax_message(*error), error->level};
  if (self->terminating_ && error->domain == XML_FROM_PARSER && error->code == XML_ERR_DOCUMENT_END &&
      self->ctxt_->instate != XML_PARSER_EPILOG)
    p.message = self->end_of_input_message();
  // libxml2 calls a text or binary file an empty document too; what the input held decides.
  if (error->domain == XML_FROM_PARSER && error->code == XML_ERR_DOCUMENT_EMPTY) p.message = self->no_element_message();
  // The parser stops at a byte its encoding could not convert and then reports only an early end of the
  // input: that byte is the cause, said once.
  if (error->domain == XML_FROM_PARSER && self->unconverted()) {
    if (self->unconverted_said_) return;
    self->unconverted_said_ = true;
    p.message = self->unconverted_message();
  }
  if (error->domain == XML_FROM_PARSER && error->level >= XML_ERR_ERROR && !self->first_error_) self->first_error_ = p;
  self->problems_.push_back(std::move(p));
}

namespace {

std::string entity_refusal(const xmlChar* name) {
  return "Plik zawiera deklarację encji XML " + quoted(to_valid_utf8(reinterpret_cast<const char*>(name))) +
         "; takich plików program ze względów bezpieczeństwa nie wczytuje.";
}

}  // namespace

void SafeXmlParser::on_entity_decl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  from_context(ctx)->abort(entity_refusal(name));
}

void SafeXmlParser::on_unparsed_entity_decl(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*,
                                            const xmlChar*) {
  from_context(ctx)->abort(entity_refusal(name));
}

// Every default declared for an element is added by the parser to each of its start tags.
void SafeXmlParser::on_attribute_decl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                                      const xmlChar* default_value, xmlEnumerationPtr tree) {
  SafeXmlParser* self = from_context(ctx);
  const bool has_default = default_value && def != XML_ATTRIBUTE_REQUIRED && def != XML_ATTRIBUTE_IMPLIED;
  const std::string el = element ? reinterpret_cast<const char*>(element) : "";
  if (has_default && ++self->defaults_[el] > MAX_ATTRIBUTES) {
    if (tree) xmlFreeEnumeration(tree);
    self->abort("Plik deklaruje dla elementu " + quoted(to_valid_utf8(el)) + " więcej niż " +
                std::to_string(MAX_ATTRIBUTES) +
                " atrybutów z wartością domyślną; takich plików program nie wczytuje.");
    return;
  }
  if (self->attribute_decl_) {
    self->attribute_decl_(ctx, element, name, type, def, default_value, tree);
  } else if (tree) {
    xmlFreeEnumeration(tree);
  }
}

void SafeXmlParser::abort(std::string message) {
  if (!abort_message_ && !abort_error_) abort_message_ = std::move(message);
  xmlStopParser(ctxt_);
}

void SafeXmlParser::abort(std::exception_ptr error) {
  if (!abort_message_ && !abort_error_) abort_error_ = std::move(error);
  xmlStopParser(ctxt_);
}

// A push parser reports every input that ends too early as content after the end of the document;
// this is what the whole-file parser says of the same input.
std::string SafeXmlParser::end_of_input_message() const {
  if (ctxt_->nameNr > 0 && ctxt_->name)
    return premature_end_message(to_valid_utf8(reinterpret_cast<const char*>(ctxt_->name)));
  return no_element_message();
}

bool SafeXmlParser::unconverted() const {
  return ctxt_->input && ctxt_->input->buf && ctxt_->input->buf->error == XML_IO_ENCODER;
}

std::string SafeXmlParser::unconverted_message() const {
  const xmlCharEncodingHandler* encoder = ctxt_->input->buf->encoder;
  std::string text = "Dane nie są poprawnym tekstem w kodowaniu ";
  if (ctxt_->encoding) {
    text += quoted(to_valid_utf8(reinterpret_cast<const char*>(ctxt_->encoding))) + ", które deklaruje plik";
  } else if (encoder && encoder->name) {
    text += quoted(to_valid_utf8(encoder->name));
  } else {
    text = "Dane nie są poprawnym tekstem w kodowaniu pliku";
  }
  if (!t_unconverted.empty()) text += "; bajty: " + to_valid_utf8(t_unconverted);
  return text + ".";
}

// Before any element: nothing but white space, after a byte-order mark or not, is an empty document; a
// parser that stands at anything but "<" has met text or binary data, not markup.
std::string SafeXmlParser::no_element_message() const {
  if (!content_) return empty_document_message();
  const xmlParserInputPtr in = ctxt_->input;
  if (in && in->cur && in->end && in->cur < in->end && *in->cur != '<') return not_xml_message();
  return no_start_tag_message();
}

// A byte-order mark says how the text is encoded and is no text itself, so a document of a mark and
// white space is as empty as one of no bytes; only the whole mark at the very start counts, and what
// breaks off inside it is data. The parts may split the mark.
void SafeXmlParser::note_content(std::string_view data, bool last) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < data.size() && !content_; ++i, ++head_) {
    const char c = data[i];
    if (head_ < kBom.size() && bom_ == head_ && c == kBom[head_]) {
      ++bom_;
    } else if ((bom_ > 0 && bom_ < kBom.size()) || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
      content_ = true;
    }
  }
  if (last && bom_ > 0 && bom_ < kBom.size()) content_ = true;
}

void SafeXmlParser::feed(const char* data, int size, bool last) {
  if (abort_message_ || abort_error_) return;
  if (auto line = attributes_.scan(std::string_view(data, static_cast<std::size_t>(size)))) {
    abort("Element w linii " + std::to_string(*line) + " ma więcej niż " + std::to_string(MAX_ATTRIBUTES) +
          " atrybutów; takich plików program nie wczytuje.");
    return;
  }
  note_content(std::string_view(data, static_cast<std::size_t>(size)), last);
  terminating_ = last;
  xmlParseChunk(ctxt_, data, size, last ? 1 : 0);
  terminating_ = false;
}

void SafeXmlParser::finish_checks() {
  if (abort_error_) std::rethrow_exception(abort_error_);
  if (abort_message_) throw Error(*abort_message_);
}

void SafeXmlParser::parse_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Error(read_error(path, IoCause::folder_at_name));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw Error(read_error(path, errno));
  std::vector<char> buf(kBlock);
  for (;;) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n < buf.size() && std::ferror(f.get())) throw Error(read_error(path, errno));
    bool last = n < buf.size();
    feed(buf.data(), static_cast<int>(n), last);
    // A strict parse disables SAX at its first fatal error: the rest of the file need not be read.
    if (last || abort_message_ || abort_error_ || ctxt_->instate == XML_PARSER_EOF || ctxt_->disableSAX) break;
  }
  finish_checks();
}

void SafeXmlParser::parse_memory(std::string_view data) { parse_parts({data}); }

void SafeXmlParser::parse_parts(std::initializer_list<std::string_view> parts) {
  std::size_t left = parts.size();
  for (std::string_view data : parts) {
    const bool last = --left == 0;
    while (data.size() > kBlock && !abort_message_ && !abort_error_) {
      feed(data.data(), static_cast<int>(kBlock), false);
      data.remove_prefix(kBlock);
    }
    if (last || !data.empty()) feed(data.data(), static_cast<int>(data.size()), last);
  }
  finish_checks();
}

void SafeXmlParser::start_at_line(long line) {
  if (ctxt_->input) ctxt_->input->line = static_cast<int>(line);
}

XmlDoc SafeXmlParser::take_doc() {
  xmlDocPtr doc = ctxt_->myDoc;
  ctxt_->myDoc = nullptr;
  return XmlDoc(doc);
}

void record_element_line(xmlParserCtxtPtr ctxt) {
  xmlNodePtr n = ctxt->node;
  if (n && n->type == XML_ELEMENT_NODE && n->line == kLineCap && ctxt->input && ctxt->input->line >= kLineCap)
    // A line past libxml2's cap is kept in the node's psvi pointer as a number.
    n->psvi =
        reinterpret_cast<void*>(static_cast<std::intptr_t>(ctxt->input->line));  // NOLINT(performance-no-int-to-ptr)
}

void throw_no_element(const SafeXmlParser& parser, const std::string& what) {
  std::string why = parser.first_error() ? ": " + parser.first_error()->message : "";
  throw Error("Plik " + what + " nie zawiera żadnego elementu XML" + why);
}

namespace {

XmlDoc finish_root(SafeXmlParser& parser, const std::string& what) {
  XmlDoc doc = parser.take_doc();
  if (!doc.root()) throw_no_element(parser, what);
  return doc;
}

}  // namespace

XmlDoc load_root(const std::filesystem::path& path) {
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER);
  parser.parse_file(path);
  return finish_root(parser, quoted(path.string()));
}

XmlDoc load_root_memory(std::string_view data) {
  SafeXmlParser parser(XML_PARSE_HUGE | XML_PARSE_RECOVER);
  parser.parse_memory(data);
  return finish_root(parser, "XML");
}

// --- node access -----------------------------------------------------------------------------

namespace {

bool is_text(Node n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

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

// The attribute's value: a view of its text node in the usual case, else joined into `buf`.
std::string_view attr_value(const xmlAttr* a, std::string& buf) {
  const xmlNode* c = a->children;
  if (!c) return {};
  if (!c->next && c->type == XML_TEXT_NODE) return chars(c->content);
  xmlChar* v = xmlNodeListGetString(a->doc, a->children, 1);
  buf.assign(chars(v));
  xmlFree(v);
  return buf;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool name_in(std::string_view local, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (iequals(local, n)) return true;
  return false;
}

// First attribute whose local name equals `name` in any case.
const xmlAttr* find_attr(Node el, std::string_view name) {
  if (!is_element(el)) return nullptr;
  for (const xmlAttr* a = el->properties; a; a = a->next)
    if (iequals(after_last(chars(a->name), ':'), name)) return a;
  return nullptr;
}

}  // namespace

bool is_element(Node n) { return n && n->type == XML_ELEMENT_NODE; }

Node first_child(Node n) {
  if (!n || (n->type != XML_ELEMENT_NODE && n->type != XML_DOCUMENT_NODE)) return nullptr;
  for (Node c = n->children; c; c = c->next)
    if (is_walked(c)) return c;
  return nullptr;
}

Node next_sibling(Node n) {
  for (Node c = n->next; c; c = c->next)
    if (is_walked(c)) return c;
  return nullptr;
}

std::string_view raw_local_name(Node n) {
  if (!is_element(n)) return {};
  return after_last(chars(n->name), ':');
}

std::string_view raw_local_name(std::string_view name) { return after_last(name, ':'); }

std::string local_name_text(Node n) { return to_valid_utf8(raw_local_name(n)); }

std::string lname(std::optional<std::string_view> tag) {
  if (!tag) return {};
  return to_lower(after_last(after_last(*tag, '}'), ':'));
}

std::string lname(Node n) { return to_lower(raw_local_name(n)); }

bool has_lname(Node n, std::string_view lower) { return is_element(n) && iequals(raw_local_name(n), lower); }

LowerName::LowerName(Node n) {
  if (!is_element(n) || !n->name) return;
  std::string_view raw = raw_local_name(n);
  if (raw.size() > sizeof buf_) {
    heap_ = to_lower(raw);
    view_ = heap_;
    return;
  }
  std::memcpy(buf_, raw.data(), raw.size());
  // Eight bytes at a time: a byte from 'A' to 'Z' gets 0x20 added; any byte beyond ASCII sends the name to
  // the full lower-casing below.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= raw.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, buf_ + i, 8);
    seen |= w;
    std::uint64_t upper = (w + 0x3F3F3F3F3F3F3F3Full) & ~(w + 0x2525252525252525ull) & kHigh;
    w |= upper >> 2;
    std::memcpy(buf_ + i, &w, 8);
  }
  for (; i < raw.size(); ++i) {
    seen |= static_cast<unsigned char>(buf_[i]);
    buf_[i] = ascii_lower(buf_[i]);
  }
  if (seen & kHigh) {
    heap_ = to_lower(raw);
    view_ = heap_;
  } else {
    view_ = std::string_view(buf_, raw.size());
  }
}

std::optional<std::string> node_text(Node n) {
  if (!n) return std::nullopt;
  if (n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
    if (!n->content) return std::nullopt;
    return to_valid_utf8(chars(n->content));
  }
  if (n->type != XML_ELEMENT_NODE) return std::nullopt;
  const xmlNode* c = n->children;
  if (!c || !is_text(c)) return std::nullopt;
  // The parts are joined first, so that a character split between them stays whole.
  std::string out(chars(c->content));
  for (c = c->next; c && is_text(c); c = c->next) out.append(chars(c->content));
  make_valid_utf8(out);
  return out;
}

std::optional<std::string> attr(Node el, std::string_view name) {
  const xmlAttr* a = find_attr(el, name);
  if (!a) return std::nullopt;
  std::string buf;
  return to_valid_utf8(attr_value(a, buf));
}

std::optional<std::string_view> text_view(Node n, std::string& buf) {
  if (n && n->type == XML_ELEMENT_NODE) {
    const xmlNode* c = n->children;
    if (!c || !is_text(c)) return std::nullopt;
    if (!c->next || !is_text(c->next)) {
      std::string_view v = chars(c->content);
      if (invalid_utf8_at(v) == std::string_view::npos) return v;
      buf = to_valid_utf8(v);
      return std::string_view(buf);
    }
  }
  auto t = node_text(n);
  if (!t) return std::nullopt;
  buf = std::move(*t);
  return std::string_view(buf);
}

std::optional<std::string> stripped_text(Node n) {
  std::string buf;
  auto t = text_view(n, buf);
  if (!t) return std::nullopt;
  std::string_view s = strip(*t);
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

std::optional<std::string> ctext(Node el, std::initializer_list<std::string_view> names) {
  if (names.size() == 0) return std::nullopt;
  std::optional<std::string> found;
  find_in_subtree(el, [&](Node n) {
    if (!is_element(n) || !name_in(raw_local_name(n), names)) return false;
    found = stripped_text(n);
    return found.has_value();
  });
  return found;
}

void ctexts(Node el, std::initializer_list<NameSet> fields, std::optional<std::string>* out) {
  std::size_t left = fields.size();
  if (left == 0) return;
  find_in_subtree(el, [&](Node n) {
    if (!is_element(n)) return false;
    LowerName name(n);
    std::optional<std::string>* slot = out;
    for (const NameSet& f : fields) {
      if (!*slot && f.has(name.view())) {
        *slot = stripped_text(n);
        if (*slot) --left;
      }
      ++slot;
    }
    return left == 0;
  });
}

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
    // The first hyphen rules out most starting points at once.
    if (text[i + 8] != '-' || !is_hex(text[i])) continue;
    if (guid_at(text, i)) {
      std::string g(text.substr(i, kLen));
      for (char& c : g)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
      return g;
    }
  }
  return std::nullopt;
}

std::optional<std::string> href_guid(Node el) {
  const xmlAttr* a = find_attr(el, "href");
  if (!a) return std::nullopt;
  std::string buf;
  return find_guid(attr_value(a, buf));
}

bool has_href(Node el) {
  const xmlAttr* a = find_attr(el, "href");
  if (!a) return false;
  std::string buf;
  return !attr_value(a, buf).empty();
}

std::optional<std::string> deep_href(Node el) {
  std::optional<std::string> found;
  find_in_subtree(el, [&](Node n) {
    found = href_guid(n);
    return found.has_value();
  });
  return found;
}

std::optional<std::string> _href_child(Node el, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    for (Node c = first_child(el); c; c = next_sibling(c)) {
      if (!is_element(c) || !iequals(raw_local_name(c), name)) continue;
      if (has_href(c)) return href_guid(c);
    }
  }
  return std::nullopt;
}

long line_of(Node n) {
  if (!n) return 0;
  if (n->type == XML_ELEMENT_NODE && n->line == kLineCap && n->psvi)
    return static_cast<long>(reinterpret_cast<std::intptr_t>(n->psvi));
  return xmlGetLineNo(n);
}

}  // namespace terravid
