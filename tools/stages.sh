# Sourced by tools/demo, tools/test and tools/release (bash): each stage is announced as it
# starts and timed, a long command's output goes to a log file that is named, with its last
# lines, when the command fails; a build shows its progress as it goes.

stage_started=0
stage_name=""

# stage NAME: announces a stage (and ends the one before).
stage() {
  stage_end
  stage_name="$1" stage_last="$1"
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

# stage_failed LOG STATUS: what failed, its log's last lines, where the whole log is; for a
# compiler or linker killed for want of memory, that memory ran out and how to go on.
stage_failed() {
  echo "== $stage_name: FAILED (exit status $2) after $(stage_time $((SECONDS - stage_started))); its last lines:" >&2
  tail -n 40 "$1" | sed 's/^/   | /' >&2
  echo "== the whole log: $1" >&2
  if [ "$2" = 137 ] || grep -qiE 'Killed signal terminated program|terminated with signal 9|internal compiler error: Killed|out of memory|virtual memory exhausted|cannot allocate memory' "$1"; then
    echo "== memory ran out: the compiler was killed ($(free_memory_mb) MB of memory free now). Run again with fewer jobs, e.g. JOBS=1 $0 (each compile job needs up to $compile_job_mb MB)" >&2
  fi
  stage_name=""
}

# What a compile job may need at most (the largest translation unit takes about 500 MB).
compile_job_mb=600

# free_memory_mb: the memory the system can give without swapping, in MB.
free_memory_mb() { awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo; }

# choose_jobs: sets jobs to JOBS when given, else to the processors, but no more than the free
# memory holds compile jobs (at least one), and says which and why.
choose_jobs() {
  local processors free by_memory
  processors=$(nproc)
  free=$(free_memory_mb)
  if [ -n "${JOBS:-}" ]; then
    jobs=$JOBS
    jobs_reason="JOBS=$JOBS given ($processors processors, $free MB of memory free)"
    return
  fi
  by_memory=$((free / compile_job_mb))
  [ "$by_memory" -ge 1 ] || by_memory=1
  jobs=$processors
  [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
  jobs_reason="$processors processors, $free MB of memory free for jobs of up to $compile_job_mb MB; JOBS=N to choose"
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
