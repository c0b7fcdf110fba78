#!/bin/sh
# The simulated host keeps its own view of the boundary: no simulator source includes the
# plug-in's headers, except sim/lodmar/interface_check.cpp, which checks the two views agree,
# and the replaying host's one description of what crosses with each recorded call
# (host/host_roles.h, which the trace writer and the trace tools read too).
set -u
root="$1"
found=$(grep -rnE '#include +"(\.\./)*(host|plugin|report|export|hooks)/' "$root/sim" |
        grep -v '/sim/lodmar/interface_check.cpp:' | grep -vE '/sim/replay/replay\.cpp:[0-9]+:#include "host/host_roles\.h"$')
if [ -n "$found" ]; then
  echo "FAIL: simulator sources that include the plug-in's headers:"
  echo "$found"
  exit 1
fi
echo "simulator includes: ok"
