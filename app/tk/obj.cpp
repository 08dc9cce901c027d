/*
 * Moves text between UTF-8 and Tcl's string form and keeps Tcl objects alive through counted
 * references. Text enters through new_text, which converts it, or through Obj::text, which skips
 * the conversion when the bytes already fit; it leaves through text_of. TclBytes carries a
 * ready-made string form until an object takes it over, which lets Obj::number and
 * NumberList::make attach text beside a numeric or list value.
 */
#include "app/tk/obj.hpp"

#include <charconv>
#include <cstring>
#include <utility>

#include <tcl.h>

namespace terravid::tk {

namespace {

Tcl_Encoding utf8() {
  // Looked up once, on first use, and held for the rest of the process, so conversions don't
  // repeat the search by name.
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// The shortest text that reads back to `v`.
void put_number(std::string& out, double v) {
  // The shortest form of a double needs at most 24 characters, so the buffer can't overflow and
  // `ec` needs no check. 0.1 gives "0.1" and 3.0 gives "3".
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

}  // namespace

// The returned object has no reference yet: the caller must wrap it in an Obj or pass it to a Tcl
// call that takes one.
Tcl_Obj* new_text(std::string_view utf8_text) {
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8(), utf8_text.data(), static_cast<int>(utf8_text.size()), &ds);
  Tcl_Obj* obj = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return obj;
}

std::string text_of(Tcl_Obj* obj) {
  if (obj == nullptr) return {};
  int len = 0;
  const char* bytes = Tcl_GetStringFromObj(obj, &len);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8(), bytes, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<std::size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

bool is_tcl_form(std::string_view utf8) {
  for (char c : utf8) {
    // Bytes from 0xF0 up lead four-byte sequences, while shorter sequences contain only lower
    // bytes: C3 A9 passes, F0 9F 98 80 fails at its first byte.
    if (c == '\0' || static_cast<unsigned char>(c) >= 0xF0) return false;
  }
  return true;
}

// An element goes in bare unless it is empty or holds a character that Tcl's list reading treats
// specially; then every such character is escaped with a backslash (never braces, which would need
// balanced contents).
void append_list_element(std::string& list, std::string_view element) {
  if (!list.empty()) list += ' ';
  if (element.empty()) {
    list += "{}";
    return;
  }
  for (char c : element) {
    switch (c) {
      case ' ':
      case '{':
      case '}':
      case '[':
      case ']':
      case '$':
      case ';':
      case '"':
      case '\\':
        list += '\\';
        list += c;
        break;
      case '\t':
        list += "\\t";
        break;
      case '\n':
        // Written as a letter because Tcl reads a backslash before a real newline as a space.
        list += "\\n";
        break;
      case '\r':
        list += "\\r";
        break;
      case '\v':
        list += "\\v";
        break;
      case '\f':
        list += "\\f";
        break;
      default:
        list += c;
    }
  }
}

TclBytes::TclBytes(std::string_view text) : size_(static_cast<int>(text.size())) {
  // Tcl later frees these bytes itself, so they must come from its allocator. The extra byte holds
  // the closing NUL, which `size_` leaves out.
  bytes_ = Tcl_Alloc(static_cast<unsigned>(text.size() + 1));
  std::memcpy(bytes_, text.data(), text.size());
  bytes_[text.size()] = '\0';
}

TclBytes& TclBytes::operator=(TclBytes other) noexcept {
  std::swap(bytes_, other.bytes_);
  std::swap(size_, other.size_);
  return *this;
}

TclBytes::~TclBytes() {
  if (bytes_ != nullptr) Tcl_Free(bytes_);
}

void TclBytes::give_to(Tcl_Obj* obj) {
  // Frees the old string form before its pointer is overwritten; the object's internal value
  // stays. Clearing `bytes_` below completes the handover, so the destructor doesn't free what the
  // object now owns.
  Tcl_InvalidateStringRep(obj);
  obj->bytes = bytes_;
  obj->length = size_;
  bytes_ = nullptr;
}

Obj TclBytes::into_text() {
  Obj obj(Tcl_NewObj());
  give_to(obj.get());
  return obj;
}

Obj::Obj(Tcl_Obj* obj) : obj_(obj) {
  // A new Tcl object starts with a count of zero, so this makes the Obj its sole owner; for an
  // object held elsewhere it adds one more reference.
  if (obj_ != nullptr) Tcl_IncrRefCount(obj_);
}

Obj::Obj(const Obj& other) : obj_(other.obj_) {
  if (obj_ != nullptr) Tcl_IncrRefCount(obj_);
}

// Taking `other` by value serves copy and move alike; the old reference is dropped when the
// parameter dies, which also makes self-assignment harmless.
Obj& Obj::operator=(Obj other) noexcept {
  std::swap(obj_, other.obj_);
  return *this;
}

Obj::~Obj() {
  if (obj_ != nullptr) Tcl_DecrRefCount(obj_);
}

Obj::Obj(int value) : Obj(Tcl_NewIntObj(value)) {}

Obj::Obj(double value) : Obj(Tcl_NewDoubleObj(value)) {}

Obj Obj::boolean(bool value) { return Obj(Tcl_NewBooleanObj(value ? 1 : 0)); }

Obj Obj::wide(long long value) { return Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value))); }

