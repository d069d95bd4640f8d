// The Oracle-supplied packages the programs call, as built-ins: DBMS_OUTPUT,
// DBMS_LOCK, RAISE_APPLICATION_ERROR here; the others have files of their own
// (builtins.h).
#include "db/local/builtins.h"
#include "db/local/session.h"
#include "db/local/conversions.h"
#include "db/local/registry.h"

#include <mutex>
#include <thread>

namespace vesk::db::local {

namespace {
// A date is written in the session's date format, as every implicit conversion.
QString outputText(Session &s, const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return dateToText(s.connection(), v.toDateTime());
    return variantToString(v);
}
} // namespace

namespace {

void registerAll() {
    // DBMS_OUTPUT
    registerProcedure(QStringLiteral("DBMS_OUTPUT.ENABLE"), 0, 1, [](Session &s, Args &a) {
        auto &c = s.connection();
        c.outputEnabled = true;
        // The limit is never below 2000: ENABLE(500) gives 2000, ENABLE(50000) gives 50000. With
        // no argument, or an invalid value, it is 1000000.
        c.outputLimit = a.value(0).isValid() ? std::max(2000, a[0].toInt()) : 1000000;
    }, {QStringLiteral("BUFFER_SIZE")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.DISABLE"), 0, 0, [](Session &s, Args &) {
        auto &c = s.connection();
        c.outputEnabled = false;
        // Lines, unfinished text and byte count are cleared together, because GET_LINE lowers the
        // count by the size of the lines it takes.
        c.outputLines.clear();
        c.outputPartial.clear();
        c.outputBytes = 0;
    });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT_LINE"), 1, 1, [](Session &s, Args &a) {
        s.putLine(outputText(s, a[0]));
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.PUT"), 1, 1, [](Session &s, Args &a) {
        if (s.connection().outputEnabled)
            s.connection().outputPartial += outputText(s, a[0]);
    }, {QStringLiteral("A")});
    registerProcedure(QStringLiteral("DBMS_OUTPUT.NEW_LINE"), 0, 0, [](Session &s, Args &) { s.putLine(QString()); });
    registerProcedure(QStringLiteral("DBMS_OUTPUT.GET_LINE"), 2, 2, [](Session &s, Args &a) {
        auto &c = s.connection();
        // An empty queue is no error: the caller gets a null line and status 1, and status 0 comes
        // with a line, so a loop reads until the status is 1.
        if (c.outputLines.isEmpty()) {
            a[0] = QVariant();
            a[1] = 1;
            return;
        }
        QString line = c.outputLines.takeFirst();
        c.outputBytes -= int(line.toUtf8().size());
        a[0] = line;
        a[1] = 0;
    }, {QStringLiteral("LINE"), QStringLiteral("STATUS")});

    registerProcedure(QStringLiteral("RAISE_APPLICATION_ERROR"), 2, 3, [](Session &, Args &a) {
        // Programs pass the number negative: -20001 becomes 20001 and is in range, while a
        // positive 20001 becomes -20001 and ends in ORA-21000.
        int code = -a[0].toInt();
        if (code < 20000 || code > 20999)
            Session::raise(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(a[0].toInt()));
        Session::raise(code, a[1].toString());
    });
    registerProcedure(QStringLiteral("DBMS_LOCK.SLEEP"), 1, 1, [](Session &s, Args &a) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(a[0].toDouble() * 1000));
        // The wait is cut into steps of 10 ms so that checkBreak runs between them; one long sleep
        // could not be interrupted. The steady clock keeps the deadline right when the system time
        // is changed.
        while (std::chrono::steady_clock::now() < until) {
            s.connection().checkBreak();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }, {QStringLiteral("SECONDS")});

    registerPipeBuiltins();
    registerFileBuiltins();
    registerRepairBuiltins();
    registerJobBuiltins();

    // DBMS_ASSERT: names checked before they go into dynamic SQL
    registerFunction(QStringLiteral("DBMS_ASSERT.SIMPLE_SQL_NAME"), 1, 1, [](Session &, Args &a) -> QVariant {
        // One name only, plain or in double quotes, with blanks around it allowed and trimmed from
        // the result: EMP and "My Table" pass, SCOTT.EMP and 1A end in ORA-44003.
        static const QRegularExpression simple(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_$#]*|\"[^\"]+\")\\s*$"));
        if (!simple.match(a[0].toString()).hasMatch())
            Session::raise(44003, QStringLiteral("invalid SQL name"));
        return a[0].toString().trimmed();
    });
    registerFunction(QStringLiteral("DBMS_ASSERT.ENQUOTE_NAME"), 1, 2, [](Session &, Args &a) -> QVariant {
        QString n = a[0].toString();
        if (n.startsWith(QLatin1Char('"')))
            return n;
        // A missing or null second argument means upper case: emp gives "EMP", and with false it
        // stays "emp". Quotes inside the name are doubled.
        bool upper = a.size() < 2 || a[1].isNull() || a[1].toBool();
        return QLatin1Char('"') + (upper ? n.toUpper() : n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    });
    registerFunction(QStringLiteral("DBMS_ASSERT.ENQUOTE_LITERAL"), 1, 1, [](Session &, Args &a) -> QVariant {
        return QLatin1Char('\'') + a[0].toString() + QLatin1Char('\'');
    });
}

} // namespace

void ensureStandardBuiltins() {
    // The flag is shared by the whole process: the first caller registers, and callers on other
    // threads wait until that is done.
    static std::once_flag once;
    std::call_once(once, registerAll);
}

} // namespace vesk::db::local
