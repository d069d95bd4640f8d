/*
 * Builds a prepare page and a refresh page for seven fixed transfer families and registers the
 * same families under text keys, so that they can also run without their pages. A button click or
 * a registered run goes through varno, which calls the family's procedure and turns known failures
 * into a message. Filters and switches typed on the pages live in one shared settings object,
 * which the registered runs read too. Pages and procedures know each other's counters just by
 * object name, so the names given to the edits are part of the contract. A registered refresh
 * first sets the log parameters, then points the save folder at the set through MapaSeta for as
 * long as the run lasts.
 */
#include "transfer/app/druzineStrani.h"

#include "transfer/app/analize.h"
#include "transfer/app/druzine.h"
#include "transfer/app/fmQMT.h"
#include "transfer/app/grupe.h"
#include "transfer/app/grupe023.h"
#include "transfer/app/obrazci.h"
#include "transfer/app/palete.h"
#include "transfer/app/parametri.h"
#include "transfer/app/qmtFamilies.h"
#include "transfer/app/skupniSifranti.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk::qmt {

// The one settings object behind both the pages and the registered runs: a filter typed on a page
// is also the filter of a later registered prepare.
NastavitveDruzin &nastavitveDruzin()
{
    // A function-local static lives until the program ends, so the lambdas below may keep a
    // reference to it after the function that created them has returned.
    static NastavitveDruzin n;
    return n;
}

