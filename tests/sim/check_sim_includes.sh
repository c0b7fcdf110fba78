#!/bin/sh
# The simulated host keeps its own view of the boundary: no simulator source includes the
# plug-in's headers, except sim/lodmar/interface_check.cpp, which checks the two views agree.
set -u
root="$1"
found=$(grep -rnE '#include +"(\.\./)*(host|plugin|report|export|hooks)/' "$root/sim" | grep -v '/sim/lodmar/interface_check.cpp:')
if [ -n "$found" ]; then
  echo "FAIL: simulator sources that include the plug-in's headers:"
  echo "$found"
  exit 1
fi
echo "simulator includes: ok"
