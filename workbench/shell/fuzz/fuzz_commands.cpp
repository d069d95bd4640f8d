// libFuzzer target: vesk_sql's command line and command files. The first line
// holds the command-line words, the rest is the command file they name.
#include "common/qtext.h"
#include "shell/batch.h"
#include "shell/startup.h"

#include <QFile>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vesk;
    // The process id in the name keeps fuzzer processes that share a temp directory from
    // overwriting each other's command file.
    static const QString file = QStringLiteral("%1/commands_fuzz_%2.txt")
                                    .arg(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")))
                                    .arg(::getpid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Input without a newline gives -1: all of it then counts as words and the command file stays
    // empty.
    const qsizetype nl = bytes.indexOf('\n');
    const QString words = fromAnsi(nl < 0 ? bytes : bytes.left(nl));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        if (nl >= 0)
            f.write(bytes.mid(nl + 1));
    }
    // The first round takes the words as they stand; the second puts "@" and the file name before
    // them, so the same words also run with a command file. Each round has its own MainState, so
    // nothing carries over.
    for (bool fromFile : {false, true}) {
        MainState st;
        QStringList args = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fromFile)
            args.prepend(QLatin1Char('@') + file);
        takeCommandLine(st, args);
        const CommandLines cl = buildCommandLines(st);
        PrescanServices svc;
        svc.storedPassword = [](const QString &, const QString &) { return QString(); };
        svc.readLoginData = [](MainState &) {};
        prescanCommandLines(st, cl, svc);
        int n = 0;
        for (const QString &line : cl.lines) {
            (void)razcleniUkaz(line);
            const BatchCommand c = ukazIzVrstice(line, ++n);
            (void)jeOrodjeUkaz(c.keyword);
        }
        (void)ukaziZagona(st);
    }
    QFile::remove(file);
    return 0;
}
