#pragma once
// Qt side of the ANSI code page and the English / Slovene text pairs.
#include <QByteArray>
#include <QString>

namespace vesk {

QString fromAnsi(const QByteArray &bytes);
QByteArray toAnsi(const QString &text);

// `currLanguage` is "SLO" for Slovene; any other value means English.
inline bool isSlovene(const QString &currLanguage) { return currLanguage == QLatin1String("SLO"); }

// One text of a window in both languages, as the window's setLanguage picks it.
struct LangText {
    const char *eng;
    const char *slo;
    QString in(const QString &currLanguage) const
    {
        return QString::fromUtf8(isSlovene(currLanguage) ? slo : eng);
    }
};

inline QString langText(const QString &currLanguage, const char *eng, const char *slo)
{
    return LangText{eng, slo}.in(currLanguage);
}

} // namespace vesk
