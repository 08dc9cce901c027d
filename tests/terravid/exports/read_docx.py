"""Prints what python-docx reads from a DOCX document, as JSON: the font of the "Normal" style, the
paragraphs of the body with their styles, and the tables with their style, column count and cell texts."""
import json
import sys

import docx

d = docx.Document(sys.argv[1])
normal = d.styles["Normal"].font
print(json.dumps({
    "normal": {"font": normal.name, "pt": normal.size.pt if normal.size else None},
    "paragraphs": [{"text": p.text, "style": p.style.name} for p in d.paragraphs],
    "tables": [{"style": t.style.name if t.style else None, "columns": len(t.columns),
                "rows": [[c.text for c in r.cells] for r in t.rows]} for t in d.tables],
}, ensure_ascii=False))
