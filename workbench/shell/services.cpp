/*
 * Text rules behind the main window: splitting paths, rewriting schema names, filling templates,
 * finding object owners, making a query editable and reading version texts. The functions work on
 * their arguments and a passed MainState; parseMacros is the one that changes that state.
 * NajdiLastnikPred cuts a name out of the text and asks NajdiLastnika for its owner, so the owner
 * lists must be filled first.
 */
#include "shell/services.h"

#include "shell/macroFile.h"

namespace vesk {

namespace {
bool isBlankOrBreak(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
// "FROM" as a word, any case.
int findFrom(const QString &s, int from = 0)
{
    // Hits inside longer names are passed over: in "SELECT from_date FROM t" the hit at 7 is
    // followed by "_", so the search goes on to 17.
    for (int i = s.indexOf(QLatin1String("FROM"), from, Qt::CaseInsensitive); i >= 0;
         i = s.indexOf(QLatin1String("FROM"), i + 1, Qt::CaseInsensitive)) {
        const bool before = i == 0 || !isIdentChar(s[i - 1]);
        const bool after = i + 4 >= s.size() || !isIdentChar(s[i + 4]);
        if (before && after)
            return i;
    }
    return -1;
}
bool isFromAt(const QString &s, int i)
{
    return QStringView(s).mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0
        && (i + 4 >= s.size() || !isIdentChar(s[i + 4]));
}
} // namespace

void FileDirName(const QString &path, QString &fileName, QString &dirName)
{
    const int i = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (i < 0) {
        fileName = path.left(100);
        dirName.clear();
        return;
    }
    // path is read again for the folder, so fileName must not be the same string object. For
    // C:\a\b.sql, i is 4, the name b.sql and the folder C:\a\.
    fileName = path.mid(i + 1, 100);
    dirName = path.left(i + 1);
}

QString zamenjaj(const QString &text, const QString &token, const QString &replacement)
{
    static const QString separators = QStringLiteral("\n\r\t+*. (=,<>/'");
    if (token.isEmpty())
        return text;
    QString out;
    int pos = 0;
    int prevEnd = -1;
    for (int i = text.indexOf(token, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(token, pos, Qt::CaseInsensitive)) {
        out += QStringView(text).mid(pos, i - pos);
        // The prevEnd test matters for tokens that end in a separator: in " TLVR.TLVR." the second
        // one follows a dot, yet stays as it is.
        const bool counts = i > 0 && i != prevEnd && separators.contains(text[i - 1]);
        out += counts ? replacement : text.mid(i, token.size());
        pos = i + token.size();
        prevEnd = pos;
    }
    out += QStringView(text).mid(pos);
    return out;
}

QString zamenjave(const MainState &st, const QString &text, const QString &kind)
{
    QString s = text;
    if (kind == QLatin1String("SKRIPTA")) {
        // Each pass works on the result of the one before, so their order counts when a
        // substituted name contains a later token.
        s = zamenjaj(s, QStringLiteral("TLVR."), st.currUserAsTlvr + QLatin1Char('.'));
        s = zamenjaj(s, QStringLiteral("'TLVR'"), QLatin1Char('\'') + st.currUserAsTlvr + QLatin1Char('\''));
        s = zamenjaj(s, QStringLiteral("ZENTOR."), st.currUserAsZentor + QLatin1Char('.'));
        s = zamenjaj(s, QStringLiteral("'ZENTOR'"), QLatin1Char('\'') + st.currUserAsZentor + QLatin1Char('\''));
        // The first letter gives way to G: with currUserAsTlvr "TABC", " TO ZDR" becomes " TO
        // GABC".
        s = zamenjaj(s, QStringLiteral("TO ZDR"), QStringLiteral("TO G") + st.currUserAsTlvr.mid(1));
    } else {
        s = zamenjaj(s, QStringLiteral("TLVR "), st.currUserAsTlvr + QLatin1Char(' '));
        s = zamenjaj(s, QStringLiteral("ZENTOR "), st.currUserAsZentor + QLatin1Char(' '));
    }
    return s;
}

QString f_venPodpicje(const QString &text)
{
    int i = text.size() - 1;
    while (i >= 0 && isBlankOrBreak(text[i]))
        --i;
    if (i < 0 || text[i] != QLatin1Char(';'))
        return text;
    // Up to 11 characters before the semicolon are searched, enough to see that "END LOOP;" closes
    // a block; "SELECT 1 FROM dual;" loses its semicolon.
    const int from = std::max(0, i - 11);
    if (text.mid(from, i - from).contains(QLatin1String("END"), Qt::CaseInsensitive))
        return text;
    return text.left(i) + text.mid(i + 1, 200);
}

QString brezNL(const QString &text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    return s;
}

QString pretvoriDescriptor(const QString &currDescriptor)
{
    if (!currDescriptor.startsWith(QLatin1Char('#')))
        return currDescriptor;
    // "#9" gives a tab. Missing digits, other characters or a code above 65535, the largest a
    // QChar holds, end in EConvertError.
    const QString digits = currDescriptor.mid(1, 10);
    bool ok = false;
    const int code = digits.toInt(&ok);
    if (!ok || code < 0 || code > 0xFFFF)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits).toStdString());
    return QString(QChar(code));
}

QString clipboardForTemplate(const QString &clipboard)
{
    return clipboard.size() <= 10 ? clipboard : QString();
}

QString prepareInsertTemplate(bool newLine, const QString &templ, const QString &clip, const QString &p_newLine)
{
    QString c = clip;
    if (c.isEmpty() || c.size() > 10)
        c = QStringLiteral("?");
    QString cap = c;
    cap[0] = cap[0].toUpper();
    QString out;
    int pos = 0;
    for (int i = templ.indexOf(QLatin1String(":?")); i >= 0; i = templ.indexOf(QLatin1String(":?"), pos)) {
        out += QStringView(templ).mid(pos, i - pos);
        // The template character before the mark decides: with clip emp, "a :?,b:?" becomes "a
        // emp,bEmp". A mark at the very start gets the capital form.
        out += (i > 0 && templ[i - 1] == QLatin1Char(' ')) ? c : cap;
        pos = i + 2;
    }
    out += QStringView(templ).mid(pos);
    const QString prefix = newLine ? p_newLine : QString();
    return prefix + out + prefix + QChar(0);
}

bool parseMacros(MainState &st)
{
    // Macros already in the tables stay and count as success. To load a changed file the tables
    // and counters must be emptied first, since the loops append.
    if (!st.mcKeys.isEmpty() || st.nrMacros != 0)
        return true;
    const MacroFile f = readMacroFile(st.currMacros);
    for (const Macro &m : f.shortcuts.mid(0, kMaxShortcutMacros)) {
        st.mcKeys += m.head;
        st.mcMacro << m.body();
        ++st.mcUkaz;
    }
    for (const Macro &m : f.popups.mid(0, kMaxPopupMacros)) {
        st.mcMacroHeader << m.head;
        st.stMacro << m.body();
        ++st.nrMacros;
    }
    return f.shortcuts.size() <= kMaxShortcutMacros && f.popups.size() <= kMaxPopupMacros;
}

QString NajdiLastnika(const MainState &st, const QString &name)
{
    // The semicolons on both sides make this a whole-name match, so EMP is not found in ";EMPNO;".
    // Case counts.
    const QString needle = QLatin1Char(';') + name + QLatin1Char(';');
    for (int i = 0; i < st.p_objektiStevec && i < st.p_objektiNiz.size(); ++i)
        if (st.p_objektiNiz[i].contains(needle))
            return st.p_objektiLastnik[i] + QLatin1Char('.');
    return {};
}

QString NajdiLastnikPred(const MainState &st, const QString &text, bool delimiter, int &pos)
{
    pos = -1;
    int i = text.size() - 1 - (delimiter ? 1 : 0);
    QString ident;
    while (i >= 0 && text[i] != QLatin1Char('.') && text[i] != QLatin1Char(' ')) {
        ident.prepend(text[i].toUpper());
        --i;
    }
    // A dot means the name already has a prefix, and names under 8 characters are not looked up.
    // "FROM CUSTOMERS" stops at the blank, so pos becomes 4.
    if (i < 0 || text[i] != QLatin1Char(' ') || ident.size() < 8)
        return {};
    pos = i;
    const QString owner = NajdiLastnika(st, ident);
    // The user's own objects need no prefix; pos stays set even then.
    if (owner.isEmpty() || owner == st.connUser + QLatin1Char('.'))
        return {};
    return owner;
}

// A table with an alias gets its rowid at the front of the list: "SELECT a FROM emp e" becomes
// "SELECT e.rowid,a FROM emp e". A table without one is given the alias xxx, so "SELECT a,b FROM
// emp WHERE emp.a=1" becomes "SELECT xxx.a,xxx.b,rowid FROM emp xxx WHERE xxx.a=1".
QString postaviLiveQuery(const QString &sql, QString *error)
{
    QString s = sql;
    if (QStringView(s).left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0)
        return s;
    if (s.contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE");
        return s;
    }
    const int f = findFrom(s);
    if (f < 0)
        return s;
    const int n = s.size();
    auto isEndOfName = [](QChar c) { return isBlankOrBreak(c) || c == QLatin1Char(','); };
    int p = f + 5;
    while (p < n && isBlankOrBreak(s[p]))
        ++p;
    while (p < n && !isEndOfName(s[p]))
        ++p;
    while (p < n && isBlankOrBreak(s[p]))
        ++p;
    if (p < n && s[p] != QLatin1Char(',')) {
        int e = p;
        while (e < n && !isEndOfName(s[e]))
            ++e;
        const QString word = s.mid(p, e - p);
        const QString up = word.toUpper();
        if (up != QLatin1String("WHERE") && up != QLatin1String("ORDER")) {
            if (s.contains(QLatin1String("ROWID"), Qt::CaseInsensitive))
                return s;
            int q = 6;
            while (q < n && isBlankOrBreak(s[q]))
                ++q;
            s.insert(q, word + QLatin1String(".rowid,"));
            return s;
        }
    }
    if (s.contains(QLatin1String("ROWID"), Qt::CaseInsensitive) || s.contains(QLatin1String("xxx."), Qt::CaseInsensitive))
        return s;
    bool any = false;
    for (int q = 6; q < s.size();) {
        while (q < s.size() && isEndOfName(s[q]))
            ++q;
        if (q >= s.size() || isFromAt(s, q))
            break;
        // The insertion makes s longer, so the loop asks for s.size() anew and q steps over the
        // four new characters.
        s.insert(q, QLatin1String("xxx."));
        any = true;
        q += 4;
        while (q < s.size() && !isEndOfName(s[q]) && !isFromAt(s, q))
            ++q;
    }
    if (!any)
        return s;
    // The prefixes have moved FROM, so it is looked up again; the scan back puts ",rowid" directly
    // behind the last column.
    int from = findFrom(s);
    int j = from - 1;
    while (j >= 0 && (isBlankOrBreak(s[j]) || s[j] == QLatin1Char(',')))
        --j;
    s.insert(j + 1, QLatin1String(",rowid"));
    from = findFrom(s);
    int t = from + 4;
    while (t < s.size() && isBlankOrBreak(s[t]))
        ++t;
    int te = t;
    while (te < s.size() && !isEndOfName(s[te]))
        ++te;
    const QString table = s.mid(t, te - t);
    if (table.isEmpty())
        return s;
    s.insert(te, QLatin1String(" xxx"));
    // Whole names only: EMP must not turn EMPNO into xxxNO.
    for (int k = s.indexOf(table, te + 4); k >= 0; k = s.indexOf(table, k)) {
        const bool before = k == 0 || !isIdentChar(s[k - 1]);
        const bool after = k + table.size() >= s.size() || !isIdentChar(s[k + table.size()]);
        if (before && after) {
            s.replace(k, table.size(), QLatin1String("xxx"));
            k += 3;
        } else {
            k += table.size();
        }
    }
    return s;
}

void parseOracleVersion(const QString &full, QString &major, QString &minor)
{
    const int dot = full.indexOf(QLatin1Char('.'));
    if (dot == 1 || dot == 2)
        major = full.left(dot);
    else
        major = full.left(1);
    minor = dot >= 0 ? full.mid(dot + 1, 1) : QString();
}

QString versionFromBanner(const QString &banner)
{
    const QString b = banner.toUpper();
    const int i = b.indexOf(QLatin1String("RELEASE "));
    if (i < 0)
        return {};
    QString rest = b.mid(i + 8);
    int k = 0;
    while (k < rest.size() && rest[k] == QLatin1Char(' '))
        ++k;
    rest = rest.mid(k);
    const int e = rest.indexOf(QLatin1Char(' '));
    return e < 0 ? rest : rest.left(e);
}

bool vecInstalacij(const QStringList &lines, const QString &instance)
{
    // The search ends at the first match even when that line lacks TRUE and a later one has it, so
    // line order counts.
    for (const QString &line : lines)
        if (line.startsWith(instance, Qt::CaseInsensitive))
            return line.contains(QLatin1String("TRUE"), Qt::CaseInsensitive);
    return false;
}

QStringList organisationHeader(const QString &org, const QString &address, const QString &city,
                               const QString &phone)
{
    const QString stars(48, QLatin1Char('*'));
    // Eight lines: the organisation alone is put in capitals, and three empty lines close the
    // block.
    return {stars, org.toUpper(), address + QLatin1Char(',') + city, phone, stars, QString(), QString(), QString()};
}

} // namespace vesk
