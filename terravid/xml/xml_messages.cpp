/*
 * Turns an xmlError reported by libxml2 into a finished Polish sentence. xml_syntax_message trims
 * the English message, picks a table by the error's domain, and lets the error code choose the
 * sentence. Names and line numbers come first from the error's own fields and otherwise from the
 * English text, which match() takes apart by pattern. For parts of a document over the parser's
 * size limit, the bytes the parser still holds show which kind of markup is at fault. What no
 * table can word becomes a general sentence with the code. Views into the error and the parser's
 * buffer are passed around, so both must stay alive until the sentence is built.
 */
#include "terravid/xml/xml_messages.hpp"

#include <vector>

#include <libxml/parserInternals.h>

#include "terravid/base/failure.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

// Keeps a null field apart from an empty one: null gives no value, "" gives an empty view. The
// view does not own its text and lives only as long as the error.
std::optional<std::string_view> error_field(const char* s) {
  if (!s) return std::nullopt;
  return std::string_view(s);
}

// Removes line ends and spaces at the end only; a null message becomes an empty view. match()
// needs this, as it accepts a message only when nothing is left over after the pattern.
std::string_view message_view(const char* message) {
  std::string_view m = message ? message : "";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.remove_suffix(1);
  return m;
}

// On success `s` moves past the closing character; on failure it stays as it was, so a caller can
// try another form. With open and close both an apostrophe, "'abc' is" gives "abc" and leaves "
// is".
std::optional<std::string_view> take_quoted(std::string_view& s, std::string_view open, char close) {
  if (!s.starts_with(open)) return std::nullopt;
  // The search begins after `open`, so an opening quote equal to `close` is not taken for the end.
  const std::size_t end = s.find(close, open.size());
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view inside = s.substr(open.size(), end - open.size());
  s.remove_prefix(end + 1);
  return inside;
}

// The sentence must end with its full stop: the XML_ERR_TAG_NOT_FINISHED case inserts the line
// number just before the last character.
std::string premature_end_message(std::string_view open) {
  return "Dane kończą się przed zamknięciem elementu " + quoted(open) + ".";
}

std::string empty_document_message() { return "Dokument jest pusty."; }

std::string no_start_tag_message() { return "Dokument nie zawiera znacznika początkowego elementu (brak znaku „<\")."; }

std::string not_xml_message() {
  return "Dane nie są dokumentem XML (zamiast znaczników zawierają tekst lub dane binarne).";
}

