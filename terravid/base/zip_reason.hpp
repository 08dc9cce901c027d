#pragma once
// The Polish reason of a libzip failure. Only code that links libzip includes this header.
#include <zlib.h>

#include <string>

#include <zip.h>

#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid {

inline std::string zip_reason(zip_error_t* e) {
  if (zip_error_system_type(e) == ZIP_ET_SYS) {
    const int err = zip_error_code_system(e);
    return io_reason(io_cause(err, true), true, err);
  }
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_MEMORY:
      return io_reason(IoCause::no_memory, true);
    case ZIP_ER_ZLIB:
      if (zip_error_code_system(e) == Z_MEM_ERROR) return io_reason(IoCause::no_memory, true);
      return "błąd kompresji danych";
    case ZIP_ER_NOENT:
      return "plik do spakowania nie istnieje";
    case ZIP_ER_EOF:
      return "plik do spakowania skończył się wcześniej, niż powinien";
    case ZIP_ER_CHANGED:
      return "plik do spakowania zmienił się w trakcie pakowania";
    case ZIP_ER_EXISTS:
      return io_reason(IoCause::exists, true);
    case ZIP_ER_CANCELLED:
      return io_reason(IoCause::abandoned, true);
    default:
      return "błąd biblioteki ZIP (kod " + std::to_string(zip_error_code_zip(e)) + ")";
  }
}

// "Nie można zapisać pliku „path": reason." for a failed archive.
inline std::string zip_write_error(const std::filesystem::path& path, zip_error_t* e) {
  return "Nie można zapisać pliku " + quoted(path.string()) + ": " + zip_reason(e) + ".";
}

// The same for a failure reported by code, as zip_open does.
inline std::string zip_write_error(const std::filesystem::path& path, int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string msg = zip_write_error(path, &e);
  zip_error_fini(&e);
  return msg;
}

}  // namespace terravid
