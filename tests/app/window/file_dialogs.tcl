# Driver helpers that answer the window's file dialogs and message boxes as the user does, and read
# and click the parcel list.
set ::t .panes.list.tree

# Answers the file dialog that opens next with `path`; an empty path cancels it.
proc answer_file {path} {
  if {![winfo exists .__tk_filedialog] || ![winfo viewable .__tk_filedialog]} {
    after 20 [list answer_file $path]
    return
  }
  if {$path eq ""} {
    $::tk::dialog::file::__tk_filedialog(cancelBtn) invoke
    return
  }
  set e $::tk::dialog::file::__tk_filedialog(ent)
  $e delete 0 end
  $e insert 0 $path
  # Key events go to the window that has the focus.
  focus -force $e
  update
  event generate $e <Key-Return>
}

# Records "title|text" of the message box that opens next under `key`, then presses its `button`.
proc answer_box {key button} {
  set w .__tk__messagebox
  if {![winfo exists $w] || ![winfo viewable $w]} {
    after 20 [list answer_box $key $button]
    return
  }
  tv::test::put $key "[wm title $w]|[tv::test::box_text $w]"
  $w.$button invoke
}

# "Wczytaj GML…" answered with `path`; returns once the maps have what they draw of it. The pointer
# leaves the button first, so that its hint does not open during the wait.
proc open_gml {path} {
  after 20 [list answer_file $path]
  tv::test::press .filebar.open_gml
  event generate .filebar.open_gml <Leave>
  tv::test::wait_map
}

proc rows {} { return [$::t children {}] }

# The cells joined by "|", then " #" and the tags.
proc row {id} { return "[join [$::t item $id -values] |] #[$::t item $id -tags]" }

proc all_rows {} {
  set out {}
  foreach id [rows] { lappend out [row $id] }
  return [join $out \n]
}

# A click of the pointer on the cell of row `id` in column `col`.
proc click_cell {id col} {
  $::t see $id
  update
  lassign [$::t bbox $id $col] x y w h
  event generate $::t <ButtonPress-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
  event generate $::t <ButtonRelease-1> -x [expr {$x + 3}] -y [expr {$y + 3}]
  update
}

# A click on the heading of `col`.
proc click_heading {col} {
  set x 0
  set total 0
  foreach c [$::t cget -columns] {
    if {$c eq $col} { set start $total }
    incr total [$::t column $c -width]
  }
  # The heading scrolled into view where the list is narrower than its columns.
  set offset [expr {round([lindex [$::t xview] 0] * $total)}]
  if {$start < $offset || $start + [$::t column $col -width] > $offset + [winfo width $::t]} {
    $::t xview moveto [expr {double($start) / $total}]
    update
    set offset [expr {round([lindex [$::t xview] 0] * $total)}]
  }
  # The middle of the heading, away from the separators that resize a column.
  set x [expr {$start - $offset + [$::t column $col -width] / 2}]
  event generate $::t <ButtonPress-1> -x $x -y 5
  event generate $::t <ButtonRelease-1> -x $x -y 5
  update
  update
}

proc list_state {} {
  return "[.filebar.file cget -text] / [.actions.status cget -text] / [.selbar.count cget -text] / [$::t heading sel -text] / bar [winfo manager .warnbar] button [winfo manager .feedback]"
}