namespace {

// A run of a family: failures the procedures leave to the caller (a missing
// DBF file, a text that is no number, a database error of a query) end it with
// their message.
template <class F>
void varno(QmtContext &c, F &&f)
{
    // Three kinds of exception stop here, so the code after a varno call, such as enabling a
    // button again, still runs after them. An exception of another type passes through.
    try {
        f();
    } catch (const EXBaseException &e) {
        // A DBF error is shown without touching the session, unlike the two branches below.
        c.ui.inform(db::errorText(e));
    } catch (const db::EOracleError &e) {
        // The rollback comes before the message, so the unfinished writes are already undone while
        // the message is on the screen.
        c.session.Rollback();
        c.ui.inform(db::errorText(e));
    } catch (const QmtConversionError &e) {
        // A text that is no number may turn up after some rows were written, so this too undoes
        // what has not been committed.
        c.session.Rollback();
        c.ui.inform(e.text());
    }
}

// Shows the run's path in the edit whose object name is `field`. PARAM, ANALIZEHC, PALETE, GRUPE
// and GRUPE023 have no path edit on their own pages and pass that of the forms page.
void pokaziPot(QmtContext &c, const QmtFamilyRun &r, const char *field)
{
    // A run without a path leaves the edit as it was.
    if (!r.path.isEmpty())
        c.ui.progress(QString::fromLatin1(field), r.path);
}

// The folder of a tagged script line holds the set the family reads; its
// result file stays under the save folder.
class MapaSeta {
public:
    // With an empty path nothing is switched and the run works in the current save folder.
    // Otherwise the old folder is kept for the destructor and also becomes the results folder.
    MapaSeta(QmtContext &c, const QmtFamilyRun &r) : c_(c)
    {
        if (r.path.isEmpty())
            return;
        // The old folder must be read before currSaveDir is overwritten, as both the results
        // folder and the later restore depend on it.
        prej_ = c.st.currSaveDir;
        c.st.rezultatiDir = prej_;
        // File names are appended straight to the folder, so it has to end in a separator:
        // D:\sets\g1 gets a backslash added, while D:/sets/g1/ already ends in one and is taken as
        // it is.
        c.st.currSaveDir = r.path.endsWith(QLatin1Char('\\')) || r.path.endsWith(QLatin1Char('/')) ? r.path
                                                                                               : r.path + QLatin1Char('\\');
        zamenjana_ = true;
    }
    // Puts the save folder back however the run ended, also when an exception leaves the scope.
    ~MapaSeta()
    {
        if (!zamenjana_)
            return;
        c_.st.currSaveDir = prej_;
        // The results folder goes back to empty and not to an earlier value, so two of these
        // objects must not be nested.
        c_.st.rezultatiDir.clear();
    }
    // A copy would restore the folder a second time, possibly after another run has set it anew.
    MapaSeta(const MapaSeta &) = delete;
    MapaSeta &operator=(const MapaSeta &) = delete;

private:
    QmtContext &c_;
    QString prej_;
    // Tells a switched folder from an untouched one. An empty prej_ could not do that, since the
    // save folder itself may have been empty.
    bool zamenjana_ = false;
};

QStringList preberi(const QString &path) { return preberiInit(path); }

// ---- page building

struct Stran {
    // Page under construction. Stran is a short-lived helper: the widget is handed to the window
    // and outlives it, so later handlers capture `w` by value and never the Stran itself. Parts
    // appear on the page from top to bottom in the order of the calls.
    QWidget *w;
    QVBoxLayout *v;
    Stran(TfmQMT &okno, const char *name, const QString &title)
    {
        // The widget starts without a parent and is handed over by addPage at the end of the
        // constructor.
        w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        v = new QVBoxLayout(w);
        // An empty title still adds its label, which then shows no text.
        auto *t = new QLabel(title);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        v->addWidget(t);
        okno.addPage(w);
    }
    // One field takes two grid columns, the label in col * 2 and the edit in col * 2 + 1, so field
    // 2 has its label in column 4 and its edit in column 5. Edits are read-only unless `ro` is
    // false, as most of them are counters filled during a run.
    QLineEdit *polje(QGridLayout *g, int row, int col, const char *name, const QString &label, bool ro = true)
    {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(ro);
        // Without a label its cell stays empty and the edit keeps its place, so the fields of the
        // rows above and below still line up.
        if (!label.isEmpty())
            g->addWidget(new QLabel(label), row, col * 2);
        g->addWidget(e, row, col * 2 + 1);
        return e;
    }
    // With a title the grid sits in a framed box, without one directly on the page. Either way it
    // is attached before it is filled, so widgets added later get their parent from it.
    QGridLayout *mreza(const QString &title = QString())
    {
        auto *g = new QGridLayout;
        if (title.isEmpty()) {
            v->addLayout(g);
        } else {
            auto *box = new QGroupBox(title);
            box->setLayout(g);
            v->addWidget(box);
        }
        return g;
    }
    // The starting state is set before the caller can connect to the box, so it raises no toggled
    // signal that would write into the settings.
    QCheckBox *potrditev(const char *name, const QString &text, bool on = false)
    {
        auto *cb = new QCheckBox(text);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setChecked(on);
        v->addWidget(cb);
        return cb;
    }
    QPushButton *gumb(QHBoxLayout *h, const char *name, const QString &text)
    {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        h->addWidget(b);
        return b;
    }
    // The row is attached to the page while still empty. Buttons added afterwards through gumb
    // become children of the page widget.
    QHBoxLayout *vrsta()
    {
        auto *h = new QHBoxLayout;
        v->addLayout(h);
        return h;
    }
    // The memo takes the free height of the page through its stretch factor of 1, which is why
    // pages with a memo do not call konec.
    QPlainTextEdit *memo(const char *name)
    {
        auto *m = new QPlainTextEdit;
        m->setObjectName(QString::fromLatin1(name));
        // Without wrapping, one line of a list file is one line on the screen, however long it is.
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        v->addWidget(m, 1);
        return m;
    }
    // Fills the rest of the page with empty space so that the fields stay at the top. It has to be
    // the last part added, since anything after it would land at the bottom edge.
    void konec() { v->addStretch(1); }
};

// The menu item is looked up once, here, so the menu has to exist before the pages are installed.
// With `okno` as the context object, the connection ends together with the window.
void naMeni(TfmQMT &okno, const char *item, std::function<void()> f)
{
    // An item the menu does not have is skipped without a message, and its page is then not
    // reachable through this call.
    if (QAction *a = okno.menuItem(QString::fromLatin1(item)))
        QObject::connect(a, &QAction::triggered, &okno, std::move(f));
}

// Counter rows of the refresh pages: one grid row per table.
void stevci(Stran &s, QGridLayout *g, const QStringList &columns, const QList<QPair<QString, QString>> &rows)
{
    // Headings start in grid column 1, because column 0 holds the table names. Grid row 0 belongs
    // to the headings, so the tables start in row 1.
    for (int i = 0; i < columns.size(); ++i)
        g->addWidget(new QLabel(columns[i]), 0, i + 1);
    int r = 1;
    for (const auto &row : rows) {
        g->addWidget(new QLabel(row.first), r, 0);
        // The names are matched to the headings by position: in
        // "ed116Vseh,ed116N,ed116Popr,ed116Nap" the third name has index 2 and lands in grid
        // column 3, under the third heading. Nothing is trimmed, so a blank after a comma would
        // become part of the object name and the counter would not be found under its name.
        const QStringList names = row.second.split(QLatin1Char(','));
        for (int i = 0; i < names.size(); ++i) {
            auto *e = new QLineEdit;
            e->setObjectName(names[i]);
            e->setReadOnly(true);
            g->addWidget(e, r, i + 1);
        }
        ++r;
    }
    (void)s;
}

// "Shrani inicializacijo": a file that cannot be written is reported, never kept quiet.
void shraniInit(QmtContext &c, const QString &file, const QPlainTextEdit *init)
{
    // The editor's text is split at each line feed and empty lines are kept. An empty editor
    // therefore writes a list of one empty line, not an empty list.
    if (!saveTextLines(file, init->toPlainText().split(QLatin1Char('\n'))))
        c.ui.inform(QStringLiteral("Napaka pri pisanju v: ") + file);
}

// "Prekini": the running family stops at its next record.
auto ustavitev(QmtContext &c)
{
    // The click only sets a flag and returns; the procedure itself has to look at it. The context
    // is held by reference and must outlive the buttons that use this handler.
    return [&c] { c.st.pKonec = true; };
}

// Common code lists.
void namestiSkupneSifrante(TfmQMT &okno)
{
    // The handlers below keep this reference and run long after the function has returned, so the
    // context must live as long as the window.
    QmtContext &c = okno.context();
    NastavitveDruzin &n = nastavitveDruzin();
    const auto ustavi = ustavitev(c);
    Stran p(okno, "tabPripravaSKS", QStringLiteral("Priprava sistemskih skupnih šifrantov "));
    QGridLayout *g = p.mreza();
    p.polje(g, 0, 0, "edGlav", QStringLiteral("Glav šifrantov: "));
    p.polje(g, 1, 0, "edVred", QStringLiteral("Vrednosti:"));
    QLineEdit *filter = p.polje(g, 2, 0, "edFilterSKS", QStringLiteral("Filter:"), false);
    // The text is set before textChanged is connected, so filling the edit does not write back
    // into the settings.
    filter->setText(n.filterSKS);
    g->addWidget(new QLabel(QStringLiteral("primer:    Z%,P1%,G34")), 3, 1);
    // Each keystroke goes straight into the settings. There is no separate save step, and the
    // button below reads the filter from the settings, not from the edit.
    QObject::connect(filter, &QLineEdit::textChanged, [&n](const QString &t) { n.filterSKS = t; });
    QPushButton *bt = p.gumb(p.vrsta(), "btPripravaSKS", QStringLiteral("PripravaSKS"));
    p.konec();
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, bt, &n] {
        // The button is off during the run, so a click handled while the procedure is still
        // working cannot start the same prepare inside it.
        bt->setEnabled(false);
        varno(c, [&] { prepareCommonCodeLists(c, n.filterSKS); });
        bt->setEnabled(true);
    });
    naMeni(okno, "mmPripraviSKS", [&okno, w = p.w] { okno.showPage(w); });

    Stran o(okno, "tabOsveziSKS", QStringLiteral("Osveževanje skupnih šifrantov :"));
    QGridLayout *g0 = o.mreza();
    QLineEdit *pot = o.polje(g0, 0, 0, "edPotSKS", QStringLiteral("Pot:"));
    // This is the folder at the time the page is built. The menu handler sets it again each time
    // the page is opened.
    pot->setText(c.st.currSaveDir);
    QGridLayout *g1 = o.mreza(QStringLiteral("Glave šifrantov"));
    o.polje(g1, 0, 0, "edStGlSKS", QStringLiteral("Števec: "));
    o.polje(g1, 0, 1, "edInsGlSKS", QStringLiteral("Novih:"));
    o.polje(g1, 0, 2, "edUpdGlSKS", QStringLiteral("Popravkov"));
    o.polje(g1, 0, 3, "edErrGlSKS", QStringLiteral("Napak:"));
    QGridLayout *g2 = o.mreza(QStringLiteral("Vrednosti"));
    o.polje(g2, 0, 0, "edStVrSKS", QStringLiteral("Števec: "));
    o.polje(g2, 0, 1, "edInsVrSKS", QStringLiteral("Novih:"));
    o.polje(g2, 0, 2, "edUpdVrSKS", QStringLiteral("Popravkov"));
    o.polje(g2, 0, 3, "edErrVrSKS", QStringLiteral("Napak:"));
    // The tick starts from the current check-only setting but is not written back to it; the run
    // reads the box itself.
    QCheckBox *samo = o.potrditev("cbSKSsamoPreverjanje", QStringLiteral("samo pregled"), c.st.currSamoPreverjanje);
    QCheckBox *brez = o.potrditev("cbBrez", QStringLiteral("brez sporočil"));
    // Kept in the settings and not read from the box, because the registered SKS refresh uses the
    // same value.
    QObject::connect(brez, &QCheckBox::toggled, [&n](bool on) { n.brezSporocil = on; });
    QHBoxLayout *h = o.vrsta();
    QPushButton *bt2 = o.gumb(h, "btOsveziSKS", QStringLiteral("Osveži"));
    QObject::connect(o.gumb(h, "btSKSPrekini", QStringLiteral("Prekini")), &QPushButton::clicked, ustavi);
    o.konec();
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c, bt2, samo, &n, &okno] {
        bt2->setEnabled(false);
        varno(c, [&] { refreshCommonCodeLists(c, {samo->isChecked(), n.brezSporocil}); });
        bt2->setEnabled(true);
        // Reached after a failed run as well, since varno has by then shown the message and
        // returned.
        okno.showPage(okno.TabNull);
    });
    // The log parameters are set before the path is read, so the edit shows the save folder as it
    // stands after that call. The refresh button of this page does not set them again.
    naMeni(okno, "mmOsveziSKS", [&okno, &c, w = o.w, pot] {
        c.nastaviLogParam();
        pot->setText(c.st.currSaveDir);
        okno.showPage(w);
    });
}

