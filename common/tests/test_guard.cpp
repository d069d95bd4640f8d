// The last guard of the event dispatch: an exception a slot lets through is
// shown (or, supervised, logged with exit code 1) and the program goes on.
#include "common/IDialogs.h"
#include "common/guardedApplication.h"
#include "common/supervised.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace vesk;

namespace {

class AppEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "common_guard_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<GuardedApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<GuardedApplication> app;
};
auto *env = static_cast<AppEnv *>(::testing::AddGlobalTestEnvironment(new AppEnv));

// A button whose click fails the way a refused statement does, the first time only.
struct FailingButton {
    QPushButton button{QStringLiteral("Refresh")};
    int clicks = 0;
    FailingButton()
    {
        QObject::connect(&button, &QPushButton::clicked, [this] {
            if (++clicks == 1)
                throw std::runtime_error("ORA-01722: invalid number");
        });
        button.show();
    }
};

TEST(GuardedApplication, EscapedErrorIsCountedAndShownAfterTheDispatchInItsLanguageAndTheProgramGoesOn)
{
    QStringList boxes;
    setMsgBoxResponder([&](const MsgBoxRequest &r) {
        boxes << r.text;
        EXPECT_EQ(r.type, mtError);
        return int(mrOk);
    });
    env->app->setLanguage([] { return QStringLiteral("SLO"); });
    const int before = GuardedApplication::escapedCount();
    FailingButton f;
    QTest::mouseClick(&f.button, Qt::LeftButton);
    EXPECT_EQ(GuardedApplication::escapedCount(), before + 1);
    // Not inside the dispatch that failed: the box waits for the event loop.
    EXPECT_TRUE(boxes.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("ORA-01722: invalid number")});
    QTest::mouseClick(&f.button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.clicks, 2);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(GuardedApplication::escapedCount(), before + 1);
    setMsgBoxResponder({});
}

TEST(GuardedApplication, SupervisedRunLogsTheErrorAndEndsWithStepFailed)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("msg.log"));
    qputenv("VESK_MSGBOX_LOG", log.toUtf8());
    installSupervisedRun();
    FailingButton f;
    QTest::mouseClick(&f.button, Qt::LeftButton);
    EXPECT_TRUE(supervisedRunEnded());
    EXPECT_EQ(supervisedExitCode(0), int(kExitStepFailed));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("ORA-01722: invalid number")));
    // The step that follows ends the run well: the failure still decides.
    endSupervisedRun(kExitOk, QStringLiteral("done"));
    EXPECT_EQ(supervisedExitCode(0), int(kExitStepFailed));
    qunsetenv("VESK_MSGBOX_LOG");
    setMsgBoxResponder({});
}

} // namespace
