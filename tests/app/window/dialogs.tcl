# Driver helpers for requests that open dialogs: a script of answers for the modal dialogs as they
# open, a log of what each showed, a log of every status text, and waiting for a condition.
namespace eval ::dlg {
  variable script {}
  variable log {}
  variable status {}
}

# Queues answers, one per dialog in the order they open:
#   {file PATH}   the open or save dialog: its type and options recorded, PATH typed and confirmed
#   {dir PATH}    the folder dialog: its title recorded, PATH typed and confirmed
#   (an empty PATH cancels the dialog)
#   {box ANSWER}  a message box: "title|text" recorded, ANSWER (ok, yes, no) pressed; "ok|no" presses
#                 ok where the box has it and no where it asks, for a request that may end either way
# A dialog that finds no answer is recorded as unexpected and cancelled.
proc ::dlg::answer {args} {
  variable script
  lappend script {*}$args
}

proc ::dlg::next {kind} {
  variable script
  set step [lindex $script 0]
  if {[lindex $step 0] ne $kind} { return -code error "no $kind answer" }
  set script [lrange $script 1 end]
  return [lindex $step 1]
}

proc ::dlg::poll {} {
  variable log
  # The next look is due before any answer: confirming a dialog may open another one (Tk's question
  # whether to replace a file) that waits inside this call.
  after 30 ::dlg::poll
  foreach {w kind} {.__tk_filedialog.__tk__messagebox box .__tk__messagebox box .__tk_filedialog file
                    .__tk_choosedir dir} {
    if {![winfo exists $w] || ![winfo ismapped $w]} continue
    if {[catch {::dlg::next $kind} answer]} {
      lappend log "unexpected $kind [wm title $w]"
      if {$kind eq "box"} { event generate $w <Escape> } else { [set ::tk::dialog::file::[winfo name $w](cancelBtn)] invoke }
      break
    }
    switch $kind {
      box {
        lappend log "box [wm title $w]|[tv::test::box_text $w]"
        if {$answer eq "ok|no"} { set answer [expr {[winfo exists $w.ok] ? "ok" : "no"}] }
        $w.$answer invoke
      }
      file {
        upvar ::tk::dialog::file::__tk_filedialog data
        lappend log "file $data(type) [list $data(-initialfile) $data(-defaultextension) $data(-filetypes)]"
        if {$answer eq ""} { $data(cancelBtn) invoke; break }
        $data(ent) delete 0 end
        $data(ent) insert 0 $answer
        $data(okBtn) invoke
      }
      dir {
        upvar ::tk::dialog::file::__tk_choosedir data
        lappend log "dir [wm title $w]"
        if {$answer eq ""} { $data(cancelBtn) invoke; break }
        $data(ent) delete 0 end
        $data(ent) insert 0 $answer
        # The first confirmation moves into an existing folder or remembers a new one; the second ends.
        $data(okBtn) invoke
        if {[winfo ismapped $w]} { $data(okBtn) invoke }
      }
    }
    break
  }
}
after 30 ::dlg::poll

# Every text the status line is given, in order.
rename .actions.status ::dlg::status_widget
proc .actions.status {args} {
  if {[lindex $args 0] eq "configure" && [llength $args] == 3 && [lindex $args 1] eq "-text"} {
    lappend ::dlg::status [lindex $args 2]
  }
  ::dlg::status_widget {*}$args
}

# Lets the event loop run until `cond` holds (checked every 20 ms) or the bound of `ms` has passed;
# gives the condition's last value.
proc ::dlg::until {cond {ms 20000}} {
  set end [expr {[clock milliseconds] + [::tv::test::bound $ms]}]
  while {![uplevel #0 [list expr $cond]] && [clock milliseconds] < $end} { tv::test::wait 20 }
  return [uplevel #0 [list expr $cond]]
}

# Lets the event loop run until every queued answer has been given and no dialog is open (at most `ms`
# milliseconds, its bound): the box that ends a request opens after its status, later still when another
# dialog held the screen then.
proc ::dlg::answered {{ms 20000}} {
  ::dlg::until {![llength $::dlg::script] && ![::dlg::showing]} $ms
}

# Whether one of the dialogs that the answers are for is open.
proc ::dlg::showing {} {
  foreach w {.__tk_filedialog.__tk__messagebox .__tk__messagebox .__tk_filedialog .__tk_choosedir} {
    if {[winfo exists $w] && [winfo ismapped $w]} { return 1 }
  }
  return 0
}

# Forgets what was recorded so far.
proc ::dlg::reset {} {
  set ::dlg::log {}
  set ::dlg::status {}
}

# The last status text.
proc ::dlg::last_status {} { lindex $::dlg::status end }

# Records the dialog log and the status texts as read-backs.
proc ::dlg::report {} {
  tv::test::put dialogs [join $::dlg::log "\n"]
  tv::test::put status [join $::dlg::status "\n"]
}
