#!/usr/bin/env python3
"""Writes the PDF fixtures of the indexing tests (standard library only, plus
poppler's pdftoppm for the scanned one):

  text.pdf     one page of real text holding the word "lanternpike"
  scanned.pdf  an image of the words "harbor marmalade" and nothing else,
               as a scanner leaves it (pdftohtml finds no text in it)
  corrupt.pdf  the start of text.pdf, cut off

Run from this folder: python3 make_pdfs.py
"""
import os
import subprocess
import tempfile


def pdf(objects):
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


def stream(data, extra=b""):
    return b"<< /Length %d %s>>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def text_pdf(lines, width=612, height=792, size=14):
    content = b"BT /F1 %d Tf 24 %d Td %d TL " % (size, height + 6 - size, size + 6)
    content += b" ".join(b"(" + line.encode() + b") '" for line in lines) + b" ET"
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>" % (width, height),
        stream(content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def image_pdf(jpeg, pixel_width, pixel_height, components, width, height):
    content = b"q %d 0 0 %d 0 0 cm /Im1 Do Q" % (width, height)
    return pdf([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R "
        b"/Resources << /XObject << /Im1 5 0 R >> >> >>" % (width, height),
        stream(content),
        stream(jpeg, b"/Type /XObject /Subtype /Image /Width %d /Height %d "
               b"/ColorSpace /%s /BitsPerComponent 8 /Filter /DCTDecode "
               % (pixel_width, pixel_height,
                  b"DeviceGray" if components == 1 else b"DeviceRGB")),
    ])


def jpeg_size(data):
    i = 2
    while i < len(data):
        marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return (int.from_bytes(data[i + 7:i + 9], "big"),
                    int.from_bytes(data[i + 5:i + 7], "big"), data[i + 9])
        i += 2 + length
    raise ValueError("no frame header")


def main():
    paragraph = ("The lanternpike report describes the harbour survey in plain words, "
                 "line after line, so that the extracted page holds well over six "
                 "hundred bytes of running text for the threshold test.")
    words = paragraph.split()
    lines = [" ".join(words[i:i + 9]) for i in range(0, len(words), 9)] * 3
    text = text_pdf(lines)
    with open("text.pdf", "wb") as f:
        f.write(text)
    with open("corrupt.pdf", "wb") as f:
        f.write(text[:len(text) // 3])

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "scan.pdf")
        with open(source, "wb") as f:
            f.write(text_pdf(["harbor marmalade"], width=300, height=60, size=24))
        subprocess.run(["pdftoppm", "-jpeg", "-jpegopt", "quality=60", "-r", "150",
                        "-singlefile", source, os.path.join(work, "scan")], check=True)
        with open(os.path.join(work, "scan.jpg"), "rb") as f:
            jpeg = f.read()
    pixel_width, pixel_height, components = jpeg_size(jpeg)
    with open("scanned.pdf", "wb") as f:
        f.write(image_pdf(jpeg, pixel_width, pixel_height, components, 300, 60))


if __name__ == "__main__":
    main()
