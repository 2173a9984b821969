#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the game's text face: the Misaki Gothic 2nd pixel font (Debian's
fonts-misaki) renamed to the face name the game asks for, "FAMania", with
its licence beside it. The original's time stamps are kept, so the output
is the same file on every run.

Usage: make_font.py OUT   (writes OUT/font/FAMania/)
"""

import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._n_a_m_e import NameRecord

SOURCE = "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf"
COPYRIGHT = "/usr/share/doc/fonts-misaki/copyright"
FACE = "FAMania"
# family, full name, PostScript name, typographic family
RENAMED = (1, 4, 6, 16)


def rename(font):
    table = font["name"]
    for record in table.names:
        if record.nameID in RENAMED:
            record.string = FACE
    for platform, encoding, language in {(r.platformID, r.platEncID, r.langID) for r in table.names
                                         if r.nameID == 1}:
        if table.getName(16, platform, encoding, language) is None:
            record = NameRecord()
            record.nameID, record.platformID, record.platEncID, record.langID = 16, platform, encoding, language
            record.string = FACE
            table.names.append(record)
    table.names.sort()


def main():
    out = os.path.join(sys.argv[1], "font", FACE)
    os.makedirs(out, exist_ok=True)
    font = TTFont(SOURCE, recalcTimestamp=False)
    rename(font)
    font.save(os.path.join(out, "FAMania2.6.TTF"))
    with open(COPYRIGHT, "rb") as source, open(os.path.join(out, "LICENSE"), "wb") as licence:
        licence.write(b"FAMania2.6.TTF is Misaki Gothic 2nd (misaki_gothic_2nd.ttf from Debian's\n"
                      b"fonts-misaki package) with its face renamed to FAMania. Its copyright notice:\n\n")
        licence.write(source.read())


if __name__ == "__main__":
    main()
