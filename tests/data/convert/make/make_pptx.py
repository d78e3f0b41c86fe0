#!/usr/bin/env python3
"""Writes a minimal .pptx whose slides use real title and body placeholders
and carry speaker notes (LibreOffice turns flat-ODF frames into plain text
boxes, so the source presentation is written here and LibreOffice re-saves
it as .pptx and .ppt).
usage: make_pptx.py TARGET WORD1 ... WORD9   (title, body, notes word per slide)"""
import sys
import zipfile

P = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" ' \
    'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = 'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"'
CT = "application/vnd.openxmlformats-officedocument.presentationml"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def shape(sid, ph, paragraphs, y):
    paras = "".join(f"<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>{esc(t)}</a:t></a:r></a:p>" for t in paragraphs)
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{sid}" name="Shape {sid}"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
            f'<p:nvPr>{ph}</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="457200" y="{y}"/>'
            f'<a:ext cx="8229600" cy="1143000"/></a:xfrm></p:spPr>'
            f'<p:txBody><a:bodyPr/><a:lstStyle/>{paras}</p:txBody></p:sp>')


def tree(shapes):
    return ('<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
            '<p:grpSpPr/>' + "".join(shapes) + '</p:spTree></p:cSld>')


def rels(items):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships {PKG}>' +
            "".join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{g}"/>' for i, t, g in items) +
            "</Relationships>")


words = sys.argv[2:11]
parts = {}
overrides = [("/ppt/presentation.xml", f"{CT}.presentation.main+xml"),
             ("/ppt/slideMasters/slideMaster1.xml", f"{CT}.slideMaster+xml"),
             ("/ppt/slideLayouts/slideLayout1.xml", f"{CT}.slideLayout+xml"),
             ("/ppt/notesMasters/notesMaster1.xml", f"{CT}.notesMaster+xml"),
             ("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml")]
theme = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Plain"><a:themeElements>'
         '<a:clrScheme name="Plain"><a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>'
         '<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>'
         + "".join(f'<a:accent{i}><a:srgbClr val="4F81BD"/></a:accent{i}>' for i in range(1, 7)) +
         '<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink></a:clrScheme>'
         '<a:fontScheme name="Plain"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>'
         '<a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>'
         '<a:fmtScheme name="Plain"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>'
         '<a:lnStyleLst><a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
         '<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>'
         '<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
         '<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>'
         '<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
         '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>')
parts["ppt/theme/theme1.xml"] = theme
parts["ppt/slideMasters/slideMaster1.xml"] = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldMaster {P}>' +
    tree([shape(2, '<p:ph type="title"/>', ["Master title"], 274638),
          shape(3, '<p:ph type="body" idx="1"/>', ["Master text"], 1600200)]) +
    '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
    'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
    '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>')
parts["ppt/slideMasters/_rels/slideMaster1.xml.rels"] = rels(
    [("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "theme", "../theme/theme1.xml")])
parts["ppt/slideLayouts/slideLayout1.xml"] = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sldLayout {P} type="obj">' +
    tree([shape(2, '<p:ph type="title"/>', [], 274638), shape(3, '<p:ph idx="1"/>', [], 1600200)]) +
    '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>')
parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] = rels(
    [("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")])
parts["ppt/notesMasters/notesMaster1.xml"] = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:notesMaster {P}>' +
    tree([shape(2, '<p:ph type="body" idx="1"/>', [], 4000000)]) +
    '<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
    'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/></p:notesMaster>')
parts["ppt/notesMasters/_rels/notesMaster1.xml.rels"] = rels([("rId1", "theme", "../theme/theme1.xml")])

slide_ids, pres_rels = [], [("rId1", "slideMaster", "slideMasters/slideMaster1.xml"),
                            ("rId2", "notesMaster", "notesMasters/notesMaster1.xml"),
                            ("rId3", "theme", "theme/theme1.xml")]
for i in range(3):
    title, body, note = words[3 * i:3 * i + 3]
    n = i + 1
    parts[f"ppt/slides/slide{n}.xml"] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:sld {P}>' +
        tree([shape(2, '<p:ph type="title"/>', [f"Slide {n}: {title}"], 274638),
              shape(3, '<p:ph idx="1"/>', [f"First point about {body}", "Second point, naïve and {braced} \\ back"],
                    1600200)]) +
        '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>')
    parts[f"ppt/slides/_rels/slide{n}.xml.rels"] = rels(
        [("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"),
         ("rId2", "notesSlide", f"../notesSlides/notesSlide{n}.xml")])
    parts[f"ppt/notesSlides/notesSlide{n}.xml"] = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:notes {P}>' +
        tree([shape(2, '<p:ph type="sldImg"/>', [], 0), shape(3, '<p:ph type="body" idx="1"/>', [f"Speaker says {note}"], 4000000)]) +
        '</p:notes>')
    parts[f"ppt/notesSlides/_rels/notesSlide{n}.xml.rels"] = rels(
        [("rId1", "notesMaster", "../notesMasters/notesMaster1.xml"), ("rId2", "slide", f"../slides/slide{n}.xml")])
    overrides += [(f"/ppt/slides/slide{n}.xml", f"{CT}.slide+xml"),
                  (f"/ppt/notesSlides/notesSlide{n}.xml", f"{CT}.notesSlide+xml")]
    slide_ids.append(f'<p:sldId id="{256 + n}" r:id="rId{10 + n}"/>')
    pres_rels.append((f"rId{10 + n}", "slide", f"slides/slide{n}.xml"))

parts["ppt/presentation.xml"] = (
    f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><p:presentation {P}>'
    '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
    '<p:notesMasterIdLst><p:notesMasterId r:id="rId2"/></p:notesMasterIdLst>'
    f'<p:sldIdLst>{"".join(slide_ids)}</p:sldIdLst><p:sldSz cx="9144000" cy="6858000" type="screen4x3"/>'
    '<p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
parts["ppt/_rels/presentation.xml.rels"] = rels(pres_rels)
parts["_rels/.rels"] = rels([("rId1", "officeDocument", "ppt/presentation.xml")])
parts["[Content_Types].xml"] = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>' +
    "".join(f'<Override PartName="{n}" ContentType="{t}"/>' for n, t in overrides) + "</Types>")

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ["[Content_Types].xml"] + [k for k in parts if k != "[Content_Types].xml"]:
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, parts[name].encode("utf-8"))
