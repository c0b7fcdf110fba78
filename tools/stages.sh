# Sourced by tools/demo, tools/test and tools/release (bash): each stage is announced as it
# starts and timed, a long command's output goes to a log file that is named, with its last
# lines, when the command fails; a build shows its progress as it goes.

stage_started=0
stage_name=""

# stage NAME: announces a stage (and ends the one before).
stage() {
  stage_end
  stage_name="$1"
  stage_started=$SECONDS
  echo "== $stage_name"
}

# stage_end: says how long the current stage took.
stage_end() {
  [ -n "$stage_name" ] || return 0
  echo "== $stage_name: done in $(stage_time $((SECONDS - stage_started)))"
  stage_name=""
}

stage_time() { if [ "$1" -ge 60 ]; then printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); else printf '%ds' "$1"; fi; }

# logged LOG COMMAND...: runs COMMAND with its output into LOG; on failure shows LOG's last
# lines and names it. Answers COMMAND's status.
logged() {
  local log="$1" status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || stage_failed "$log" "$status"
  return "$status"
}

# stage_failed LOG STATUS: what failed, its log's last lines, where the whole log is.
stage_failed() {
  echo "== $stage_name: FAILED (exit status $2) after $(stage_time $((SECONDS - stage_started))); its last lines:" >&2
  tail -n 40 "$1" | sed 's/^/   | /' >&2
  echo "== the whole log: $1" >&2
  stage_name=""
}

# built LOG COMMAND...: runs a build (cmake --build) as logged does, printing a progress line
# from its "[ NN%]" lines: on a terminal one line that is rewritten, otherwise a line at each
# tenth of the way and at least every 30 seconds.
built() {
  local log="$1" status=0
  shift
  mkdir -p "$(dirname "$log")"
  : >"$log"
  local tty=0 line
  [ -t 1 ] && tty=1
  { "$@" 2>&1 || echo "built: exit status $?"; } | {
    local shown=-10 said=$SECONDS percent line
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      [[ "$line" =~ ^\[\ *([0-9]+)%\] ]] || continue
      percent=${BASH_REMATCH[1]}
      if [ "$tty" -eq 1 ]; then
        printf '\r   building: %3d%%  %s ' "$percent" "$(stage_time $((SECONDS - stage_started)))"
      elif [ "$percent" -ge $((shown + 10)) ] || [ $((SECONDS - said)) -ge 30 ]; then
        printf '   building: %3d%%  %s\n' "$percent" "$(stage_time $((SECONDS - stage_started)))"
        shown=$percent said=$SECONDS
      fi
    done
    [ "$tty" -eq 0 ] || printf '\n'
  }
  if line=$(tail -n 1 "$log") && [[ "$line" =~ ^built:\ exit\ status\ ([0-9]+)$ ]]; then
    status=${BASH_REMATCH[1]}
    stage_failed "$log" "$status"
  fi
  return "$status"
}
