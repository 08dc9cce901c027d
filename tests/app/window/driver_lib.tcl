# Helpers for test drivers of the desktop window. The harness sources this file, then the test's own
# driver, into the program's interpreter once the window is built (TERRAVID_TEST_DRIVER). A driver
# drives the window with events, records read-backs with `put` and ends with `finish`.
namespace eval ::tv::test {
  variable results {}
  variable waited 0
}

# Records one read-back under `key`.
proc ::tv::test::put {key value} {
  variable results
  lappend results $key $value
}

# The longest wait for an event that takes `ms` milliseconds at most on an idle machine with the
# release build: the sanitizer build's programs run several times slower (TV_TEST_PATIENCE, set by
# the harness, is the factor).
proc ::tv::test::bound {ms} {
  if {![info exists ::env(TV_TEST_PATIENCE)]} { return $ms }
  return [expr {$ms * $::env(TV_TEST_PATIENCE)}]
}

# Lets the event loop run for `ms` milliseconds.
proc ::tv::test::wait {ms} {
  after $ms [list set ::tv::test::waited 1]
  vwait ::tv::test::waited
}

# Shows the window and processes everything pending. The pointer goes to the screen's corner, off the
# window, so that no hint opens by itself.
proc ::tv::test::show {} {
  # The window may have been mapped, and its visibility event handled, before the driver runs. One that a
  # window manager never maps ends the driver with that reason, not with the harness's time-out.
  ::tv::test::wait_mapped . 30000
  if {![winfo ismapped .]} { error "the main window was never mapped (state [wm state .])" }
  update
  event generate . <Motion> -warp 1 -x [expr {[winfo screenwidth .] - 2}] -y [expr {[winfo screenheight .] - 2}]
  update
}

# Clicks a button or check box the way the pointer does.
proc ::tv::test::press {w} {
  event generate $w <Enter>
  event generate $w <ButtonPress-1> -x 2 -y 2
  event generate $w <ButtonRelease-1> -x 2 -y 2
  update
}

# Types `text` into the focused widget `w`, one key event per character (ASCII only).
proc ::tv::test::type {w text} {
  set names {
    " " space "\[" bracketleft "\]" bracketright "\{" braceleft "\}" braceright "\$" dollar
    "\"" quotedbl "\\" backslash "|" bar ";" semicolon ":" colon "," comma "." period "/" slash
    "-" minus "_" underscore "(" parenleft ")" parenright "'" apostrophe "#" numbersign
  }
  focus -force $w
  update
  foreach ch [split $text ""] {
    if {[dict exists $names $ch]} {
      set keysym [dict get $names $ch]
    } elseif {[string is alnum -strict $ch] && [scan $ch %c] < 128} {
      set keysym $ch
    } else {
      error "no key for \"$ch\""
    }
    event generate $w <KeyPress> -keysym $keysym
    event generate $w <KeyRelease> -keysym $keysym
  }
  update
}

# Writes the read-backs so far for the harness.
proc ::tv::test::save {} {
  variable results
  set f [open $::env(TV_TEST_RESULTS) w]
  fconfigure $f -translation binary
  foreach {key value} $results {
    set bytes [encoding convertto utf-8 $value]
    puts -nonewline $f "$key [string length $bytes]\n$bytes\n"
  }
  close $f
}

# Writes the read-backs for the harness and closes the window as the user does: the program ends.
proc ::tv::test::finish {} {
  ::tv::test::save
  destroy .
}

# The text of the message box `w` as it reads: without the line breaks that the window puts into a long
# path between its folders (after "/" or "\\") so that the box wraps it there.
proc ::tv::test::box_text {w} {
  return [string map [list "/\n" "/" "\\\n" "\\"] [$w.msg cget -text]]
}

