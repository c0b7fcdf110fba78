#!/usr/bin/env bash
# The test programs touch none of GoogleTest's per-thread state in a passing run: on Windows
# its first touch starts a watcher thread that Wine may still be starting as the program ends,
# which crashes a program whose checks all passed. CONTEXT (tests/support/context.h) stands
# for SCOPED_TRACE.
#
# GoogleTest's per-thread state is its test-part reporter and its trace stack. Every result it
# records goes through the reporter: a failed EXPECT_*/ASSERT_* (and EXPECT_THAT, the
# predicates), ADD_FAILURE, FAIL and an exception escaping a test touch it only in a run that
# fails anyway, and stay allowed. What touches it in a passing run is named below and may not
# be used: a recorded success or skip (SUCCEED, GTEST_SKIP), the trace stack (SCOPED_TRACE,
# testing::ScopedTrace), a reporter swapped in (*_NO_FATAL_FAILURE, EXPECT_FATAL_FAILURE and
# EXPECT_NONFATAL_FAILURE and their _ON_ALL_THREADS forms, ScopedFakeTestPartResultReporter),
# and the framework's internals that these use.
set -euo pipefail
root=$1
names=(
  SUCCEED GTEST_SUCCEED GTEST_SUCCESS_ GTEST_SKIP GTEST_SKIP_
  SCOPED_TRACE GTEST_SCOPED_TRACE ScopedTrace PushGTestTrace PopGTestTrace
  ASSERT_NO_FATAL_FAILURE EXPECT_NO_FATAL_FAILURE GTEST_TEST_NO_FATAL_FAILURE_ HasNewFatalFailureHelper
  EXPECT_FATAL_FAILURE EXPECT_FATAL_FAILURE_ON_ALL_THREADS EXPECT_NONFATAL_FAILURE
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS ScopedFakeTestPartResultReporter SingleFailureChecker
  TestPartResultReporterInterface GetTestPartResultReporterForCurrentThread
  SetTestPartResultReporterForCurrentThread AddTestPartResult AssertHelper
)
pattern="\\b($(IFS='|'; echo "${names[*]}"))\\b"
# Comments may name them; code may not.
if hits=$(grep -rnE "$pattern" "$root/tests" "$root/bench" --include='*.cpp' --include='*.h' |
          grep -vE '^[^:]+:[0-9]+:\s*//'); then
    echo "GoogleTest's per-thread state touched in a passing run:"
    echo "$hits"
    exit 1
fi
echo "no per-thread state of GoogleTest touched (${#names[@]} names checked)"
