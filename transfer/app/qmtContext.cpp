/*
 * Holds the working state of a transfer and the services it calls on the way: message boxes,
 * timing, bookkeeping rows, the log, DBF files and text conversion. Boxes shown through ui pass a
 * relay that first switches a degraded database back on, and beforeWrite switches it off again
 * before writing continues. Paths of DBF files go through dbfPath, which leads to a temporary file
 * while a DbfSetAside holds that name; commit then closes the tables and renames the files into
 * place. The two mechanisms share state through the context's degraded pointer and a process-wide
 * list of redirected files.
 */
#include "qmtContext.h"

#include "common/paths.h"
#include "common/qtext.h"
#include "db/oracle.h"
#include "transfer/dbf/xbase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vesk {

// The restore comes before the box, since a box can stay open as long as the user likes. If
// switching on throws, the box is not shown and the exception goes to the caller. A box raised
// while the switch itself is working passes straight through, because restore() returns at once
// when busy.
int QmtContext::Relay::ask(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (c_.degraded)
        c_.degraded->restore();
    return inner_.ask(text, type, buttons);
}

void QmtContext::Relay::inform(const QString &text)
{
    if (c_.degraded)
        c_.degraded->restore();
    inner_.inform(text);
}

void QmtContext::Relay::showResultFile(const QString &fileName)
{
    if (c_.degraded)
        c_.degraded->restore();
    inner_.showResultFile(fileName);
}

// The relay only stores references here, so handing it the unfinished context is harmless. ui is
// bound to the relay and not to the callbacks passed in, which puts every box shown through ui
// under the degraded rule.
QmtContext::QmtContext(db::TOracleSession &s, QmtState &state, TransferCallbacks &callbacks)
    : relay_(*this, callbacks), session(s), st(state), ui(relay_)
{
    for (auto &t : tables_)
        t = std::make_unique<TXBase>();
}

// Defined here because the header only forward-declares TXBase, and unique_ptr needs the complete
// type to delete it.
QmtContext::~QmtContext() = default;

TXBase &QmtContext::taDBF(int index)
{
    // An index outside 0 to 9 throws std::out_of_range; a negative one turns into a huge unsigned
    // number and is refused the same way.
    return *tables_.at(std::size_t(index));
}

void QmtContext::beforeWrite()
{
    if (degraded)
        degraded->beforeWrite();
}

// Only registers itself; nothing is switched off until the first beforeWrite(). The switch
// registered before is remembered and put back at the end, so nested switches must end in the
// reverse order of their creation.
DegradedSwitch::DegradedSwitch(QmtContext &c, Switch off, Switch on)
    : c_(c), previous_(c.degraded), offFn_(std::move(off)), onFn_(std::move(on))
{
    c_.degraded = this;
}

DegradedSwitch::~DegradedSwitch()
{
    try {
        restore();
    } catch (...) {
        // Nothing may leave a destructor; the switch functions report their own failures.
    }
    c_.degraded = previous_;
}

QStringList DegradedSwitch::switchOff()
{
    // While busy_ is set, a box shown by the switch function cannot start a restore in the middle
    // of the switching.
    busy_ = true;
    QStringList fresh;
    try {
        for (const QString &m : offFn_())
            if (!shown_.contains(m)) {
                shown_ << m;
                fresh << m;
            }
    } catch (...) {
        busy_ = false;
        // Counted as off even after an exception, because part of the work may have been done and
        // restore() must still run.
        off_ = true;
        throw;
    }
    busy_ = false;
    off_ = true;
    return fresh;
}

void DegradedSwitch::beforeWrite()
{
    if (off_ || busy_)
        return;
    // Traced with one new failure message: switch off, show the box, whose relay switches
    // everything on again, then switch off once more for the write. With several messages only the
    // first box restores; the later ones find the switch already on.
    const QStringList fresh = switchOff();
    if (fresh.isEmpty())
        return;
    // Each box switches back on first; then off again for the write.
    for (const QString &m : fresh)
        c_.ui.inform(m);
    // The result is not shown. Known messages would come back again, and a new one is still kept
    // in shown_ and so appears in failures().
    switchOff();
}

