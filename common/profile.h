#pragma once
// Profile ("INI") files with the semantics of the Windows profile functions:
// sections and keys match without regard to case, the first match wins, a value
// is trimmed only at its ends, a pair of enclosing quotes is dropped on reading.
// Every write goes to disk at once and keeps all other lines as they stand.
// Files are in the ANSI code page, read with LF or CR LF, written with CR LF.
#include <QString>
#include <QStringList>

namespace vesk {

class ProfileFile {
public:
    explicit ProfileFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    // "1"/"0" as written by writeBool; any other number is true, anything else `def`.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Both return false when the file cannot be written (the text stays unchanged).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    // Keys of a section, in file order, first occurrence of each.
    QStringList readSection(const QString &section) const;
    // The section's lines "key=value" as they stand (values trimmed at their ends).
    QStringList readSectionValues(const QString &section) const;

    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    // Re-reads the file (another program may have written it).
    void reload();

private:
    int findSection(const QString &section) const;             // index of header line or -1
    int sectionEnd(int header) const;                           // index after the section's last line
    int findKey(int header, const QString &key) const;          // line index or -1
    static bool splitEntry(const QString &line, QString &key, QString &value);
    bool save();

    QString m_fileName;
    QStringList m_lines;
};

} // namespace vesk
