#!/bin/sh
# Driving the sample scenario by hand (tools/hostsim --keys -): the notice, the message boxes
# and the pick lists are drawn with what a person needs to answer them; a key that the open
# dialog, list or notice cannot take is named and asked for again, and the run still ends as
# scripted; key names in any letter case, Esc closes a pick list without a choice;
# tools/show-run.py shows each step's keys and how each dialog ended; on a terminal the Polish
# letters arrive as UTF-8, once encoded. A scripted run with a key that the dialog cannot take
# still exits 3. "quit" or Ctrl-D ends the input as a script error would; an interrupted run
# (Ctrl-C: SIGINT to its process group) answers 130 and says so.
set -u
root="$1"; build="$2"
out="$build/test-out/by-hand"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1
rm -rf "$out"; mkdir -p "$out"
fail() { echo "FAIL: $*"; exit 1; }
has() { grep -qF -- "$2" "$1" || { echo "--- $1:"; cat "$1"; fail "no \"$2\" in $(basename "$1")"; }; }

# Keys as a terminal sends them too: F12 as ESC [24~, F9 as ESC [20~, Esc as a lone ESC; one
# it sends for a key this host does not know, an empty line and a name that is no key are
# named and asked for again, as F2 is in the report dialog, whose label has no action here.
printf 'FOO\n\nF12\nnotice:1\n\033[24~\nF2\n\033[20~\n\033[25~\nf11\nF2\npick:9\n\033\n' > "$out/keys"
cat >> "$out/keys" <<'EOF'
F2
pick:1
F3
pick:501
F12
F4
pick:1
type:#1:16.04.10
F12
Esc
Esc
type:#1:ZAM/ŻÓŁW/7
F12
EOF

"$root/tools/hostsim" run "$root/samples/hand.json" --out "$out/pipe" --keys - \
  <"$out/keys" >"$out/pipe.out" 2>"$out/pipe.err"
status=$?
[ "$status" -eq 0 ] || { cat "$out/pipe.err"; fail "the hand-driven run exited $status"; }
grep -q '"scriptError"' "$out/pipe/transcript.jsonl" && fail "the hand-driven run has a script error"

# What the host shows, drawn.
has "$out/pipe.out" "│  Zainstalowano wtyczkę do programu:  │"
has "$out/pipe.out" "│  Ten magazyn nie ma przyporządkowanego kontrahenta!  │"
has "$out/pipe.out" "warehouse list"
has "$out/pipe.out" "pick:1       MAGAZYN GŁÓWNY"
has "$out/pipe.out" "pick:cancel  (no choice)"
has "$out/pipe.out" "pick:501     DORV  Dorv sp. z o.o."
has "$out/pipe.out" "zapisano 9 pozycji."
has "$out/pipe.out" "  #1 Okres Od: [16.04.01]"
has "$out/pipe.out" "-- step 6 of 8: recordHook, document WZ/13/05/16 (key 1013), event 2001/806 --"
# Keys refused by name and asked for again.
has "$out/pipe.err" "\"FOO\": is not a key this host knows; another key, please (type a key's name (F2 ... F12, Esc"
has "$out/pipe.err" "an empty line is no key (Enter is typed as Enter); type a key's name"
has "$out/pipe.err" "notice 1668 cannot take key F12: it takes notice:N, the answer it leaves; another key, please"
has "$out/pipe.err" "dialog 20064 has no item for key F2: its label \"F2 Mag. źródłowy\" has no action in the simulated host; another key, please"
has "$out/pipe.out" "  (\"F2 Mag. źródłowy\": F2 has no action in the simulated host)"
has "$out/pipe.err" "dialog 20064 has no item for key F9; another key, please"
has "$out/pipe.err" "the terminal sent \\e[25~, a key this host does not know; type a key's name"
has "$out/pipe.err" "the warehouse list cannot take key pick:9"
# The run did what the keys asked.
[ -f "$out/pipe/data/EXPORT/MAGAZYN GŁÓWNY/1604.csv" ] || fail "no April file for warehouse 1"
has "$out/pipe/transcript.jsonl" '"note":"Nr zam.:ZAM/ŻÓŁW/7;'
has "$out/pipe/transcript.jsonl" '{"event":"pickList","list":"warehouse","start":0,"answer":-1}'
# The run for a person: the keys typed for each step, each dialog's end.
python3 "$root/tools/show-run.py" "$out/pipe" >"$out/show-run.out" || fail "show-run.py failed"
has "$out/show-run.out" "-- step 3 of 8: menu; keys: F12 F11 F2 Esc F2 pick:1 F3 pick:501 F12"
has "$out/show-run.out" "dialog 20063 ended OK (F12):"
has "$out/show-run.out" "dialog 20064 ended cancelled (Esc):"

# On a terminal (script gives the run one), the letters are UTF-8 once.
if command -v script >/dev/null 2>&1; then
  script -q -e -c "\"$root/tools/hostsim\" run \"$root/samples/hand.json\" --out \"$out/tty\" --keys - <\"$out/keys\"" \
    "$out/tty.out" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "the run on a terminal exited $status"
  has "$out/tty.out" "F2 Mag. źródłowy"
  has "$out/tty.out" "Zainstalowano wtyczkę do programu:"
  grep -q 'Ã\|Å\|â”' "$out/tty.out" && fail "the terminal shows UTF-8 encoded twice"
else
  echo "SKIP: no script(1), so the run on a terminal was not checked"
fi

# Scripted, a key the dialog cannot take is a script error (exit 3).
printf '{"steps": [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
  {"do": "menu", "command": 31036, "keys": ["F9"]}]}' >"$out/scripted.json"
"$root/tools/hostsim" run "$out/scripted.json" --out "$out/scripted" >/dev/null 2>&1
status=$?
[ "$status" -eq 3 ] || fail "a scripted key the dialog cannot take exited $status"
has "$out/scripted/transcript.jsonl" '"reason":"dialog 20064 has no item for key F9"'
# "quit" and Ctrl-D (a console reads it as a character) end the input: the open notice has no
# key left, a script error, exit 3, and no key is asked for again.
for ending in quit "$(printf '\004')"; do
  printf '%s\nnotice:1\n' "$ending" >"$out/ended.keys"
  "$root/tools/hostsim" run "$root/samples/hand.json" --out "$out/ended" --keys - \
    <"$out/ended.keys" >/dev/null 2>"$out/ended.err"
  status=$?
  [ "$status" -eq 3 ] || { cat "$out/ended.err"; fail "input ended by $(printf %s "$ending" | od -An -c) exited $status"; }
  [ "$(grep -o 'key> ' "$out/ended.err" | wc -l)" -eq 1 ] || { cat "$out/ended.err"; fail "a key was asked for after the input ended"; }
  has "$out/ended/transcript.jsonl" '"event":"scriptError"'
done

# Ctrl-C while the run waits for a key: exit 130, said on stderr and in the transcript.
. "$root/tests/waiting_run.sh"
waiting_run interrupted setsid
kill -INT "-$run"
wait "$run"
status=$?
kill "$writer" 2>/dev/null
[ "$status" -eq 130 ] || { cat "$out/interrupted.err"; fail "an interrupted run exited $status"; }
has "$out/interrupted.err" "interrupted (Ctrl-C); the run did not finish"
tail -n 1 "$out/interrupted/transcript.jsonl" | grep -q '"event":"interrupted"' ||
  fail "the interrupted run's transcript does not end in an interrupted event"
[ ! -f "$out/interrupted/state.json" ] || fail "the interrupted run wrote state.json"
echo "hostsim by hand: ok"
