"""Writes a workbook of codes with the check-character formula beside each, as .ods or .xlsx.

    workbook.py FORMULA_PROGRAM OUTPUT.ods|OUTPUT.xlsx [CODE]...

In its sheet "codes", column A, headed "Code", is formatted as text down to the sheet's last row,
so that a code such as 0042 keeps its zeros wherever it is typed or pasted; it holds the CODEs from
row 2 on. Column B, headed in English and German, has the formula in every row from row 2 to the
last, so that each row the user fills gets its check character without filling anything down, and
an empty row shows nothing. The sheet "Info" says so in both languages, for the page offers the
same two files in both. Both formats are plain zip files of XML, written here with Python's
standard library alone, the same bytes on every run.
"""

import subprocess
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

HEADERS = ("Code", "Check character / Prüfziffer")
NOTE = (
    "Column A: the codes, typed or pasted from row 2 down. It is formatted as text, so that a code "
    "such as 0123 keeps its zero.",
    "Column B: the check character of the code beside it, a digit from 0 to 9, or ? where the code "
    "holds a character that no code may hold; nothing where column A is empty. Its formula stands "
    "in every row down to the last, so there is nothing to fill down.",
    "Spalte A: die Codes, ab Zeile 2 getippt oder eingefügt. Sie ist als Text formatiert, damit ein "
    "Code wie 0123 seine Null behält.",
    "Spalte B: die Prüfziffer des Codes daneben, eine Ziffer von 0 bis 9, oder ?, wenn der Code ein "
    "Zeichen enthält, das kein Code enthalten darf; nichts, wo Spalte A leer ist. Ihre Formel steht "
    "in jeder Zeile bis zur letzten, es muss also nichts nach unten ausgefüllt werden.",
)
# The last row of a sheet in Excel and in Calc.
LAST_ROW = 1048576


def formula(program, dialect):
    """The formula for the code in A2, in the given form of the formula program."""
    options = [dialect] if dialect else []
    out = subprocess.run([program, *options, "A2"], check=True, stdout=subprocess.PIPE).stdout
    return out.decode("utf-8").rstrip("\n")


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
    return (
        f'<c r="{reference}" t="inlineStr" s="{style}">'
        f'<is><t xml:space="preserve">{escape(text)}</t></is></c>'
    )


def xlsx_sheet(columns, rows):
    """A worksheet of the columns' widths and styles and the rows' cells. The rows leave out their
    optional numbers, each standing after the one before, and only the cells name their places:
    that halves what a million rows take when compressed."""
    widths = "".join(
        f'<col min="{number}" max="{number}" width="{width}"{style} customWidth="1"/>'
        for number, (width, style) in enumerate(columns, start=1)
    )
    return (
        f'<worksheet xmlns="{XLSX_MAIN}"><cols>{widths}</cols>'
        f'<sheetData>{"".join(f"<row>{cells}</row>" for cells in rows)}</sheetData></worksheet>'
    )


def write_xlsx(path, codes, program):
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
    # The formula as Excel stores it, without its "=", and as Excel stores a formula filled down: B2
    # holds it, and every cell below shares it, its references moved down to its own row. No cell
    # holds a value, so that all are computed on opening. Column A's cells without a code are left
    # out: they have the text format of their column.
    rows = [
        xlsx_text_cell("A1", HEADERS[0], 2) + xlsx_text_cell("B1", HEADERS[1], 2),
        f'<c r="B2" t="str"><f t="shared" ref="B2:B{LAST_ROW}" si="0">{escape(formula(program, None)[1:])}</f></c>',
        *(f'<c r="B{row}" t="str"><f t="shared" si="0"/></c>' for row in range(3, LAST_ROW + 1)),
    ]
    for row, code in enumerate(codes, start=2):
        rows[row - 1] = xlsx_text_cell(f"A{row}", code, 1) + rows[row - 1]
    codes_sheet = xlsx_sheet([(30, ' style="1"'), (30, "")], rows)
    info_sheet = xlsx_sheet(
        [(120, "")], [xlsx_text_cell(f"A{row}", line, 0) for row, line in enumerate(NOTE, start=1)]
    )
    content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml"
    write_zip(
        path,
        [
            (
                "[Content_Types].xml",
                XML_DECLARATION
                + f"""<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="{content_type}.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{content_type}.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="{content_type}.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="{content_type}.styles+xml"/>
</Types>""",
            ),
            (
                "_rels/.rels",
                XML_DECLARATION
                + f"""<Relationships xmlns="{XLSX_PACKAGE_RELATIONSHIPS}">
<Relationship Id="rId1" Type="{XLSX_RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/>
</Relationships>""",
            ),
            (
                "xl/workbook.xml",
                XML_DECLARATION
                + f"""<workbook xmlns="{XLSX_MAIN}" xmlns:r="{XLSX_RELATIONSHIPS}">
<sheets><sheet name="codes" sheetId="1" r:id="rId1"/><sheet name="Info" sheetId="2" r:id="rId3"/></sheets>
<calcPr fullCalcOnLoad="1"/>
</workbook>""",
            ),
            (
                "xl/_rels/workbook.xml.rels",
                XML_DECLARATION
                + f"""<Relationships xmlns="{XLSX_PACKAGE_RELATIONSHIPS}">
<Relationship Id="rId1" Type="{XLSX_RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="{XLSX_RELATIONSHIPS}/styles" Target="styles.xml"/>
<Relationship Id="rId3" Type="{XLSX_RELATIONSHIPS}/worksheet" Target="worksheets/sheet2.xml"/>
</Relationships>""",
            ),
            ("xl/styles.xml", XML_DECLARATION + styles),
            ("xl/worksheets/sheet1.xml", XML_DECLARATION + codes_sheet),
            ("xl/worksheets/sheet2.xml", XML_DECLARATION + info_sheet),
        ],
    )


