// The log room's windows against the demo database: the log viewer, the login
// log, long logins, pipes and the server-file viewer.
#include "admin/logs/ShowLog.h"
#include "admin/logs/beriFile.h"
#include "admin/logs/logsTools.h"
#include "admin/logs/longLog.h"
#include "admin/logs/pipes.h"
#include "admin/logs/serverFiles.h"
#include "admin/logs/veskLog.h"
#include "common/IDialogs.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "server/local/demo.h"
#include "shell/CThemedDBGrid.h"
#include "shell/batchTools.h"
#include "shell/fmMain.h"
#include "workbench/tests/testApp.h"
#include "workbench/tests/testDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

class LogWindows : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        app = wbtest::startApplication(*dir, "admin_logs_window_tests");
        server::createDemoDatabase(database());
        wbtest::answerMessageBoxes(messages, mbYes, mrYes);
        registerLogsBatchKeywords();
    }
    static void TearDownTestSuite()
    {
        setMsgBoxResponder({});
        delete app;
        delete dir;
    }
    void SetUp() override
    {
        messages.clear();
        fm = std::make_unique<TfmMain>(QStringList());
        wbtest::logOn(*fm->osOracle, QStringLiteral("TLVR"), QString::fromLatin1(server::kTlvrPassword), database());
        fm->connUser = QStringLiteral("TLVR");
        fm->currLanguage = QStringLiteral("ANG");
        fm->currShowLogType = QStringLiteral(" LONG, ,SHORT ");
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != fm.get() && w->testAttribute(Qt::WA_DeleteOnClose))
                w->close();
        QApplication::processEvents();
        fm->osOracle->Rollback();
        fm.reset();
    }

    static QString database() { return dir->filePath(QStringLiteral("dbroot/DEMO")); }
    static QString logFolder() { return QDir(database()).filePath(QStringLiteral("vesklog")); }
    static QString thisMonth() { return QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')); }
    static QString thisYear() { return QString::number(QDate::currentDate().year()); }

    // A log file of the demo's log folder.
    static void writeLog(const QString &name, const QByteArray &text)
    {
        QFile f(QDir(logFolder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    static QStringList column(QAbstractItemModel *m, int c)
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString().trimmed();
        return out;
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QApplication *app = nullptr;
    static inline QStringList messages;
    std::unique_ptr<TfmMain> fm;
};

} // namespace

TEST_F(LogWindows, LogViewerListsTheMonthNewestFirstWithDescriptions)
{
    auto *w = new TfmVeskLog;
    EXPECT_EQ(w->cbKind->count(), 2) << "items of the setting, trimmed, empty ones left out";
    EXPECT_EQ(w->cbKind->currentText(), QStringLiteral("LONG"));
    EXPECT_EQ(w->edMonth->text(), thisMonth());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("pot: ") + QDir::toNativeSeparators(logFolder()).toUpper()))
        << w->windowTitle().toStdString();
    w->show();
    EXPECT_EQ(column(w->prikazModel, 0), QStringList({QString()})) << "one empty row before the first reading";
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"PZUPAN", "MKOVAC", "JNOVAK", "JNOVAK"}));
    EXPECT_EQ(column(w->prikazModel, 2), QStringList({"BRISANJE ŠIFRE", "VNOS NAPOTNICE", "IZPIS RAČUNA", "PRIJAVA"}));
    EXPECT_TRUE(w->prikazModel->index(0, 0).data().toString().endsWith(QLatin1Char('.') + thisMonth() + QLatin1Char('.') +
                                                                         thisYear() + QStringLiteral("  11:47:55")));
    EXPECT_EQ(w->meOpis->toPlainText(), QStringLiteral("##Šifrant Z01, ključ 002 (Vzajemna zdravstvena zavarovalnica)"));
    w->sgPrikaz->setCurrentIndex(w->prikazModel->index(2, 0));
    EXPECT_EQ(w->meOpis->toPlainText(), QStringLiteral("##Račun št. 2024-0157 za samoplačnika\n##Tiskalnik: HP LaserJet, kopij: 2"));
    EXPECT_EQ(w->lnOpisi, 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The filter and the duration are the server's: entries holding "ŠIFR"; entries of 10 seconds and more.
    w->edFilter->setText(QStringLiteral("ŠIFR"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"PZUPAN"}));
    w->edFilter->clear();
    w->edTraja->setText(QStringLiteral("10"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 1), QStringList({"MKOVAC", "JNOVAK"}));
}

