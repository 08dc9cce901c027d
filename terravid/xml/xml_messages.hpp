#pragma once
// Polish texts of libxml2's messages about a document's syntax, and the pieces that the Polish texts of
// libxml2's other messages are made of.
#include <optional>
#include <string>
#include <string_view>

#include <libxml/xmlerror.h>

namespace terravid {

// The Polish text of one message of libxml2's parser (well-formedness, namespaces, encoding, its
// limits), with the names and values it refers to; a failed allocation gives the out-of-memory text, and
// a message of a rare kind without its own text "Błąd składni XML (kod N).". Never returns libxml2's
// English text.
std::string xml_syntax_message(const xmlError& e);

// What is said of a document that ends inside the element `open` (named as in the file).
std::string premature_end_message(std::string_view open);
// What is said of a document without a single byte, or of nothing but white space and a byte-order mark.
std::string empty_document_message();
// What is said of a document that has markup (a declaration, a comment) but no element.
std::string no_start_tag_message();
// What is said of data that has no markup where its first element should begin: a text or binary file.
std::string not_xml_message();

// What is said of a part of the document longer than the parser reads at once (10 000 000 bytes), from
// the bytes that it holds from where it stands (`pending`, empty when they are not known): a start tag,
// with the attribute whose value is too long, an end tag, a comment, a CDATA section, a processing
// instruction, a declaration or a text.
std::string too_long_message(std::string_view pending);

// A text field of a libxml2 error; no value when it is left out.
std::optional<std::string_view> error_field(const char* s);

// libxml2's message without the blanks and line break it ends with (empty for none).
std::string_view message_view(const char* message);

// When `s` starts with `open`, the text from there to the next `close`; `s` then goes on after `close`.
std::optional<std::string_view> take_quoted(std::string_view& s, std::string_view open, char close = '\'');

}  // namespace terravid
