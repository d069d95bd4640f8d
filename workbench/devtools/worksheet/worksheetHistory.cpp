#include "devtools/worksheet/worksheetHistory.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

namespace vesk::devtools {

namespace {

std::vector<std::pair<int, QString>> readRows(db::TOracleSession &s, const QString &owner)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("select * from vesk_util.vesk_hist\nwhere hist_user=:owner order by hist_zpst");
    bindString(q, QStringLiteral("owner"), owner.toUpper());
    q.Execute();
    std::vector<std::pair<int, QString>> rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(int(q.FieldAsInteger(QStringLiteral("HIST_ZPST"))), q.FieldAsString(QStringLiteral("HIST_UKAZ")));
    return rows;
}

void setSlot(db::TOracleSession &s, int slot, const QString &text)
{
    db::TOracleQuery q(&s);
    q.SQL = QStringLiteral("update vesk_util.vesk_hist set hist_ukaz=:ukaz\nwhere hist_user=user and hist_zpst=:zapst");
    q.DeclareVariable(QStringLiteral("ukaz"), db::otLong);
    q.DeclareVariable(QStringLiteral("zapst"), db::otInteger);
    q.SetVariable(QStringLiteral("ukaz"), text.isEmpty() ? QVariant() : QVariant(text));
    q.SetVariable(QStringLiteral("zapst"), slot);
    q.Execute();
}

} // namespace

std::vector<std::pair<int, QString>> TWorksheetHistory::load(const QString &owner, int *lastOut)
{
    std::vector<std::pair<int, QString>> rows = readRows(s_, owner);
    if (rows.empty())
        return {};
    std::optional<int> last = historyLast(rows.front().second);
    if (!last) {
        // Slot 0 lost its number: once per load, take the slot before the first empty one.
        const int value = historyRepairValue(rows);
        db::TOracleQuery q(&s_);
        q.SQL = QStringLiteral("update vesk_util.vesk_hist set hist_ukaz=:ukaz\nwhere hist_user=user and hist_zpst=:zapst");
        q.DeclareVariable(QStringLiteral("ukaz"), db::otLong);
        q.DeclareVariable(QStringLiteral("zapst"), db::otInteger);
        q.SetVariable(QStringLiteral("ukaz"), QString::number(value));
        q.SetVariable(QStringLiteral("zapst"), rows.front().first);
        q.Execute();
        s_.Commit();
        rows = readRows(s_, owner);
        last = rows.empty() ? std::nullopt : historyLast(rows.front().second);
        if (!last)
            last = value;  // the repair could not write this owner's rows: use its result anyway
    }
    if (lastOut)
        *lastOut = *last;
    std::vector<std::pair<int, QString>> out;
    for (auto [slot, position] : historyRingPositions(rows, *last))
        for (const auto &r : rows)
            if (r.first == slot)
                out.emplace_back(position, r.second);
    return out;
}

std::optional<QString> TWorksheetHistory::lockSlot0()
{
    db::TOracleQuery q(&s_);
    q.SQL = QStringLiteral("select hist_ukaz from vesk_util.vesk_hist where hist_user=user and hist_zpst=0 for update");
    q.Execute();
    if (q.Eof())
        return std::nullopt;
    return q.FieldAsString(0);
}

int TWorksheetHistory::save(const QString &text)
{
    std::optional<QString> slot0 = lockSlot0();
    if (!slot0) {
        db::TOracleQuery ins(&s_);
        ins.SQL = QStringLiteral("insert into vesk_util.vesk_hist values(:zpst,:ukaz,user)");
        ins.DeclareVariable(QStringLiteral("zpst"), db::otInteger);
        ins.DeclareVariable(QStringLiteral("ukaz"), db::otLong);
        for (int slot = 0; slot <= kHistSlots; ++slot) {
            ins.SetVariable(QStringLiteral("zpst"), slot);
            ins.SetVariable(QStringLiteral("ukaz"), slot == 0 ? QVariant(QStringLiteral("0")) : QVariant());
            ins.Execute();
        }
        slot0 = lockSlot0();
    }
    const int next = historyNextSlot(historyLast(slot0.value_or(QString())).value_or(0));
    setSlot(s_, 0, QString::number(next));
    setSlot(s_, next, text);
    return next;
}

void TWorksheetHistory::update(int slot, const QString &text)
{
    setSlot(s_, slot, text);
}

void TWorksheetHistory::remove(int slot)
{
    const std::optional<QString> slot0 = lockSlot0();
    if (!slot0)
        return;
    const HistoryDelete d = historyDelete(slot, historyLast(*slot0).value_or(0));
    if (!d.moves.empty()) {
        db::TOracleQuery q(&s_);
        q.SQL = QStringLiteral("select user from dual");
        q.Execute();
        std::vector<std::pair<int, QString>> rows = readRows(s_, q.FieldAsString(0));
        auto text = [&](int s) {
            for (const auto &r : rows)
                if (r.first == s)
                    return r.second;
            return QString();
        };
        for (auto [to, from] : d.moves)
            setSlot(s_, to, text(from));
    }
    setSlot(s_, d.emptied, QString());
    setSlot(s_, 0, QString::number(d.newLast));
}

} // namespace vesk::devtools