// Forms.
void namestiObrazce(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    NastavitveDruzin &n = nastavitveDruzin();
    const auto ustavi = ustavitev(c);
    Stran p(okno, "tabPripravaObr", QStringLiteral("Priprava izpisnih obrazcev"));
    QGridLayout *g = p.mreza();
    // Three counters share one row and just the first has a label; the other two stand for the
    // tables named in their object names.
    p.polje(g, 0, 0, "ed900PrObr", QStringLiteral("Obrazcev:"));
    p.polje(g, 0, 1, "ed901PrObr", QString());
    p.polje(g, 0, 2, "ed902PrObr", QString());
    QLineEdit *filter = p.polje(g, 1, 0, "edFilterObr", QStringLiteral("Filter:"), false);
    filter->setText(n.filterObr);
    g->addWidget(new QLabel(QStringLiteral("40,41,42,43,44    ali % za VSE")), 2, 1);
    QObject::connect(filter, &QLineEdit::textChanged, [&n](const QString &t) { n.filterObr = t; });
    p.potrditev("cbUpdate", QStringLiteral("tudi update"));
    QPushButton *bt = p.gumb(p.vrsta(), "btPripraviObr", QStringLiteral("Priprava"));
    p.konec();
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, bt, &n] {
        bt->setEnabled(false);
        varno(c, [&] { prepareForms(c, n.filterObr); });
        bt->setEnabled(true);
    });
    naMeni(okno, "mmPripraviObrazci", [&okno, w = p.w] { okno.showPage(w); });

    Stran o(okno, "tabOsveziOBR", QStringLiteral("Osveževanje obrazcev"));
    QGridLayout *g0 = o.mreza();
    QLineEdit *pot = o.polje(g0, 0, 0, "edPotOBR", QStringLiteral("Pot:"));
    pot->setText(c.st.currSaveDir);
    // One box for each table, with object names made of a prefix and the table number: for 901
    // they are edIns901, edUp901, edErr901 and edSt901.
    for (const char *t : {"900", "901", "902"}) {
        QGridLayout *gt = o.mreza(QStringLiteral("tabela ") + QString::fromLatin1(t));
        const QString s = QString::fromLatin1(t);
        auto name = [&](const char *f) { return (QString::fromLatin1(f) + s).toLatin1(); };
        // The byte arrays are named so that constData() stays valid during the calls below. polje
        // makes its own QString from the text, so nothing points at them after the loop body.
        const QByteArray a = name("edIns"), b = name("edUp"), e = name("edErr"), st = name("edSt");
        o.polje(gt, 0, 0, a.constData(), QStringLiteral("Novih:"));
        o.polje(gt, 0, 1, b.constData(), QStringLiteral("Popravljenih:"));
        o.polje(gt, 0, 2, e.constData(), QStringLiteral("Napak:"));
        o.polje(gt, 0, 3, st.constData(), QStringLiteral("Števec:"));
    }
    QCheckBox *samo = o.potrditev("cbOBRsamoPreverjanje", QStringLiteral("samo preveri"), c.st.currSamoPreverjanje);
    QHBoxLayout *h = o.vrsta();
    QPushButton *bt2 = o.gumb(h, "btOsveziOBR", QStringLiteral("Osveži"));
    QObject::connect(o.gumb(h, "btPrekiniObr", QStringLiteral("Prekini")), &QPushButton::clicked, ustavi);
    o.konec();
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c, samo, &okno] {
        // Set at the click too, so a change made between opening the page and starting the run is
        // taken into account.
        c.nastaviLogParam();
        varno(c, [&] { refreshForms(c, samo->isChecked()); });
        okno.showPage(okno.TabNull);
    });
    naMeni(okno, "mmOsveziObr", [&okno, &c, w = o.w, pot] {
        c.nastaviLogParam();
        pot->setText(c.st.currSaveDir);
        okno.showPage(w);
    });
}