void DegradedSwitch::restore()
{
    // Makes repeated calls cheap and harmless, which the relay relies on: it calls this before
    // each box.
    if (!off_ || busy_)
        return;
    busy_ = true;
    QStringList failed;
    try {
        failed = onFn_();
    } catch (...) {
        busy_ = false;
        // Cleared on failure too, so the destructor does not try the same switching a second time.
        off_ = false;
        throw;
    }
    busy_ = false;
    off_ = false;
    // Appended without removing duplicates: the same trigger failing in two restores counts twice,
    // unlike the messages of switching off.
    onFailures_ << failed;
    // Shown directly: the switch has done what it could.
    for (const QString &m : failed)
        c_.directUi().inform(m);
}

void QmtContext::zapriTabele()
{
    for (auto &t : tables_) {
        if (!t->Active())
            continue;
        // Caught per table, so one failing close does not keep the remaining ones open.
        try {
            t->Close();
        } catch (const std::exception &e) {
            ui.inform(QStringLiteral("NAPAKA pri zapiranju tabele: ") + QString::fromStdString(t->Filename()) +
                      st.p_crlf + db::errorText(e));
        }
    }
}

void QmtContext::uraStart()
{
    st.p_startniCas = QDateTime::currentDateTime();
}

int QmtContext::uraKonec() const
{
    if (!st.p_startniCas.isValid())
        return 0;
    // Compares full date and time, so a run over midnight counts properly: 23:59:50 to 00:00:05
    // gives 15. A clock set back during the run gives 0 instead of a negative duration.
    qint64 s = st.p_startniCas.secsTo(QDateTime::currentDateTime());
    return s < 0 ? 0 : int(s);
}

// Takes the time from the database server and cuts it to the minute, so 14:37:52 is stored as
// 14:37:00, the same precision that preberiZadnjeRefresh reads back.
void QmtContext::shranivVESKQMT(const QString &vrsta, const QString &napaka)
{
    if (!st.p_qmtShrani)
        return;
    db::TOracleQuery quDyn1(&session);
    quDyn1.SQL = QStringLiteral("select to_date(to_char(sysdate,'DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI') datum from dual  ");
    quDyn1.Execute();
    QDateTime datum = quDyn1.FieldAsDate(QStringLiteral("datum"));
    quDyn1.Close();

    db::TOracleQuery q(&session);
    q.SQL = QStringLiteral("insert into vesk_util.vesk_qmt\n(datumqmt,user_qmt,vrstaqmt,napakeqmt,izvajaqmt)\nvalues\n"
                           "(:datumqmt,:user_qmt,:vrstaqmt,:napakeqmt,:izvajaqmt)");
    q.DeclareVariable(QStringLiteral("datumqmt"), db::otDate);
    q.DeclareVariable(QStringLiteral("user_qmt"), db::otString);
    q.DeclareVariable(QStringLiteral("vrstaqmt"), db::otString);
    q.DeclareVariable(QStringLiteral("napakeqmt"), db::otString);
    q.DeclareVariable(QStringLiteral("izvajaqmt"), db::otInteger);
    q.SetVariable(QStringLiteral("datumqmt"), datum);
    q.SetVariable(QStringLiteral("user_qmt"), st.currUser);
    q.SetVariable(QStringLiteral("vrstaqmt"), vrsta);
    q.SetVariable(QStringLiteral("napakeqmt"), napaka);
    q.SetVariable(QStringLiteral("izvajaqmt"), qlonglong(uraKonec()));
    q.Execute();
    // Commits the whole transaction of the session, including anything the transfer has left
    // uncommitted.
    session.Commit();
}

