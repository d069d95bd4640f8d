#include "common/qtext.h"

#include "common/ansi.h"

#include <QStringDecoder>
#include <algorithm>

namespace vesk {

QString fromAnsi(const QByteArray &bytes)
{
    return QString::fromStdString(ansiToUtf8(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

QByteArray toAnsi(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string out = utf8ToAnsi(std::string_view(utf8.constData(), size_t(utf8.size())));
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString decodeTextFile(const QByteArray &bytes, bool *utf8)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(bytes);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (utf8)
        *utf8 = !dec.hasError() && !ascii;
    return dec.hasError() ? fromAnsi(bytes) : text;
}

} // namespace vesk