// Parameters.
void namestiParametre(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    NastavitveDruzin &n = nastavitveDruzin();
    const auto ustavi = ustavitev(c);
    Stran p(okno, "tabPripravaParametri", QStringLiteral("Priprava parametrov"));
    QGridLayout *g = p.mreza();
    p.polje(g, 0, 0, "ed007PrPar", QStringLiteral("Obrazcev:"));
    p.polje(g, 0, 1, "ed107PrPar", QString());
    p.polje(g, 0, 2, "ed207PrPar", QString());
    QLineEdit *f007 = p.polje(g, 1, 0, "edFilterPar", QStringLiteral("Filter (007):"), false);
    f007->setText(n.filter007);
    g->addWidget(new QLabel(QStringLiteral("% za VSE, ali  pa cel WHERE pogoj ")), 2, 1);
    // Both filters are passed to the prepare together, one for table 007 and the other for 107.
    // Table 207 has no filter edit of its own.
    QLineEdit *f107 = p.polje(g, 3, 0, "edFIlter107", QStringLiteral("Filter(107):"), false);
    f107->setText(n.filter107);
    QObject::connect(f007, &QLineEdit::textChanged, [&n](const QString &t) { n.filter007 = t; });
    QObject::connect(f107, &QLineEdit::textChanged, [&n](const QString &t) { n.filter107 = t; });
    QCheckBox *def = p.potrditev("cbSamoDef", QStringLiteral("Samo default podatki iz PR107PAR"));
    QObject::connect(def, &QCheckBox::toggled, [&n](bool on) { n.samoDefault = on; });
    QPushButton *bt = p.gumb(p.vrsta(), "btPripravaPar", QStringLiteral("Priprava"));
    p.konec();
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, bt, &n] {
        bt->setEnabled(false);
        varno(c, [&] { prepareParameters(c, {n.filter007, n.filter107, n.samoDefault}); });
        bt->setEnabled(true);
    });
    naMeni(okno, "mmPripraviParametri", [&okno, w = p.w] { okno.showPage(w); });

    Stran o(okno, "tabOsveziParametri", QStringLiteral("Osveževanje parametrov"));
    o.v->addWidget(new QLabel(QStringLiteral("osvezi parametre")));
    for (const char *t : {"007", "107", "207"}) {
        const QString s = QString::fromLatin1(t);
        // The box title is chosen by the number: 007 gives KA007PAR, 107 gives PR107PAR, and what
        // remains, here 207, gives PR207EXT. A fourth number in the loop would need its own case,
        // or it would take the last title.
        QGridLayout *gt = o.mreza(s == QLatin1String("007")   ? QStringLiteral("KA007PAR")
                                  : s == QLatin1String("107") ? QStringLiteral("PR107PAR")
                                                              : QStringLiteral("PR207EXT"));
        const QByteArray a = ("edIns" + s).toLatin1(), e = ("edErr" + s).toLatin1(), st = ("edSt" + s).toLatin1();
        o.polje(gt, 0, 0, a.constData(), QStringLiteral("Novih:"));
        o.polje(gt, 0, 1, e.constData(), QStringLiteral("Napak:"));
        o.polje(gt, 0, 2, st.constData(), QStringLiteral("Števec:"));
    }
    // Starts unticked on each build, whereas the pages of the code lists and the forms start from
    // the current check-only setting.
    QCheckBox *samo = o.potrditev("cbOsveziParametri", QStringLiteral("samo preveri"));
    QHBoxLayout *h = o.vrsta();
    QPushButton *bt2 = o.gumb(h, "btOsveziParam", QStringLiteral("Osveži"));
    QObject::connect(o.gumb(h, "btParPrekini", QStringLiteral("Prekini")), &QPushButton::clicked, ustavi);
    o.konec();
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c, bt2, samo, &okno] {
        c.nastaviLogParam();
        bt2->setEnabled(false);
        varno(c, [&] { osveziParametre(c, samo->isChecked()); });
        bt2->setEnabled(true);
        okno.showPage(okno.TabNull);
    });
    // Just shows the page; the log parameters are set when the run is started.
    naMeni(okno, "mmOsveziParametri", [&okno, w = o.w] { okno.showPage(w); });
}

