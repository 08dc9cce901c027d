#pragma once
// Texts and small measures of the main window that need no Tk.
#include <string>
#include <string_view>

namespace terravid::app {

// The main window's title: "Terravid — v" and the version.
std::string title_text(std::string_view version);

// The text of the about box; its second line is "wersja " and the version.
std::string about_text(std::string_view version);

// The tooltip of "O programie".
inline constexpr std::string_view ABOUT_TOOLTIP =
    "Wersja programu i informacja o prywatności: program pracuje offline, a wczytane dane nie opuszczają "
    "komputera.";

// The tooltip of "Sprawdź aktualizacje", naming the update server's host.
std::string update_check_tooltip(std::string_view host);

// The host name of an address such as "https://host:port/path" (no user, no port).
std::string url_host(std::string_view url);

// Wrap length of the warning bar for its width: the width less 24, never below 200.
int warning_wraplength(int width);

// Height of a parcel-list row for the line spacing of TkDefaultFont.
int tree_row_height(int linespace);

// Canvas units that one mouse-wheel event scrolls the preview by (negative: up).
int preview_wheel_units(int delta);

}  // namespace terravid::app
