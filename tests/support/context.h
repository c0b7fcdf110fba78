#pragma once
// What a check inside a loop was looking at, printed with each failure while it is in scope
// (in place of GoogleTest's SCOPED_TRACE). GoogleTest keeps SCOPED_TRACE's stack per thread,
// and on Windows the first touch of such a value starts a watcher thread, which Wine may still
// be starting when the program ends: a crash after every check passed. This stack is the
// test program's own (tests run on one thread), and it starts nothing.
#include <sstream>
#include <string>

namespace testing_support {

class Context {
public:
    template <class T>
    explicit Context(const T& what) {
        std::ostringstream text;
        text << what;
        push(text.str());
    }
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

private:
    static void push(std::string what);
};

}  // namespace testing_support

#define TESTING_SUPPORT_CONTEXT_NAME_(line) testingSupportContext##line
#define TESTING_SUPPORT_CONTEXT_NAME(line) TESTING_SUPPORT_CONTEXT_NAME_(line)
// CONTEXT(x): x (anything that streams) is printed with every failure until the scope ends.
#define CONTEXT(what) ::testing_support::Context TESTING_SUPPORT_CONTEXT_NAME(__LINE__)(what)
