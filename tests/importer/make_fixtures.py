#!/usr/bin/python3
"""Spreadsheet files for the importer's tests, written by other programs' libraries
(openpyxl, odfpy) and by hand (zipped XML with the features we must read), plus hostile
files. Usage: make_fixtures.py FOLDER"""
import os
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


# --- openpyxl: a lab sheet as a spreadsheet program writes it.
import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Laboratorio"
ws.append(["Código", "Nombre", "PB", "EM", "MS"])
ws.append([1, "Maíz amarillo", 8.5, 3350, 88])
ws.append([2, "Harina de soya 44%", 44.0, 2230, 89.5])
ws.append([3, "Sorgo", "=C2*1.1", 3200, None])  # a formula openpyxl stores without a value
ws2 = wb.create_sheet("Precios")
ws2.merge_cells("A1:B1")
ws2["A1"] = "Lista de precios"
ws2.append(["Insumo", "Precio"])
ws2.append(["Maíz amarillo", 0.19])
wb.save(path("openpyxl.xlsx"))

# --- odfpy: the same lab sheet as an OpenDocument spreadsheet.
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P

doc = OpenDocumentSpreadsheet()
t = Table(name="Laboratorio")
for row in [["Código", "Nombre", "PB"], [1, "Maíz amarillo", 8.5], [2, "Soya", 44.25]]:
    tr = TableRow()
    for v in row:
        if isinstance(v, str):
            c = TableCell(valuetype="string")
        else:
            c = TableCell(valuetype="float", value=v)
        c.addElement(P(text=str(v)))
        tr.addElement(c)
    t.addElement(tr)
doc.spreadsheet.addElement(t)
doc.save(path("odfpy.ods"))


# --- by hand: every kind of XLSX cell.
def xlsx(name, sheet_xml, shared=None, workbook=None):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", workbook or (
            '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Datos" sheetId="1" r:id="rId1"/><sheet name="Otra" sheetId="2" r:id="rId2"/></sheets></workbook>'))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="x" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="x" Target="/xl/worksheets/sheet2.xml"/></Relationships>')
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", shared)
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
        z.writestr("xl/worksheets/sheet2.xml",
                   '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                   '<row r="1"><c r="A1" t="inlineStr"><is><t>otra</t></is></c></row></sheetData></worksheet>')


shared = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<si><t>Proteína bruta</t></si>'
          '<si><r><t xml:space="preserve">Harina </t></r><r><rPr><b/></rPr><t>de pescado</t></r>'
          '<rPh sb="0" eb="1"><t>ハ</t></rPh></si>'
          '<si><t/></si>'
          '<si><t>a &amp; b</t></si></sst>')
sheet = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
         '<c r="D1" t="s"><v>3</v></c></row>'
         '<row r="2"><c r="A2"><v>0.435</v></c><c r="B2"><f>A2*2</f><v>0.87</v></c><c r="C2"><f>A2/0</f></c>'
         '<c r="D2" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="E2" t="b"><v>1</v></c>'
         '<c r="F2" t="str"><f>"x"</f><v>texto de fórmula</v></c><c r="G2" s="1"><v>45292</v></c></row>'
         '<row r="4"><c r="C4" t="inlineStr"><is><r><t>en </t></r><r><t>línea</t></r></is></c><c r="AB4"><v>1e-05</v></c></row>'
         '</sheetData></worksheet>')
xlsx("cells.xlsx", sheet, shared)

# --- by hand: every kind of ODS cell, with repeats.
ods_content = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
               'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
               '<table:table table:name="Primera"><table:table-row><table:table-cell office:value-type="string"><text:p>no</text:p></table:table-cell></table:table-row></table:table>'
               '<table:table table:name="Datos">'
               '<table:table-column table:number-columns-repeated="1024"/>'
               '<table:table-row><table:table-cell office:value-type="string"><text:p>Proteína<text:s text:c="2"/>bruta</text:p></table:table-cell>'
               '<table:table-cell table:number-columns-repeated="2"/>'
               '<table:table-cell office:value-type="float" office:value="8.5"><text:p>8,5</text:p></table:table-cell>'
               '<table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>'
               '<table:table-cell table:number-columns-repeated="16000"/></table:table-row>'
               '<table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="percentage" office:value="0.25"><text:p>25 %</text:p></table:table-cell>'
               '<table:covered-table-cell/><table:table-cell office:value-type="date" office:date-value="2024-01-01"><text:p>01/01/24</text:p></table:table-cell>'
               '<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>VERDADERO</text:p></table:table-cell>'
               '<table:table-cell table:formula="of:=1/0"><text:p>Err:502</text:p></table:table-cell>'
               '<table:table-cell table:formula="of:=A1"/></table:table-row>'
               '<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>'
               '</table:table></office:spreadsheet></office:body></office:document-content>')


def ods(name, content):
    with zipfile.ZipFile(path(name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)


ods("cells.ods", ods_content)

# --- hostile files.
# A zip bomb: 60 MB of zeros in a few kilobytes (past 100 times the file's size).
with zipfile.ZipFile(path("bomb.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", "<workbook/>")
    z.writestr("xl/worksheets/sheet1.xml", b"\0" * (60 * 1000 * 1000))
# Billion laughs in the workbook.
laughs = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
          + "".join('<!ENTITY lol%d "%s">' % (i, ("&lol%d;" % (i - 1) if i > 1 else "&lol;") * 10) for i in range(1, 10))
          + ']><workbook><sheets><sheet name="&lol9;" r:id="rId1"/></sheets></workbook>')
xlsx("laughs.xlsx", sheet, shared, workbook=laughs)
# A truncated archive: the lab workbook cut in half.
data = open(path("openpyxl.xlsx"), "rb").read()
open(path("truncated.xlsx"), "wb").write(data[: len(data) // 2])
# Two million cells in a few bytes of XML.
ods("two_million.ods", ods_content.replace(
    '<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="1024"/>',
    '<table:table-row table:number-rows-repeated="1000"><table:table-cell table:number-columns-repeated="2000" office:value-type="float" office:value="1"/>'))
# A CSV with a 10 MB field.
with open(path("huge_field.csv"), "w") as f:
    f.write("Nombre;PB\n")
    f.write("Maíz;" + "9" * (10 * 1000 * 1000) + "\n")
