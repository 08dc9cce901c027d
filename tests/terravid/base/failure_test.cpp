// Any failure as the Polish sentence a user is shown, and the chain of what was being done and why.
#include "terravid/base/failure.hpp"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "terravid/base/error.hpp"
#include "terravid/base/threads.hpp"

namespace terravid {
namespace {

namespace fs = std::filesystem;

// Turns a throw into a value that the tables below can hold. It accepts any callable and catches
// any type, which the `throw 7` case needs, since an int is no std::exception. The returned
// pointer keeps the exception alive after the handler ends; a callable that returns normally gives
// a null pointer.
std::exception_ptr failure_of(auto&& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(FailureMessage, IsPolishWhateverFailed) {
  struct Case {
    const char* what;
    std::exception_ptr failure;
    // The whole sentence, compared exactly, so a change of wording or punctuation in the message
    // fails the case.
    std::string want;
  };
  const Case cases[] = {
      {"the program's own error", failure_of([] { throw Error("Nie można zapisać pliku „/x.pdf\": brak uprawnień."); }),
       "Nie można zapisać pliku „/x.pdf\": brak uprawnień."},
      {"out of memory", failure_of([] { throw std::bad_alloc(); }), "Za mało pamięci, aby dokończyć operację."},
      // What std::thread throws when the system cannot start one; memory is plenty here.
      {"a thread that cannot start",
       failure_of([] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }),
       "Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na więcej wątków."},
      {"a thread over the user's limit", failure_of([] { throw ThreadUnavailable(false); }),
       "Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na więcej wątków."},
      {"a thread whose stack found no room", failure_of([] { throw ThreadUnavailable(true); }),
       "Za mało pamięci, aby dokończyć operację."},
      {"ENOMEM from a system call", failure_of([] { throw std::system_error(ENOMEM, std::system_category()); }),
       "Za mało pamięci, aby dokończyć operację."},
      {"no buffer space", failure_of([] { throw std::system_error(ENOBUFS, std::generic_category()); }),
       "Za mało pamięci, aby dokończyć operację."},
      {"a system failure of another kind",
       failure_of([] { throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur)); }),
       "Nieoczekiwany błąd programu."},
      {"a library's English text", failure_of([] { throw std::runtime_error("vector::_M_range_check"); }),
       "Nieoczekiwany błąd programu."},
      {"not an exception class", failure_of([] { throw 7; }), "Nieoczekiwany błąd programu."},
      {"a file-system failure", failure_of([] {
         // "boom" must not reach the user: the expected sentence is made of the path and the error
         // code alone.
         throw fs::filesystem_error("boom", fs::path("/a/b"), std::make_error_code(std::errc::permission_denied));
       }),
       "Operacja na pliku „/a/b\" nie powiodła się: brak uprawnień do odczytu."},
      {"a disk that fails to read", failure_of([] {
         throw fs::filesystem_error("boom", fs::path("/a/b"), std::error_code(EIO, std::generic_category()));
       }),
       "Operacja na pliku „/a/b\" nie powiodła się: błąd wejścia/wyjścia (urządzenie lub dysk)."},
      {"a code without a wording of its own", failure_of([] {
         // EDOM stands for the codes that have no Polish wording, so the number itself is shown.
         // The expected text is built from the macro, not a literal, to follow the platform's
         // value.
         throw fs::filesystem_error("boom", fs::path("/a/b"), std::error_code(EDOM, std::generic_category()));
       }),
       "Operacja na pliku „/a/b\" nie powiodła się: błąd systemu (kod " + std::to_string(EDOM) + ")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure_message(c.failure), c.want);
  }
}

TEST(FailureChain, NamesWhatWasDoneAndEachNestedCauseInPolishOnly) {
  struct Case {
    const char* what;
    std::exception_ptr failure;
    // What was being done, as given by the caller. These lines come before the causes in the
    // chain, in the order given.
    std::vector<std::string> steps;
    std::string want;
  };
  const Case cases[] = {
      {"no nested cause",
       failure_of([] { throw Error("Plik jest uszkodzony."); }),
       {"operacja: odczyt rejestru z pliku GML", "plik: „/dane/a.gml\""},
       "Przebieg:\n  operacja: odczyt rejestru z pliku GML\n  plik: „/dane/a.gml\"\n"},
      {"nested causes, outermost first",
       failure_of([] {
         // Built from the inside out: the font error is wrapped by the list error, and that by
         // "outer". The chain reads the other way, from the list error down to the font error, and
         // leaves out the outermost failure, whose message is told separately.
         try {
           try {
             throw Error("Nie można odczytać czcionki.");
           } catch (...) {
             // throw_with_nested has to be called inside the handler, because it takes the
             // exception being handled as the cause. The thrown object can still be caught as an
             // Error.
             std::throw_with_nested(Error("Nie można zapisać wykazu."));
           }
         } catch (...) {
           // A library type on the outside must not stop the walk: both Errors nested below it are
           // still expected as causes.
           std::throw_with_nested(std::runtime_error("outer"));
         }
       }),
       {"operacja: generowanie wykazu PDF"},
       "Przebieg:\n  operacja: generowanie wykazu PDF\n"
       "  przyczyna: Nie można zapisać wykazu.\n  przyczyna: Nie można odczytać czcionki.\n"},
      {"no steps", failure_of([] { throw std::bad_alloc(); }), {}, "Przebieg:\n"},
      {"outside text in a step and a cause stays on its line",
       failure_of([] {
         try {
           // The message holds an escape sequence that clears a terminal, and a line feed. Both
           // must come out as visible text, the escape byte as the four characters \x1b and the
           // line feed as \n; written raw, they would act on the terminal and split the cause over
           // two lines.
           throw Error("Brak folderu „/x\x1b[2J\n/y\".");
         } catch (...) {
           std::throw_with_nested(Error("Nie można zapisać wykazu."));
         }
       }),
       {"odpowiedź Tcl: wiersz 1\nwiersz 2"},
       "Przebieg:\n  odpowiedź Tcl: wiersz 1\\nwiersz 2\n  przyczyna: Brak folderu „/x\\x1b[2J\\n/y\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string chain = failure_chain(c.failure, c.steps);
    // The exact comparison settles the layout. The search after it names words the chain must not
    // take over: "uszkodzony" belongs to the first failure's own message, and "pamięci" to the
    // message for std::bad_alloc.
    EXPECT_EQ(chain, c.want);
    // Neither a type nor the text of a library shows, nor the failure's own message.
    for (const char* foreign : {"std::", "terravid::", "outer", "Error", "uszkodzony", "Nieoczekiwany", "pamięci"})
      EXPECT_EQ(chain.find(foreign), std::string::npos) << foreign;
  }
}

}  // namespace
}  // namespace terravid
