/*
 * Builds worksheet text from data the caller supplies: a PL/SQL block that calls a stored unit, a
 * select over chosen and filtered columns, and plain lines out of a quoted Delphi string
 * expression. Nothing here runs SQL or keeps state between calls; the results are returned, or put
 * in the caller's list. The call block takes declarations and argument values from two helpers
 * that have to agree on which arguments are OUT. The select takes each where term from a helper
 * that reads the comparison out of the filter text.
 */
#include "devtools/worksheet/generators.h"

namespace vesk::devtools {

namespace {

bool isOut(const CallArgument &a) { return a.inOut.contains(QLatin1String("OUT"), Qt::CaseInsensitive); }

// Gives the type and initial value of the variable behind an OUT argument. VARCHAR2 gets a length
// because PL/SQL demands one for a variable; a NUMBER with no value becomes "NUMBER :=0".
QString declaration(const CallArgument &a)
{
    const QString type = a.dataType.toUpper();
    if (type == QLatin1String("VARCHAR2"))
        return QStringLiteral("VARCHAR2(200):='") + a.value + QStringLiteral("' ");
    if (type == QLatin1String("CHAR"))
        return type + QStringLiteral(" :='") + a.value + QLatin1Char('\'');
    return type + QStringLiteral(" :=") + (a.value.isEmpty() ? QStringLiteral("0") : a.value);
}

QString argumentValue(const CallArgument &a)
{
    const QString type = a.dataType.toUpper();
    // An OUT or IN OUT argument needs a variable to write to, so its name is passed and its value
    // goes into the declaration instead.
    if (isOut(a))
        return a.name;
    if (type.contains(QLatin1String("CHAR")))
        return QLatin1Char('\'') + a.value + QLatin1Char('\'');
    if (type == QLatin1String("NUMBER") && a.value.isEmpty())
        return QStringLiteral("NULL");
    if (type == QLatin1String("DATE"))
        return QStringLiteral("to_date('") + a.value + QStringLiteral("','DD.MM.YYYY')");
    return a.value;
}

} // namespace

QString buildCallBlock(const QString &object, const std::vector<CallArgument> &args, bool withArguments,
                       const QString &newLine)
{
    bool function = false;
    bool convert = false;
    QString declarations;
    QStringList arguments;
    for (const CallArgument &a : args) {
        // An entry without a name stands for a function's result. It adds no argument, but makes
        // the call print its result, through to_char unless the type contains CHAR.
        if (a.name.isEmpty()) {
            if (withArguments) {
                function = true;
                convert = !a.dataType.toUpper().contains(QLatin1String("CHAR"));
            }
            continue;
        }
        // Left out, the unit's own default applies; a NULL or '' written for it would not.
        if (a.defaulted && !isOut(a) && a.value.isEmpty())
            continue;
        if (isOut(a)) {
            if (declarations.isEmpty())
                declarations = QStringLiteral("DECLARE ") + newLine;
            declarations += QStringLiteral("  ") + a.name + QLatin1Char(' ') + declaration(a) + QLatin1Char(';') + newLine;
        }
        // Named notation is what lets the defaulted arguments above be left out without shifting
        // the others.
        arguments << QString(8, QLatin1Char(' ')) + a.name + QStringLiteral("=> ") + argumentValue(a);
    }
    const QString list = withArguments
                             ? QLatin1Char('(') + newLine + arguments.join(QLatin1Char(',') + newLine) +
                                   (function ? QStringLiteral("  )") : QStringLiteral(")"))
                             : QStringLiteral("()");
    QString call;
    // Function F returning NUMBER, with P1 = 5, gives dbms_output.put_line( to_char(F(P1=> 5 )));
    // apart from spacing and line breaks.
    if (function)
        call = QStringLiteral("dbms_output.put_line( ") + (convert ? QStringLiteral("to_char(") : QString()) + object +
               list + (convert ? QStringLiteral(")") : QString()) + QStringLiteral(");");
    else
        call = object + list + QLatin1Char(';');
    return QStringLiteral("-- ") + object + newLine + declarations + QStringLiteral("begin ") + newLine +
           QStringLiteral("  ") + call + newLine + QStringLiteral("end;");
}

namespace {

QString condition(const QueryColumn &c)
{
    const QString &f = c.filter;
    QString op;
    // An empty op means the filter brings its own comparison and is appended as typed: on a NUMBER
    // column SAL, ">5" gives SAL>5, while "5" gives SAL=5. A % without a comparison selects like.
    if (f.contains(QLatin1Char('>')) || f.contains(QLatin1Char('<')) || f.contains(QLatin1Char('=')))
        op.clear();
    else if (f.contains(QLatin1Char('%')))
        op = QStringLiteral(" like ");
    else
        op = QStringLiteral("=");
    const QString type = c.dataType.toUpper();
    if (type.contains(QLatin1String("CHAR")))
        return op.isEmpty() ? c.name + f : c.name + op + QLatin1Char('\'') + f + QLatin1Char('\'');
    if (type == QLatin1String("DATE")) {
        // A filter with its own comparison compares the date text as typed.
        const QString cmp = op.isEmpty() ? QString() : op;
        const QString date = QStringLiteral("to_char(") + c.name + QStringLiteral(",'DD.MM.YYYY')");
        if (cmp.isEmpty()) {
            // Splits the leading operator from the date so that only the date is quoted:
            // ">=01.02.2024" becomes >= and '01.02.2024'.
            int i = 0;
            while (i < f.size() && QStringLiteral("<>=").contains(f[i]))
                ++i;
            return date + f.left(i) + QLatin1Char('\'') + f.mid(i).trimmed() + QLatin1Char('\'');
        }
        return date + cmp + QLatin1Char('\'') + f + QLatin1Char('\'');
    }
    return c.name + op + f;
}

} // namespace

QStringList buildSelect(const QString &owner, const QString &table, const std::vector<QueryColumn> &columns,
                        bool live)
{
    QString where;
    QStringList list;
    QString line;
    for (const QueryColumn &c : columns) {
        // Comes before the shown test, so a hidden column still restricts the rows.
        if (!c.filter.isEmpty())
            where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) + condition(c);
        if (!c.shown)
            continue;
        QString name = c.name;
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        name = name.toLower();
        if (live)
            name.prepend(QStringLiteral("xxx."));
        const QString add = (list.isEmpty() && line.isEmpty() ? QString() : QStringLiteral(",")) + name;
        // The comma belongs to the added name, so a wrapped line starts with it. The ",rowid"
        // added later is not counted in the 90.
        if (!line.isEmpty() && line.size() + add.size() > 90) {
            list << line;
            line = add;
        } else {
            line += add;
        }
    }
    const bool none = list.isEmpty() && line.isEmpty();
    QString alias;
    // The alias is needed because Oracle accepts * beside another select item only when it is
    // qualified, as in xxx.*,rowid.
    if (live) {
        alias = QStringLiteral(" xxx");
        if (none)
            line = QStringLiteral("xxx.*,rowid");
        else
            line += QStringLiteral(",rowid");
    } else if (none) {
        line = QStringLiteral("*");
    }
    list << line;
    QStringList out{QStringLiteral("select ")};
    out << list << QStringLiteral(" from ") + owner + QLatin1Char('.') + table + alias;
    if (!where.isEmpty())
        out << where;
    return out;
}

