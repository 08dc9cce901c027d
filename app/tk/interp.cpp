#include "app/tk/interp.hpp"

#include <exception>
#include <iostream>
#include <memory>
#include <unordered_map>
#include <utility>

#include <tcl.h>

#include "terravid/base/failure.hpp"

namespace terravid::tk {

namespace {

// What a C++ command's ClientData points at. The trampoline copies the shared pointer before the call,
// so a command that deletes itself keeps its function alive until it returns.
struct CommandSlot {
  std::shared_ptr<const Command> fn;
};

int trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  std::shared_ptr<const Command> fn = static_cast<CommandSlot*>(data)->fn;
  try {
    Obj result = (*fn)(Args(objc, objv));
    if (result) {
      Tcl_SetObjResult(interp, result.get());
    } else {
      Tcl_ResetResult(interp);
    }
    return TCL_OK;
  } catch (...) {
    // Worded as every failure of the program is: a library's own text (std::bad_alloc,
    // vector::_M_range_check) never becomes the error.
    Tcl_SetObjResult(interp, new_text(failure_message(std::current_exception())));
  }
  return TCL_ERROR;
}

void delete_slot(ClientData data) { delete static_cast<CommandSlot*>(data); }

Obj result_of(Tcl_Interp* interp) { return Obj(Tcl_GetObjResult(interp)); }

[[noreturn]] void fail(Tcl_Interp* interp) { throw TclError(result_of(interp).str()); }

std::uint64_t next_callback = 0;

Tcl_Interp* background_interp = nullptr;

}  // namespace

Obj Args::obj(std::size_t i) const {
  if (i + 1 >= static_cast<std::size_t>(objc_ > 0 ? objc_ : 0)) throw TclError("missing argument");
  return Obj(objv_[i + 1]);
}

Obj Interp::call(std::initializer_list<Obj> words) const { return call(std::vector<Obj>(words)); }

Obj Interp::call(const std::vector<Obj>& words) const {
  // `words` holds a reference on every object for the whole call.
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Obj& w : words) objv.push_back(w.get() != nullptr ? w.get() : Tcl_NewObj());
  std::vector<Obj> hold(objv.begin(), objv.end());
  if (Tcl_EvalObjv(raw_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK) fail(raw_);
  return result_of(raw_);
}

Obj Interp::eval(Script script) const {
  if (Tcl_EvalEx(raw_, script.text(), -1, TCL_EVAL_GLOBAL) != TCL_OK) fail(raw_);
  return result_of(raw_);
}

Obj Interp::command(std::string_view name, Command fn) const {
  Obj name_obj(name);
  auto* slot = new CommandSlot{std::make_shared<const Command>(std::move(fn))};
  Tcl_CreateObjCommand(raw_, Tcl_GetString(name_obj.get()), trampoline, slot, delete_slot);
  return name_obj;
}

Obj Interp::callback(std::function<void()> fn) const {
  return callback([fn = std::move(fn)](const Args&) { fn(); });
}

Obj Interp::callback(std::function<void(const Args&)> fn) const {
  std::string name = "::tv::cb" + std::to_string(++next_callback);
  return command(name, [fn = std::move(fn)](const Args& args) {
    fn(args);
    return Obj();
  });
}

void Interp::delete_command(const Obj& name) const { Tcl_DeleteCommand(raw_, Tcl_GetString(name.get())); }

Obj Interp::bind_add(std::string_view tag, std::string_view sequence, const std::vector<std::string>& fields,
                     std::function<void(const Args&)> fn) const {
  // The script is a list of the fresh command's name and the % fields: none of it comes from data.
  Obj name = callback(std::move(fn));
  std::vector<Obj> words{name};
  for (const std::string& f : fields) words.emplace_back(f);
  call({"bind", tag, sequence, "+" + Obj::list(words).str()});
  return name;
}

void Interp::set_var(std::string_view name, const Obj& value) const {
  Obj name_obj(name);
  if (Tcl_ObjSetVar2(raw_, name_obj.get(), nullptr, value.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    fail(raw_);
  }
}

Obj Interp::get_var(std::string_view name) const {
  Obj name_obj(name);
  Tcl_Obj* v = Tcl_ObjGetVar2(raw_, name_obj.get(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (v == nullptr) fail(raw_);
  return Obj(v);
}

// Timers: the functions wait here by id, so that cancelling a timer that already fired finds nothing.
namespace {

struct PendingTimer {
  Tcl_TimerToken token = nullptr;
  std::function<void()> fn;
};

std::unordered_map<TimerId, PendingTimer>& timers() {
  static std::unordered_map<TimerId, PendingTimer> t;
  return t;
}

TimerId next_timer = 0;

void fire_timer(ClientData data) {
  auto id = static_cast<TimerId>(reinterpret_cast<std::uintptr_t>(data));
  auto it = timers().find(id);
  if (it == timers().end()) return;
  std::function<void()> fn = std::move(it->second.fn);
  timers().erase(it);
  try {
    fn();
  } catch (...) {
    report_background_error(failure_message(std::current_exception()));
  }
}

}  // namespace

TimerId after(int ms, std::function<void()> fn) {
  TimerId id = ++next_timer;
  PendingTimer& t = timers()[id];
  t.fn = std::move(fn);
  // A number, not a pointer, is the client data: the record may be gone by the time Tcl calls.
  t.token = Tcl_CreateTimerHandler(
      ms, fire_timer,
      reinterpret_cast<ClientData>(static_cast<std::uintptr_t>(id)));  // NOLINT(performance-no-int-to-ptr)
  return id;
}

void cancel(TimerId id) {
  auto it = timers().find(id);
  if (it == timers().end()) return;
  Tcl_DeleteTimerHandler(it->second.token);
  timers().erase(it);
}

void route_background_errors(const Interp& interp) {
  background_interp = interp.raw();
  interp.eval("namespace eval ::tv {}");
  interp.command("::tv::bgerror", [](const Args& args) {
    std::string trace;
    try {
      Obj options = args.obj(1);
      Tcl_Obj* key = new_text("-errorinfo");
      Obj key_ref(key);
      Tcl_Obj* info = nullptr;
      if (Tcl_DictObjGet(nullptr, options.get(), key, &info) == TCL_OK && info != nullptr) trace = text_of(info);
    } catch (const TclError&) {
    }
    std::cerr << "terravid-desktop: błąd w tle: " << args.str(0) << '\n';
    if (!trace.empty()) std::cerr << trace << '\n';
    return Obj();
  });
  interp.eval("interp bgerror {} ::tv::bgerror");
}

void report_background_error(std::string_view message) {
  if (background_interp == nullptr) {
    std::cerr << "terravid-desktop: " << message << '\n';
    return;
  }
  Tcl_SetObjResult(background_interp, new_text(message));
  Tcl_BackgroundException(background_interp, TCL_ERROR);
}

}  // namespace terravid::tk