void QmtContext::preberiZadnjeRefresh()
{
    // Leaves before the clear, so a list loaded earlier survives when bookkeeping is off.
    if (!st.p_qmtShrani)
        return;
    st.p_aRefrZadnji.clear();
    db::TOracleQuery q(&session);
    // For each kind the newest row with napakeqmt 'N' sets the date. A kind without such a row
    // gets a null maximum, matches nothing and is absent from the list, so najdizadnjiRefresh
    // answers "1.1.1900" for it. Two rows of one kind in the same minute give two entries with
    // equal dates, which does not change the answer.
    q.SQL = QStringLiteral(
        "select vrstaqmt,to_char(datumqmt,'DD.MM.YYYY HH24:MI') datumqmt  from vesk_util.vesk_qmt vrs  "
        "where vrstaQmt in (select vrstaQmt from vesk_util.vesk_qmt group by vrstaqmt)        "
        "and datumqmt=(select max(datumqmt) from vesk_util.vesk_qmt where vrstaqmt=vrs.vrstaQmt            "
        "and napakeqmt='N')");
    q.Execute();
    // Every kind is kept: a kind dropped here would be prepared again in full.
    for (; !q.Eof(); q.Next())
        st.p_aRefrZadnji.push_back({q.FieldAsString(QStringLiteral("vrstaQmt")),
                                    q.FieldAsString(QStringLiteral("datumQmt"))});
}

QString QmtContext::najdizadnjiRefresh(const QString &vrsta) const
{
    for (const auto &e : st.p_aRefrZadnji)
        if (e.vrsta == vrsta)
            return e.datum;
    return QStringLiteral("1.1.1900");
}

void QmtContext::infoMessage(const QString &niz)
{
    if (!st.pAutomatika)
        ui.inform(niz);
}

QString QmtContext::logFileName() const
{
    // The names are appended directly, so currDirLog must end with its separator.
    if (st.currMoreInstall)
        return st.currDirLog + QStringLiteral("QMT_") + st.currUserAsTlvr + QStringLiteral(".LOG");
    return st.currDirLog + QStringLiteral("VESK_SYS.LOG");
}

bool QmtContext::DajVLog()
{
    return DajVLog(st.meDyn);
}

bool QmtContext::DajVLog(const QStringList &lines)
{
    const QString name = logFileName();
    QFile f(resolvePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ui.inform(QStringLiteral("Napaka pri pisanju v: ") + name);
        return false;
    }
    // The lines are joined and handed over in one write, whose length is then compared. An empty
    // list still creates the file if needed and returns true.
    QByteArray out;
    for (const QString &l : lines)
        out += toAnsi(l) + "\r\n";
    if (f.write(out) != out.size()) {
        ui.inform(QStringLiteral("Napaka pri pisanju v: ") + name);
        return false;
    }
    return true;
}

QString QmtContext::zamenjave(const QString &niz, const QString &) const
{
    // With HOST1 as the substitute, "select * from tlvr.ka007par" becomes "select * from
    // HOST1.ka007par". A token directly after a line break is left as it is, so SQL texts need a
    // blank before it. The second parameter has no effect.
    QString r = zamenjaj(niz, QStringLiteral("TLVR."), st.currUserAsTlvr + QLatin1Char('.'));
    return zamenjaj(r, QStringLiteral("ZENTOR."), st.currUserAsZentor + QLatin1Char('.'));
}

QString QmtContext::dbfPath(const QString &windowsName)
{
    QString native = nativePath(windowsName);
    QFileInfo fi(native);
    if (!fi.fileName().contains(QLatin1Char('.')))
        native += QStringLiteral(".DBF");
    // The redirect comes last, on the completed name: "KA000HED" gets its extension, is matched to
    // an existing file, and while it is set aside leads to "~KA000HED.DBF".
    return DbfSetAside::redirect(findExisting(native));
}

namespace {
// The sets being written aside: target -> temporary path.
std::vector<std::pair<QString, QString>> &asideFiles()
{
    // One list for the whole process, since dbfPath is static and has no context to ask. There is
    // no lock, so sets must be made, used and dropped on one thread.
    static std::vector<std::pair<QString, QString>> files;
    return files;
}

QString memoOf(const QString &dbf)
{
    // Only the last extension is exchanged: "A.B.DBF" belongs to "A.B.DBT".
    const QFileInfo fi(dbf);
    return findExisting(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".DBT"));
}

// Replaces `to` by `from` in one step (the old file stays until the new one takes its name).
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

