#include "terravid/base/failure.hpp"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"

namespace terravid {

std::string failure_message(std::exception_ptr failure) {
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::bad_alloc&) {
    return OUT_OF_MEMORY_TEXT;
  } catch (const Error& e) {
    return e.what();
  } catch (const std::filesystem::filesystem_error& e) {
    return file_error(e.path1(), e.code().value());
  } catch (const ThreadUnavailable& e) {
    return e.memory() ? OUT_OF_MEMORY_TEXT : THREAD_LIMIT_TEXT;
  } catch (const std::system_error& e) {
    const std::error_code c = e.code();
    // What std::thread throws when the system starts no thread, seen where it was not told why: its
    // stack may still find no room now.
    if (c == std::errc::resource_unavailable_try_again)
      return thread_stack_fits() ? THREAD_LIMIT_TEXT : OUT_OF_MEMORY_TEXT;
    if (c == std::errc::not_enough_memory || c == std::errc::no_buffer_space) return OUT_OF_MEMORY_TEXT;
    return UNEXPECTED_FAILURE_TEXT;
  } catch (...) {
    return UNEXPECTED_FAILURE_TEXT;
  }
}

namespace {

// Appends a "przyczyna" line for each failure nested in `e`, outermost first.
void add_nested(const std::exception& e, std::string& out) {
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    out += "  przyczyna: " + escaped(failure_message(std::current_exception())) + "\n";
    add_nested(inner, out);
  } catch (...) {
    out += "  przyczyna: " + escaped(failure_message(std::current_exception())) + "\n";
  }
}

}  // namespace

std::string failure_chain(std::exception_ptr failure, const std::vector<std::string>& steps) {
  std::string out = "Przebieg:\n";
  // Each line stays one line, whatever text from outside a step or a cause carries.
  for (const std::string& step : steps) out += "  " + escaped(step) + "\n";
  try {
    std::rethrow_exception(std::move(failure));
  } catch (const std::exception& e) {
    add_nested(e, out);
  } catch (...) {
  }
  return out;
}

}  // namespace terravid
