#!/usr/bin/env bash
# Remakes the pictures of the user guide (docs/guia/img) from the program itself: the
# screenshot tests run under a virtual display in Spanish and write them, and the ones the
# guide shows are copied in and stamped with the sources of their windows (img/fuentes.txt,
# img/sellos.txt). Run it after changing a window the guide shows (after formatting the code);
# the guide's test fails while a picture's sources have changed since it was made.
#
#     bash scripts/guide_screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
cmake --build "$BUILD" --target vexa_gui_tests >/dev/null
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
VEXA_SCREENSHOTS="$shots" LC_ALL=es_ES.UTF-8 xvfb-run -a -s '-screen 0 1024x768x24' \
  "$BUILD/tests/vexa_gui_tests" --gtest_also_run_disabled_tests \
  --gtest_filter='DailyLoopScreenshots.*' >/dev/null
mkdir -p docs/guia/img
# The picture in the guide <- the file the test wrote.
for pair in ventana-principal.png:main_window.png \
            insumos.png:ingredients.png \
            valores.png:ingredient_values.png \
            mezclas.png:manual_mix.png \
            resultados.png:results.png \
            grupo-comparacion.png:group_comparison.png \
            resultados-anteriores.png:stale_results.png \
            restricciones-anteriores.png:stale_restrictions.png \
            analisis-parametrico.png:parametric.png; do
  cp "$shots/${pair#*:}" "docs/guia/img/${pair%%:*}"
done
# Each picture stamped with the sources of the windows it shows, as they are now.
grep -v '^#' docs/guia/img/fuentes.txt | while read -r picture sources; do
  [ -n "$picture" ] || continue
  # shellcheck disable=SC2086
  echo "$picture $(cat $sources | sha256sum | cut -d' ' -f1)"
done > docs/guia/img/sellos.txt
echo "docs/guia/img: $(ls docs/guia/img | tr '\n' ' ')"
