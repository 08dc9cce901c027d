#pragma once
// Any failure as the Polish sentence a user is shown: the one place that turns an exception into words,
// for every front end (the command lines print it, the window shows it in a box).
#include <exception>
#include <string>
#include <vector>

namespace terravid {

// The text shown when memory ran out, whatever was being done.
inline constexpr const char* OUT_OF_MEMORY_TEXT = "Za mało pamięci, aby dokończyć operację.";
// The text shown when the system starts no more threads (or processes) for the user, whatever was being
// done.
inline constexpr const char* THREAD_LIMIT_TEXT =
    "Nie można uruchomić wątku: system nie pozwala temu użytkownikowi na więcej wątków.";
// The text shown for a failure that has no words of its own.
inline constexpr const char* UNEXPECTED_FAILURE_TEXT = "Nieoczekiwany błąd programu.";

// The Polish message of a failure: a terravid::Error's own text, a file-system failure worded by the
// one I/O table, the out-of-memory text (also for a thread whose stack found no room), the thread-limit
// text for a thread that the system would not start, or a general text for anything else (a library's
// English text never shows).
std::string failure_message(std::exception_ptr failure);

// What was being done and why it failed, for the detail under the failure's own message: "Przebieg:",
// then each of `steps` (Polish lines such as "operacja: …", "plik: „…"") and a "przyczyna: " line for
// each failure nested in it (the message above already says the failure itself), every line indented
// by two blanks, its control characters escaped (escaped()) so that each stays one line. No type or
// function name of the program appears in it.
std::string failure_chain(std::exception_ptr failure, const std::vector<std::string>& steps);

}  // namespace terravid
