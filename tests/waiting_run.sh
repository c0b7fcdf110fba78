# Sourced by the hand-driving checks (POSIX sh; expects root, out and fail): a hand-driven run of
# samples/hand.json whose keys come from a pipe that stays open, so that it waits at its first
# prompt. waiting_run NAME [PREFIX...] starts it (PREFIX, e.g. setsid, goes before the command),
# outputs in $out/NAME, stdout and stderr in $out/NAME.out and $out/NAME.err; it returns once
# the run asks for a key, with the run's pid in $run and the pipe's writer's in $writer.
waiting_run() {
  name="$1"; shift
  fifo="$out/$name.fifo"
  rm -f "$fifo"; mkfifo "$fifo"
  sleep 120 >"$fifo" &
  writer=$!
  "$@" "$root/tools/hostsim" run "$root/samples/hand.json" --out "$out/$name" --keys - \
    <"$fifo" >"$out/$name.out" 2>"$out/$name.err" &
  run=$!
  tries=0
  until grep -q 'key>' "$out/$name.err" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || { kill "$writer"; fail "the hand-driven run $name never asked for a key"; }
    sleep 0.1
  done
}
