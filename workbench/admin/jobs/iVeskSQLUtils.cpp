/*
 * Cuts a typed list into items and turns them into quoted SQL literals. String2SQlString leaves
 * all reading of the text to splitDelimited and only quotes and joins what comes back, so a change
 * to the split rules changes the SQL too.
 */
#include "admin/jobs/iVeskSQLUtils.h"

namespace vesk {

namespace {
// Tabs and line breaks count as blanks just like the space, so a list pasted over several lines
// still splits.
bool blank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }
}

QStringList TVeskSqlHelper::splitDelimited(const QString &text, QChar delimiter)
{
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    while (i < n && blank(text[i]))
        ++i;
    // Each pass reads one item. Two delimiters in a row give an empty item: "12,,15" becomes 12,
    // empty, 15.
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            // "" inside a quoted item is one quote; the item ends at the lone closing quote.
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const int start = i;
            while (i < n && text[i].unicode() > ' ' && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (i < n && blank(text[i]))
            ++i;
        if (i < n && text[i] == delimiter) {
            // A delimiter as the very last character adds an empty item, so "12," gives two items.
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (i < n && blank(text[i]));
        }
    }
    return items;
}

QString TVeskSqlHelper::String2SQlString(const QString &text, QChar delimiter)
{
    QStringList quoted;
    // The item is taken by value because replace changes it in place. Text without items gives an
    // empty string, not an empty literal.
    for (QString item : splitDelimited(text, delimiter))
        quoted << QLatin1Char('\'') + item.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return quoted.join(delimiter);
}

} // namespace vesk
