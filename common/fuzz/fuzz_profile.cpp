// libFuzzer target: profile ("INI") files, read and written back.
#include "common/profile.h"

#include <QFile>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString name = QStringLiteral("%1/profile_fuzz_%2.ini")
                                    .arg(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")))
                                    .arg(::getpid());
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    vesk::ProfileFile ini(name);
    for (const QString &section : ini.readSections()) {
        for (const QString &key : ini.readSection(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, 0);
            (void)ini.readBool(section, key, false);
        }
        (void)ini.readSectionValues(section);
    }
    (void)ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_USER"));
    ini.writeString(QStringLiteral("QMT"), QStringLiteral("CURR_USER"), QStringLiteral("TLVR"));
    ini.deleteKey(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LARGERB"));
    ini.eraseSection(QStringLiteral("ZOVAROD"));
    ini.reload();
    if (ini.readString(QStringLiteral("QMT"), QStringLiteral("CURR_USER")) != QLatin1String("TLVR"))
        __builtin_trap();  // a value just written is read back
    QFile::remove(name);
    return 0;
}