# How the label `w` shows its text: "whole" when the text, as Tk lays it out in the label's font and at
# its wrap length, lies wholly inside the label and the label inside its window; "cut" when it does and
# ends in "…"; else "clipped" with the text's size and the label's place. The layout is read from a
# canvas text item, which wraps as a label does.
proc ::tv::test::label_fit {w} {
  set text [$w cget -text]
  set font [$w cget -font]
  if {$font eq ""} { set font [ttk::style lookup [winfo class $w] -font] }
  if {$font eq ""} { set font TkDefaultFont }
  set wrap [$w cget -wraplength]
  set wrap [expr {$wrap eq "" ? 0 : [winfo pixels $w $wrap]}]
  canvas .__tv_fit
  set item [.__tv_fit create text 0 0 -anchor nw -text $text -font $font -width $wrap]
  lassign [.__tv_fit bbox $item] x0 y0 x1 y1
  destroy .__tv_fit
  # The canvas's box of a text reaches a pixel beyond it on each side.
  set tw [expr {$x1 - $x0 - 2}]
  set th [expr {$y1 - $y0 - 2}]
  set top [winfo toplevel $w]
  set x [expr {[winfo rootx $w] - [winfo rootx $top]}]
  set y [expr {[winfo rooty $w] - [winfo rooty $top]}]
  if {[winfo ismapped $w] && $tw <= [winfo width $w] && $th <= [winfo height $w] && $x >= 0 && $y >= 0 &&
      $x + [winfo width $w] <= [winfo width $top] && $y + [winfo height $w] <= [winfo height $top]} {
    return [expr {[string match *… $text] ? "cut" : "whole"}]
  }
  return "clipped ${tw}x$th in [winfo width $w]x[winfo height $w]+$x+$y"
}

# Writes a PNG picture of the window `w` (the main window unless given) to `path` (ImageMagick's import
# on the virtual display).
proc ::tv::test::screenshot {path {w .}} {
  update
  set geometry "[winfo width $w]x[winfo height $w]+[winfo rootx $w]+[winfo rooty $w]"
  exec import -window root -crop $geometry $path
}

# Lets the event loop run until the window `w` is mapped, for at most `ms` milliseconds (its bound).
proc ::tv::test::wait_mapped {w {ms 10000}} {
  for {set i 0} {$i < [::tv::test::bound $ms] / 50 && !([winfo exists $w] && [winfo ismapped $w])} {incr i} { ::tv::test::wait 50 }
}

# Lets the event loop run until the maps have the shapes and labels of the loaded file, which workers
# make after a load (for at most `ms` milliseconds), then draws what they ask for.
proc ::tv::test::wait_map {{ms 120000}} {
  for {set i 0} {$i < [::tv::test::bound $ms] / 20 && [info exists ::tv::map_busy] && $::tv::map_busy} {incr i} { ::tv::test::wait 20 }
  update
}

# Waits, within `ms`, until the preview's renders and the map's work have ended, then lets the drawing
# they bring happen: a picture taken then shows the window as it stands, however loaded the machine.
proc ::tv::test::settle {{ms 60000}} {
  set end [expr {[clock milliseconds] + [::tv::test::bound $ms]}]
  while {[clock milliseconds] < $end &&
         (([info exists ::tv::preview_busy] && $::tv::preview_busy) ||
          ([info exists ::tv::map_busy] && $::tv::map_busy))} {
    ::tv::test::wait 20
  }
  update
}

# The drawings of map canvas `c` so far.
proc ::tv::test::map_drawings {c} {
  if {![info exists ::tv::map_drawings($c)]} { return 0 }
  return $::tv::map_drawings($c)
}

# Opens a separate map window from the map tab's bar and returns it once its canvas is shown (at most
# a minute: a loaded machine may take seconds to map it).
proc ::tv::test::open_map_window {} {
  ::tv::test::press .panes.nb.map.bar.window
  foreach w [winfo children .] { if {[string match .map* $w]} { set last $w } }
  for {set i 0} {$i < [::tv::test::bound 3000] && !([winfo viewable $last.canvas] && [winfo width $last.canvas] > 1)} {incr i} {
    ::tv::test::wait 20
  }
  update
  return $last
}