def ods_paragraph(text):
    """A text:p that keeps every space and tab, for other readers: OpenDocument collapses them in
    plain text."""
    body = escape(text).replace(" ", "<text:s/>").replace("\t", "<text:tab/>")
    return f"<text:p>{body}</text:p>"


def ods_text_cell(text, style=None):
    # The cell's text exactly in office:string-value, since Calc drops a text:tab in a text:p.
    styled = f" table:style-name={quoteattr(style)}" if style else ""
    return (
        f'<table:table-cell{styled} office:value-type="string" office:string-value={quoteattr(text)}>'
        f"{ods_paragraph(text)}</table:table-cell>"
    )


# OpenDocument has no formula shared down a column, and Calc takes a formula in a repeated row for
# the first of the rows only: so the formula is a named expression, relative to B2 as the formula
# for A2 is, and each cell of column B names it, which gives the formula for the cell to its left.
ODS_NAMED_FORMULA = "check_character"


def write_ods(path, codes, program):
    check_cell = f"<table:table-cell table:formula={quoteattr('of:=' + ODS_NAMED_FORMULA)}/>"
    code_cells = [ods_text_cell(code) for code in codes] + ["<table:table-cell/>"] * (
        LAST_ROW - 1 - len(codes)
    )
    table_rows = [
        f"{ods_text_cell(HEADERS[0], 'header')}{ods_text_cell(HEADERS[1], 'header')}",
        *(cell + check_cell for cell in code_cells),
    ]
    namespaces = " ".join(
        f'xmlns:{prefix}="urn:oasis:names:tc:opendocument:xmlns:{name}"'
        for prefix, name in (
            ("office", "office:1.0"),
            ("style", "style:1.0"),
            ("text", "text:1.0"),
            ("table", "table:1.0"),
            ("number", "datastyle:1.0"),
            ("fo", "xsl-fo-compatible:1.0"),
            ("of", "of:1.2"),
        )
    )
    content = f"""<office:document-content {namespaces} office:version="1.2">
<office:automatic-styles>
<number:text-style style:name="text"><number:text-content/></number:text-style>
<style:style style:name="code" style:family="table-cell" style:data-style-name="text"/>
<style:style style:name="header" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="code-column" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
<style:style style:name="check-column" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
<style:style style:name="note-column" style:family="table-column"><style:table-column-properties style:column-width="24cm"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="codes">
<table:table-column table:style-name="code-column" table:default-cell-style-name="code"/>
<table:table-column table:style-name="check-column"/>
{"".join(f"<table:table-row>{cells}</table:table-row>" for cells in table_rows)}
</table:table><table:table table:name="Info">
<table:table-column table:style-name="note-column"/>
{"".join(f"<table:table-row>{ods_text_cell(line)}</table:table-row>" for line in NOTE)}
</table:table>
<table:named-expressions><table:named-expression table:name="{ODS_NAMED_FORMULA}" \
table:base-cell-address="$codes.$B$2" table:expression={quoteattr('of:' + formula(program, '--opendocument'))}/>\
</table:named-expressions>
</office:spreadsheet></office:body></office:document-content>"""
    media_type = "application/vnd.oasis.opendocument.spreadsheet"
    write_zip(
        path,
        [
            ("mimetype", media_type),
            (
                "META-INF/manifest.xml",
                XML_DECLARATION
                + f"""<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="{media_type}"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>""",
            ),
            ("content.xml", XML_DECLARATION + content),
        ],
    )


def write(path, codes, program):
    """Writes the workbook at path, .ods or .xlsx by its suffix."""
    if path.endswith(".ods"):
        write_ods(path, codes, program)
    elif path.endswith(".xlsx"):
        write_xlsx(path, codes, program)
    else:
        raise ValueError(f"{path}: neither .ods nor .xlsx")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.splitlines()[2].strip())
    write(sys.argv[2], sys.argv[3:], sys.argv[1])
