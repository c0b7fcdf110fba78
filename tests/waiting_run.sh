# Sourced by the hand-driving checks (POSIX sh; expects root, out and fail): a hand-driven run
# whose keys come from a pipe that stays open, so that it waits at its first prompt.
# waiting_run NAME [--scenario FILE] [--plugin DLL] [PREFIX...] starts it on FILE (default
# samples/hand.json) with the plug-in DLL (default the built one; PREFIX, e.g. setsid, goes
# before the command), outputs in $out/NAME, stdout and stderr in $out/NAME.out and
# $out/NAME.err; it returns once the run asks for a key, with the run's pid in $run and the
# pipe's writer's in $writer (it holds the pipe open for half an hour unless ended), and fails
# when no key is asked for within ten minutes (a guard against a hang, however loaded the machine).
waiting_run() {
  name="$1"; shift
  scenario="$root/samples/hand.json" plugin=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --scenario) scenario="$2"; shift 2 ;;
      --plugin) plugin="$2"; shift 2 ;;
      *) break ;;
    esac
  done
  fifo="$out/$name.fifo"
  rm -f "$fifo"; mkfifo "$fifo"
  sleep 1800 >"$fifo" &
  writer=$!
  "$@" "$root/tools/hostsim" run "$scenario" --out "$out/$name" ${plugin:+--plugin "$plugin"} --keys - \
    <"$fifo" >"$out/$name.out" 2>"$out/$name.err" &
  run=$!
  tries=0
  until grep -q 'key>' "$out/$name.err" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] || { kill "$writer" 2>/dev/null; fail "the hand-driven run $name never asked for a key"; }
    sleep 0.1
  done
}
