#pragma once
// TfmMoreUsers ("Več uporabnikov-hosting"): the hosted installations of an
// instance: the register and its schema users, the application users and their
// rights, which installations ran which stored scripts, script deletion,
// invalid objects and their re-creation, and the repairs after an import.
#include "shell/hosting/hostingDb.h"

#include <QWidget>
#include <functional>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vesk::db {
class DataSetModel;
class TOracleDataSet;
}

namespace vesk {

class TfmMain;
class TThemedDBGrid;

class TfmMoreUsers : public QWidget {
    Q_OBJECT
public:
    explicit TfmMoreUsers(TfmMain &main, QWidget *parent = nullptr);
    ~TfmMoreUsers() override;

    // Opens the script executor on a stored script (wired by the program's entry file).
    static std::function<void(TfmMain &, const QString &scriptName)> odpriSkripto;

    std::unique_ptr<hosting::THosting> mu;   // the work on the database

    QTabWidget *pcMU;
    QWidget *tabSkripte, *TabErrors, *tabLogFile, *tabInvalid, *tabUsers, *TabUpor, *TabBrisiSkripte;
    // a dataset shown by grids
    struct Lista {
        std::unique_ptr<db::TOracleDataSet> ds;
        db::DataSetModel *model = nullptr;
    };
    Lista quInstal, quInst, quInstUpor, quPregled, quNapake, quSkripte, quErrorUpor, quErrors, quErrorsVrstice,
        quInvalid, quBrisaneSkripte;

    // tabSkripte
    QLineEdit *eddatumOD, *edSkripte;
    QComboBox *cbZap;
    QCheckBox *cbIzvedeno, *cbNapake, *cbNeizvedeno;
    QRadioButton *rbVse, *rbManjkajoce;
    QPushButton *btOsvezi;
    TThemedDBGrid *dbgInstall, *dbgNapake, *dbgSkripte;
    QPlainTextEdit *dbmNapaka, *dbmSkripta;
    // TabBrisiSkripte
    QLineEdit *edBrisiSkripteManjse, *edBrisiSkripteLike, *edBrisiSkripteOd;
    TThemedDBGrid *sbBrisaneSkripte;
    QPushButton *btPrikazSkriptZaBrisanje, *btBrisanjeSkript;
    // TabErrors
    TThemedDBGrid *DBGrid1, *DBGrid2, *DBGrid3;
    QPushButton *btErrorUporOsvezi, *btPrevediUpor;
    // tabInvalid
    TThemedDBGrid *dbgPrevedi, *DBGUserNapake;
    QPlainTextEdit *meProcedura;
    QToolButton *spInvalidTlvr, *spInvalidZentor;
    QLabel *laLastnik;
    QCheckBox *cbSamoInvalidni;
    QPushButton *btPrevediInvalide, *btInvalidRefresh;
    // tabLogFile
    TThemedDBGrid *dbgLog;
    QPlainTextEdit *meLogFile, *meTrigg;
    QLineEdit *edLogFile;
    QLabel *laUpor;
    QPushButton *Button1, *btIzvedi, *btPrevediSpecialneBloke, *btVeskEXS;
    // tabUsers
    TThemedDBGrid *dbUsers;
    QLineEdit *dbeUserIndex, *dbeUserName, *dbeFullName, *dbeInstance, *dbeTlvr, *DBEGesloTlvr, *dbeZentor,
        *DBEGesloZentor;
    QPushButton *btPrior, *btNext, *btInsert, *btPost, *btCancel, *btRefresh, *brBrisanje;
    // TabUpor
    TThemedDBGrid *dbgInst, *dbgUpor;
    QLineEdit *edInst, *edNovUporabnik;
    QPushButton *btUporInsert, *btUporDelete, *btRfsUpor, *BtPravice, *btPrepisi;
    QList<QPushButton *> konec;

    QString trenutniLastnik;
    QString trenStateUser = QStringLiteral("NONE");
    QString trenStaroGesloTlvr, trenStaroGesloZentor;
    int trenUserIndex = 0;

public slots:
    void pcMUChange();
    void osveziInstalacije();
    void izberiLastnika();
    // tabSkripte
    void btOsveziClick();
    void prikaziSkripteInstalacije();
    void rbManjkajoceClick();
    void dbgNapakeDblClick();
    // TabBrisiSkripte
    void btPrikazSkriptZaBrisanjeClick();
    void btBrisanjeSkriptClick();
    // TabErrors
    void btErrorUporOsveziClick();
    void osveziNapakeLastnika();
    void osveziVrsticeNapak();
    void btPrevediUporClick();
    // tabInvalid
    void DBGUserNapakeCellClick();
    void btPrevediInvalideClick();
    // tabLogFile
    void dbgLogCellClick();
    void Button1Click();
    void btIzvediClick();
    void btPrevediSpecialneBlokeClick();
    void btVeskEXSClick();
    // tabUsers
    void DBNavigator1Insert();
    void DBNavigator1Post();
    void DBNavigator1Cancel();
    void brBrisanjeClick();
    void prikaziVrstico();
    // TabUpor
    void btRfsUporClick();
    void dbgInstEnter();
    void DBNavigator2Insert();
    void DBNavigator2Delete();
    void BtPraviceClick();
    void btPrepisiClick();

private:
    void FormCreate();
    void buildUi();
    void konecButton(QWidget *p, QBoxLayout *bar);
    void buildScriptsPage();
    void buildErrorsPage();
    void buildLogFilePage();
    void buildInvalidPage();
    void buildInstallationsPage();
    void buildUsersPage();
    void buildDeleteScriptsPage();
    TThemedDBGrid *grid(Lista &l, const char *name, QWidget *parent);
    bool odpri(Lista &l, const QString &sql, const QList<std::pair<QString, QVariant>> &binds = {});
    std::optional<hosting::Instalacija> izbranaInstalacija() const;
    std::optional<hosting::Instalacija> vrsticaRegistra() const;
    hosting::Instalacija urejenaVrstica() const;
    QVariant datumOd() const;
    // The date the scripts overview was last listed for (NULL before).
    QVariant m_datumPregleda{QMetaType(QMetaType::QDateTime)};
    void napaka(const QString &text);
    // Runs a step of a slot (with the wait cursor when `wait`): a database or
    // other error is shown in the message box, never let out of the window.
    void varno(const std::function<void()> &step, bool wait = false);

    TfmMain &m_main;
    bool m_filling = false;
    bool m_urejanje = false;   // the shown register row is being edited
};

} // namespace vesk
