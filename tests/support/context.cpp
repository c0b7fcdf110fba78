/*
 * Keeps one stack of descriptions for the whole process: each Context pushes its text when built
 * and pops it when destroyed, and a GoogleTest listener prints the stack after a failed result.
 */
#include "context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace testing_support {

namespace {

std::vector<std::string>& contexts() {
    static std::vector<std::string> stack;
    return stack;
}

// Prints the contexts in scope after each failure GoogleTest reports.
class ContextPrinter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || contexts().empty()) return;
        std::printf("Context, outermost first:\n");
        for (const std::string& what : contexts()) std::printf("  %s\n", what.c_str());
        std::fflush(stdout);
    }
};

}  // namespace

void Context::push(std::string what) {
    static bool printerAdded = false;
    // The first push registers the printer, once; GoogleTest's listener list then owns it, and it
    // stays for later tests.
    if (!printerAdded) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ContextPrinter);
        printerAdded = true;
    }
    contexts().push_back(std::move(what));
}

Context::~Context() { contexts().pop_back(); }

}  // namespace testing_support
