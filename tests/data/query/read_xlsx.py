# Prints every sheet of a workbook as JSON: {"Sheet1": [[cell, ...], ...], ...}.
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
out = {}
for sheet in book.worksheets:
    out[sheet.title] = [list(row) for row in sheet.iter_rows(values_only=True)]
print(json.dumps(out))
