#pragma once
// Polish reasons for failed file operations: the one table behind every message that names a path.
#include <filesystem>
#include <string>
#include <string_view>

namespace terravid {

// Why a file operation failed, as far as a user can act on it.
enum class IoCause {
  folder_missing,  // a folder on the way does not exist
  folder_at_name,  // a folder stands where the file should be
  not_a_folder,    // a part of the path is a file, not a folder
  not_regular,     // the name belongs to a device, pipe or socket, not a file
  link_at_name,    // writing: a symbolic link stands where a file is made that is never written through
  no_permission,
  disk_full,
  read_only,  // read-only file system
  name_too_long,
  empty_path,
  file_missing,  // reading: no such file
  no_memory,
  device_failed,  // the disk or device did not complete the transfer (EIO)
  abandoned,      // the program is ending and writes nothing more
  reader_gone,    // writing: the reader of a pipe or socket has closed it (EPIPE, ECONNRESET)
  would_block,    // a non-blocking descriptor cannot take or give data now (EAGAIN)
  too_many_open,  // the process or the system has as many files open as allowed
  busy,           // the file or folder is in use (EBUSY)
  link_loop,      // reading: the path goes round a loop of symbolic links
  exists,         // a file of that name exists already
  other,
};

// The cause of a failed system call from its errno value; `writing` tells ENOENT apart (a missing
// folder when writing, a missing file when reading).
IoCause io_cause(int err, bool writing);

// The Polish reason of a cause, e.g. "folder nie istnieje"; `err` is named for IoCause::other.
std::string io_reason(IoCause cause, bool writing, int err = 0);

// "Nie można zapisać pliku „path": reason."
std::string write_error(const std::filesystem::path& path, IoCause cause, int err = 0);
std::string write_error(const std::filesystem::path& path, int err);

// A writer's refusal of a text that is not valid UTF-8, whose first fault is at `at` (from
// invalid_utf8_at): "Nie można zapisać pliku „path": <what> nie jest poprawnym tekstem UTF-8 (bajt 0xFF
// jako znak 6, po „WA1W/")."
std::string invalid_text_error(const std::filesystem::path& path, std::string_view what, std::string_view text,
                               std::size_t at);
// The same with the fault already described (describe_invalid_utf8).
std::string invalid_text_error(const std::filesystem::path& path, std::string_view what, std::string_view fault);

// "Nie można odczytać pliku „path": reason."
std::string read_error(const std::filesystem::path& path, IoCause cause, int err = 0);
std::string read_error(const std::filesystem::path& path, int err);

// The message of a file-system failure that the library reports with its path and code: "Operacja na
// pliku „path" nie powiodła się: reason."
std::string file_error(const std::filesystem::path& path, int err);

}  // namespace terravid
