// The one table of Polish reasons for failed file operations.
#include "terravid/base/io_error.hpp"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace terravid {
namespace {

TEST(IoReason, CodesOfPipesLimitsAndLinksHaveTheirWordsAndOthersTheirNumber) {
  struct Case {
    int err;
    bool writing;
    const char* want;
  };
  const Case cases[] = {
      // Writing never follows a link at the name; reading follows links until they go round.
      {ELOOP, true, "pod tą nazwą jest dowiązanie symboliczne"},
      {ELOOP, false, "ścieżka prowadzi przez pętlę dowiązań symbolicznych"},
      // A pipe's reader that left, with SIGPIPE ignored, and a socket's that reset it.
      {EPIPE, true, "odbiorca przestał odbierać dane (zamknął potok lub połączenie)"},
      {ECONNRESET, true, "odbiorca przestał odbierać dane (zamknął potok lub połączenie)"},
      // A non-blocking descriptor that is full, or empty.
      {EAGAIN, true, "odbiorca nie przyjmuje teraz danych, a zapis nie może czekać (tryb nieblokujący)"},
      {EWOULDBLOCK, false, "dane nie są teraz dostępne, a odczyt nie może czekać (tryb nieblokujący)"},
      {EMFILE, false, "otwartych jest już tyle plików, ile system pozwala"},
      {ENFILE, true, "otwartych jest już tyle plików, ile system pozwala"},
      {EBUSY, true, "plik lub folder jest w użyciu"},
      {EEXIST, true, "plik o tej nazwie już istnieje"},
      // A code that no user acts on keeps its number for whoever is asked for help.
      {EDOM, true, "błąd systemu (kod 33)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.err) + (c.writing ? " writing" : " reading"));
    EXPECT_EQ(io_reason(io_cause(c.err, c.writing), c.writing, c.err), c.want);
  }
}

}  // namespace
}  // namespace terravid
