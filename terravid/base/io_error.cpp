/*
 * Turns an errno value into a Polish sentence that names the path, in two steps: io_cause sorts
 * the number into an IoCause, and io_reason gives that cause its words. The writing flag goes
 * through both, since one number can mean something else to a writer than to a reader. The
 * sentence functions wrap the result of io_reason, except the refusal of bad UTF-8, which brings a
 * reason of its own. Nothing is kept between calls, and errno itself is not read here: the caller
 * passes the value in.
 */
#include "terravid/base/io_error.hpp"

#include <cerrno>

#include "terravid/base/text.hpp"

namespace terravid {

// No errno value leads to empty_path or abandoned, so a caller must choose those two itself.
IoCause io_cause(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return writing ? IoCause::folder_missing : IoCause::file_missing;
    case EISDIR:
      return IoCause::folder_at_name;
    case ENOTDIR:
      return IoCause::not_a_folder;
    // open() with O_NOFOLLOW reports a symbolic link at the name as ELOOP too, so a writer hears
    // of a link and a reader of a loop.
    case ELOOP:
      return writing ? IoCause::link_at_name : IoCause::link_loop;
    case EACCES:
    case EPERM:
      return IoCause::no_permission;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoCause::disk_full;
    case EROFS:
      return IoCause::read_only;
    case ENAMETOOLONG:
      return IoCause::name_too_long;
    case ENOMEM:
      return IoCause::no_memory;
    case EIO:
      return IoCause::device_failed;
    case ENXIO:
    case ENODEV:
    case ETXTBSY:
      return IoCause::not_regular;
    case EPIPE:
    case ECONNRESET:
      return IoCause::reader_gone;
    // On Linux EWOULDBLOCK is the same number, so a case for it beside this one would not compile.
    case EAGAIN:
      return IoCause::would_block;
    case EMFILE:
    case ENFILE:
      return IoCause::too_many_open;
    case EBUSY:
      return IoCause::busy;
    case EEXIST:
      return IoCause::exists;
    default:
      return IoCause::other;
  }
}

std::string io_reason(IoCause cause, bool writing, int err) {
  // There is no default, so a compiler that checks enum switches can point at a new IoCause
  // without words.
  switch (cause) {
    case IoCause::folder_missing:
      return "folder nie istnieje";
    case IoCause::folder_at_name:
      return writing ? "pod tą nazwą jest folder" : "to jest folder";
    case IoCause::not_a_folder:
      return "część ścieżki nie jest folderem";
    case IoCause::not_regular:
      return "to nie jest zwykły plik (urządzenie, potok lub gniazdo)";
    case IoCause::link_at_name:
      return "pod tą nazwą jest dowiązanie symboliczne";
    case IoCause::no_permission:
      return writing ? "brak uprawnień do zapisu" : "brak uprawnień do odczytu";
    case IoCause::disk_full:
      return "brak miejsca na dysku";
    case IoCause::read_only:
      return "system plików tylko do odczytu";
    case IoCause::name_too_long:
      return "zbyt długa nazwa";
    case IoCause::empty_path:
      return "nie podano nazwy pliku";
    case IoCause::file_missing:
      return "plik nie istnieje";
    case IoCause::no_memory:
      return "brak pamięci";
    case IoCause::device_failed:
      return "błąd wejścia/wyjścia (urządzenie lub dysk)";
    case IoCause::abandoned:
      return "program kończy pracę";
    case IoCause::reader_gone:
      return "odbiorca przestał odbierać dane (zamknął potok lub połączenie)";
    case IoCause::would_block:
      return writing ? "odbiorca nie przyjmuje teraz danych, a zapis nie może czekać (tryb nieblokujący)"
                     : "dane nie są teraz dostępne, a odczyt nie może czekać (tryb nieblokujący)";
    case IoCause::too_many_open:
      return "otwartych jest już tyle plików, ile system pozwala";
    case IoCause::busy:
      return "plik lub folder jest w użyciu";
    case IoCause::link_loop:
      return "ścieżka prowadzi przez pętlę dowiązań symbolicznych";
    case IoCause::exists:
      return "plik o tej nazwie już istnieje";
    case IoCause::other:
      break;
  }
  // With err 22 the text is "błąd systemu (kod 22)"; 0 means that no number is known and leaves
  // the code out.
  return err != 0 ? "błąd systemu (kod " + std::to_string(err) + ")" : std::string("błąd systemu");
}

std::string write_error(const std::filesystem::path& path, IoCause cause, int err) {
  return "Nie można zapisać pliku " + quoted(path.string()) + ": " + io_reason(cause, true, err) + ".";
}

// IoCause is a scoped enum, so a plain int picks this overload; ENOENT becomes folder_missing here
// and file_missing in read_error.
std::string write_error(const std::filesystem::path& path, int err) {
  return write_error(path, io_cause(err, true), err);
}

std::string invalid_text_error(const std::filesystem::path& path, std::string_view what, std::string_view text,
                               std::size_t at) {
  return invalid_text_error(path, what, describe_invalid_utf8(text, at));
}

std::string invalid_text_error(const std::filesystem::path& path, std::string_view what, std::string_view fault) {
  return "Nie można zapisać pliku " + quoted(path.string()) + ": " + std::string(what) +
         " nie jest poprawnym tekstem UTF-8 (" + std::string(fault) + ").";
}

std::string read_error(const std::filesystem::path& path, IoCause cause, int err) {
  return "Nie można odczytać pliku " + quoted(path.string()) + ": " + io_reason(cause, false, err) + ".";
}

std::string read_error(const std::filesystem::path& path, int err) {
  return read_error(path, io_cause(err, false), err);
}

// The sentence does not say whether a read or a write failed, so the words for reading serve:
// ENOENT gives "plik nie istnieje".
std::string file_error(const std::filesystem::path& path, int err) {
  return "Operacja na pliku " + quoted(path.string()) +
         " nie powiodła się: " + io_reason(io_cause(err, false), false, err) + ".";
}

}  // namespace terravid
