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
      if (!s1) return std::nullopt;
      return "atrybut " + quoted(*s1) + " jest niedozwolony.";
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
      return "brak globalnej deklaracji elementu głównego w schemacie.";
    default:
      break;
  }
  if (!s1 || !s2) return std::nullopt;
  switch (e.code) {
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

std::string schema_load_message(const xmlError& e, const std::filesystem::path& schema) {
  const std::optional<std::string_view> named = error_field(e.str1);
  const std::string code = " (kod " + std::to_string(e.code) + ").";
  const std::string where =
      "Schemat " + quoted(schema.string()) + (e.line > 0 ? " (linia " + std::to_string(e.line) + ")" : "");
  std::string out;
  if ((e.code == XML_SCHEMAP_SRC_INCLUDE || e.code == XML_SCHEMAP_FAILED_LOAD) && named)
    out = where + ": nie udało się wczytać dołączanego dokumentu " + quoted(*named) + code;
  else if (e.code == XML_SCHEMAP_NOT_SCHEMA && named)
    out = "Dokument " + quoted(*named) + " nie jest schematem XML" + code;
  else
    out = where + " jest niepoprawny" + code;
  make_valid_utf8(out);
  return out;
}

}  // namespace terravid
