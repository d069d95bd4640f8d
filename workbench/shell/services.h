#pragma once
// Helper rules of the main window that tool windows call through fmMain;
// none of them needs widgets or a database.
#include "shell/mainState.h"

#include <QChar>
#include <stdexcept>

namespace vesk {

struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits at the last "\" (or "/"): name after it (at most 100 characters), folder up to
// and including it.
void FileDirName(const QString &path, QString &fileName, QString &dirName);

// Replaces `token` (any case) where it follows one of the 14 separators; never at
// the very start of the text nor directly after the previous occurrence.
QString zamenjaj(const QString &text, const QString &token, const QString &replacement);
// Schema-name rewriting for the current hosted installation; kind "SKRIPTA" or other.
QString zamenjave(const MainState &st, const QString &text, const QString &kind);

// Removes a final ";" that does not close a block.
QString f_venPodpicje(const QString &text);

// Every CR LF becomes a single CR.
QString brezNL(const QString &text);

// The column separator of result texts; "#n" is the character of code n.
QString pretvoriDescriptor(const QString &currDescriptor);

// Clipboard rule: the text when at most 10 characters, else empty.
QString clipboardForTemplate(const QString &clipboard);
// Fills ":?" with the clip ("?" when the clip is empty); ends in a code-0 character.
QString prepareInsertTemplate(bool newLine, const QString &templ, const QString &clip,
                              const QString &p_newLine = QStringLiteral("\r"));

// Parses the macro file text into the macro tables of `st` (only while none are parsed).
// Returns false when the file holds more than 50 shortcuts or 25 popup macros; the
// extra ones are not kept.
bool parseMacros(MainState &st);

// "OWNER." of the first owner list that holds the name, else empty.
QString NajdiLastnika(const MainState &st, const QString &name);
// Owner prefix of the identifier before the caret; `pos` is the index of the blank
// before it, -1 when it was not looked up.
QString NajdiLastnikPred(const MainState &st, const QString &text, bool delimiter, int &pos);

// Makes a single-table SELECT editable by adding the row identifier. `error` is set
// (and the text returned unchanged) for a GROUP BY query.
QString postaviLiveQuery(const QString &sql, QString *error = nullptr);

// Major and minor version from the full version text ("9.2.0" -> 9, 2; "19.0.0" -> 19, 0).
void parseOracleVersion(const QString &full, QString &major, QString &minor);
// The version text after "RELEASE " in a V$VERSION banner; empty when there is none.
QString versionFromBanner(const QString &banner);

// The "vecInstalacij" rule: the first line that begins with the instance decides.
bool vecInstalacij(const QStringList &lines, const QString &instance);

// Organisation header lines from the application parameters.
QStringList organisationHeader(const QString &org, const QString &address, const QString &city,
                               const QString &phone);

} // namespace vesk
