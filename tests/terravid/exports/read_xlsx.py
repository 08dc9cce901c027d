"""Prints what openpyxl reads from an XLSX workbook, as JSON: the sheets in order, the active one and,
per sheet, the frozen pane, the auto-filter range, the column widths and every cell of the used range
with its value, type, bold flag and number format."""
import json
import sys

import openpyxl


def sheet(ws):
    cells = []
    for row in ws.iter_rows():
        cells.append([{"v": c.value, "t": c.data_type, "b": bool(c.font.b), "f": c.number_format} for c in row])
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    return {"freeze": ws.freeze_panes, "filter": ws.auto_filter.ref, "widths": widths, "cells": cells}


# A file object, so that a workbook saved under another extension is read too.
with open(sys.argv[1], "rb") as f:
    wb = openpyxl.load_workbook(f)
print(json.dumps({"sheets": wb.sheetnames, "active": wb.active.title,
                  "content": {ws.title: sheet(ws) for ws in wb.worksheets}}, ensure_ascii=False))
