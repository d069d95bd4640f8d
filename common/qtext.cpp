#include "common/qtext.h"

#include "common/ansi.h"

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

} // namespace vesk