namespace {

// " (ponad 10000000 bajtów)." of the parser's limits, which are one number.
std::string over_limit() { return " (ponad " + std::to_string(XML_MAX_TEXT_LENGTH) + " bajtów)."; }

// The four white-space characters of XML, tested without the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A name of the document as it is shown in a message: a name so long that it is itself the fault is
// not shown.
std::optional<std::string_view> shown_name(std::string_view name) {
  // The limit counts bytes: a name of 200 is still shown, one of 201 is not. An empty name gives
  // no value as well, so callers leave the name out of the sentence.
  if (name.empty() || name.size() > 200) return std::nullopt;
  return name;
}

// Of a start tag that the parser held too long, the attribute whose value is not closed in it (or is
// over the limit); "" when the tag's attributes are all short.
std::string too_long_start_tag(std::string_view tag) {
  // Starts at 1 to step over "<"; the caller has checked that the tag begins with it.
  std::size_t i = 1;
  while (i < tag.size() && !is_blank(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  // When the scan reached the end of the data, the name may be cut off, so it is left out rather
  // than shown in part.
  const std::optional<std::string_view> element = i < tag.size() ? shown_name(tag.substr(1, i - 1)) : std::nullopt;
  const std::string of_element = element ? " elementu " + quoted(*element) : std::string();
  // Each round reads one name="value" pair and moves `i` past it. Anything that is not such a pair
  // ends the loop, and the tag as a whole is then reported as too long.
  for (;;) {
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') break;
    const std::size_t name_at = i;
    while (i < tag.size() && !is_blank(tag[i]) && tag[i] != '=' && tag[i] != '>') ++i;
    const std::string_view name = tag.substr(name_at, i - name_at);
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') break;
    ++i;
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) break;
    // Looks for the same quote that opened the value, so ">" or the other kind of quote inside the
    // value does not end it.
    const std::size_t close = tag.find(tag[i], i + 1);
    // The value lies between the quotes: with the opening one at 5 and the closing one at 9 it has
    // 9 - 5 - 1 = 3 bytes. No closing quote means that the value runs on past the data held, and
    // it is blamed without measuring.
    if (close == std::string_view::npos || close - i - 1 > XML_MAX_TEXT_LENGTH) {
      const std::optional<std::string_view> attribute = shown_name(name);
      return "Wartość atrybutu" + (attribute ? " " + quoted(*attribute) : std::string()) + of_element +
             " jest zbyt długa" + over_limit();
    }
    i = close + 1;
  }
  return "Znacznik początkowy" + of_element + " jest zbyt długi" + over_limit();
}

}  // namespace

// `pending` is the input from the start of the part that is too long. Only how it begins matters,
// except for a start tag, whose attributes are searched; so a caller that already knows the kind
// may pass just the opening, such as "<!--".
std::string too_long_message(std::string_view pending) {
  while (!pending.empty() && is_blank(pending.front())) pending.remove_prefix(1);
  // Reached when the parser's input gave nothing to go by, and also when it held nothing but white
  // space.
  if (pending.empty())
    return "Fragment dokumentu (znacznik, komentarz lub sekcja CDATA) jest zbyt długi" + over_limit();
  // The order counts: comments and CDATA sections also begin with "<!", and every markup form
  // begins with "<", so the longer openings have to be tested before the shorter ones.
  if (pending.starts_with("<!--")) return "Komentarz jest zbyt długi" + over_limit();
  if (pending.starts_with("<![CDATA[")) return "Sekcja CDATA jest zbyt długa" + over_limit();
  if (pending.starts_with("<?")) return "Instrukcja przetwarzania jest zbyt długa" + over_limit();
  if (pending.starts_with("<!")) return "Deklaracja typu dokumentu (DOCTYPE) jest zbyt długa" + over_limit();
  if (pending.starts_with("</")) return "Znacznik końcowy jest zbyt długi" + over_limit();
  if (pending.starts_with("<")) return too_long_start_tag(pending);
  return "Tekst elementu jest zbyt długi" + over_limit();
}

namespace {

// The parts of `s` that stand where `pattern` has "{}", when the rest of `s` is the pattern's text; a
// part ends where the text after it in the pattern is next found.
std::optional<std::vector<std::string_view>> match(std::string_view s, std::string_view pattern) {
  // On success there is exactly one part for each "{}", so callers may index up to the number of
  // holes in their pattern. The parts are views into `s`, not copies. "Entity '{}' not defined"
  // applied to "Entity 'abc' not defined" gives one part, "abc".
  std::vector<std::string_view> parts;
  std::size_t hole = pattern.find("{}");
  if (!s.starts_with(pattern.substr(0, hole))) return std::nullopt;
  // Without a hole `hole` is npos, and min() cuts it to the pattern's length; the pattern is then
  // plain text that must equal the whole message.
  s.remove_prefix(std::min(hole, pattern.size()));
  while (hole != std::string_view::npos) {
    pattern.remove_prefix(hole + 2);
    hole = pattern.find("{}");
    const std::string_view literal = pattern.substr(0, hole);
    // A hole at the end of the pattern has no text after it and takes all that remains, even if
    // that is empty.
    std::size_t end = literal.empty() ? s.size() : s.find(literal);
    if (end == std::string_view::npos) return std::nullopt;
    parts.push_back(s.substr(0, end));
    s.remove_prefix(end + literal.size());
  }
  // Text left after the last literal means that this is a different message, not a longer form of
  // the same one.
  if (!s.empty()) return std::nullopt;
  return parts;
}

// The field when given, else the part of the message at `i` of `parts` (when the message matched).
std::optional<std::string_view> pick(const char* s, const std::optional<std::vector<std::string_view>>& parts,
                                     std::size_t i) {
  // The field is preferred because splitting the text can go wrong: a name that itself contains
  // the pattern's next literal would be cut short. A field that is present wins even when empty,
  // while an empty part of the message counts as missing.
  if (auto f = error_field(s)) return f;
  if (parts && i < parts->size() && !(*parts)[i].empty()) return (*parts)[i];
  return std::nullopt;
}

// " z linii N" for a start tag's line when it is known.
std::string from_line(std::optional<std::string_view> line) {
  // "0" stands for an unknown line and is dropped like a missing one; "3" gives " z linii 3". The
  // leading space belongs to the result, so it can be appended to a sentence directly.
  return line && !line->empty() && *line != "0" ? " z linii " + std::string(*line) : "";
}

// The bytes that the parser of `e` holds from where it stands, when it holds more than it reads at
// once: the part of the document that is too long starts there.
std::string_view pending_input(const xmlError& e) {
  // The cast holds only for errors whose context is a parser context; this is reached from
  // parser_message alone, which handles the parser's domain. The context must still be alive,
  // since its input buffer is read here.
  const auto* ctxt = static_cast<const xmlParserCtxt*>(e.ctxt);
  if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->end) return {};
  // Inside a CDATA section the parser stands after its opening.
  if (ctxt->instate == XML_PARSER_CDATA_SECTION) return "<![CDATA[";
  const xmlParserInput& in = *ctxt->input;
  // At or below the limit the position says nothing about what was too long, so the empty result
  // leads too_long_message to its general sentence.
  if (in.end - in.cur <= XML_MAX_LOOKUP_LIMIT) return {};
  return {reinterpret_cast<const char*>(in.cur), static_cast<std::size_t>(in.end - in.cur)};
}

// No value means that the code is not in the table or that a name the sentence needs could not be
// found; the caller then falls back to the sentence with the code. One code can stand for several
// faults, which the start, end or pattern of `m` tells apart.
std::optional<std::string> parser_message(const xmlError& e, std::string_view m) {
  // `line1` is a view into this string, so it has to stay a named local for the whole switch.
  const std::string int1 = std::to_string(e.int1);
  // A line of 0 or below counts as not given, and the cases below then take the number from the
  // message text.
  const std::optional<std::string_view> line1 = e.int1 > 0 ? std::optional<std::string_view>(int1) : std::nullopt;
  switch (e.code) {
    case XML_ERR_INTERNAL_ERROR: {
      if (m.starts_with("internal error: detected an error in element content"))
        return "Treść elementu zawiera błąd, którego parser nie potrafił ominąć.";
      // Tested at the end of the message, so any words in front of it do not matter.
      if (m.ends_with("Huge input lookup")) return too_long_message(pending_input(e));
      if (m.starts_with("AttValue length too long")) return "Wartość atrybutu jest zbyt długa" + over_limit();
      // The depth is taken from the text: "Excessive depth in document: 256 use XML_PARSE_HUGE
      // option" puts 256 into the sentence.
      auto p = match(m, "Excessive depth in document: {} use XML_PARSE_HUGE option");
      if (!p) return std::nullopt;
      return "Elementy są zagnieżdżone zbyt głęboko (ponad " + std::string((*p)[0]) + " poziomów).";
    }
    case XML_ERR_NO_MEMORY:
      // The tree builder's limit on a text comes with the code of a failed allocation.
      if (m == "xmlSAX2Characters: huge text node" || m == "xmlSAX2Characters overflow prevented")
        return "Tekst elementu jest zbyt długi" + over_limit();
      return OUT_OF_MEMORY_TEXT;
    case XML_ERR_DOCUMENT_EMPTY:
      // One code covers both a document without content and one that does not begin with a tag;
      // only the wording separates them.
      return m.starts_with("Document is empty") ? empty_document_message() : no_start_tag_message();
    case XML_ERR_DOCUMENT_END:
      return "Po zamknięciu elementu głównego dokument ma jeszcze treść.";
    case XML_ERR_INVALID_HEX_CHARREF:
      return "Odwołanie znakowe ma niepoprawną wartość szesnastkową.";
    case XML_ERR_INVALID_DEC_CHARREF:
      return "Odwołanie znakowe ma niepoprawną wartość dziesiętną.";
    case XML_ERR_INVALID_CHARREF:
      return "Odwołanie znakowe jest niepoprawne.";
    case XML_ERR_INVALID_CHAR: {
      if (m.starts_with("Input is not proper UTF-8")) {
        // When "Bytes: " is absent, find() gives npos, min() turns it into the message's length,
        // and `bytes` is empty; the sentence then ends without the list. When it is present, the
        // next line removes the label and "Bytes: 0xB3 0x6F" leaves "0xB3 0x6F".
        std::string_view bytes = m.substr(std::min(m.size(), m.find("Bytes: ")));
        bytes.remove_prefix(std::min(bytes.size(), std::string_view("Bytes: ").size()));
        return "Dane nie są poprawnym tekstem UTF-8, a deklaracja XML nie podaje innego kodowania" +
               (bytes.empty() ? std::string() : "; bajty: " + std::string(bytes)) + ".";
      }
      if (auto p = match(m, "xmlParseCharRef: invalid xmlChar value {}"))
        return "Odwołanie znakowe wskazuje znak niedozwolony w XML (wartość " + std::string((*p)[0]) + ").";
      if (m.starts_with("xmlParseCharRef: character reference out of bounds"))
        return "Odwołanie znakowe wskazuje wartość spoza zakresu Unicode.";
      if (auto p = match(m, "PCDATA invalid Char value {}"))
        return "Tekst zawiera znak niedozwolony w XML (wartość " + std::string((*p)[0]) + ").";
      if (auto p = match(m, "Char {} out of allowed range"))
        return "Dokument zawiera znak " + std::string((*p)[0]) + ", niedozwolony w XML.";
      if (m.starts_with("invalid character in attribute value"))
        return "Wartość atrybutu zawiera znak niedozwolony w XML.";
      // Reached for this code when none of the wordings above fits, so a changed message still
      // gets a correct, if less exact, sentence.
      return "Dokument zawiera znak niedozwolony w XML.";
    }
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
      return "Odwołanie do encji nie kończy się średnikiem („;\").";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY: {
      auto name = pick(e.str1, match(m, "Entity '{}' not defined"), 0);
      if (!name) return std::nullopt;
      return "Encja " + quoted(*name) + " nie jest zdefiniowana.";
    }
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING: {
      auto name = pick(e.str1, match(m, "Unsupported encoding {}"), 0);
      // The sentence makes sense without the name, so a missing one does not lead to the fallback
      // with the code.
      if (!name) return "Dokument deklaruje nieobsługiwane kodowanie.";
      return "Dokument deklaruje nieobsługiwane kodowanie " + quoted(*name) + ".";
    }
    case XML_ERR_STRING_NOT_STARTED:
      return "Oczekiwano tekstu w cudzysłowie lub apostrofach.";
    case XML_ERR_STRING_NOT_CLOSED:
      return "Tekst w cudzysłowie lub apostrofach nie jest zamknięty.";
    case XML_ERR_LT_IN_ATTRIBUTE:
      return "Wartość atrybutu zawiera znak „<\", który trzeba zapisać jako „&lt;\".";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
      return "Wartość atrybutu nie jest ujęta w cudzysłów ani apostrofy.";
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
      // The length limit shares this code with a value that is not closed, so it has to be ruled
      // out first.
      if (m.starts_with("AttValue length too long")) return "Wartość atrybutu jest zbyt długa" + over_limit();
      // The message names an apostrophe whichever quote opened the value.
      return "Wartość atrybutu nie jest zamknięta.";
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE: {
      auto name = pick(e.str1, match(m, "Specification mandates value for attribute {}"), 0);
      if (!name) return std::nullopt;
      return "Atrybut " + quoted(*name) + " nie ma wartości.";
    }
    case XML_ERR_ATTRIBUTE_REDEFINED: {
      // A prefixed name comes as prefix and local name.
      std::optional<std::string_view> name;
      // Declared outside the branch because `name` is a view into it and is read after the branch
      // ends.
      std::string joined;
      // Both fields are needed for a prefixed name: "xlink" and "href" become "xlink:href". With
      // only the first one set, it is the whole name.
      if (auto prefix = error_field(e.str1), local = error_field(e.str2); prefix && local) {
        joined = std::string(*prefix) + ":" + std::string(*local);
        name = joined;
      } else {
        name = pick(e.str1, match(m, "Attribute {} redefined"), 0);
      }
      if (!name) return std::nullopt;
      return "Atrybut " + quoted(*name) + " występuje w znaczniku więcej niż raz.";
    }
    case XML_ERR_COMMENT_NOT_FINISHED:
      if (m.starts_with("Comment too big found")) return too_long_message("<!--");
      return "Komentarz nie jest zakończony („-->\").";
    case XML_ERR_PI_NOT_STARTED:
    case XML_ERR_PI_NOT_FINISHED: {
      // Only whether the pattern fits is of interest here; the name is not used in the sentence
      // about the limit.
      if (match(m, "PI {} too big found")) return too_long_message("<?");
      auto name = pick(e.str1, match(m, "ParsePI: PI {} never end ..."), 0);
      return "Instrukcja przetwarzania" + (name ? " " + quoted(*name) : std::string()) +
             " nie jest zakończona („?>\").";
    }
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
      return "Deklaracja XML nie kończy się znakami „?>\".";
    case XML_ERR_DOCTYPE_NOT_FINISHED:
      return "Deklaracja typu dokumentu (DOCTYPE) nie jest zakończona.";
    case XML_ERR_MISPLACED_CDATA_END:
      return "Ciąg „]]>\" jest niedozwolony w tekście elementu.";
    case XML_ERR_CDATA_NOT_FINISHED:
      if (m.starts_with("CData section too big found")) return too_long_message("<![CDATA[");
      return "Sekcja CDATA nie jest zakończona („]]>\").";
    case XML_ERR_RESERVED_XML_NAME:
      return "Deklaracja XML może stać tylko na samym początku dokumentu.";
    case XML_ERR_SPACE_REQUIRED:
      if (m.starts_with("attributes construct error")) return "Atrybuty w znaczniku początkowym są zapisane błędnie.";
      return "Brak wymaganego odstępu.";
    case XML_ERR_NAME_REQUIRED:
      if (m.starts_with("StartTag: invalid element name")) return "Znacznik początkowy ma niepoprawną nazwę elementu.";
      if (m.starts_with("xmlParseEntityRef: no name")) return "Po znaku „&\" brak nazwy encji.";
      return "Brak wymaganej nazwy.";
    case XML_ERR_GT_REQUIRED: {
      auto p = match(m, "Couldn't find end of Start Tag {} line {}");
      if (!p) p = match(m, "Couldn't find end of Start Tag {}");
      if (!p) return "Oczekiwano znaku „>\".";
      auto name = pick(e.str1, p, 0);
      if (!name) return std::nullopt;
      // `p` has two parts when the first pattern fitted and one when the second did, hence the
      // size check before the line is read.
      return "Nie znaleziono końca znacznika początkowego elementu " + quoted(*name) +
             from_line(line1           ? line1
                       : p->size() > 1 ? std::optional((*p)[1])
                                       : std::nullopt) +
             ".";
    }
    case XML_ERR_LTSLASH_REQUIRED:
      return "Oczekiwano znacznika końcowego („</\").";
    case XML_ERR_EQUAL_REQUIRED:
      return "Oczekiwano znaku „=\".";
    case XML_ERR_TAG_NAME_MISMATCH: {
      auto p = match(m, "Opening and ending tag mismatch: {} line {} and {}");
      auto open = pick(e.str1, p, 0), close = pick(e.str2, p, 2);
      if (!open || !close) return std::nullopt;
      return "Znacznik końcowy " + quoted(*close) + " nie pasuje do znacznika początkowego " + quoted(*open) +
             from_line(line1 ? line1
                       : p   ? std::optional((*p)[1])
                             : std::nullopt) +
             ".";
    }
    case XML_ERR_TAG_NOT_FINISHED: {
      // The longer pattern is tried first for the same reason as with the unfinished start tag.
      auto p = match(m, "Premature end of data in tag {} line {}");
      if (!p) p = match(m, "Premature end of data in tag {}");
      auto name = pick(e.str1, p, 0);
      if (!name) return std::nullopt;
      // `p` can be empty here, unlike in the start tag case, because the name may have come from
      // the field alone.
      const std::string tail = from_line(line1 ? line1 : p && p->size() > 1 ? std::optional((*p)[1]) : std::nullopt);
      std::string out = premature_end_message(*name);
      // Puts the line before the full stop, so " z linii 3" stands inside the sentence; an unknown
      // line inserts nothing.
      out.insert(out.size() - 1, tail);
      return out;
    }
    case XML_ERR_STANDALONE_VALUE:
      return "Atrybut standalone deklaracji XML przyjmuje tylko wartości „yes\" i „no\".";
    case XML_ERR_ENCODING_NAME:
      return "Deklaracja XML podaje niepoprawną nazwę kodowania.";
    case XML_ERR_HYPHEN_IN_COMMENT:
      return "Komentarz zawiera niedozwolony ciąg „--\".";
    case XML_ERR_INVALID_ENCODING:
      if (m.starts_with("Document labelled UTF-16 but has UTF-8 content"))
        return "Dokument deklaruje kodowanie UTF-16, a jest zapisany w UTF-8.";
      return "Dane nie odpowiadają kodowaniu dokumentu.";
    case XML_ERR_VERSION_MISSING:
      return "Deklaracja XML nie podaje wersji.";
    case XML_ERR_UNKNOWN_VERSION: {
      auto version = pick(e.str1, match(m, "Unsupported version '{}'"), 0);
      return "Deklaracja XML podaje nieobsługiwaną wersję XML" + (version ? " " + quoted(*version) : std::string()) +
             " (obsługiwana jest wersja 1.0).";
    }
    case XML_ERR_PEREF_NO_NAME:
      return "Po znaku „%\" brak nazwy encji parametrycznej.";
    case XML_ERR_PEREF_SEMICOL_MISSING:
      return "Odwołanie do encji parametrycznej nie kończy się średnikiem („;\").";
    // Faults in the declarations of a DOCTYPE share one sentence that does not tell which
    // declaration is wrong.
    case XML_ERR_ENTITY_NOT_STARTED:
    case XML_ERR_ENTITY_NOT_FINISHED:
    case XML_ERR_LITERAL_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_FINISHED:
    case XML_ERR_NOTATION_NOT_STARTED:
    case XML_ERR_NOTATION_NOT_FINISHED:
    case XML_ERR_ATTLIST_NOT_STARTED:
    case XML_ERR_ATTLIST_NOT_FINISHED:
    case XML_ERR_MIXED_NOT_STARTED:
    case XML_ERR_MIXED_NOT_FINISHED:
    case XML_ERR_ELEMCONTENT_NOT_STARTED:
    case XML_ERR_ELEMCONTENT_NOT_FINISHED:
    case XML_ERR_CONDSEC_NOT_STARTED:
    case XML_ERR_CONDSEC_NOT_FINISHED:
    case XML_ERR_CONDSEC_INVALID:
    case XML_ERR_CONDSEC_INVALID_KEYWORD:
    case XML_ERR_EXT_SUBSET_NOT_FINISHED:
    case XML_ERR_SEPARATOR_REQUIRED:
    case XML_ERR_NMTOKEN_REQUIRED:
    case XML_ERR_PCDATA_REQUIRED:
    case XML_ERR_URI_REQUIRED:
    case XML_ERR_PUBID_REQUIRED:
    case XML_ERR_VALUE_REQUIRED:
      return "Deklaracja typu dokumentu (DOCTYPE) zawiera niepoprawną deklarację.";
    case XML_ERR_NAME_TOO_LONG:
      return "Nazwa w dokumencie jest zbyt długa.";
    default:
      return std::nullopt;
  }
}

// Follows the same rules as parser_message, for the codes of the namespace domain.
std::optional<std::string> namespace_message(const xmlError& e, std::string_view m) {
  switch (e.code) {
    case XML_NS_ERR_XML_NAMESPACE: {
      auto p = match(m, "xmlns:{}: Empty XML namespace is not allowed");
      if (!p) return "Deklaracja przestrzeni nazw jest niepoprawna.";
      return "Prefiks " + quoted(*pick(e.str1, p, 0)) + " ma pustą przestrzeń nazw, co jest niedozwolone.";
    }
    case XML_NS_ERR_UNDEFINED_NAMESPACE: {
      const std::string tail = " nie jest zadeklarowany.";
      // The attribute form goes first, since the element pattern would also fit it and read "x for
      // a" as the prefix. The text also decides what the fields mean: the second one is the
      // attribute's name here but the element's name below.
      if (auto p = match(m, "Namespace prefix {} for {} on {} is not defined")) {
        auto prefix = pick(e.str1, p, 0), name = pick(e.str2, p, 1), element = pick(e.str3, p, 2);
        if (!prefix || !name || !element) return std::nullopt;
        return "Prefiks przestrzeni nazw " + quoted(*prefix) + " atrybutu " + quoted(*name) + " elementu " +
               quoted(*element) + tail;
      }
      auto p = match(m, "Namespace prefix {} on {} is not defined");
      auto prefix = pick(e.str1, p, 0), element = pick(e.str2, p, 1);
      if (!prefix || !element) return std::nullopt;
      return "Prefiks przestrzeni nazw " + quoted(*prefix) + " elementu " + quoted(*element) + tail;
    }
    case XML_NS_ERR_QNAME: {
      auto p = match(m, "Failed to parse QName '{}'");
      if (!p) return "Niepoprawna nazwa z prefiksem przestrzeni nazw.";
      return "Niepoprawna nazwa z prefiksem przestrzeni nazw: " + quoted((*p)[0]) + ".";
    }
    case XML_NS_ERR_ATTRIBUTE_REDEFINED: {
      // Both the name and the namespace are required, because attributes with different prefixes
      // can clash through the same namespace.
      auto p = match(m, "Namespaced Attribute {} in '{}' redefined");
      auto name = pick(e.str1, p, 0), uri = pick(e.str2, p, 1);
      if (!name || !uri) return std::nullopt;
      return "Atrybut " + quoted(*name) + " z przestrzeni nazw " + quoted(*uri) +
             " występuje w znaczniku więcej niż raz.";
    }
    case XML_WAR_NS_URI: {
      auto uri = pick(e.str1, match(m, "xmlns: {} not a valid URI"), 0);
      if (!uri) return std::nullopt;
      return "Adres przestrzeni nazw " + quoted(*uri) + " nie jest poprawnym URI.";
    }
    case XML_WAR_NS_URI_RELATIVE: {
      auto uri = pick(e.str1, match(m, "xmlns: URI {} is not absolute"), 0);
      if (!uri) return std::nullopt;
      return "Adres przestrzeni nazw " + quoted(*uri) + " nie jest adresem bezwzględnym.";
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Always gives a sentence, whatever the domain or code. The result owns its text and may be kept
// after the error is gone.
std::string xml_syntax_message(const xmlError& e) {
  const std::string_view m = message_view(e.message);
  std::optional<std::string> text;
  if (e.domain == XML_FROM_PARSER) text = parser_message(e, m);
  if (e.domain == XML_FROM_NAMESPACE) text = namespace_message(e, m);
  // Errors of other domains arrive here without a text, as do those that the tables could not
  // word; code 4 would give "Błąd składni XML (kod 4).".
  std::string out = text ? std::move(*text) : "Błąd składni XML (kod " + std::to_string(e.code) + ").";
  // The names and values come from the document, bytes that are not UTF-8 included.
  make_valid_utf8(out);
  return out;
}

}  // namespace terravid
