#pragma once
// Texts and small measures of the main window that need no Tk.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace terravid::app {

// The main window's title: "Terravid — v" and the version.
std::string title_text(std::string_view version);

// The text of the about box; its second line is "wersja " and the version.
std::string about_text(std::string_view version);

// The box of a start that failed once Tk was up: "Nie udało się uruchomić programu: " and the failure's
// message, closed by one full stop whether the message ends with one or not.
std::string start_failure_text(std::string_view message);

// The tooltip of "O programie".
inline constexpr std::string_view ABOUT_TOOLTIP =
    "Wersja programu i informacja o prywatności: program pracuje offline, a wczytane dane nie opuszczają "
    "komputera.";

// The tooltip of "Sprawdź aktualizacje", naming the update server's host.
std::string update_check_tooltip(std::string_view host);

// The host name of an address such as "https://host:port/path" (no user, no port).
std::string url_host(std::string_view url);

// Bounds of the texts from files and servers that the window's labels and boxes show, so that no widget
// asks X for a window or pixmap beyond what it allows (the list cells and the extract keep the whole
// text): characters, and lines where a text may hold line breaks.
inline constexpr std::size_t FILE_LABEL_CHARS = 80;
inline constexpr std::size_t STATUS_CHARS = 200;
inline constexpr std::size_t WARNING_CHARS = 300;  // one warning of the warning bar
inline constexpr std::size_t WARNING_LINES = 3;
inline constexpr std::size_t WARNING_BAR_CHARS = 12000;  // the whole bar
inline constexpr std::size_t WARNING_BAR_LINES = 150;
inline constexpr std::size_t BOX_CHARS = 2000;  // the text of a message box
inline constexpr std::size_t BOX_LINES = 40;

// Gives the size in pixels of a text in some font: its width, or the height of a box that wraps it.
using TextMeasure = std::function<int(std::string_view)>;

// `text` with a line break put after path separators ("/", "\\") in each word (a run without blanks
// or line breaks) that is wider than `width` as `measure` gives it, each line of the word as long as
// fits: a box that wraps its text at `width` then breaks a long path between its folders. A part between
// two separators that is wider than `width` alone is broken too, after the last character that fits
// (never inside one), so that no box cuts a name where it likes.
std::string break_long_paths(std::string_view text, int width, const TextMeasure& measure);

// `text` whole when `measure` gives it at most `max_px`, else its longest head that fits with "…" after
// it (the "…" alone when nothing does). `measure` must not give a head more than a longer one.
std::string cut_to_fit(std::string_view text, int max_px, const TextMeasure& measure);

// Lines of the warning bar in view; more are reached by scrolling it.
inline constexpr int WARNING_BAR_VIEW_LINES = 5;

// Wrap length of the warning bar for its width: the width less 24, never below 200.
int warning_wraplength(int width);

// Height of a parcel-list row for the line spacing of TkDefaultFont.
int tree_row_height(int linespace);

// Canvas units that one mouse-wheel event scrolls the preview by (negative: up).
int preview_wheel_units(int delta);

}  // namespace terravid::app
