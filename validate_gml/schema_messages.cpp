#include "validate_gml/schema_messages.hpp"

#include <optional>
#include <string_view>

#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/xml/xml_messages.hpp"

namespace terravid {

namespace {

// What libxml2 puts before its text: "Element '{ns}name'" and ", attribute 'name'", then ": ".
struct Located {
  std::optional<std::string_view> element, attribute;
  std::string_view rest;  // the message after the prefix, without its line break
};

Located locate(const char* text) {
  const std::string_view message = message_view(text);
  Located out{std::nullopt, std::nullopt, message};
  std::string_view s = message;
  auto element = take_quoted(s, "Element '");
  if (!element) return out;
  auto attribute = take_quoted(s, ", attribute '");
  if (!s.starts_with(": ")) return out;
  s.remove_prefix(2);
  return Located{element, attribute, s};
}

// "( a, b )" of "… Expected is ( a, b )." or "… Expected is one of ( a, b ).", with the words before it.
std::optional<std::string> expected(std::string_view rest) {
  for (auto [marker, words] :
       {std::pair{" Expected is one of ", " Oczekiwano jednego z: "}, std::pair{" Expected is ", " Oczekiwano: "}}) {
    const std::size_t at = rest.find(marker);
    if (at == std::string_view::npos) continue;
    std::string_view list = rest.substr(at + std::string_view(marker).size());
    if (list.ends_with('.')) list.remove_suffix(1);
    return words + std::string(list) + ".";
  }
  return std::nullopt;
}

// "… is not a valid value of the atomic type 'xs:int'." or "… of the local list type.": the type's words.
std::optional<std::string> type_words(std::string_view rest) {
  const std::size_t at = rest.find(" is not a valid value of the ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view t = rest.substr(at + std::string_view(" is not a valid value of the ").size());
  struct Kind {
    std::string_view name, local;
  };
  constexpr Kind kinds[] = {
      {"atomic", "typu lokalnego (atomowego)"}, {"list", "typu lokalnego (listy)"}, {"union", "typu lokalnego (unii)"}};
  for (const Kind& k : kinds) {
    if (t == "local " + std::string(k.name) + " type.") return std::string(k.local);
    const std::string named = std::string(k.name) + " type '";
    if (t.starts_with(named) && t.ends_with("'."))
      return "typu " + quoted(t.substr(named.size(), t.size() - named.size() - 2));
  }
  return std::nullopt;
}

// The text between `before` and `after` in `s`, when `s` has both in that order.
std::optional<std::string_view> between(std::string_view s, std::string_view before, std::string_view after) {
  const std::size_t from = s.find(before);
  if (from == std::string_view::npos) return std::nullopt;
  const std::size_t start = from + before.size();
  const std::size_t end = s.find(after, start);
  if (end == std::string_view::npos) return std::nullopt;
  return s.substr(start, end - start);
}

// The words of an identity constraint's error: a key or unique value given twice, or a reference to a
// key value that no element has.
std::optional<std::string> identity_words(std::string_view rest) {
  if (rest.starts_with("Duplicate key-sequence ")) {
    const auto values = between(rest, "Duplicate key-sequence ", " in ");
    const auto kind = between(rest, " in ", " identity-constraint '");
    const auto name = between(rest, "identity-constraint '", "'");
    if (!values || !kind || !name) return std::nullopt;
    const std::string of = *kind == "key" ? "klucza " : "ograniczenia unikalności ";
    return "wartość " + std::string(*values) + " " + of + quoted(*name) + " powtarza się.";
  }
  if (rest.starts_with("No match found for key-sequence ")) {
    const auto values = between(rest, "No match found for key-sequence ", " of keyref '");
    const auto name = between(rest, " of keyref '", "'");
    if (!values || !name) return std::nullopt;
    return "odwołanie " + quoted(*name) + " wskazuje wartość " + std::string(*values) + ", której nie ma w kluczu.";
  }
  return std::nullopt;
}

// The text after the element's prefix, or no value for an error without a text of its own here.
std::optional<std::string> body(const xmlError& e, const Located& at) {
  const std::optional<std::string_view> s1 = error_field(e.str1), s2 = error_field(e.str2);
  const std::string_view rest = at.rest;
  switch (e.code) {
    case XML_SCHEMAV_ELEMENT_CONTENT: {
      const std::string tail = expected(rest).value_or("");
      if (rest.starts_with("This element is not expected.")) return "element jest w tym miejscu niedozwolony." + tail;
      if (rest.starts_with("Missing child element(s).")) return "brak wymaganych elementów podrzędnych." + tail;
      return std::nullopt;
    }
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
    case XML_SCHEMAV_CVC_TYPE_3_1_1:
      if (!s1) return std::nullopt;
      return "atrybut " + quoted(*s1) + " jest niedozwolony.";
    case XML_SCHEMAV_CVC_TYPE_3_1_2:
      return "elementy podrzędne są niedozwolone, bo typ elementu jest prosty.";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
      if (!s1) return std::nullopt;
      return "brak wymaganego atrybutu " + quoted(*s1) + ".";
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3: {
      const std::optional<std::string> type = type_words(rest);
      if (!s1 || !type) return std::nullopt;
      return "wartość " + quoted(*s1) + " nie jest poprawną wartością " + *type + ".";
    }
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
      if (rest.starts_with("Character content")) return "tekst jest niedozwolony, bo typ elementu jest pusty.";
      if (rest.starts_with("Element content")) return "elementy podrzędne są niedozwolone, bo typ elementu jest pusty.";
      return std::nullopt;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
      return "tekst (inny niż białe znaki) jest niedozwolony, bo element zawiera tylko elementy podrzędne.";
    case XML_SCHEMAV_CVC_ELT_1:
      // Said of the root, and of an element where the schema allows any element that it declares.
      if (rest.starts_with("No matching global element declaration available, but demanded by the strict wildcard"))
        return "schemat nie deklaruje tego elementu, a w tym miejscu dopuszcza tylko elementy, które deklaruje.";
      return "brak globalnej deklaracji elementu głównego w schemacie.";
    case XML_SCHEMAV_CVC_ELT_2:
      return "deklaracja elementu jest abstrakcyjna: w dokumencie może stać tylko element, który ją zastępuje.";
    case XML_SCHEMAV_CVC_ELT_3_1:
      return "element nie może być oznaczony jako pusty (xsi:nil), bo schemat na to nie pozwala.";
    case XML_SCHEMAV_CVC_ELT_3_2_1:
      return "element oznaczony jako pusty (xsi:nil) nie może mieć treści.";
    case XML_SCHEMAV_CVC_ELT_4_2:
      if (!s1) return std::nullopt;
      return "typ " + quoted(*s1) + " podany w xsi:type nie jest zdefiniowany w schemacie.";
    case XML_SCHEMAV_CVC_IDC:
      return identity_words(rest);
    default:
      break;
  }
  if (!s1 || !s2) return std::nullopt;
  switch (e.code) {
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_1:
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_2:
    case XML_SCHEMAV_CVC_AU:
      return "wartość " + quoted(*s1) + " różni się od wartości ustalonej w schemacie (" + quoted(*s2) + ").";
    case XML_SCHEMAV_CVC_PATTERN_VALID:
      return "wartość " + quoted(*s1) + " nie pasuje do wzorca " + quoted(*s2) + ".";
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
      return "wartość " + quoted(*s1) + " nie należy do zbioru dozwolonych wartości {" + escaped(*s2) + "}.";
    case XML_SCHEMAV_CVC_LENGTH_VALID:
      return "długość wartości wynosi " + std::string(*s1) + ", a wymagana długość to " + std::string(*s2) + ".";
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
      return "długość wartości wynosi " + std::string(*s1) + ", mniej niż najmniejsza dozwolona (" + std::string(*s2) +
             ").";
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
      return "długość wartości wynosi " + std::string(*s1) + ", więcej niż największa dozwolona (" + std::string(*s2) +
             ").";
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
      return "wartość " + quoted(*s1) + " jest mniejsza od najmniejszej dozwolonej (" + quoted(*s2) + ").";
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
      return "wartość " + quoted(*s1) + " jest większa od największej dozwolonej (" + quoted(*s2) + ").";
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
      return "wartość " + quoted(*s1) + " musi być większa od " + quoted(*s2) + ".";
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
      return "wartość " + quoted(*s1) + " musi być mniejsza od " + quoted(*s2) + ".";
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
      return "wartość " + quoted(*s1) + " ma więcej cyfr, niż dozwolono (" + quoted(*s2) + ").";
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
      return "wartość " + quoted(*s1) + " ma więcej cyfr po przecinku, niż dozwolono (" + quoted(*s2) + ").";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string schema_validity_message(const xmlError& e) {
  const Located at = locate(e.message);
  std::string out;
  if (at.element) {
    out = "Element " + quoted(*at.element);
    if (at.attribute) out += ", atrybut " + quoted(*at.attribute);
    out += ": ";
  }
  if (std::optional<std::string> text = body(e, at)) {
    out += *text;
  } else {
    out += std::string(at.element ? "błąd" : "Błąd") + " zgodności ze schematem (kod " + std::to_string(e.code) + ").";
  }
  // The names and values come from the document, bytes that are not UTF-8 included.
  make_valid_utf8(out);
  return out;
}

namespace {

// A name of the schema language ("{http://www.w3.org/2001/XMLSchema}element") as a schema writes it
// ("xs:element").
std::string schema_name(std::string_view name) {
  constexpr std::string_view xs = "{http://www.w3.org/2001/XMLSchema}";
  return name.starts_with(xs) ? "xs:" + std::string(name.substr(xs.size())) : std::string(name);
}

// " elementu „xs:element"" of a compiler's message that names the element it is about.
std::string of_element(const Located& at) {
  return at.element ? " elementu " + quoted(schema_name(*at.element)) : std::string();
}

// The genitive of what a reference looks for ("type definition" gives "definicji typu").
std::string sought(std::string_view kind) {
  constexpr std::pair<std::string_view, std::string_view> kinds[] = {
      {"simple type definition", "definicji typu prostego"},
      {"complex type definition", "definicji typu złożonego"},
      {"type definition", "definicji typu"},
      {"element declaration", "deklaracji elementu"},
      {"attribute declaration", "deklaracji atrybutu"},
      {"attribute group definition", "definicji grupy atrybutów"},
      {"model group definition", "definicji grupy elementów"},
  };
  for (const auto& [english, polish] : kinds)
    if (kind == english) return std::string(polish);
  return "definicji";
}

// What a component given twice is ("element declaration" gives "deklaracja elementu").
std::string component(std::string_view kind) {
  if (kind.find("attribute group") != std::string_view::npos) return "definicja grupy atrybutów";
  if (kind.find("element") != std::string_view::npos) return "deklaracja elementu";
  if (kind.find("attribute") != std::string_view::npos) return "deklaracja atrybutu";
  if (kind.find("group") != std::string_view::npos) return "definicja grupy elementów";
  if (kind.find("type") != std::string_view::npos) return "definicja typu";
  return "definicja";
}

// What follows the schema's name, or no value for an error without a text of its own here.
std::optional<std::string> load_body(const xmlError& e) {
  const std::optional<std::string_view> s1 = error_field(e.str1), s2 = error_field(e.str2);
  const Located at = locate(e.message);
  const std::string_view m = message_view(e.message);
  switch (e.code) {
    case XML_SCHEMAP_SRC_INCLUDE:
    case XML_SCHEMAP_FAILED_LOAD: {
      if (s1) return ": nie udało się wczytać dołączanego dokumentu " + quoted(*s1) + ".";
      const auto theirs = between(at.rest, "The target namespace '", "'");
      const auto included = between(at.rest, "of the included/redefined schema '", "'");
      const auto ours = between(at.rest, "' differs from '", "'");
      if (!theirs || !included || !ours) return std::nullopt;
      return ": dołączany schemat " + quoted(*included) + " ma przestrzeń nazw " + quoted(*theirs) +
             ", a schemat, który go dołącza, " + quoted(*ours) + ".";
    }
    case XML_SCHEMAP_SRC_RESOLVE: {
      const auto name = between(m, "The QName value '", "'");
      const auto kind = between(m, "does not resolve to a(n) ", ".");
      if (name && kind) return ": nie znaleziono " + sought(*kind) + " " + quoted(*name) + ".";
      if (m.find("since not indicated by an import statement") != std::string_view::npos)
        return ": odwołuje się do przestrzeni nazw, której nie importuje (brak xs:import).";
      return std::nullopt;
    }
    case XML_SCHEMAP_S4S_ELEM_NOT_ALLOWED:
    case XML_SCHEMAP_S4S_ELEM_MISSING:
      return ": treść" + of_element(at) + " jest niepoprawna." + expected(at.rest).value_or("");
    case XML_SCHEMAP_S4S_ATTR_NOT_ALLOWED:
      if (!s2) return std::nullopt;
      return ": atrybut " + quoted(*s2) + of_element(at) + " jest niedozwolony.";
    case XML_SCHEMAP_S4S_ATTR_MISSING:
      if (!s2) return std::nullopt;
      return ": brak wymaganego atrybutu " + quoted(*s2) + of_element(at) + ".";
    case XML_SCHEMAP_S4S_ATTR_INVALID_VALUE:
      if (!at.attribute) return std::nullopt;
      return ": wartość atrybutu " + quoted(*at.attribute) + of_element(at) + " jest niepoprawna.";
    case XML_SCHEMAP_REDEFINED_GROUP:
    case XML_SCHEMAP_REDEFINED_TYPE:
    case XML_SCHEMAP_REDEFINED_ELEMENT:
    case XML_SCHEMAP_REDEFINED_ATTRGROUP:
    case XML_SCHEMAP_REDEFINED_ATTR:
    case XML_SCHEMAP_REDEFINED_NOTATION:
      if (!s1 || !s2) return std::nullopt;
      return ": " + component(*s1) + " " + quoted(*s2) + " występuje w schemacie więcej niż raz.";
    case XML_SCHEMAP_REGEXP_INVALID:
      if (!s1) return std::nullopt;
      return ": wzorzec " + quoted(*s1) + " nie jest poprawnym wyrażeniem regularnym.";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string schema_load_message(const xmlError& e, const std::filesystem::path& schema, std::string_view url) {
  std::string out;
  if (const std::optional<std::string_view> named = error_field(e.str1); e.code == XML_SCHEMAP_NOT_SCHEMA && named) {
    // The user's own schema is named as the user typed it, not by libxml2's address of it.
    out = "Dokument " + quoted(!url.empty() && *named == url ? schema.string() : std::string(*named)) +
          " nie jest schematem XML.";
  } else {
    out = "Schemat " + quoted(schema.string()) + (e.line > 0 ? " (linia " + std::to_string(e.line) + ")" : "");
    if (std::optional<std::string> body = load_body(e))
      out += *body;
    else
      out += " jest niepoprawny (kod " + std::to_string(e.code) + ").";
  }
  make_valid_utf8(out);
  return out;
}

}  // namespace terravid
