# Sourced by the scripts that run Windows programs here (POSIX sh): Wine with its prefix
# inside the build tree, quiet, without mono or gecko. Expects BUILD_DIR to be set to the
# build tree.
#
# With WINE_HEAP_CHECK=1 the programs run in a prefix of their own (wine-heap-check), whose
# global flag (HKLM\System\CurrentControlSet\Control\Session Manager, GlobalFlag) turns
# on Wine's heap tail checking (0x10), free checking (0x20) and the check of every heap at
# every call (0x80): a byte written past a block, into its padding, or into a freed block is
# reported at the next call on that heap ("err:heap"), and that heap then fails its calls.
# Wine reads the flag only from the registry, for every process: the ordinary prefix stays
# without it. Tail and free checking alone check nothing in this Wine (8.0): a block's tail is
# read only when a heap is checked whole, and that check at every call makes a run some ten
# times slower. WINE_HEAP_CHECK=pointers keeps the ordinary prefix and only has every block
# handed back checked for being one (a pointer freed twice or never allocated).
if [ "${WINE_HEAP_CHECK:-}" = 1 ]; then
  export WINEPREFIX="$BUILD_DIR/wine-heap-check"
else
  export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wine}"
fi
wine_heap_flags=0xb0
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine takes the Polish ANSI code page (1250) only from a generated pl_PL.UTF-8 locale. Only
# Wine's processes get it: cmake, make and the compiler keep the caller's language.
wine_locale=pl_PL.UTF-8

# Every user of the prefix (a test run, each tools/hostsim, the benchmark) holds its users'
# lock shared on descriptor 8 from wine_start to wine_stop; whoever leaves last can take it
# exclusively and ends the server. Starting and leaving are one at a time, under the gate
# (descriptor 9), so that nobody joins a server that is being ended. Nothing Wine starts may
# inherit either descriptor: a helper process would hold the lock for as long as it lives.
wine_users_lock="${WINEPREFIX%/}.users.lock"
wine_gate_lock="${WINEPREFIX%/}.gate.lock"

# Runs a Windows program (or wineboot, wineserver's clients) under Wine.
wine_run() { env LC_ALL="$wine_locale" wine "$@" 8>&- 9>&-; }

# Joins the users of this prefix and starts its wineserver, persistent, with Wine's helper
# processes (services, device and plug-and-play services), when none runs; all of them in a
# session of their own, detached from the caller's terminal and pipes. A helper started by
# an ordinary Wine program inherits that program's standard error and keeps it open for as
# long as the server lives: whoever reads that pipe to its end (CTest's test discovery does)
# would wait until it times out. The prefix's directory is made first: without it the server
# cannot start, and the first program would start one of its own, tied to its pipes, when it
# creates the prefix. Every wine_start is paired with a wine_stop.
wine_start() {
  mkdir -p "$WINEPREFIX"
  exec 9>>"$wine_gate_lock"
  flock -x 9
  exec 8>>"$wine_users_lock"
  flock -s 8
  if setsid -w wineserver -p </dev/null >/dev/null 2>&1 8>&- 9>&-; then
    setsid -w env LC_ALL="$wine_locale" wine wineboot -i </dev/null >/dev/null 2>&1 8>&- 9>&- || true
  fi
  if [ "${WINE_HEAP_CHECK:-}" = 1 ] && [ ! -e "$WINEPREFIX/heap-check-$wine_heap_flags" ]; then
    setsid -w env LC_ALL="$wine_locale" wine reg add 'HKLM\System\CurrentControlSet\Control\Session Manager' \
      /v GlobalFlag /t REG_DWORD /d "$wine_heap_flags" /f </dev/null >/dev/null 2>&1 8>&- 9>&- &&
      : >"$WINEPREFIX/heap-check-$wine_heap_flags"
  fi
  exec 9>&-
}

# Leaves the users of this prefix. The last one out ends the wineserver and every Wine
# process of the prefix, and waits until they are gone; again while a server answers (a
# process that was starting when the server ended starts a new one).
wine_stop() {
  exec 9>>"$wine_gate_lock"
  flock -x 9
  exec 8>&-
  if flock -xn "$wine_users_lock" true 9>&-; then
    wine_stop_tries=0
    while [ "$wine_stop_tries" -lt 10 ] && wineserver -k </dev/null >/dev/null 2>&1 9>&-; do
      wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
      wine_stop_tries=$((wine_stop_tries + 1))
    done
  fi
  exec 9>&-
}
