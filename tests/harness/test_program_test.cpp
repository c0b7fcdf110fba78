// The test program itself must end only when its checks are done. A thread started by the
// test framework could still be starting when the program ends, and Wine then crashes the
// process after every check passed: so a passing test, its contexts included, starts none.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "support/context.h"

namespace {

int threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

TEST(TestProgram, StartsNoThreadWhileItsChecksPass) {
    const int before = threadsOfThisProcess();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 3; ++i) {
        CONTEXT("round " + std::to_string(i));
        CONTEXT(i);
        EXPECT_GE(i, 0);
    }
    Sleep(50);  // a thread started above would show by now
    EXPECT_EQ(threadsOfThisProcess(), before);
}

}  // namespace
