#pragma once
// Qt side of the ANSI code page and the English / Slovene text pairs.
#include <QByteArray>
#include <QString>

namespace vesk {

QString fromAnsi(const QByteArray &bytes);
QByteArray toAnsi(const QString &text);

// A text file as the Windows programs' peers write it: UTF-8 when the bytes are
// valid UTF-8 (a byte-order mark dropped), else the ANSI code page. `utf8` says
// whether the file is UTF-8 proper (non-ASCII text or a mark).
QString decodeTextFile(const QByteArray &bytes, bool *utf8 = nullptr);

// A window text written in UTF-8 in the source.
inline QString L(const char *utf8) { return QString::fromUtf8(utf8); }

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