QString DbfSetAside::redirect(const QString &nativePath)
{
    // Both sides are absolute and compared without regard to case, so a relative or differently
    // cased spelling of a target still finds its temporary file.
    const QString abs = QFileInfo(nativePath).absoluteFilePath();
    for (const auto &[target, temp] : asideFiles())
        if (target.compare(abs, Qt::CaseInsensitive) == 0)
            return temp;
    return nativePath;
}

DbfSetAside::DbfSetAside(QmtContext &c, const QStringList &names, bool copy) : c_(c)
{
    for (const QString &n : names) {
        const QString target = QFileInfo(QmtContext::dbfPath(n)).absoluteFilePath();
        const QFileInfo fi(target);
        const QString temp = fi.path() + QStringLiteral("/~") + fi.fileName();
        // Leftovers of an interrupted run go first; QFile::copy refuses to write over an existing
        // file.
        QFile::remove(temp);
        QFile::remove(memoOf(temp));
        entries_.push_back({target, temp});
        // After the first failed copy no more are tried, so one message appears, not one per file.
        // The caller learns of it through ready().
        if (copy && ready_) {
            const QString memo = memoOf(target);
            // A table without a memo file counts as copied; the memo goes before the table itself.
            const bool memoOk = !QFileInfo::exists(memo) ||
                                QFile::copy(memo, fi.path() + QStringLiteral("/~") + QFileInfo(memo).fileName());
            if (!memoOk || !QFile::copy(target, temp)) {
                ready_ = false;
                c_.ui.inform(QStringLiteral("NE MOREM PRIPRAVITI kopije tabele: ") + QDir::toNativeSeparators(target));
            }
        }
    }
    // Registered only after the loop, so that dbfPath in it still names the real files to copy
    // from.
    for (const Entry &e : entries_)
        asideFiles().emplace_back(e.target, e.temp);
}

DbfSetAside::~DbfSetAside()
{
    drop();
}

void DbfSetAside::drop()
{
    auto &files = asideFiles();
    for (const Entry &e : entries_) {
        // The redirect ends before the files are removed. After a successful commit the temporary
        // files have already taken their final names, and the removals find nothing.
        std::erase_if(files, [&](const auto &f) { return f.first == e.target; });
        QFile::remove(memoOf(e.temp));
        QFile::remove(e.temp);
    }
    entries_.clear();
}

bool DbfSetAside::commit()
{
    // The tables are closed first: each of the new files is complete on disk.
    c_.zapriTabele();
    for (const Entry &e : entries_) {
        const QString memo = memoOf(e.temp);
        if (QFileInfo::exists(memo)) {
            const QFileInfo old(memoOf(e.target));
            // An existing memo file keeps its exact name, including the case of its letters.
            // Otherwise a second file differing only in case could appear beside it on a
            // case-sensitive file system.
            const QString to = old.exists() ? old.filePath()
                                            : QFileInfo(e.target).path() + QLatin1Char('/') +
                                                  QFileInfo(e.target).completeBaseName() + QStringLiteral(".DBT");
            if (!replaceFile(memo, to)) {
                c_.ui.inform(QStringLiteral("NE MOREM ZAMENJATI datoteke: ") + QDir::toNativeSeparators(to));
                drop();
                return false;
            }
        }
        if (!replaceFile(e.temp, e.target)) {
            c_.ui.inform(QStringLiteral("NE MOREM ZAMENJATI datoteke: ") + QDir::toNativeSeparators(e.target));
            drop();
            return false;
        }
    }
    drop();
    return true;
}

