#include "validate_gml/xsd.hpp"

#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "terravid/base/error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml.hpp"
#include "validate_gml/schema_messages.hpp"
#include "validate_gml/strict_parse.hpp"

namespace terravid {

namespace {

using SchemaPtr = std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)>;

XsdResult failure(long line, std::string message) {
  XsdResult r;
  r.issues.push_back(XsdIssue{line, std::make_shared<const std::string>(std::move(message))});
  return r;
}

XsdResult schema_failure(const std::string& why) { return failure(0, "Nie udało się wczytać XSD: " + why); }

// --- loading the schema --------------------------------------------------------------------------

struct CompileLog {
  std::filesystem::path schema;  // as the user named it
  std::string url;               // the same as libxml2 names it in errors
  std::optional<std::string> first_error;
};

void on_compile_error(void* ctx, xmlErrorPtr e) {
  auto* log = static_cast<CompileLog*>(ctx);
  if (!e || e->level < XML_ERR_ERROR || log->first_error) return;
  // An included schema is named by its address; the user's own by the path given.
  const bool other = e->file && *e->file && log->url != e->file;
  log->first_error =
      other ? schema_load_message(*e, std::filesystem::path(e->file)) : schema_load_message(*e, log->schema, log->url);
}

struct LoadedSchema {
  XmlDoc doc;  // the compiled schema may point into its own document, so both live together
  SchemaPtr schema{nullptr, &xmlSchemaFree};
  std::optional<std::string> failure;
};

LoadedSchema load_schema(const std::filesystem::path& xsd_path) {
  LoadedSchema out;
  // Local files (the schema's own includes and imports) may be read from here on; network addresses
  // stay refused and are reported below.
  LocalResourceScope local;
  SafeXmlParser parser(0);
  try {
    parser.parse_file(xsd_path);
  } catch (const Error& e) {
    out.failure = e.what();
    return out;
  }
  if (auto err = first_syntax_error(parser)) {
    out.failure = err->message + (err->line > 0 ? " (linia " + std::to_string(err->line) + ")" : "");
    return out;
  }
  out.doc = parser.take_doc();
  // Relative includes and imports are resolved against the schema's own location.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(xsd_path, ec);
  xmlDocPtr doc = out.doc.get();
  if (!doc->URL) doc->URL = xmlPathToURI(reinterpret_cast<const xmlChar*>((ec ? xsd_path : absolute).c_str()));

  CompileLog log{xsd_path, reinterpret_cast<const char*>(doc->URL), std::nullopt};
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(doc);
  if (!pctxt) {
    out.failure = "brak pamięci";
    return out;
  }
  xmlSchemaSetParserStructuredErrors(pctxt, &on_compile_error, &log);
  out.schema.reset(xmlSchemaParse(pctxt));
  xmlSchemaFreeParserCtxt(pctxt);

  if (local.failure()) {
    out.schema.reset();
    out.failure = *local.failure();
  } else if (!local.refused().empty()) {
    out.schema.reset();
    out.failure = "brak lokalnej kopii " + quoted(local.refused().front()) +
                  " (sieć jest wyłączona; wskaż kopię w katalogu XML podanym w XML_CATALOG_FILES)";
  } else if (!out.schema) {
    out.failure = log.first_error.value_or("to nie jest poprawny schemat XML");
  }
  return out;
}

// --- validating while reading ----------------------------------------------------------------------

struct Validation {
  SafeXmlParser* parser = nullptr;
  SyntaxWatch watch;
  xmlSAXHandlerPtr schema_sax = nullptr;  // the schema's own handlers, fed from ours
  void* schema_ctx = nullptr;
  std::vector<long> open_lines;     // start-tag line of every open element
  std::optional<long> ending_line;  // set while an end tag is being validated
  std::vector<XsdIssue> issues;
  // Polish texts by libxml2's code and message: each distinct message is worded once.
  std::unordered_map<std::string, std::shared_ptr<const std::string>> texts;