TEST_F(LogWindows, LogThatCannotBeReadLeavesTheListAsItWas)
{
    auto *w = new TfmVeskLog;
    w->btRefreshClick();
    ASSERT_EQ(w->prikazModel->rowCount(), 4);
    w->cbKind->setEditText(QStringLiteral("NOSUCH"));
    w->btRefreshClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Check existence of file !")));
    EXPECT_EQ(w->prikazModel->rowCount(), 4);
    w->close();
}

TEST_F(LogWindows, LogWithoutEntriesShowsOneEmptyRow)
{
    writeLog(QStringLiteral("EMPTY_%1%2.LOG").arg(thisYear(), thisMonth()), "\r\n\r\n");
    auto *w = new TfmVeskLog;
    w->btRefreshClick();
    w->cbKind->setEditText(QStringLiteral("EMPTY"));
    w->btRefreshClick();
    EXPECT_EQ(column(w->prikazModel, 0), QStringList({QString()}));
    EXPECT_EQ(w->meOpis->toPlainText(), QString());
    EXPECT_TRUE(messages.isEmpty());
    w->close();
}

TEST_F(LogWindows, DurationThatIsNoNumberBecomesZero)
{
    auto *w = new TfmVeskLog;
    for (const char *typed : {"abc", "", "12x"}) {
        w->edTraja->setText(QString::fromLatin1(typed));
        w->edTrajaExit();
        EXPECT_EQ(w->edTraja->text(), QStringLiteral("0")) << typed;
    }
    w->edTraja->setText(QStringLiteral("15"));
    w->edTrajaExit();
    EXPECT_EQ(w->edTraja->text(), QStringLiteral("15"));
    w->close();
}

TEST_F(LogWindows, SavedListHoldsRowsAndDescriptionsInTheAnsiCodePage)
{
    const QString file = dir->filePath(QStringLiteral("seznam.txt"));
    TfmVeskLog::chooseSaveFile = [file](QWidget *) { return file; };
    auto *w = new TfmVeskLog;
    w->btRefreshClick();
    w->btSaveClick();
    TfmVeskLog::chooseSaveFile = nullptr;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Date\tUser\tAction"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("11:47:55\t  PZUPAN\t  BRISANJE \x8aIFRE"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\t##\x8a"))) << "description lines follow their row after a tab";
    EXPECT_EQ(bytes.count("\r\n"), 1 + 4 + 4) << "the header, four rows, four description lines";
    w->close();
}

TEST_F(LogWindows, ShowLogBatchKeywordReadsTheKindOnce)
{
    // The window stays open for the user; here the user closes it once it has read.
    QPointer<TfmVeskLog> seen;
    int rows = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfmVeskLog *>(w); v && v->isVisible() && v->aOpisi.count() > 0) {
                seen = v;
                rows = v->aOpisi.count();
                v->close();
            }
    });
    poll.start(10);
    BatchCommand cmd;
    cmd.keyword = QStringLiteral("SHOWLOG");
    cmd.p1 = QStringLiteral("LONG");
    BatchRunState state;
    (*findBatchKeyword(QStringLiteral("showlog")))(*fm, cmd, state);
    EXPECT_EQ(rows, 4);
    EXPECT_TRUE(seen.isNull()) << "freed when closed";
}

TEST_F(LogWindows, ClosingTheViewerWhileItReadsStopsAndTheNextReadingIsWhole)
{
    // Enough pieces that the window takes events between them.
    QByteArray big;
    for (int i = 0; i < 40000; ++i)
        big += "* 01 07:00:" + QByteArray::number(i % 60).rightJustified(2, '0') + "/U" + QByteArray::number(i) +
               "/AKCIJA/1\r\n##opis " + QByteArray::number(i) + "\r\n";
    writeLog(QStringLiteral("BIG_%1%2.LOG").arg(thisYear(), thisMonth()), big);
    auto *w = new TfmVeskLog;
    QPointer<TfmVeskLog> guard(w);
    w->cbKind->setEditText(QStringLiteral("BIG"));
    w->show();
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->btRefreshClick();
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull()) << "closed once the reading stopped";

    auto *again = new TfmVeskLog;
    again->cbKind->setEditText(QStringLiteral("BIG"));
    again->btRefreshClick();
    EXPECT_EQ(again->aOpisi.count(), 40000);
    EXPECT_EQ(again->prikazModel->index(0, 1).data().toString(), QStringLiteral("  U39999"));
    EXPECT_LT(again->prikazModel->rowCount(), 40000) << "rows come as the list scrolls";
    again->close();
}
