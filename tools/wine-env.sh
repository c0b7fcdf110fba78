# Sourced by the scripts that run Windows programs here (POSIX sh): Wine with its prefix
# inside the build tree, quiet, without mono or gecko. Expects BUILD_DIR to be set to the
# build tree.
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wine}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine takes the Polish ANSI code page (1250) only from a generated pl_PL.UTF-8 locale. Only
# Wine's processes get it: cmake, make and the compiler keep the caller's language.
wine_locale=pl_PL.UTF-8

# Runs a Windows program (or wineboot, wineserver's clients) under Wine.
wine_run() { env LC_ALL="$wine_locale" wine "$@"; }

# Starts this prefix's wineserver, persistent, and Wine's helper processes (services,
# device and plug-and-play services), all detached from the caller's terminal and pipes. A
# helper started by an ordinary Wine program inherits that program's standard error and
# keeps it open for as long as the server lives: whoever reads that pipe to its end (CTest's
# test discovery does) would wait until it times out. Answers 0 when it started the server,
# 1 when a server of this prefix was running already (it is left as it is). The prefix's
# directory is made first: without it the server cannot start, and the first program would
# start one of its own, tied to its pipes, when it creates the prefix.
wine_start() {
  mkdir -p "$WINEPREFIX"
  if wineserver -p </dev/null >/dev/null 2>&1; then
    wine_run wineboot -i </dev/null >/dev/null 2>&1 || true
    return 0
  fi
  return 1
}

# Ends this prefix's wineserver and every Wine process of the prefix, and waits until they
# are gone; again while a server answers (a process that was starting when the server
# ended starts a new one).
wine_stop() {
  wine_stop_tries=0
  while [ "$wine_stop_tries" -lt 10 ] && wineserver -k </dev/null >/dev/null 2>&1; do
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wine_stop_tries=$((wine_stop_tries + 1))
  done
}
