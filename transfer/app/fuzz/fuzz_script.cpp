// libFuzzer target: vesk_qmt's command scripts. The first line is the include
// list, the others are run by the script interpreter over a session that is
// not logged on (every statement fails) and a save folder that does not exist.
#include "common/qtext.h"
#include "db/oracle.h"
#include "qmtContext.h"
#include "qmtScript.h"

#include <cstdint>

namespace {

// Answers nothing and shows nothing.
class Silent : public vesk::TransferCallbacks {
public:
    int ask(const QString &, vesk::TMsgDlgType, vesk::TMsgDlgButtons) override { return vesk::mrNo; }
    void inform(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    QString text = fromAnsi(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString include = lines.takeFirst();
    for (const QString &line : lines) {
        const ScriptCommand sc = razcleniUkaz(line, include);
        (void)scriptTag(line);
        bool cut = false;
        for (const QString &item : razcleniSeznam(sc.parts.arg1, &cut)) {
            QString name, filter;
            razcleniFilter(item, name, filter);
        }
    }
    db::TOracleSession session;
    QmtState st;
    Silent ui;
    QmtContext c(session, st, ui);
    st.currSaveDir = st.currReplSaveDir = QStringLiteral("/nonexistent/qmt/");
    st.currDirLog = st.currReplDirLog = QStringLiteral("/nonexistent/log/");
    st.currInclude = include;
    TQmtScript script(c);
    script.connectHook = [] {};
    script.runLines(lines);
    return 0;
}
