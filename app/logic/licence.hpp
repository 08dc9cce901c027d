#pragma once
// The data-licence document of a county office: its text, the fields taken out of it, and what
// loading it does to the header form.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/logic/app_config.hpp"

namespace terravid::app {

// What a licence document yields; every field is empty when the document does not give it.
struct DataLicenceInfo {
  std::string licencja;       // the licence number
  std::string organ_txt;      // the issuer line as written, at most 120 characters
  std::string organ;          // the authority for the header ("Starosta …" for a county)
  std::string adres;          // "postcode town|street", either part alone
  std::string powiat;         // the county adjective in lower case, for a county
  std::string data_licencji;  // the licence date, dd-mm-yyyy
  bool operator==(const DataLicenceInfo&) const = default;
};

// The fields out of the document's plain text; never fails.
DataLicenceInfo parse_license_text(std::string_view text);

// The plain text of an OpenDocument content.xml: paragraph ends become line feeds, every other tag a
// blank, character references their characters, runs of blanks and tabs one blank.
std::string odt_plain_text(std::string_view content_xml);

// Largest content.xml that is read; a larger one gives the empty record.
inline constexpr std::size_t MAX_ODT_CONTENT = 64u << 20;

// The fields of the document at `path`; any failure (no such file, not a ZIP archive, no content.xml,
// damaged or larger than MAX_ODT_CONTENT unpacked) gives the empty record.
DataLicenceInfo read_license_odt(const std::filesystem::path& path);

// Loads `info` into the form: the date replaces `lic_date` when there is one; licencja, organ, adres and
// powiat go into fields that hold no character at all. Returns the text of the box "Licencja wczytana".
std::string apply_licence(const DataLicenceInfo& info, HeaderForm& form, std::string& lic_date);

}  // namespace terravid::app