Obj Obj::text(std::string_view utf8_text) {
  if (!is_tcl_form(utf8_text)) return Obj(utf8_text);
  return Obj(Tcl_NewStringObj(utf8_text.data(), static_cast<int>(utf8_text.size())));
}

Obj Obj::number(double value) {
  std::string s;
  put_number(s, value);
  Tcl_Obj* obj = Tcl_NewDoubleObj(value);
  TclBytes(s).give_to(obj);
  return Obj(obj);
}

Obj Obj::list(std::span<const Obj* const> items) {
  // A row of a list or a canvas call: a few items, so the pointers stay on the stack.
  constexpr std::size_t kOnStack = 16;
  Tcl_Obj* small[kOnStack];
  std::vector<Tcl_Obj*> large;
  Tcl_Obj** raw = small;
  if (items.size() > kOnStack) {
    large.resize(items.size());
    raw = large.data();
  }
  // An empty Obj becomes an empty element. The new list takes its own reference on each object, so
  // the raw pointers are needed only until it is built.
  for (std::size_t i = 0; i < items.size(); ++i) raw[i] = items[i]->get() != nullptr ? items[i]->get() : Tcl_NewObj();
  return Obj(Tcl_NewListObj(static_cast<int>(items.size()), raw));
}

Obj Obj::list(const std::vector<Obj>& items) {
  std::vector<Tcl_Obj*> raw;
  raw.reserve(items.size());
  for (const Obj& item : items) raw.push_back(item.get() != nullptr ? item.get() : Tcl_NewObj());
  return Obj(Tcl_NewListObj(static_cast<int>(raw.size()), raw.data()));
}

std::string Obj::str() const { return text_of(obj_); }

std::string_view Obj::tcl_bytes() const {
  if (obj_ == nullptr) return {};
  int len = 0;
  // The view points into the object's own string, so it holds only while the object lives and its
  // string form is unchanged.
  const char* bytes = Tcl_GetStringFromObj(obj_, &len);
  return {bytes, static_cast<std::size_t>(len)};
}

namespace {

[[noreturn]] void bad_value(const char* what) { throw TclError(std::string("expected ") + what); }

}  // namespace

int Obj::to_int() const {
  int v = 0;
  // With no interpreter passed, Tcl leaves its result untouched and the failure travels only as
  // the exception.
  if (obj_ == nullptr || Tcl_GetIntFromObj(nullptr, obj_, &v) != TCL_OK) bad_value("integer");
  return v;
}

double Obj::to_double() const {
  double v = 0;
  if (obj_ == nullptr || Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) bad_value("number");
  return v;
}

bool Obj::to_bool() const {
  int v = 0;
  if (obj_ == nullptr || Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) bad_value("boolean");
  return v != 0;
}

std::vector<Obj> Obj::elements() const {
  int n = 0;
  Tcl_Obj** items = nullptr;
  if (obj_ == nullptr || Tcl_ListObjGetElements(nullptr, obj_, &n, &items) != TCL_OK) bad_value("list");
  std::vector<Obj> out;
  out.reserve(static_cast<std::size_t>(n));
  // `items` is the list's own storage; each Obj takes a reference, so the result outlives the
  // list.
  for (int i = 0; i < n; ++i) out.emplace_back(items[i]);
  return out;
}

Obj NumberList::make() {
  // Clearing keeps the capacity for the next list. `values_` stays, so a second call without
  // clear() builds an equal list.
  text_.clear();
  objs_.clear();
  for (const double v : values_) {
    if (!text_.empty()) text_ += ' ';
    put_number(text_, v);
    objs_.push_back(Tcl_NewDoubleObj(v));
  }
  Tcl_Obj* list = Tcl_NewListObj(static_cast<int>(objs_.size()), objs_.data());
  // The text must spell the same elements in the same order: 1.5 and 20 give "1.5 20".
  TclBytes(text_).give_to(list);
  return Obj(list);
}

}  // namespace terravid::tk