// Returns false and leaves lines untouched unless the text holds at least one #$D#$A; otherwise
// lines is replaced.
bool convertDelphiString(const QString &text, QStringList &lines)
{
    static const QString crlf = QStringLiteral("#$D#$A"), lf = QStringLiteral("#$A");
    if (!text.contains(crlf))
        return false;
    lines.clear();
    QString rest = text;
    for (;;) {
        const int a = int(rest.indexOf(crlf)), b = int(rest.indexOf(lf));
        int at = -1, len = 0;
        // The short code is also the tail of the long one, so the long one wins when it starts
        // first; otherwise #$D would stay in the piece. For 'ab'#$D#$A'cd', a is 4 and b is 7, and
        // mid(1, 2) yields ab. Two breaks in a row give at = 0 and an empty line.
        if (a >= 0 && (b < 0 || a <= b)) {
            at = a;
            len = int(crlf.size());
        } else if (b >= 0) {
            at = b;
            len = int(lf.size());
        }
        if (at < 0)
            break;
        // The piece without its opening quote and the quote before the code.
        lines << rest.mid(1, qMax(0, at - 2));
        rest = rest.mid(at + len);
    }
    QString last = rest;
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    if (last.startsWith(QLatin1Char('\''))) {
        last = last.mid(1);
        if (last.endsWith(QLatin1Char('\'')))
            last.chop(1);
    }
    // Text that ends with a line break adds no extra empty line.
    if (!last.isEmpty())
        lines << last;
    return true;
}

} // namespace vesk::devtools
