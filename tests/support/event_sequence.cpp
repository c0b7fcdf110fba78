/*
 * Builds expected events and compares a transcript with them in order. sequenceIs drops the
 * ignored kinds, then aligns the rest with the expected events through a
 * longest-common-subsequence table, where fieldsMatch decides what counts as equal. On a
 * difference it walks that table from the start to print the report.
 */
#include "event_sequence.h"

#include <algorithm>

namespace testing_support {

Json event(const char* kind, Json fields) {
    Json e = {{"event", kind}};
    for (auto it = fields.begin(); it != fields.end(); ++it) e[it.key()] = it.value();
    return e;
}

bool fieldsMatch(const Json& actual, const Json& expected) {
    // Fields that only the actual event has are ignored, so an empty object matches any event.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!actual.contains(it.key()) || actual[it.key()] != it.value()) return false;
    return true;
}

::testing::AssertionResult sequenceIs(const std::vector<Json>& all,
                                      const std::vector<Json>& expected,
                                      const std::set<std::string>& ignored) {
    std::vector<Json> actual;
    for (const Json& e : all)
        if (!ignored.count(e.value("event", ""))) actual.push_back(e);

    // Longest common subsequence: what it leaves out is missing or spurious.
    const std::size_t n = actual.size(), m = expected.size();
    // lcs[i][j] is the best match length of actual from i on and expected from j on; the extra row
    // and column stay 0 for an exhausted side.
    std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            lcs[i][j] = fieldsMatch(actual[i], expected[j]) ? lcs[i + 1][j + 1] + 1
                                                            : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    if (lcs[0][0] == m && n == m) return ::testing::AssertionSuccess();

    auto failure = ::testing::AssertionFailure();
    failure << "transcript differs from the expected sequence:\n";
    std::size_t i = 0, j = 0;
    // Expected A, B against actual A, C prints A, then B as missing, since a tie takes the missing
    // one first, then C as spurious.
    while (i < n || j < m) {
        if (i < n && j < m && fieldsMatch(actual[i], expected[j])) {
            failure << "    " << actual[i].dump() << "\n";
            ++i, ++j;
        } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
            failure << "  - missing:  " << expected[j].dump() << "\n";
            ++j;
        } else {
            failure << "  + spurious: " << actual[i].dump() << "\n";
            ++i;
        }
    }
    return failure;
}

}  // namespace testing_support
