"""Writes a workbook of codes with the check-character formula beside each, as .ods or .xlsx.

    workbook.py FORMULA_PROGRAM OUTPUT.ods|OUTPUT.xlsx ROWS [CODE]...

Column A, headed "code", is formatted as text, so that a code such as 0042 keeps its zeros; it
holds the CODEs from row 2 on. Column B, headed "check character", holds the formula from row 2
down to row ROWS + 1, as FORMULA_PROGRAM prints it for each row's code. Both formats are plain
zip files of XML, written here with Python's standard library alone, the same bytes on every run.
"""

import subprocess
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

HEADERS = ("code", "check character")


def formulas(program, dialect, rows):
    """The formula for the code in A2, A3, ... in the given form of the formula program."""
    cells = [f"A{row}" for row in range(2, rows + 2)]
    options = [dialect] if dialect else []
    out = subprocess.run([program, *options, *cells], check=True, stdout=subprocess.PIPE).stdout
    return out.decode("utf-8").splitlines()


def write_zip(path, parts):
    """A zip of the parts in their order, stamped with a fixed time so that a build is repeatable."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in parts:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            # OpenDocument wants its mimetype first and stored as it is, for tools that sniff it.
            info.compress_type = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            archive.writestr(info, data)


XLSX_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
XLSX_RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XLSX_PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def xlsx_text_cell(reference, text, style):
    return (f'<c r="{reference}" t="inlineStr" s="{style}">'
            f'<is><t xml:space="preserve">{escape(text)}</t></is></c>')


def write_xlsx(path, codes, rows, program):
    # Styles: 0 the default, 1 text ("@", number format 49), 2 bold for the headers.
    styles = f"""<styleSheet xmlns="{XLSX_MAIN}">
<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>\
<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>\
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>"""
    sheet_rows = [f'<row r="1">{xlsx_text_cell("A1", HEADERS[0], 2)}{xlsx_text_cell("B1", HEADERS[1], 2)}</row>']
    for row, formula in enumerate(formulas(program, None, rows), start=2):
        code = codes[row - 2] if row - 2 < len(codes) else None
        cells = xlsx_text_cell(f"A{row}", code, 1) if code is not None else f'<c r="A{row}" s="1"/>'
        # The formula as Excel stores it, without its "="; no cached value, so it is computed on
        # opening.
        cells += f'<c r="B{row}" t="str"><f>{escape(formula[1:])}</f></c>'
        sheet_rows.append(f'<row r="{row}">{cells}</row>')
    sheet = (f'<worksheet xmlns="{XLSX_MAIN}"><cols>'
             '<col min="1" max="1" width="30" style="1" customWidth="1"/>'
             '<col min="2" max="2" width="16" customWidth="1"/></cols>'
             f'<sheetData>{"".join(sheet_rows)}</sheetData></worksheet>')
    content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    write_zip(path, [
        ("[Content_Types].xml", XML_DECLARATION + f"""<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="{content_type}.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{content_type}.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="{content_type}.styles+xml"/>
</Types>"""),
        ("_rels/.rels", XML_DECLARATION + f"""<Relationships xmlns="{XLSX_PACKAGE_RELATIONSHIPS}">
<Relationship Id="rId1" Type="{XLSX_RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""),
        ("xl/workbook.xml", XML_DECLARATION + f"""<workbook xmlns="{XLSX_MAIN}" xmlns:r="{XLSX_RELATIONSHIPS}">
<sheets><sheet name="codes" sheetId="1" r:id="rId1"/></sheets>
<calcPr fullCalcOnLoad="1"/>
</workbook>"""),
        ("xl/_rels/workbook.xml.rels", XML_DECLARATION + f"""<Relationships xmlns="{XLSX_PACKAGE_RELATIONSHIPS}">
<Relationship Id="rId1" Type="{XLSX_RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="{XLSX_RELATIONSHIPS}/styles" Target="styles.xml"/>
</Relationships>"""),
        ("xl/styles.xml", XML_DECLARATION + styles),
        ("xl/worksheets/sheet1.xml", XML_DECLARATION + sheet),
    ])


def ods_paragraph(text):
    """A text:p that keeps every space and tab, for other readers: OpenDocument collapses them in
    plain text."""
    body = escape(text).replace(" ", "<text:s/>").replace("\t", "<text:tab/>")
    return f"<text:p>{body}</text:p>"


def ods_text_cell(text, style=None):
    # The cell's text exactly in office:string-value, since Calc drops a text:tab in a text:p.
    styled = f" table:style-name={quoteattr(style)}" if style else ""
    return (f'<table:table-cell{styled} office:value-type="string" office:string-value={quoteattr(text)}>'
            f"{ods_paragraph(text)}</table:table-cell>")


def write_ods(path, codes, rows, program):
    table_rows = [f"<table:table-row>{ods_text_cell(HEADERS[0], 'header')}{ods_text_cell(HEADERS[1], 'header')}"
                  "</table:table-row>"]
    for index, formula in enumerate(formulas(program, "--opendocument", rows)):
        code = codes[index] if index < len(codes) else None
        cells = ods_text_cell(code) if code is not None else "<table:table-cell/>"
        cells += f"<table:table-cell table:formula={quoteattr('of:' + formula)}/>"
        table_rows.append(f"<table:table-row>{cells}</table:table-row>")
    namespaces = " ".join(f'xmlns:{prefix}="urn:oasis:names:tc:opendocument:xmlns:{name}"' for prefix, name in (
        ("office", "office:1.0"), ("style", "style:1.0"), ("text", "text:1.0"), ("table", "table:1.0"),
        ("number", "datastyle:1.0"), ("fo", "xsl-fo-compatible:1.0"), ("of", "of:1.2")))
    content = f"""<office:document-content {namespaces} office:version="1.2">
<office:automatic-styles>
<number:text-style style:name="text"><number:text-content/></number:text-style>
<style:style style:name="code" style:family="table-cell" style:data-style-name="text"/>
<style:style style:name="header" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="code-column" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
<style:style style:name="check-column" style:family="table-column"><style:table-column-properties style:column-width="3.2cm"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="codes">
<table:table-column table:style-name="code-column" table:default-cell-style-name="code"/>
<table:table-column table:style-name="check-column"/>
{"".join(table_rows)}
</table:table></office:spreadsheet></office:body></office:document-content>"""
    media_type = "application/vnd.oasis.opendocument.spreadsheet"
    write_zip(path, [
        ("mimetype", media_type),
        ("META-INF/manifest.xml", XML_DECLARATION + f"""<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="{media_type}"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>"""),
        ("content.xml", XML_DECLARATION + content),
    ])


def write(path, codes, rows, program):
    """Writes the workbook at path, .ods or .xlsx by its suffix."""
    if path.endswith(".ods"):
        write_ods(path, codes, rows, program)
    elif path.endswith(".xlsx"):
        write_xlsx(path, codes, rows, program)
    else:
        raise ValueError(f"{path}: neither .ods nor .xlsx")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__.splitlines()[2].strip())
    write(sys.argv[2], sys.argv[4:], int(sys.argv[3]), sys.argv[1])
