#!/bin/sh
# libreoffice.xlsx and libreoffice.ods are libreoffice.fods (a lab sheet with a merged title,
# rich text, cached formulas, dates, repeated cells, a boolean and a second sheet) saved by
# LibreOffice Calc. They are kept in the repository so the tests need no office suite; run
# this (Debian: libreoffice-calc-nogui) to write them again.
set -e
cd "$(dirname "$0")"
home=$(mktemp -d)
for fmt in xlsx ods; do
    HOME="$home" soffice --headless --convert-to "$fmt" --outdir "$home/out" libreoffice.fods
    cp "$home/out/libreoffice.$fmt" .
done
rm -rf "$home"
