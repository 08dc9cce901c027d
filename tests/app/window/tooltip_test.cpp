// The hover hints of the main window, driven with pointer events on the running program.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/app/window/window_harness.hpp"

namespace terravid::test {
namespace {

// Takes one button through a chain of pointer events in a single run, reading the state of its
// hint after each step, and then compares all the read-backs with a table. Each step starts from
// what the one before it left, so steps cannot be moved or dropped on their own. The step that
// destroys a widget comes last and uses a different button, because that button cannot be brought
// back.
TEST(Tooltip, OpensAfter1800MsBelowItsWidgetAndGoesOnLeave) {
  WindowSandbox box;
  // The waits are measured against the 1800 ms delay. 1900 ms leaves 100 ms for an open hint to
  // appear or for a timer that was not cancelled to fire. In the early leave, 900 + 1100 = 2000 ms
  // pass since the entry, so a timer that survived the leave would have opened the hint by then.
  // The first polling loop also ends at its bound, where the elapsed time passes the 1800 ms check
  // as well; that check therefore means something only together with "opened".
  WindowRun run = box.run(R"TCL(
    tv::test::show
    set w .filebar.open_gml
    set tip $w.tooltip
    # A timer never fires early, however late a loaded machine comes to it: the hint's first sight is no
    # sooner than its delay after the entry.
    set t0 [clock milliseconds]
    event generate $w <Enter>
    while {![winfo exists $tip] && [clock milliseconds] - $t0 < [tv::test::bound 20000]} { tv::test::wait 10 }
    tv::test::put "not before 1800 ms" [expr {[clock milliseconds] - $t0 >= 1800}]
    update
    tv::test::put "opened" [winfo exists $tip]
    tv::test::put "class" "[winfo class $tip] [wm overrideredirect $tip]"
    tv::test::put "offset" "[expr {[winfo rootx $tip] - [winfo rootx $w]}] [expr {[winfo rooty $tip] - [winfo rooty $w] - [winfo height $w]}]"
    set l [winfo children $tip]
    tv::test::put "label" "[winfo class $l] [$l cget -background] [$l cget -relief] [$l cget -borderwidth] [$l cget -padx] [$l cget -pady] [$l cget -wraplength] [$l cget -justify] [$l cget -font]"
    tv::test::put "text" [$l cget -text]
    event generate $w <Enter>
    tv::test::wait 1900
    tv::test::put "after second enter" [llength [lsearch -all -glob [winfo children $w] *tooltip*]]
    event generate $w <Leave>
    update
    tv::test::put "after leave" [winfo exists $tip]

    # Leaving before the delay shows nothing.
    event generate $w <Enter>
    tv::test::wait 900
    event generate $w <Leave>
    tv::test::wait 1100
    tv::test::put "left early" [winfo exists $tip]

    # A press hides the hint and cancels a pending one; it comes back only after leave and enter.
    event generate $w <Enter>
    tv::test::wait 1900
    tv::test::put "before press" [winfo exists $tip]
    event generate $w <ButtonPress-3>
    update
    tv::test::put "after press" [winfo exists $tip]
    tv::test::wait 1900
    tv::test::put "still after press" [winfo exists $tip]
    event generate $w <Enter>
    event generate $w <ButtonPress-3>
    tv::test::wait 1900
    tv::test::put "pending pressed" [winfo exists $tip]

    # A widget destroyed while its hint is pending shows none.
    event generate .actions.csv <Enter>
    destroy .actions.csv
    tv::test::wait 1900
    tv::test::put "destroyed" [llength [lsearch -all -glob [winfo children .] *tooltip*]]
    tv::test::finish
  )TCL");
  // Fatal, unlike the checks below: after a failed run the read-backs may be incomplete, and
  // comparing them would only bury the cause that the dump shows.
  ASSERT_EQ(run.status, 0) << run.dump();
  EXPECT_EQ(run.err, "");
  // The keys repeat the driver's names and have to change with them. "Toplevel 1" is a window
  // without the window manager's frame. The offset is taken from the widget's lower left corner:
  // for a button at x 100, y 50 and 30 high, "12 4" puts the hint at x 112, y 84. The label's
  // values follow the order of the driver's cget calls: background, relief, border 1, padding 6
  // and 3, wrapping at 360 pixels, alignment and font.
  const std::pair<std::string, std::string> want[] = {
      {"not before 1800 ms", "1"},
      {"opened", "1"},
      {"class", "Toplevel 1"},
      {"offset", "12 4"},
      {"label", "Label #FFFFE0 solid 1 6 3 360 left {Segoe UI} 9"},
      {"text",
       "Wczytaj plik EGiB GML z PODGiK (eksport EWOPIS). Pokaże listę działek i automatycznie ustawi "
       "województwo z kodu TERYT."},
      {"after second enter", "1"},
      {"after leave", "0"},
      {"left early", "0"},
      {"before press", "1"},
      {"after press", "0"},
      {"still after press", "0"},
      {"pending pressed", "0"},
      {"destroyed", "0"},
  };
  // The checks in the loop are not fatal, so one run reports every wrong value, and the trace
  // names the key it belongs to.
  for (const auto& [key, value] : want) {
    SCOPED_TRACE(key);
    EXPECT_EQ(run.get(key), value);
  }
}

// Every hint of the window at once: entering all widgets opens all hints together after the delay.
TEST(Tooltip, EveryControlCarriesItsHint) {
  WindowSandbox box;
  // The map tab is selected and the two bars are packed before the events are sent. The warning
  // bar has to go first, because pack -after raises an error when the window it refers to is not
  // packed. No leave is sent between the entries, so one wait serves all 34 widgets; one after
  // another they would take 34 × 1.9 s, over a minute. A widget without a hint is recorded as
  // "(none)", since asking for the label of a missing hint window would be a Tcl error.
  WindowRun run = box.run(R"TCL(
    tv::test::show
    set widgets {
      .filebar.open_gml .filebar.open_odt .filebar.clear_gml .filebar.about .form.e_zrodlo .form.eidas
      .selbar.all .selbar.none .selbar.filter .panes.list.tree .actions.pdf_sel .actions.pdf_all
      .actions.split_jrg .actions.split_dz .actions.zip .actions.csv .actions.updates .actions.autoupdate
      .filebar.file .warnbar.view.dane .feedback .selbar.filter_label .selbar.count .panes.nb.preview.canvas
      .actions.xlsx .actions.status .form.l_zrodlo .form.e_organ
      .panes.nb.map.bar.window .panes.nb.map.bar.label .panes.nb.map.canvas .panes.nb.map.bar.fit
      .panes.nb.map.bar.zoom_in .panes.nb.map.bar.zoom_out
    }
    .panes.nb select .panes.nb.map
    pack .warnbar -after .actions -fill x
    pack .feedback -after .warnbar -fill x
    update
    foreach w $widgets { event generate $w <Enter> }
    tv::test::wait 1900
    foreach w $widgets {
      if {[winfo exists $w.tooltip]} {
        tv::test::put $w [[winfo children $w.tooltip] cget -text]
      } else {
        tv::test::put $w "(none)"
      }
    }
    tv::test::finish
  )TCL",
                          {"TERRAVID_UPDATE_BASE_URL=https://aktualizacje.example.org:8443"});
  ASSERT_EQ(run.status, 0) << run.dump();
  // The texts must match exactly, including the quotations that open with a typographic mark and
  // close with a plain one, and the braces around źródło, which belong to the text. Adjacent
  // literals are joined with nothing between them, so the space at a break has to stand inside one
  // of the pieces. The rows with "(none)" matter as much as the others: a hint that appears on
  // such a widget fails the test.
  const std::pair<std::string, std::string> want[] = {
      {".filebar.open_gml",
       "Wczytaj plik EGiB GML z PODGiK (eksport EWOPIS). Pokaże listę działek i automatycznie ustawi "
       "województwo z kodu TERYT."},
      {".filebar.open_odt",
       "Wczytaj plik licencji (.odt). Uzupełni nr licencji, organ, adres, powiat oraz datę („sporządzono "
       "dnia\") — tylko puste pola."},
      {".filebar.clear_gml",
       "Czyści listę działek i odłącza wczytany plik GML (bez restartu aplikacji). Dane nagłówka i licencja "
       ".odt zostają."},
      {".filebar.about",
       "Wersja programu i informacja o prywatności: program pracuje offline, a wczytane dane nie opuszczają "
       "komputera."},
      {".form.e_zrodlo",
       "Organ udostępniający dane (PODGiK / Starosta) — wpisz w bierniku, np. „Starostę Wierzbińskiego\". "
       "Trafia do adnotacji o pochodzeniu w PDF („…udostępnionego przez {źródło}\"). Bez wymuszania "
       "odmiany — to tylko podpowiedź."},
      {".form.eidas",
       "Dodaje do PDF klauzulę o kwalifikowanym podpisie elektronicznym (eIDAS). Zaznacz TYLKO jeśli "
       "faktycznie podpisujesz dokument podpisem kwalifikowanym."},
      {".selbar.all", "Zaznacza wszystkie działki widoczne na liście (z uwzględnieniem filtra)."},
      {".selbar.none", "Odznacza wszystkie widoczne działki."},
      {".selbar.filter",
       "Wpisz fragment (nr działki, obręb, JRG, użytek, władający), aby zawęzić listę. Działa z przyciskiem "
       "„Zaznacz wszystkie\"."},
      {".panes.list.tree",
       "Kliknij kwadrat w pierwszej kolumnie, aby zaznaczyć/odznaczyć działkę. Kliknij nagłówek „☐ zazn.\" "
       "aby zaznaczyć/odznaczyć wszystkie widoczne. Kliknij inny nagłówek, aby sortować. Zaznaczone wiersze "
       "są zielone."},
      {".actions.pdf_sel", "Tworzy jeden PDF zawierający wszystkie ZAZNACZONE działki (pogrupowane wg JRG)."},
      {".actions.pdf_all", "Tworzy jeden PDF ze WSZYSTKIMI działkami z wczytanego pliku."},
      {".actions.split_jrg",
       "Tworzy osobny plik PDF dla każdej JRG (jednostki rejestrowej) — zaznaczone, a gdy nic nie "
       "zaznaczono: wszystkie. Zapis do wybranego katalogu."},
      {".actions.split_dz",
       "Tworzy osobny plik PDF dla każdej działki — zaznaczone, a gdy nic nie zaznaczono: wszystkie. Zapis "
       "do wybranego katalogu."},
      {".actions.zip", "Po wygenerowaniu plików „Split\" spakuje je dodatkowo do jednego archiwum ZIP."},
      {".actions.csv",
       "Eksport do KOMPLETU plików CSV (działki, użytki, władający, JRG, metadane) — łączone kluczem "
       "Identyfikator/JRG."},
      {".actions.autoupdate",
       "Sprawdzaj aktualizacje automatycznie po uruchomieniu programu. Okno pojawi się TYLKO gdy jest nowsza "
       "wersja; brak internetu nic nie zgłasza. Pobierane jest wyłącznie „jaka jest najnowsza wersja\" — "
       "Twoje dane nigdy nie opuszczają komputera."},
      {".filebar.file", "(none)"},
      {".warnbar.view.dane", "(none)"},
      {".feedback", "(none)"},
      {".selbar.filter_label", "(none)"},
      {".selbar.count", "(none)"},
      {".panes.nb.preview.canvas", "(none)"},
      {".actions.xlsx", "(none)"},
      {".actions.status", "(none)"},
      {".form.l_zrodlo", "(none)"},
      {".form.e_organ", "(none)"},
      {".panes.nb.map.bar.window", "Otwiera mapę w osobnym, skalowalnym oknie — lista i mapa widoczne naraz."},
      {".panes.nb.map.bar.label",
       "Mapa rysowana z geometrii zapisanej w pliku GML. Służy do orientacji w położeniu działek — NIE jest "
       "materiałem kartograficznym i nie nadaje się do pomiarów. Rozbicie użytków bierzemy z danych, nie z "
       "geometrii."},
      {".panes.nb.map.canvas",
       "Kółko myszy = powiększanie, przeciąganie = przesuwanie, dwuklik = dopasuj widok. Klik na działce "
       "zaznacza ją na liście."},
      {".panes.nb.map.bar.fit", "Wraca do widoku całości (wszystkie działki w oknie). To samo robi dwuklik na mapie."},
      {".panes.nb.map.bar.zoom_in", "(none)"},
      {".panes.nb.map.bar.zoom_out", "(none)"},
  };
  // The loop goes by the table, not by the driver's list, so a widget added only to the list is
  // read but never compared. The one left out on purpose is .actions.updates, whose text depends
  // on the address in the environment and is checked below: the host appears there without the
  // scheme and the port 8443.
  for (const auto& [key, value] : want) {
    SCOPED_TRACE(key);
    EXPECT_EQ(run.get(key), value);
  }
  // The host of the update server's address, which the environment sets for this run.
  EXPECT_EQ(run.get(".actions.updates"),
            "Sprawdza, czy jest nowsza wersja (łączy się z aktualizacje.example.org tylko po numer najnowszej "
            "wersji — nie wysyła żadnych Twoich danych).");
}

}  // namespace
}  // namespace terravid::test