// Analyses of medical data.
void namestiAnalize(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    NastavitveDruzin &n = nastavitveDruzin();
    const auto ustavi = ustavitev(c);
    Stran p(okno, "tabPrAnaMedHC", QStringLiteral("Priprava analiz medicinskih podatkov"));
    QGridLayout *g = p.mreza();
    QLineEdit *filter = p.polje(g, 0, 0, "edAHCFilter", QStringLiteral("Filter:"), false);
    filter->setText(n.filterAnaliz);
    g->addWidget(new QLabel(QStringLiteral("'POR','AND','BOD'    ali % za VSE")), 1, 1);
    QObject::connect(filter, &QLineEdit::textChanged, [&n](const QString &t) { n.filterAnaliz = t; });
    // The box starts from the settings and writes back to them, so both sides agree from the first
    // moment.
    QCheckBox *upd = p.potrditev("cbAHCUpdate", QStringLiteral("tudi update"), n.tudiUpdateAnaliz);
    QObject::connect(upd, &QCheckBox::toggled, [&n](bool on) { n.tudiUpdateAnaliz = on; });
    QGridLayout *g2 = p.mreza();
    p.polje(g2, 0, 0, "edAHC908", QStringLiteral("PR908CXR : "));
    p.polje(g2, 1, 0, "edAHCXML", QStringLiteral("I_XML_X03 :"));
    QPushButton *bt = p.gumb(p.vrsta(), "btAHCPriprava", QStringLiteral("Priprava"));
    p.konec();
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, bt, &n] {
        bt->setEnabled(false);
        varno(c, [&] { prepareMedicalAnalyses(c, {n.filterAnaliz, n.tudiUpdateAnaliz}); });
        bt->setEnabled(true);
    });
    naMeni(okno, "AnalizemedpodatkovPrip", [&okno, w = p.w] { okno.showPage(w); });

    Stran o(okno, "tabOsveziAnaMedHC", QStringLiteral("Osveževanje analiz medicinskih podatkov"));
    for (const char *t : {"908", "XML"}) {
        const QString s = QString::fromLatin1(t);
        QGridLayout *gt = o.mreza(s == QLatin1String("908") ? QStringLiteral("PR908CXR") : QStringLiteral("I_XML_X03"));
        // Here the table stands in the middle of the name, not at its end: for 908 the names are
        // ed908Novih, ed908Vseh, ed908Nap and ed908Popr.
        const QByteArray a = ("ed" + s + "Novih").toLatin1(), b = ("ed" + s + "Vseh").toLatin1(),
                         e = ("ed" + s + "Nap").toLatin1(), u = ("ed" + s + "Popr").toLatin1();
        o.polje(gt, 0, 0, a.constData(), QStringLiteral("Novih:"));
        o.polje(gt, 0, 1, b.constData(), QStringLiteral("Števec:"));
        o.polje(gt, 0, 2, e.constData(), QStringLiteral("Napak:"));
        o.polje(gt, 0, 3, u.constData(), QStringLiteral("Popr : "));
    }
    QCheckBox *samo = o.potrditev("cbAHCTest", QStringLiteral("samo preveri"));
    QHBoxLayout *h = o.vrsta();
    QPushButton *bt2 = o.gumb(h, "btAHCOsvezi", QStringLiteral("Osveži"));
    QObject::connect(o.gumb(h, "btAHCPrekini", QStringLiteral("Prekini")), &QPushButton::clicked, ustavi);
    o.konec();
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c, bt2, samo, &okno] {
        c.nastaviLogParam();
        bt2->setEnabled(false);
        varno(c, [&] { refreshMedicalAnalyses(c, samo->isChecked()); });
        bt2->setEnabled(true);
        okno.showPage(okno.TabNull);
    });
    naMeni(okno, "mmAnalizemedpodatkovOsv", [&okno, w = o.w] { okno.showPage(w); });
}

