// The Polish reasons of libzip's failures.
#include "terravid/base/zip_reason.hpp"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace terravid {
namespace {

// The wording can depend on both codes: ZIP_ER_ZLIB reads as lack of memory with Z_MEM_ERROR but
// as a compression error with Z_DATA_ERROR. A kind without words of its own falls back to its
// number.
TEST(ZipReason, TheFailuresOfWritingAnArchiveHaveTheirWords) {
  struct Case {
    const char* what;
    int code;
    int system;  // errno or zlib's code, 0 for none
    std::string want;
  };
  const Case cases[] = {
      {"a write that the disk refused", ZIP_ER_WRITE, ENOSPC, "brak miejsca na dysku"},
      {"memory", ZIP_ER_MEMORY, 0, "brak pamięci"},
      {"zlib without memory", ZIP_ER_ZLIB, Z_MEM_ERROR, "brak pamięci"},
      {"zlib otherwise", ZIP_ER_ZLIB, Z_DATA_ERROR, "błąd kompresji danych"},
      {"a member that is gone", ZIP_ER_NOENT, 0, "plik do spakowania nie istnieje"},
      {"a member cut short", ZIP_ER_EOF, 0, "plik do spakowania skończył się wcześniej, niż powinien"},
      {"a member changed meanwhile", ZIP_ER_CHANGED, 0, "plik do spakowania zmienił się w trakcie pakowania"},
      {"a rare kind keeps the code", ZIP_ER_INCONS, 0, "błąd biblioteki ZIP (kod 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zip_error_t e;
    // The error must be initialised before it is set, and released only after zip_reason has read
    // it. EXPECT_EQ lets the loop go on, so the release also runs after a mismatch.
    zip_error_init(&e);
    zip_error_set(&e, c.code, c.system);
    EXPECT_EQ(zip_reason(&e), c.want);
    zip_error_fini(&e);
  }
}

}  // namespace
}  // namespace terravid
