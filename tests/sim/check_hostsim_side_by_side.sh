#!/bin/sh
# Runs of tools/hostsim side by side on one Wine prefix, as a maintainer starts them: eight
# runs started 0.2 s apart all finish with their outputs, the last one out ends the prefix's
# Wine server and nothing of the prefix is left running. A run whose Wine server ends under
# it answers non-zero and says so on stderr and in its transcript. The prefix is this test's
# own, so that no other user of the build's prefix keeps the server up for it.
set -u
root="$1"; build="$2"
out="$build/test-out/side-by-side"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1 WINEPREFIX="$build/wine-side-by-side"
rm -rf "$out"; mkdir -p "$out"
fail() { echo "FAIL: $*"; exit 1; }
. "$root/tools/wine-env.sh"
# Whether a server of the prefix still answers; ends it if so (the check leaves none).
server_left() { wineserver -k </dev/null >/dev/null 2>&1; }
server_left && fail "a Wine server of the test's prefix was running before the test"

pids=""
for n in 1 2 3 4 5 6 7 8; do
  "$root/tools/hostsim" run "$root/samples/demo.json" --out "$out/run-$n" >"$out/run-$n.out" 2>&1 &
  pids="$pids $!"
  sleep 0.2
done
n=0
for pid in $pids; do
  n=$((n + 1))
  wait "$pid" || { cat "$out/run-$n.out"; fail "run $n of 8 side by side exited $?"; }
done
for n in 1 2 3 4 5 6 7 8; do
  [ -f "$out/run-$n/state.json" ] || fail "run $n of 8 side by side has no state.json"
  diff -r "$out/run-1/data/EXPORT" "$out/run-$n/data/EXPORT" >/dev/null &&
    cmp -s "$out/run-1/data/ExportWZDorv.dat" "$out/run-$n/data/ExportWZDorv.dat" ||
    fail "run $n of 8 wrote other files than run 1"
done
[ -n "$(find "$out/run-8/data/EXPORT" -name '*.csv')" ] || fail "the runs side by side exported nothing"
flock -xn "$wine_users_lock" true || fail "the prefix still has a user after the last run"
server_left && fail "the last run out left the Wine server running"

# The Wine server ends while a run waits for a key.
. "$root/tests/waiting_run.sh"
waiting_run server-ended
wineserver -k </dev/null >/dev/null 2>&1
wait "$run"
status=$?
kill "$writer" 2>/dev/null
[ "$status" -ne 0 ] || fail "a run whose Wine server ended exited 0"
grep -q 'the run ended before it wrote its outputs' "$out/server-ended.err" ||
  { cat "$out/server-ended.err"; fail "stderr does not say that the run was cut short"; }
tail -n 1 "$out/server-ended/transcript.jsonl" | grep -q '"event":"interrupted"' ||
  fail "the transcript does not end in an interrupted event"
server_left && fail "a Wine server was left running after the run whose server ended"
echo "runs side by side: ok"