// Pallets.
void namestiPalete(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    Stran p(okno, "tabPrPalete", QString());
    p.v->addWidget(new QLabel(QStringLiteral("NASTAVITVE so v datoteki : XP_.PALET.STR")));
    QPlainTextEdit *init = p.memo("mePalInit");
    QHBoxLayout *h = p.vrsta();
    QPushButton *bt = p.gumb(h, "btPrPal", QStringLiteral("Pripravi"));
    QPushButton *shr = p.gumb(h, "btPrPalShr", QStringLiteral("Shrani inicializacijo"));
    // The prepare takes the text in the editor, saved or not. A registered PALETE prepare reads
    // the file instead, so edits reach it only once they are saved.
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, init] {
        varno(c, [&] { pripraviPalete(c, init->toPlainText().split(QLatin1Char('\n'))); });
    });
    QObject::connect(shr, &QPushButton::clicked, &okno, [&c, init] {
        shraniInit(c, paleteInitFile(c), init);
    });
    // The file is read each time the page is opened from the menu, which replaces edits that were
    // not saved.
    naMeni(okno, "mmPrPalete", [&okno, &c, init, w = p.w] {
        init->setPlainText(preberi(paleteInitFile(c)).join(QLatin1Char('\n')));
        okno.showPage(w);
    });

    Stran o(okno, "tabOsvPal", QString());
    QGridLayout *g = o.mreza();
    stevci(o, g, {QStringLiteral("vseh"), QStringLiteral("novih"), QStringLiteral("popravljenih"), QStringLiteral("napak")},
           {{QStringLiteral("PALETE"), QStringLiteral("edPalVseh,edPalN,edPalPopr,edPalNap")},
            {QStringLiteral("PO116NHC"), QStringLiteral("ed116Vseh,ed116N,ed116Popr,ed116Nap")},
            {QStringLiteral("STORITVE"), QStringLiteral("ed011Vseh,ed011N,ed011Popr,ed011Nap")}});
    QPushButton *bt2 = o.gumb(o.vrsta(), "btOsvPAL", QStringLiteral("Osveži"));
    o.konec();
    // The page stays in view after the run, so its counters can still be read.
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c] {
        c.nastaviLogParam();
        varno(c, [&] { osveziPalete(c); });
    });
    naMeni(okno, "mmOsveziPalete", [&okno, w = o.w] { okno.showPage(w); });
}

