#include "devtools/worksheet/worksheetText.h"

#include <algorithm>
#include <functional>

namespace vesk::devtools {

PreparedText pripraviTekst(const QString &s)
{
    PreparedText p;
    qsizetype i = 0;
    const qsizetype n = s.size();
    for (;;) {
        while (i < n) {
            const QChar c = s[i];
            if (c == QLatin1Char(' ')) {
                ++i;
                ++p.blanksRemoved;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                i += (c == QLatin1Char('\r') && i + 1 < n && s[i + 1] == QLatin1Char('\n')) ? 2 : 1;
                ++p.linesRemoved;
                p.blanksRemoved = 0;
            } else {
                break;
            }
        }
        if (s.mid(i, 2) != QLatin1String("--"))
            break;
        qsizetype j = i;
        while (j < n && s[j] != QLatin1Char('\r') && s[j] != QLatin1Char('\n'))
            ++j;
        if (j >= n) {  // a comment line ends the text
            i = n;
            break;
        }
        i = j + ((s[j] == QLatin1Char('\r') && j + 1 < n && s[j + 1] == QLatin1Char('\n')) ? 2 : 1);
        ++p.linesRemoved;
        p.blanksRemoved = 0;
    }
    p.text = s.mid(i);
    return p;
}

std::pair<int, int> editorErrorPosition(const PreparedText &p, int line, int position)
{
    if (line <= 0)
        return {line, position};
    return {line + p.linesRemoved, line == 1 && position > 0 ? position + p.blanksRemoved : position};
}

std::optional<DescribeQuery> describeQuery(const QString &prepared)
{
    if (prepared.left(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The keyword (DESC or DESCRIBE), then the object, also on the next line, up
    // to a blank, line break or ";".
    qsizetype i = 0;
    while (i < prepared.size() && prepared[i].isLetter())
        ++i;
    while (i < prepared.size() && prepared[i].isSpace())
        ++i;
    qsizetype j = i;
    while (j < prepared.size() && !prepared[j].isSpace() && prepared[j] != QLatin1Char(';'))
        ++j;
    const QString object = prepared.mid(i, std::min<qsizetype>(j - i, 200)).toUpper();
    DescribeQuery d;
    const qsizetype dot = object.indexOf(QLatin1Char('.'));
    QString condition;
    if (dot >= 0) {
        d.owner = object.left(dot);
        d.table = object.mid(dot + 1);
        condition = QStringLiteral("owner=:owner and table_name=:tabela");
    } else {
        d.table = object;
        condition = QStringLiteral("owner=user and table_name=:tabela");
    }
    d.sql = QStringLiteral(
                "select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
                "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
                "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default \n"
                " from all_tab_columns \n"
                "where ") + condition + QStringLiteral(" order by column_id");
    return d;
}

Classification classify(const QString &prepared)
{
    Classification c;
    const QString six = prepared.left(6).toUpper();
    c.lSelect = six == QLatin1String("SELECT");
    c.lUpdate = six == QLatin1String("UPDATE");
    c.lDelete = six == QLatin1String("DELETE");
    c.lInsert = six == QLatin1String("INSERT");
    c.describe = six.left(4) == QLatin1String("DESC");
    return c;
}

QString errorMarker(const QString &line, int position)
{
    if (position < 1)
        return {};
    static const QString enders = QStringLiteral(" ,()+-/\\*\r\n");
    QString marker(position - 1, QLatin1Char(' '));
    int len = 0;
    for (qsizetype i = position - 1; i < line.size() && !enders.contains(line[i]); ++i)
        ++len;
    marker += QString(std::min(len, 19), QLatin1Char('*'));
    return marker;
}

QStringList errorPane(const QStringList &editorLines, int line, int position, const QString &message)
{
    QStringList out;
    if (line != 0 || position != 0) {
        for (int i = 0; i < editorLines.size(); ++i) {
            out << editorLines[i];
            if (i + 1 == line)
                out << errorMarker(editorLines[i], position);
        }
        out << QString();
    }
    QStringList pieces = message.split(QLatin1Char('\n'));
    const QString rest = pieces.takeLast();
    for (QString &piece : pieces) {
        if (piece.endsWith(QLatin1Char('\r')))
            piece.chop(1);
        out << piece;
    }
    out << QString();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

QStringList compileErrorQuery(const QString &oracleVersion)
{
    const bool newer = oracleVersion.size() > 1 || oracleVersion > QLatin1String("7");
    return {newer ? QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text")
                  : QStringLiteral("select  o.name object, e.line line,e.position position,e.text text"),
            QStringLiteral(" from sys.obj$ o, sys.error$ e"),
            QStringLiteral(" where o.obj#=e.obj#"),
            newer ? QStringLiteral(" and  o.type# in (4,7,8,9,11,12)") : QStringLiteral(" and  o.type in (4,7,8,9,11,12)"),
            QStringLiteral(" and o.owner#=userenv('SCHEMAID')"),
            QStringLiteral(" and o.mtime >= :trenCas"),
            QStringLiteral(" order by o.name,line")};
}

QString casIzvajanja(qint64 ms, bool withMs)
{
    if (ms < 0)
        ms = 0;
    const qint64 h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
    auto two = [](qint64 v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v); };
    QString out;
    if (h > 0)
        out += two(h) + QLatin1Char(':');
    if (m > 0 || h > 0)
        out += two(m) + QLatin1Char(':');
    out += two(s);
    // Always three digits: "00:38" would read as 38 seconds, not 38 milliseconds.
    if (withMs)
        out += QLatin1Char(':') + QStringLiteral("%1").arg(z, 3, 10, QLatin1Char('0'));
    return out;
}

QString explainStatement(const QStringList &editorLines)
{
    QString sql = QStringLiteral("EXPLAIN PLAN INTO VESK_UTIL.VESK_PLAN_TABLE FOR ");
    for (const QString &line : editorLines)
        sql += QStringLiteral("\n ") + line;
    return sql;
}

QString explainQuery()
{
    return QStringLiteral("select substr( rtrim(lpad('  ',6*level)||operation||\n"
                          "decode(id,0,'  Cost='||position)) || ' '||rtrim(options)\n"
                          "||' '|| object_name ,1,300) zaporedje\n"
                          "FROM vesk_util.vesk_plan_table\n"
                          "connect by prior id=parent_id\n"
                          "start with id=0");
}

QStringList planText(const std::vector<PlanRow> &rows)
{
    QStringList out;
    std::vector<bool> done(rows.size(), false);
    auto rtrim = [](QString t) {
        while (!t.isEmpty() && t.back() == QLatin1Char(' '))
            t.chop(1);
        return t;
    };
    std::function<void(size_t, int)> walk = [&](size_t i, int level) {
        done[i] = true;
        const PlanRow &r = rows[i];
        QString head = QString(6 * level, QLatin1Char(' ')) + r.operation;
        if (r.id == 0)
            head += QStringLiteral("  Cost=") + r.position;
        out << (rtrim(head) + QLatin1Char(' ') + rtrim(r.options) + QLatin1Char(' ') + r.objectName).left(300);
        std::vector<size_t> children;
        for (size_t j = 0; j < rows.size(); ++j)
            if (!done[j] && rows[j].parentId && *rows[j].parentId == r.id)
                children.push_back(j);
        std::sort(children.begin(), children.end(), [&](size_t a, size_t b) { return rows[a].id < rows[b].id; });
        for (size_t j : children)
            if (!done[j])  // a cycle in the table ends the branch
                walk(j, level + 1);
    };
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == 0 && !done[i])
            walk(i, 1);
    return out;
}

// ---- ring

void TSQLRing::store(const QString &text)
{
    const QString current = iSQLUkazi == 0 ? QString() : a_[size_t(iSQLUkazi)];
    if (text == current)
        return;
    iSQLUkazi = iSQLUkazi >= kSize ? 1 : iSQLUkazi + 1;
    a_[size_t(iSQLUkazi)] = text;
    iSkokSQLUkazi = iSQLUkazi;
}

std::optional<QString> TSQLRing::back()
{
    int pos = iSkokSQLUkazi - 1;
    // From 0 (nothing shown yet) Back starts at the newest stored entry.
    if (pos <= 0)
        pos = kSize;
    return show(pos);
}

std::optional<QString> TSQLRing::next()
{
    int pos = iSkokSQLUkazi + 1;
    if (pos > kSize)
        pos = 1;
    return show(pos);
}

std::optional<QString> TSQLRing::show(int pos)
{
    if (a_[size_t(pos)].isEmpty())
        return std::nullopt;
    iSkokSQLUkazi = pos;
    return a_[size_t(pos)];
}

void TSQLRing::clear()
{
    for (QString &s : a_)
        s.clear();
    iSQLUkazi = iSkokSQLUkazi = 0;
}

// ---- history

std::optional<int> historyLast(const QString &slot0Text)
{
    QString t = slot0Text.left(3);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > kHistSlots)
        return std::nullopt;
    return n;
}

int historyNextSlot(int last)
{
    return last >= kHistSlots || last < 0 ? 1 : last + 1;
}

std::vector<std::pair<int, int>> historyRingPositions(const std::vector<std::pair<int, QString>> &rows, int last)
{
    std::vector<std::pair<int, int>> out;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto &[slot, text] = rows[i];
        if (slot < 1 || slot > kHistSlots)
            continue;
        if (slot <= last) {
            out.emplace_back(slot, slot - last + kHistSlots);
        } else {
            if (text.isEmpty())
                break;
            out.emplace_back(slot, slot - last);
        }
    }
    return out;
}

