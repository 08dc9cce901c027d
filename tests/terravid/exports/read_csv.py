"""Prints the records of a CSV file of the export set as Python's csv module reads them (UTF-8 with a
byte-order mark, ";" between fields), as JSON: a list of rows, each a list of field texts."""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    print(json.dumps(list(csv.reader(f, delimiter=";")), ensure_ascii=False))