// Groups and activities.
void namestiGrupe(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    Stran p(okno, "tabPrGrupe", QString());
    p.v->addWidget(new QLabel(QStringLiteral("NASTAVITVE so v datoteki : XG_GRUPE.STR")));
    QPlainTextEdit *init = p.memo("meGrupInit");
    QHBoxLayout *h = p.vrsta();
    QPushButton *bt = p.gumb(h, "btPrGrupe", QStringLiteral("Pripravi"));
    QPushButton *shr = p.gumb(h, "btShrGrupeInit", QStringLiteral("Shrani inicializacijo"));
    // As with the pallets, the editor's text is used and not the file.
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, init] {
        varno(c, [&] { pripraviGrupe(c, init->toPlainText().split(QLatin1Char('\n'))); });
    });
    QObject::connect(shr, &QPushButton::clicked, &okno, [&c, init] {
        shraniInit(c, grupeInitFile(c), init);
    });
    naMeni(okno, "mmGrupeaktivnosti", [&okno, &c, init, w = p.w] {
        // The editor is filled only when the file exists. Without it the text already in the
        // editor stays, so a list typed but not yet saved survives opening the page again.
        if (QFileInfo::exists(grupeInitFile(c)))
            init->setPlainText(preberiInit(grupeInitFile(c)).join(QLatin1Char('\n')));
        okno.showPage(w);
    });

    Stran o(okno, "tabOsveziGrupe", QString());
    // The order of names in each list below must follow these four headings: all, new, corrected,
    // errors.
    stevci(o, o.mreza(), {QStringLiteral("vseh"), QStringLiteral("novih"), QStringLiteral("popravljenih"), QStringLiteral("napak")},
           {{QStringLiteral("GRUPE"), QStringLiteral("edGrupeVseh,edGrupeNovih,edGrupePopr,edGrupeNap")},
            {QStringLiteral("AKTIVNOSTI"), QStringLiteral("edAktVseh,edAktNovih,edAktPopr,edAktNap")},
            {QStringLiteral("PO061GRP"), QStringLiteral("ed061Vseh,ed061Novih,ed061Popr,ed061Nap")},
            {QStringLiteral("HC-ji"), QStringLiteral("ed055KVseh,ed055KNovih,ed055KPopr,ed055KNap")},
            {QStringLiteral("PO061SPG"), QStringLiteral("ed061SVseh,ed061SNovih,ed061SPopr,ed061SNap")},
            {QStringLiteral("PO065HC0"), QStringLiteral("ed065Vseh,ed065Novih,ed065Popr,ed065Nap")},
            {QStringLiteral("PO055SHC"), QStringLiteral("ed055SVseh,ed055SNovih,ed055SPopr,ed055SNap")},
            {QStringLiteral("KA062NHC"), QStringLiteral("ed062Vseh,ed062Novih,ed062Popr,ed062Nap")},
            {QStringLiteral("KA055LAB"), QStringLiteral("edLabVseh,edLabNovih,edLabPopr,edLabNap")},
            {QStringLiteral("KA062NHH"), QStringLiteral("edNhhVseh,edNhhNovih,edNhhPopr,edNhhNap")}});
    QPushButton *bt2 = o.gumb(o.vrsta(), "btOsveziGrupe", QStringLiteral("Osveži"));
    o.konec();
    // After the refresh the list file is read again into the editor of the prepare page, also when
    // the run failed. Text not saved there before the run is replaced.
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c, init] {
        c.nastaviLogParam();
        varno(c, [&] { osveziGrupe(c); });
        init->setPlainText(preberi(grupeInitFile(c)).join(QLatin1Char('\n')));
    });
    naMeni(okno, "mmOsveziGrupe", [&okno, w = o.w] { okno.showPage(w); });
}

// Groups 023.
void namestiGrupe023(TfmQMT &okno)
{
    QmtContext &c = okno.context();
    Stran p(okno, "tabPripr023", QString());
    p.v->addWidget(new QLabel(QStringLiteral("NASTAVITVE so v datoteki : XG_023.STR")));
    QPlainTextEdit *init = p.memo("meGrupInit023");
    QHBoxLayout *h = p.vrsta();
    QPushButton *bt = p.gumb(h, "btPripravi023", QStringLiteral("Pripravi"));
    QPushButton *shr = p.gumb(h, "btShrInit023", QStringLiteral("Shrani inicializacijo"));
    // The lines come from this page's own memo, which is separate from that of the groups page.
    QObject::connect(bt, &QPushButton::clicked, &okno, [&c, init] {
        varno(c, [&] { pripraviGrupe023(c, init->toPlainText().split(QLatin1Char('\n'))); });
    });
    // The page's own list file, never the groups init text.
    QObject::connect(shr, &QPushButton::clicked, &okno, [&c, init] {
        shraniInit(c, grupe023InitFile(c), init);
    });
    // Reads the file without asking first whether it exists, unlike the menu handler of the groups
    // page.
    naMeni(okno, "mmpriprGrupe0231", [&okno, &c, init, w = p.w] {
        init->setPlainText(preberi(grupe023InitFile(c)).join(QLatin1Char('\n')));
        okno.showPage(w);
    });

    Stran o(okno, "TabOsvezi023", QString());
    stevci(o, o.mreza(), {QStringLiteral("vseh"), QStringLiteral("novih"), QStringLiteral("popravljenih"), QStringLiteral("napak")},
           {{QStringLiteral("KA023GRP"), QStringLiteral("ed023Vseh,ed023Novih,ed023Popr,ed023Nap")},
            {QStringLiteral("PO011HC0"), QStringLiteral("edPo011Vseh,edPo011Novih,edPo011Popr,edPo011Nap")},
            {QStringLiteral("PO023GRP"), QStringLiteral("edPo023Vseh,edPo023Novih,edPo023Popr,edPo023Nap")}});
    QPushButton *bt2 = o.gumb(o.vrsta(), "btOsvezi023", QStringLiteral("Osveži"));
    o.konec();
    QObject::connect(bt2, &QPushButton::clicked, &okno, [&c] {
        c.nastaviLogParam();
        varno(c, [&] { osveziGrupe023(c); });
    });
    naMeni(okno, "mmGrupe023", [&okno, w = o.w] { okno.showPage(w); });
}