QString QmtContext::saveName(const QString &name) const
{
    QString dir = st.currSaveDir;
    // A folder "D:\dbf" and a folder "D:\dbf\" both give "D:\dbf\KA000HED" for that name.
    while (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QLatin1Char('\\') + name;
}

void QmtContext::followSaveFolder(const QString &windowsDir)
{
    // Compared before the assignment, and as resolved absolute paths, so another spelling of the
    // same folder changes the setting without a message.
    const bool same = QFileInfo(resolvePath(st.currSaveDir)).absoluteFilePath().compare(
                          QFileInfo(resolvePath(windowsDir)).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    st.currSaveDir = windowsDir;
    if (!same)
        infoMessage(QStringLiteral("Mapa za shranjevanje DBF datotek je zdaj mapa izbrane datoteke:") + st.p_crlf +
                    QDir::toNativeSeparators(resolvePath(windowsDir)));
}

QString QmtContext::savePath(const QString &name) const
{
    // Joined without adding a separator, unlike saveName: currSaveDir must end with one, as the
    // folder from FileDirName does.
    return resolvePath(st.currSaveDir + name);
}

bool QmtContext::openSavedDbf(TXBase &table, const QString &name, const QString &searchField)
{
    const QString path = dbfPath(saveName(name));
    // The box names the file and why it cannot be read (missing, not a DBF, its header refused).
    auto refuse = [&](const QString &why) {
        ui.inform(QStringLiteral("NE MOREM ODPRETI tabele: ") + QDir::toNativeSeparators(path) + st.p_crlf + why);
        return false;
    };
    if (!QFileInfo::exists(path))
        return refuse(QStringLiteral("datoteka ne obstaja"));
    try {
        // Closed before the name changes, so a table object can be reused for another file.
        table.Close();
        table.SetFilename(path.toStdString());
        table.Open();
    } catch (const EXBaseException &e) {
        // A failed open may leave the table half set up; closing it brings it back to a state for
        // the next try.
        table.Close();
        return refuse(QString::fromStdString(e.reason().empty() ? std::string(e.what()) : e.reason()));
    } catch (const std::exception &e) {
        table.Close();
        return refuse(QString::fromStdString(e.what()));
    }
    // Catches an open that returns without an exception but leaves the table inactive.
    if (!table.Active())
        return refuse(QStringLiteral("datoteka ni tabela dBase"));
    if (!searchField.isEmpty()) {
        if (table.GetFieldNumberFromName(searchField.toStdString()) < 1) {
            ui.inform(QStringLiteral("NE MOREM KREIRATI indeksa: ") + name + QStringLiteral(" (") + searchField +
                      QLatin1Char(')'));
            return false;
        }
        table.SetSearchField(searchField.toStdString());
    }
    return true;
}

bool QmtContext::stopRequested()
{
    // Events come first: the button press that sets pKonec is delivered during this call, so the
    // flag is read afterwards.
    ui.processEvents();
    return st.pKonec;
}

void QmtContext::nastaviLogParam()
{
    if (!session.Connected())
        return;
    try {
        db::TOracleQuery q(&session);
        q.SQL = zamenjave(QStringLiteral("begin \n tlvr.pckLogParam.initParam('TLV'); \nend; "));
        q.Execute();
        q.Close();
    } catch (const std::exception &) {
        // The log parameters are a convenience of the application's triggers.
    }
}

// ---------------------------------------------------------------------------

QString zamenjaj(const QString &text, const QString &token, const QString &replacement)
{
    const QString tok = token.toUpper();
    QString result;
    QString rest = text;
    if (tok.isEmpty())
        return text;
    for (;;) {
        int p = rest.indexOf(tok, 0, Qt::CaseInsensitive);
        if (p < 0) {
            result += rest;
            break;
        }
        // At the start of the rest '#' stands in as a character outside the list, so a token there
        // is kept. That also holds for a token directly following another one.
        QChar before = p == 0 ? QLatin1Char('#') : rest.at(p - 1);
        if (QStringLiteral("*. (=,<>").contains(before))
            result += rest.left(p) + replacement;
        else
            result += rest.left(p + tok.size());
        // The search goes on behind the match, and replacements are never searched again. So it
        // ends even when the replacement contains the token, such as "TLVR." replaced by "TLVR.".
        rest = rest.mid(p + tok.size());
    }
    return result;
}

QString izbrisiVse(const QString &sub, const QString &text)
{
    // An empty sub would be found at 0 forever and remove nothing, so the loop below would not
    // end.
    if (sub.isEmpty())
        return text;
    QString r = text;
    int p;
    // Searches from the start after each removal, so an occurrence formed by the joined ends goes
    // too: removing "ab" from "aabb" leaves "ab" and then nothing.
    while ((p = r.indexOf(sub)) >= 0)
        r.remove(p, sub.size());
    return r;
}

void FileDirName(const QString &niz, QString &fileName, QString &dir)
{
    int p = niz.lastIndexOf(QLatin1Char('\\'));
    if (p < 0) {
        dir.clear();
        fileName = niz.left(100);
        return;
    }
    dir = niz.left(p + 1);
    fileName = niz.mid(p + 1, 100);
}

QmtConversionError::QmtConversionError(const QString &text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid number").arg(text).toStdString()), text_(text)
{
}

QmtConversionError::QmtConversionError(const QString &text, const QString &message)
    : std::runtime_error(message.toStdString()), text_(text)
{
}

qlonglong trimmedStrToInt(const QString &s)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // Accepts whole numbers in decimal notation only: "12.0" and a value too large for 64 bits
    // both throw.
    qlonglong v = t.toLongLong(&ok);
    if (!ok)
        throw QmtConversionError(t);
    return v;
}

double trimmedStrToFloat(const QString &s)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // DBF number fields carry a point; texts typed with a decimal comma are read too.
    double v = t.toDouble(&ok);
    // "3,5" fails first and is then read as 3.5, and "1,234" becomes 1.234, not 1234. "1.234,5"
    // turns into "1.234.5" and throws.
    if (!ok)
        v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw QmtConversionError(t);
    return v;
}

ResultFile::~ResultFile()
{
    close();
}

bool ResultFile::create(const QmtContext &c, const QString &name)
{
    // Ends a file still open from an earlier create, so one object can write several files in
    // turn.
    close();
    const QString save = c.st.rezultatiDir.isEmpty() ? c.st.currSaveDir : c.st.rezultatiDir;
    QString dir = resolvePath(save + QStringLiteral("rezultati\\"));
    QDir().mkpath(dir);
    // Set before the file is opened, so fileName() gives the name even when creation fails. It
    // keeps the Windows form, while the file itself is opened by its native path.
    name_ = save + QStringLiteral("rezultati\\") + name;
    // Binary mode, because writeLine adds CR LF itself and text mode on Windows would turn that
    // into CR CR LF.
    file_ = std::fopen(QFile::encodeName(withTrailingSlash(dir) + name).constData(), "wb");
    if (!file_)
        c.ui.inform(QStringLiteral("NE MOREM KREIRATI datoteke: ") + QDir::toNativeSeparators(withTrailingSlash(dir) + name));
    return file_ != nullptr;
}

void ResultFile::writeLine(const QString &line)
{
    // Without a file the lines are dropped quietly, so callers can write on after a failed create.
    if (!file_)
        return;
    QByteArray b = toAnsi(line) + "\r\n";
    std::fwrite(b.constData(), 1, std::size_t(b.size()), file_);
}

void ResultFile::close()
{
    if (file_)
        std::fclose(file_);
    // Reset so that a second close, such as the one from the destructor, does nothing.
    file_ = nullptr;
}

QStringList refreshLogLines(const QString &user, const QVector<RefreshLogTable> &tables, bool withUpdates,
                            const QDate &today)
{
    QStringList out;
    bool first = true;
    for (const RefreshLogTable &t : tables) {
        // The 21 blanks of later lines match the first line's prefix: 10 characters of date, 10 of
        // "  REFRESH:" and 1 blank, so the user names stand in one column.
        QString l = first ? today.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  REFRESH:") +
                                QLatin1Char(' ') + user
                          : QString(21, QLatin1Char(' ')) + user;
        first = false;
        l += QStringLiteral("  TLVR.") + t.table + QStringLiteral("  INS:") + t.ins;
        if (withUpdates)
            l += QStringLiteral("  UPD:") + t.upd;
        l += QStringLiteral("  ERR:") + t.err;
        out << l;
    }
    return out;
}

void offerResultFile(QmtContext &c, const QString &text, const QString &resultFile)
{
    // An unattended run has nobody to answer, so the question is left out and the result file just
    // stays on disk.
    if (c.st.pAutomatika)
        return;
    if (c.ui.ask(text + QStringLiteral(".       PREGLED?") + c.st.p_crlf, mtInformation, msgButtons({mbYes, mbNo})) ==
        mrYes)
        c.ui.showResultFile(resultFile);
}

} // namespace vesk
