#!/usr/bin/env bash
# The test programs touch none of GoogleTest's per-thread state in a passing run: on Windows
# its first touch starts a watcher thread that Wine may still be starting as the program ends,
# which crashes a program whose checks all passed. CONTEXT (tests/support/context.h) stands
# for SCOPED_TRACE; checks of a check's own failure are not used.
set -euo pipefail
root=$1
# Comments may name them; code may not.
if hits=$(grep -rnE '\b(SCOPED_TRACE|EXPECT_NONFATAL_FAILURE|EXPECT_FATAL_FAILURE|ScopedFakeTestPartResultReporter)\b' \
        "$root/tests" "$root/bench" --include='*.cpp' --include='*.h' | grep -vE '^[^:]+:[0-9]+:\s*//'); then
    echo "GoogleTest's per-thread state touched in a passing run:"
    echo "$hits"
    exit 1
fi
echo "no per-thread state of GoogleTest touched"