void namestiStrani(TfmQMT &okno)
{
    // Pages are added to the window in this order. The list compiles only while the functions
    // share one signature, so a new installer has to take the window alone and return nothing.
    for (auto *namesti : {namestiSkupneSifrante, namestiObrazce, namestiParametre, namestiAnalize, namestiPalete, namestiGrupe,
                          namestiGrupe023})
        namesti(okno);
}

} // namespace

void registerFixedFamilies()
{
    // Makes a second call harmless: the families and the page installer are registered once in the
    // life of the program.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The lambdas below hold this reference after the function returns, which is allowed because
    // it points at the static settings object.
    NastavitveDruzin &n = nastavitveDruzin();
    // A family is given as its key, its refresh and its prepare. The prepare gets the run as well
    // but leaves it unnamed, so a path in it has no effect there.
    registerQmtFamily({QStringLiteral("SKS"),
                       [&n](QmtContext &c, const QmtFamilyRun &r) {
                           // Comes before MapaSeta, so it works with the ordinary save folder and
                           // not with the folder of the set.
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotSKS");
                           // It must be a named variable: a temporary would put the folder back at
                           // once, before the refresh starts. Declared outside varno, it keeps the
                           // set's folder in force until a failure has been shown.
                           MapaSeta mapa(c, r);
                           // The first value is the check-only switch, fixed to false: a
                           // registered refresh writes, whatever the box on the page says.
                           varno(c, [&] { refreshCommonCodeLists(c, {false, n.brezSporocil}); });
                       },
                       [&n](QmtContext &c, const QmtFamilyRun &) { varno(c, [&] { prepareCommonCodeLists(c, n.filterSKS); }); }});
    registerQmtFamily({QStringLiteral("OBR"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { refreshForms(c, false); });
                       },
                       [&n](QmtContext &c, const QmtFamilyRun &) { varno(c, [&] { prepareForms(c, n.filterObr); }); }});
    registerQmtFamily({QStringLiteral("PARAM"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { osveziParametre(c, false); });
                       },
                       [&n](QmtContext &c, const QmtFamilyRun &) {
                           // Filters and the defaults switch are read when the run starts, not
                           // when the family is registered, so later changes on the page count.
                           varno(c, [&] { prepareParameters(c, {n.filter007, n.filter107, n.samoDefault}); });
                       }});
    // The last member is empty: this family has a refresh here but no registered prepare, which is
    // available from its page alone. GRUPE023 is set up the same way.
    registerQmtFamily({QStringLiteral("ANALIZEHC"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { refreshMedicalAnalyses(c, false); });
                       },
                       {}});
    registerQmtFamily({QStringLiteral("PALETE"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { osveziPalete(c); });
                       },
                       [](QmtContext &c, const QmtFamilyRun &) {
                           // There is no editor to take the lines from in a registered run, so
                           // they come from the saved list file.
                           varno(c, [&] { pripraviPalete(c, preberi(paleteInitFile(c))); });
                       }});
    registerQmtFamily({QStringLiteral("GRUPE"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { osveziGrupe(c); });
                       },
                       [](QmtContext &c, const QmtFamilyRun &) {
                           varno(c, [&] { pripraviGrupe(c, preberi(grupeInitFile(c))); });
                       }});
    registerQmtFamily({QStringLiteral("GRUPE023"),
                       [](QmtContext &c, const QmtFamilyRun &r) {
                           c.nastaviLogParam();
                           pokaziPot(c, r, "edPotOBR");
                           MapaSeta mapa(c, r);
                           varno(c, [&] { osveziGrupe023(c); });
                       },
                       {}});
    // Hands over the builder without calling it. The pages are made when it is called with a
    // window, so the families above are registered even before one exists.
    registerQmtPageInstaller(namestiStrani);
}

} // namespace vesk::qmt
