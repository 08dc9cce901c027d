#pragma once
// Counted references to Tcl objects, and the text conversion between UTF-8 and Tcl's own string form.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Tcl's own types stay opaque here: only app/tk's sources see Tcl's header.
struct Tcl_Obj;

namespace terravid::tk {

class Obj;

// A failure reported by Tcl (its own English text); never shown to the user.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tcl stores characters outside the Basic Multilingual Plane as surrogate pairs and NUL as two bytes;
// every text crosses into and out of Tcl through these two, so that C++ only ever sees plain UTF-8.
Tcl_Obj* new_text(std::string_view utf8);
std::string text_of(Tcl_Obj* obj);

// Whether `utf8` is already in Tcl's own string form (no NUL, nothing beyond the Basic Multilingual
// Plane), so that its bytes serve Tcl as they are.
bool is_tcl_form(std::string_view utf8);

// Appends `element` to `list`, the string form of a Tcl list, as its next element. Plain text work, no
// call into Tcl: also for worker threads.
void append_list_element(std::string& list, std::string_view element);

// A string form made off the event-loop thread in memory from Tcl_Alloc (which every thread may call),
// for an object that has none yet; freed unless handed over.
class TclBytes {
 public:
  TclBytes() = default;
  explicit TclBytes(std::string_view text);
  TclBytes(TclBytes&& other) noexcept : bytes_(other.bytes_), size_(other.size_) { other.bytes_ = nullptr; }
  TclBytes& operator=(TclBytes other) noexcept;
  ~TclBytes();
  explicit operator bool() const { return bytes_ != nullptr; }

  // Makes the bytes the string form of `obj`, an object not yet shared, in place of any it has; they
  // must read as its value (for a list: as its elements). Event-loop thread only.
  void give_to(Tcl_Obj* obj);
  // A new text object whose string form is these bytes. Event-loop thread only.
  Obj into_text();

 private:
  char* bytes_ = nullptr;
  int size_ = 0;
};

// One counted reference to a Tcl object (or none). Event-loop thread only.
class Obj {
 public:
  Obj() = default;
  // Takes a new reference on `obj`.
  explicit Obj(Tcl_Obj* obj);
  Obj(const char* text) : Obj(new_text(text)) {}
  Obj(std::string_view text) : Obj(new_text(text)) {}
  Obj(const std::string& text) : Obj(new_text(text)) {}
  Obj(int value);
  Obj(double value);
  static Obj boolean(bool value);
  static Obj wide(long long value);
  // A text object of `utf8` taken as it is when it is in Tcl's own form already (is_tcl_form), without
  // the conversion that the constructors from text make.
  static Obj text(std::string_view utf8);
  // A number object that also carries its shortest text, which reads back to the same double.
  static Obj number(double value);
  // A list object of `items`.
  static Obj list(const std::vector<Obj>& items);
  // A list object of the objects that `items` point to.
  static Obj list(std::span<const Obj* const> items);

  Obj(const Obj& other);
  Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
  Obj& operator=(Obj other) noexcept;
  ~Obj();

  Tcl_Obj* get() const { return obj_; }
  explicit operator bool() const { return obj_ != nullptr; }

  // The value as UTF-8 text (empty for none).
  std::string str() const;
  // The value's string form as Tcl holds it, unconverted (empty for none).
  std::string_view tcl_bytes() const;
  // The value as a number or flag; throws TclError when it is none.
  int to_int() const;
  double to_double() const;
  bool to_bool() const;
  // The elements of the value read as a list; throws TclError when it is no list.
  std::vector<Obj> elements() const;

 private:
  Tcl_Obj* obj_ = nullptr;
};

// The coordinates of one canvas call as a list of numbers, made with the string form that Tk asks for:
// Tk looks at the text of each coordinate (to tell it from an option) before it takes the numbers. A
// bare double object would be printed for that by Tcl's slow shortest-digits conversion, and a bare
// text read back digit by digit; the list and its elements carry both forms. Its buffers are kept from
// one list to the next.
class NumberList {
 public:
  void clear() { values_.clear(); }
  void push_back(double value) { values_.push_back(value); }
  // The list of the numbers pushed since the last clear().
  Obj make();

 private:
  std::vector<double> values_;
  std::string text_;
  std::vector<Tcl_Obj*> objs_;
};

}  // namespace terravid::tk