  void add(const xmlError& e) {
    std::string key = std::to_string(e.code) + ' ' + (e.message ? e.message : "");
    auto it = texts.find(key);
    if (it == texts.end())
      it = texts.emplace(std::move(key), std::make_shared<const std::string>(schema_validity_message(e))).first;
    issues.push_back(XsdIssue{e.line, it->second});
  }
};

Validation& state(void* ctx) { return *static_cast<Validation*>(SafeXmlParser::from_context(ctx)->user()); }

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
              const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
  Validation& v = state(ctx);
  if (v.watch.tripped(*v.parser)) return;
  v.open_lines.push_back(v.parser->ctxt()->input ? v.parser->ctxt()->input->line : 0);
  v.schema_sax->startElementNs(v.schema_ctx, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes,
                               nb_defaulted, attributes);
}

void on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  Validation& v = state(ctx);
  if (v.watch.tripped(*v.parser)) return;
  // What is found at an end tag (missing children, a bad value) belongs to the element, and is
  // reported at the line where it starts, as a validation of the whole tree reports it.
  v.ending_line = v.open_lines.empty() ? 0 : v.open_lines.back();
  v.schema_sax->endElementNs(v.schema_ctx, localname, prefix, uri);
  v.ending_line.reset();
  if (!v.open_lines.empty()) v.open_lines.pop_back();
}

void on_text(void* ctx, const xmlChar* ch, int len) {
  Validation& v = state(ctx);
  v.schema_sax->characters(v.schema_ctx, ch, len);
}

void on_cdata(void* ctx, const xmlChar* ch, int len) {
  Validation& v = state(ctx);
  v.schema_sax->cdataBlock(v.schema_ctx, ch, len);
}

void on_reference(void* ctx, const xmlChar* name) {
  Validation& v = state(ctx);
  if (v.schema_sax->reference) v.schema_sax->reference(v.schema_ctx, name);
}

// Line numbers for the validator, which sees no tree: the parser's line is exact beyond 65 535.
int locate(void* ctx, const char** file, unsigned long* line) {
  auto* v = static_cast<Validation*>(ctx);
  if (file) *file = nullptr;
  if (line) {
    xmlParserCtxtPtr p = v->parser->ctxt();
    long l = v->ending_line ? *v->ending_line : (p && p->input ? p->input->line : 0);
    *line = static_cast<unsigned long>(l);
  }
  return 0;
}

void on_validity_error(void* ctx, xmlErrorPtr e) {
  if (!e) return;
  static_cast<Validation*>(ctx)->add(*e);
}

}  // namespace

XsdResult validate_xsd(const std::filesystem::path& gml_path, const std::filesystem::path& xsd_path) {
  LoadedSchema loaded = load_schema(xsd_path);
  if (loaded.failure) return schema_failure(*loaded.failure);

  std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> vctxt(xmlSchemaNewValidCtxt(loaded.schema.get()),
                                                                             &xmlSchemaFreeValidCtxt);
  if (!vctxt) throw std::bad_alloc();

  Validation v;
  xmlSchemaSetValidStructuredErrors(vctxt.get(), &on_validity_error, &v);

  xmlSAXHandler sax = streaming_sax();
  sax.startElementNs = &on_start;
  sax.endElementNs = &on_end;
  sax.characters = &on_text;
  sax.ignorableWhitespace = &on_text;
  sax.cdataBlock = &on_cdata;
  sax.reference = &on_reference;
  SafeXmlParser parser(0, &sax, &v);
  v.parser = &parser;

  // Plugged without a handler of its own, the validator hands back its SAX handlers for ours to call.
  std::unique_ptr<xmlSchemaSAXPlugStruct, int (*)(xmlSchemaSAXPlugPtr)> plug(
      xmlSchemaSAXPlug(vctxt.get(), &v.schema_sax, &v.schema_ctx), &xmlSchemaSAXUnplug);
  if (!plug || !v.schema_sax) throw std::bad_alloc();
  xmlSchemaValidateSetLocator(vctxt.get(), &locate, &v);

  parser.parse_file(gml_path);

  if (auto err = first_syntax_error(parser)) return failure(err->line, "Błąd składni XML: " + err->message);
  XsdResult result;
  result.valid = xmlSchemaIsValid(vctxt.get()) == 1;
  plug.reset();
  result.issues = std::move(v.issues);
  return result;
}

}  // namespace terravid
