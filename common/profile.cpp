#include "common/profile.h"

#include "common/qtext.h"

#include <QFile>
#include <QSaveFile>

namespace vesk {

namespace {

bool headerName(const QString &line, QString &name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    name = t.mid(1, close - 1).trimmed();
    return true;
}

QString unquote(const QString &v)
{
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

ProfileFile::ProfileFile(const QString &fileName) : m_fileName(fileName) { reload(); }

void ProfileFile::reload()
{
    m_lines.clear();
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = fromAnsi(f.readAll());
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
}

bool ProfileFile::save()
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString &l : m_lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    f.write(toAnsi(text));
    return f.commit();
}

bool ProfileFile::splitEntry(const QString &line, QString &key, QString &value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

int ProfileFile::findSection(const QString &section) const
{
    const QString want = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (headerName(m_lines[i], name) && name.compare(want, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ProfileFile::sectionEnd(int header) const
{
    int i = header + 1;
    QString name;
    while (i < m_lines.size() && !headerName(m_lines[i], name))
        ++i;
    return i;
}

int ProfileFile::findKey(int header, const QString &key) const
{
    const QString want = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        QString k, v;
        if (splitEntry(m_lines[i], k, v) && k.compare(want, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ProfileFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int i = findKey(h, key);
    if (i < 0)
        return def;
    QString k, v;
    splitEntry(m_lines[i], k, v);
    return unquote(v);
}

int ProfileFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString s = readString(section, key).trimmed();
    bool ok = false;
    int v = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? s.mid(2).toInt(&ok, 16) : s.toInt(&ok);
    return ok ? v : def;
}

bool ProfileFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString s = readString(section, key).trimmed();
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v != 0 : def;
}

bool ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QStringList before = m_lines;
    const QString line = key.trimmed() + QLatin1Char('=') + value;
    int h = findSection(section);
    if (h < 0) {
        m_lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << line;
    } else {
        const int i = findKey(h, key);
        if (i >= 0) {
            m_lines[i] = line;
        } else {
            // After the section's last non-blank line, so blank separators stay below it.
            int end = sectionEnd(h);
            while (end - 1 > h && m_lines[end - 1].trimmed().isEmpty())
                --end;
            m_lines.insert(end, line);
        }
    }
    if (!save()) {
        m_lines = before;
        return false;
    }
    return true;
}

bool ProfileFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool ProfileFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ProfileFile::sectionExists(const QString &section) const { return findSection(section) >= 0; }

bool ProfileFile::valueExists(const QString &section, const QString &key) const
{
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList ProfileFile::readSections() const
{
    QStringList out;
    for (const QString &l : m_lines) {
        QString name;
        if (headerName(l, name) && !out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

QStringList ProfileFile::readSection(const QString &section) const
{
    QStringList out;
    const int h = findSection(section);
    if (h < 0)
        return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        QString k, v;
        if (splitEntry(m_lines[i], k, v) && !out.contains(k, Qt::CaseInsensitive))
            out << k;
    }
    return out;
}

QStringList ProfileFile::readSectionValues(const QString &section) const
{
    QStringList out;
    const int h = findSection(section);
    if (h < 0)
        return out;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        QString k, v;
        if (splitEntry(m_lines[i], k, v))
            out << k + QLatin1Char('=') + v;
    }
    return out;
}

bool ProfileFile::eraseSection(const QString &section)
{
    const int h = findSection(section);
    if (h < 0)
        return true;
    const QStringList before = m_lines;
    m_lines.erase(m_lines.begin() + h, m_lines.begin() + sectionEnd(h));
    if (!save()) {
        m_lines = before;
        return false;
    }
    return true;
}

bool ProfileFile::deleteKey(const QString &section, const QString &key)
{
    const int h = findSection(section);
    if (h < 0)
        return true;
    const int i = findKey(h, key);
    if (i < 0)
        return true;
    const QStringList before = m_lines;
    m_lines.removeAt(i);
    if (!save()) {
        m_lines = before;
        return false;
    }
    return true;
}

} // namespace vesk
