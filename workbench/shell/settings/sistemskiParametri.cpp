#include "shell/settings/sistemskiParametri.h"

#include "db/oracle.h"
#include "shell/queryBind.h"

#include <QDateTime>

namespace vesk {

namespace {

// An Oracle date format as a Qt one ("DD.MM.YYYY HH24:MI:SS" -> "dd.MM.yyyy HH:mm:ss").
QString qtDateFormat(const QString &oracle)
{
    QString f = oracle.toUpper();
    const std::pair<const char *, const char *> parts[] = {
        {"YYYY", "yyyy"}, {"HH24", "HH"}, {"MI", "mm"}, {"SS", "ss"}, {"DD", "dd"}, {"RR", "yy"}, {"YY", "yy"},
    };
    for (const auto &[from, to] : parts)
        f.replace(QLatin1String(from), QLatin1String(to));
    return f;
}

bool jeDatum(const QString &value, const QString &dateFormat)
{
    const QString f = qtDateFormat(dateFormat.isEmpty() ? QStringLiteral("DD.MM.YYYY") : dateFormat);
    return QDateTime::fromString(value, f).isValid() || QDate::fromString(value, f).isValid();
}

bool jeCeloStevilo(const QString &value)
{
    bool ok = false;
    value.toLongLong(&ok);
    return ok;
}

} // namespace

QStringList preveriVrednost(const QString &value, const QString &tip, const QString &nabor, const QString &dateFormat)
{
    QStringList why;
    if (value.isEmpty())
        return why;
    if ((tip == QLatin1String("N") && !jeCeloStevilo(value)) || (tip == QLatin1String("D") && !jeDatum(value, dateFormat)))
        why << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'   ni tipa ") + tip + QLatin1Char('!');
    const QString list = QLatin1Char(',') + nabor + QLatin1Char(',');
    if (list != QLatin1String(",,") && !list.contains(QLatin1Char(',') + value + QLatin1Char(',')))
        why << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'  ni v definiranih vrednostih!");
    return why;
}

VidnaPolja vidnaPolja(const QString &vnos)
{
    return {vnos.contains(QLatin1Char('1')), vnos.contains(QLatin1Char('2')), vnos.contains(QLatin1Char('3')),
            vnos.contains(QLatin1Char('M'))};
}

KopijaDefinicij kopirajDefinicije(db::TOracleSession &s, const QString &partner)
{
    KopijaDefinicij k;
    db::TOracleQuery setup(&s);
    setup.SQL = QStringLiteral("select param_ime, param_tip, param_nabor, param_vnos_vrednosti "
                               "from vesk_util.sistemski_parametri where param_partner='SETUP' order by param_ime");
    setup.Execute();
    db::TOracleQuery quPreveri(&s), quInsert(&s), quUpdate(&s);
    quPreveri.SQL = QStringLiteral("select param_tip, param_nabor, param_vnos_vrednosti "
                                   "from vesk_util.sistemski_parametri where param_partner=:partner and param_ime=:ime");
    quInsert.SQL = QStringLiteral("insert into vesk_util.sistemski_parametri "
                                  "(param_partner, param_ime, param_tip, param_nabor, param_vnos_vrednosti) "
                                  "values (:partner, :ime, :tip, :nabor, :vnos)");
    quUpdate.SQL = QStringLiteral("update vesk_util.sistemski_parametri set param_tip=:tip, param_nabor=:nabor, "
                                  "param_vnos_vrednosti=:vnos where param_partner=:partner and param_ime=:ime");
    for (; !setup.Eof(); setup.Next()) {
        const QString ime = setup.FieldAsString(0), tip = setup.FieldAsString(1), nabor = setup.FieldAsString(2),
                      vnos = setup.FieldAsString(3);
        quPreveri.DeleteVariables();
        bindString(quPreveri, QStringLiteral("partner"), partner);
        bindString(quPreveri, QStringLiteral("ime"), ime);
        quPreveri.Execute();
        if (!quPreveri.Eof() && quPreveri.FieldAsString(0) == tip && quPreveri.FieldAsString(1) == nabor &&
            quPreveri.FieldAsString(2) == vnos) {
            ++k.enakih;
            continue;
        }
        db::TOracleQuery &q = quPreveri.Eof() ? quInsert : quUpdate;
        (quPreveri.Eof() ? k.novih : k.spremenjenih)++;
        q.DeleteVariables();
        bindString(q, QStringLiteral("partner"), partner);
        bindString(q, QStringLiteral("ime"), ime);
        bindString(q, QStringLiteral("tip"), tip);
        bindString(q, QStringLiteral("nabor"), nabor);
        bindString(q, QStringLiteral("vnos"), vnos);
        q.Execute();
    }
    return k;
}

} // namespace vesk
