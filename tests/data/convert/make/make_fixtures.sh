#!/usr/bin/env bash
# Regenerates the office fixtures of tests/data/convert from flat OpenDocument
# sources written here, with LibreOffice (soffice) and the two Python writers
# beside this script. Run once on a development machine that has LibreOffice;
# the results are committed, so builds and tests never need it.
#   usage: make_fixtures.sh [OUTPUT_FOLDER]   (default: the folder above this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(dirname "$here")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"  # a throw-away LibreOffice profile

filler() {  # $1 paragraphs of ordinary text, so that antiword accepts the .doc
  local i
  for ((i = 1; i <= $1; i++)); do
    echo "  <text:p>Paragraph $i of the sample document holds ordinary words about gardens, rivers and the weather, enough text for every reader.</text:p>"
  done
}

write_text() {  # name, heading word, body word, non-ASCII word, cell word, filler count
  cat >"$work/$1.fodt" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text>
  <text:h text:outline-level="1">Report on $2</text:h>
  <text:p>The $3 appeared near the river; a café served $4 to everyone.</text:p>
  <table:table table:name="Numbers">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>$5</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
   </table:table-row>
  </table:table>
$(filler "$6")
 </office:text></office:body>
</office:document>
XML
}

convert() {  # source, filter, output name
  soffice --headless --norestore --convert-to "$2" --outdir "$work/out" "$work/$1" >/dev/null
  local produced
  produced=$(ls -t "$work/out" | head -1)
  mv "$work/out/$produced" "$out/$3"
}

mkdir -p "$work/out"
write_text docx zebracorn quokkaflux "brûléequark" tablewombat 3
convert docx.fodt 'docx:MS Word 2007 XML' sample.docx
write_text doc marmosetrix glimmerdune "pâtévortex" cellotapir 12
convert doc.fodt 'doc:MS Word 97' sample.doc
write_text shortdoc snailbeacon mothlantern "crêpemarsh" cellbadger 0
convert shortdoc.fodt 'doc:MS Word 97' short.doc
write_text rtf pangolumen vexillotron "größenkauz" cellmarten 1
convert rtf.fodt 'rtf:Rich Text Format' sample.rtf
write_text pdf lanternwhelk ospreyglint "façadequill" cellheron 0
convert pdf.fodt 'pdf:writer_pdf_Export' sample.pdf

# A password-protected .docx ("secret"): LibreOffice cannot encrypt OOXML.
python3 "$here/make_encrypted_docx.py" "$out/sample.docx" "$out/password.docx" secret

# A .docx cut in the middle of its central directory.
head -c $(($(stat -c %s "$out/sample.docx") * 2 / 3)) "$out/sample.docx" >"$out/truncated.docx"

# Two-sheet workbook.
write_sheets() {  # name, sheet 1 word, sheet 2 word
  cat >"$work/$1.fods" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Alpha">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Name</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Count</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>$2</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Beta">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>$3</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Zürich</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="7.5"><text:p>7.5</text:p></table:table-cell>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
XML
}
write_sheets xls narwhalpine yakbarometer
convert xls.fods 'xls:MS Excel 97' sample.xls
write_sheets xlsx ibexcalibur tapirmonsoon
convert xlsx.fods 'xlsx:Calc MS Excel 2007 XML' sample.xlsx
python3 "$here/make_chartsheet_xlsx.py" "$out/chartsheet.xlsx"

# Presentations: three slides with title and body placeholders and speaker
# notes, written as .pptx by make_pptx.py and saved again by LibreOffice.
python3 "$here/make_pptx.py" "$work/ppt.pptx" kestrelmoon axolotlprism gibbonquartz \
  puffinledger ocelotharbor lynxmeadow walrusfable condorpixel jackalvapor
convert ppt.pptx 'ppt:MS PowerPoint 97' sample.ppt
python3 "$here/make_pptx.py" "$work/pptx.pptx" heronvelvet caracalnimbus dingoember \
  ferretsaga bisonglyph vicunarelic quetzalforge mantagrove civetbanner
convert pptx.pptx 'pptx:Impress MS PowerPoint 2007 XML' sample.pptx

python3 "$here/make_wpd.py" "$out/sample.wpd"
