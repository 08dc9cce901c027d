#pragma once
// Calls into a Tcl interpreter: commands given as lists of objects, constant scripts, C++ commands,
// variables and timers. Every call with data goes through a list of objects, never through a script
// text, so no value can run as Tcl. Event-loop thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/tk/obj.hpp"

struct Tcl_Interp;

namespace terravid::tk {

// A script fixed at compile time; the only kind of script text that may be evaluated.
class Script {
 public:
  consteval Script(const char* text) : text_(text) {}
  const char* text() const { return text_; }

 private:
  const char* text_;
};

// The arguments of a call of a C++ command, without the command's own name.
class Args {
 public:
  Args(int objc, Tcl_Obj* const objv[]) : objc_(objc), objv_(objv) {}
  std::size_t size() const { return objc_ > 0 ? static_cast<std::size_t>(objc_ - 1) : 0; }
  // Argument `i` (from 0); throws TclError when there is none.
  Obj obj(std::size_t i) const;
  std::string str(std::size_t i) const { return obj(i).str(); }
  int integer(std::size_t i) const { return obj(i).to_int(); }
  double number(std::size_t i) const { return obj(i).to_double(); }

 private:
  int objc_;
  Tcl_Obj* const* objv_;
};

// A C++ command: its result becomes the Tcl result (none gives the empty result).
using Command = std::function<Obj(const Args&)>;

// Identifies a pending timer; 0 is none.
using TimerId = std::uint64_t;

class Interp {
 public:
  explicit Interp(Tcl_Interp* raw) : raw_(raw) {}
  Tcl_Interp* raw() const { return raw_; }

  // Runs the command whose words are `words` and returns its result; throws TclError on failure.
  Obj call(std::initializer_list<Obj> words) const;
  Obj call(const std::vector<Obj>& words) const;
  // Evaluates a constant script; throws TclError on failure.
  Obj eval(Script script) const;

  // Creates (or replaces) the command `name` running `fn`; every exception of `fn` becomes a Tcl error.
  // Returns the name.
  Obj command(std::string_view name, Command fn) const;
  // A command of a fresh name running `fn`; its name serves as a -command option or an after script.
  Obj callback(std::function<void()> fn) const;
  // The same for a handler that reads its arguments (for instance fields of a bound event).
  Obj callback(std::function<void(const Args&)> fn) const;
  void delete_command(const Obj& name) const;

  // Adds (never replaces) a binding of `sequence` on `tag` that calls `fn` with the event fields named
  // in `fields` (such as "%x", "%w"). Returns the name of the command it made.
  Obj bind_add(std::string_view tag, std::string_view sequence, const std::vector<std::string>& fields,
               std::function<void(const Args&)> fn) const;

  // Global variables; `name` may name an array element ("a(b)"). Throws TclError on failure.
  void set_var(std::string_view name, const Obj& value) const;
  Obj get_var(std::string_view name) const;

 private:
  Tcl_Interp* raw_;
};

// A Tk variable by name, as widgets bind to it.
class Var {
 public:
  Var() = default;
  Var(const Interp& interp, std::string name) : interp_(&interp), name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::string get() const { return interp_->get_var(name_).str(); }
  bool get_bool() const { return interp_->get_var(name_).to_bool(); }
  void set(std::string_view text) const { interp_->set_var(name_, Obj(text)); }
  void set_bool(bool value) const { interp_->set_var(name_, Obj::boolean(value)); }

 private:
  const Interp* interp_ = nullptr;
  std::string name_;
};

// Runs `fn` once on the event loop after `ms` milliseconds.
TimerId after(int ms, std::function<void()> fn);
// Cancels a pending timer; a timer that fired or was cancelled already is no matter.
void cancel(TimerId id);

// Sends background errors of `interp` (failed bindings, timers, posted functions) to the error stream,
// never to a window.
void route_background_errors(const Interp& interp);

// Hands an error of a callback that has no caller (a timer, a posted function) to the interpreter's
// background error handler.
void report_background_error(std::string_view message);

}  // namespace terravid::tk
