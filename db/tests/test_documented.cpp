// Oracle's documented examples on local databases made for them: one per file
// of the table, so no example leans on what the other tests left behind.
#include "db/local/local.h"
#include "documented.h"
#include "local_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace documented;

TEST(DocumentedExamples, AnswerAsDocumentedOnAFreshLocalDatabase) {
    const auto fx = fixtures();
    const auto all = examples();
    ASSERT_FALSE(all.empty());
    std::unique_ptr<QTemporaryDir> dir;
    QString file, folder;
    for (const Example &e : all) {
        if (e.file != file) {
            file = e.file;
            dir = std::make_unique<QTemporaryDir>();
            folder = dir->path() + QStringLiteral("/DOC");
            vesk::db::local::createDatabase(folder, {{QStringLiteral("DOC"), QStringLiteral("doc"), false}});
        }
        vesk::db::TOracleSession s;
        localtest::logOn(s, folder, QStringLiteral("doc"), QStringLiteral("doc"));
        const Outcome o = play(s, e, fx, false);
        EXPECT_NE(o.verdict, Verdict::Different)
            << e.where().toStdString() << " [" << e.source.toStdString() << "]\n  "
            << e.sql.join(QStringLiteral("\n  ")).toStdString() << "\n  gives " << o.detail.toStdString();
    }
}
