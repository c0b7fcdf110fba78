# Sourced by the scripts that run Windows programs here: Wine with its prefix inside the build
# tree, quiet, without mono or gecko, and with the Polish ANSI code page (1250), which Wine
# takes only from a generated pl_PL.UTF-8 locale.
# Expects BUILD_DIR to be set to the build tree.
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wine}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=pl_PL.UTF-8
