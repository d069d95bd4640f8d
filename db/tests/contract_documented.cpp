// Driver contract: Oracle's documented examples (db/tests/documented/) answer
// as documented, or are refused by the ORA error the table names; on a real
// Oracle every one answers as documented, which checks the table itself.
#include "contract.h"
#include "documented.h"

#include <iostream>

using namespace documented;

TEST_P(DriverContract, DocumentedExamplesAnswerAsDocumentedOrAreRefusedByName) {
    const bool oracle = GetParam()->name == "Oracle";
    const auto fx = fixtures();
    int passed = 0, refused = 0, pending = 0, different = 0;
    for (const Example &e : examples()) {
        auto s = logon();
        const Outcome o = play(*s, e, fx, oracle);
        switch (o.verdict) {
        case Verdict::Passed:
            ++passed;
            if (!oracle && !e.pending.isEmpty())
                std::cout << "[documented] now as documented, drop its pending mark: " << e.where().toStdString() << "\n";
            break;
        case Verdict::Refused:
            ++refused;
            break;
        case Verdict::Pending:
            ++pending;
            std::cout << "[documented] pending (" << e.pending.toStdString() << "): " << e.where().toStdString()
                      << " gives " << o.detail.toStdString() << "\n";
            break;
        case Verdict::Different:
            ++different;
            ADD_FAILURE() << e.where().toStdString() << " [" << e.source.toStdString() << "]\n  "
                          << e.sql.join(QStringLiteral("\n  ")).toStdString() << "\n  gives " << o.detail.toStdString();
            break;
        }
    }
    std::cout << "[documented] " << GetParam()->name << ": " << passed << " as documented, " << refused
              << " refused by name, " << pending << " pending, " << different << " silently different\n";
}