int historyRepairValue(const std::vector<std::pair<int, QString>> &rows)
{
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].second.isEmpty())
            return rows[i].first - 1;
    return kHistSlots;  // every slot is in use: the ring has wrapped at least once
}

HistoryDelete historyDelete(int deleted, int last)
{
    HistoryDelete d;
    if (last < 1 || last > kHistSlots || deleted < 1 || deleted > kHistSlots) {
        d.emptied = deleted;
        d.newLast = last;
        return d;
    }
    // Walk the ring from the deleted slot to the last written one; a slot after the
    // last one (the ring has wrapped) goes on through 100 to 1.
    for (int k = deleted; k != last;) {
        const int from = k >= kHistSlots ? 1 : k + 1;
        d.moves.emplace_back(k, from);
        k = from;
    }
    d.emptied = last;
    d.newLast = last - 1 > 0 ? last - 1 : kHistSlots;
    return d;
}

// ---- macro keys

void TMacroKeys::reset()
{
    lastKey = QChar();
    currNow = -1;
    lastMacro = false;
}

QString TMacroKeys::keyPress(QChar ch, double now)
{
    const qsizetype index = keys.indexOf(ch);
    if (index < 0) {
        QString out;
        if (waiting() && !lastMacro)
            out += lastKey;
        reset();
        return out + ch;
    }
    if (!waiting()) {
        lastKey = ch;
        currNow = now;
        return {};
    }
    if (lastKey == ch) {
        if (now - currNow > kHoldDays) {
            lastMacro = true;
            currNow += 1;  // further repeats of the held key insert nothing
            return macros.value(index);
        }
        return {};
    }
    // Another macro key while one waits: the waiting one was a tap.
    const QString out = lastMacro ? QString() : QString(lastKey);
    lastKey = ch;
    currNow = now - 1;
    lastMacro = false;
    return out;
}

QString TMacroKeys::editorKeyPress(const QString &text, double now, bool &consumed)
{
    consumed = false;
    if (keys.isEmpty())
        return {};
    if (text.size() == 1 && text[0].isPrint() && (waiting() || keys.contains(text[0]))) {
        consumed = true;
        return keyPress(text[0], now);
    }
    // Any other key ends the wait with the waiting key's own character.
    return waiting() ? keyRelease(false) : QString();
}

QString TMacroKeys::keyRelease(bool altOrCtrlOnly)
{
    QString out;
    if (!altOrCtrlOnly && waiting() && !lastMacro)
        out = lastKey;
    reset();
    return out;
}

} // namespace vesk::devtools
