#include "devtools/worksheet/worksheetGenerators.h"
#include "devtools/worksheet/handlerGuard.h"

#include "common/IDialogs.h"
#include "common/qtext.h"
#include "db/dataset.h"
#include "db/oracle.h"
#include "devtools/worksheet/fmWorkSheet.h"
#include "devtools/worksheet/generators.h"
#include "devtools/worksheet/partText.h"
#include "devtools/worksheet/worksheetModel.h"
#include "shell/defaultButton.h"
#include "shell/queryBind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk::devtools {

namespace {

QLineEdit *upperEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    return e;
}

QString cell(const QTableWidget *g, int row, int col)
{
    const QTableWidgetItem *i = g->item(row, col);
    return i ? i->text() : QString();
}

} // namespace

TWorksheetGenerators::TWorksheetGenerators(TfmWorkSheet &ws, QMenu *menu) : QObject(&ws), ws_(ws)
{
    buildProcFunc();
    buildTabela();
    ws.pcResp->addWidget(tabProcFunc);
    ws.pcResp->addWidget(tabTabela);
    nizErrStr = langText(ws.fm.currLanguage, "String is not DELPHI Query like string", "Niz ni tipa DELPHI SQL !");
    menu->addAction(QStringLiteral("Func/Proc/Package parameters"), this, guard(this, &TWorksheetGenerators::ExecuteFunction1Click));
    menu->addAction(QStringLiteral("Prepare Select Statement"), this, guard(this, &TWorksheetGenerators::PrepareSelectStatement1Click));
    menu->addAction(QStringLiteral("CovertDelphiString"), this, guard(this, &TWorksheetGenerators::CovertDelphiString1Click));
}

void TWorksheetGenerators::buildProcFunc()
{
    const bool slo = isSlovene(ws_.fm.currLanguage);
    tabProcFunc = new QWidget;
    tabProcFunc->setObjectName(QStringLiteral("tabProcFunc"));
    auto *v = new QVBoxLayout(tabProcFunc);
    auto *row = new QHBoxLayout;
    edUser = upperEdit(tabProcFunc, "edUser");
    edFilter = upperEdit(tabProcFunc, "edFilter");
    btRefresh = new QPushButton(slo ? QStringLiteral("&Osveži") : QStringLiteral("&Refresh"), tabProcFunc);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btInsert = new QPushButton(slo ? QStringLiteral("&Pripravi stavek") : QStringLiteral("&Prepare Statement"), tabProcFunc);
    btInsert->setObjectName(QStringLiteral("btInsert"));
    row->addWidget(edUser);
    row->addWidget(edFilter);
    row->addWidget(btRefresh);
    row->addWidget(btInsert);
    v->addLayout(row);
    auto *body = new QHBoxLayout;
    tvSQL = new QTreeWidget(tabProcFunc);
    tvSQL->setObjectName(QStringLiteral("tvSQL"));
    tvSQL->setHeaderHidden(true);
    tnProc = new QTreeWidgetItem(tvSQL, {QStringLiteral("PROCEDURE")});
    tnFunc = new QTreeWidgetItem(tvSQL, {QStringLiteral("FUNCTION")});
    tnPck = new QTreeWidgetItem(tvSQL, {QStringLiteral("PACKAGE")});
    sgParams = new QTableWidget(0, 4, tabProcFunc);
    sgParams->setObjectName(QStringLiteral("sgParams"));
    sgParams->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Data_Type"), QStringLiteral("In/Out"),
                                         QStringLiteral("Value")});
    sgParams->verticalHeader()->setVisible(false);
    sgParams->setVisible(false);
    body->addWidget(tvSQL, 1);
    body->addWidget(sgParams, 2);
    v->addLayout(body, 1);
    connect(btRefresh, &QPushButton::clicked, this, guard(this, &TWorksheetGenerators::btRefreshClick));
    connect(btInsert, &QPushButton::clicked, this, guard(this, &TWorksheetGenerators::btInsertClick));
    connect(tvSQL, &QTreeWidget::itemClicked, this, guard(this, &TWorksheetGenerators::tvSQLClick));
    // Leaving the owner refreshes; Enter in it is the default button's, or the tree would be read twice.
    connect(edUser, &QLineEdit::editingFinished, this, guard(this, [this] {
        if (!edUser->hasFocus())
            btRefreshClick();
    }));
    // Enter in the filters refreshes while this page is shown (the button is hidden with it).
    setDefaultButton(&ws_, btRefresh);
}

void TWorksheetGenerators::buildTabela()
{
    const bool slo = isSlovene(ws_.fm.currLanguage);
    tabTabela = new QWidget;
    tabTabela->setObjectName(QStringLiteral("tabTabela"));
    auto *v = new QVBoxLayout(tabTabela);
    auto *row = new QHBoxLayout;
    edUserTabela = upperEdit(tabTabela, "edUserTabela");
    edUserTabela->setText(ws_.fm.currOwner.toUpper());
    edFilterTabela = upperEdit(tabTabela, "edFilterTabela");
    edFilterTabela->setText(QStringLiteral("%"));
    cbTabela = new QComboBox(tabTabela);
    cbTabela->setObjectName(QStringLiteral("cbTabela"));
    cbTabela->setMinimumWidth(200);
    cbTabela->installEventFilter(this);
    cbLive = new QCheckBox(QStringLiteral("Live query"), tabTabela);
    cbLive->setObjectName(QStringLiteral("cbLive"));
    cbLive->setChecked(true);
    btStavek = new QPushButton(slo ? QStringLiteral("Stavek") : QStringLiteral("Statement"), tabTabela);
    btStavek->setObjectName(QStringLiteral("btStavek"));
    for (QWidget *w : std::initializer_list<QWidget *>{edUserTabela, edFilterTabela, cbTabela, cbLive, btStavek})
        row->addWidget(w);
    v->addLayout(row);
    sgColumns = new QTableWidget(0, 9, tabTabela);
    sgColumns->setObjectName(QStringLiteral("sgColumns"));
    sgColumns->setHorizontalHeaderLabels({"Show", "Column name", "Type", "Len", "Prec", "Scale", "Null", "Default", "Filter"});
    sgColumns->verticalHeader()->setVisible(false);
    sgColumns->setVisible(false);
    v->addWidget(sgColumns, 1);
    connect(cbTabela, &QComboBox::currentTextChanged, this, guard(this, &TWorksheetGenerators::cbTabelaChange));
    connect(btStavek, &QPushButton::clicked, this, guard(this, &TWorksheetGenerators::btStavekClick));
    connect(sgColumns, &QTableWidget::cellClicked, this, guard(this, [this](int r, int c) {
        if (c != 0)
            return;
        auto *i = sgColumns->item(r, 0);
        if (i)
            i->setText(i->text() == QLatin1String(" ") ? QStringLiteral("+") : QStringLiteral(" "));
    }));
}

void TWorksheetGenerators::ExecuteFunction1Click()
{
    if (firstTimeFunc) {
        firstTimeFunc = false;
        edUser->setText(ws_.fm.currOwner.toUpper());
        btRefreshClick();
    }
    ws_.pcResp->setCurrentWidget(tabProcFunc);
}

void TWorksheetGenerators::PrepareSelectStatement1Click() { ws_.pcResp->setCurrentWidget(tabTabela); }

void TWorksheetGenerators::btRefreshClick()
{
    for (QTreeWidgetItem *root : {tnProc, tnFunc, tnPck})
        qDeleteAll(root->takeChildren());
    try {
        db::TOracleQuery q(ws_.currDataBase);
        q.SQL = QStringLiteral("select owner,object_type,object_name,timestamp from all_objects\n"
                               "where owner like :upor  and object_name like :objekt and\n"
                               "object_type in ('PROCEDURE','FUNCTION')\norder by object_type,object_name");
        bindString(q, QStringLiteral("upor"), edUser->text() + QLatin1Char('%'));
        bindString(q, QStringLiteral("objekt"), edFilter->text() + QLatin1Char('%'));
        q.Execute();
        for (; !q.Eof(); q.Next())
            new QTreeWidgetItem(q.FieldAsString(1) == QLatin1String("FUNCTION") ? tnFunc : tnProc,
                                {q.FieldAsString(0).toLower() + QLatin1Char('.') + q.FieldAsString(2)});
        q.SQL = QStringLiteral("select owner,package_name,object_name from all_arguments\n"
                               "where package_name is not null and\nowner like :upor  and object_name like :objekt\n"
                               "group by owner,package_name,object_name\norder by owner,package_name,object_name");
        q.Execute();
        QTreeWidgetItem *pkg = nullptr;
        QString last;
        for (; !q.Eof(); q.Next()) {
            const QString key = q.FieldAsString(0).toLower() + QLatin1Char('.') + q.FieldAsString(1).toUpper();
            if (!pkg || key != last)
                pkg = new QTreeWidgetItem(tnPck, {key});
            last = key;
            new QTreeWidgetItem(pkg, {q.FieldAsString(2)});
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, ws_.fm.currLanguage);
    }
}

void TWorksheetGenerators::tvSQLClick()
{
    QTreeWidgetItem *node = tvSQL->currentItem();
    if (!node || !node->parent())
        return;
    QString owner, object, pack;
    if (node->parent()->parent()) {  // a package member
        object = node->text(0).toUpper();
        owner = node->parent()->text(0).section(QLatin1Char('.'), 0, 0);
        pack = node->parent()->text(0).section(QLatin1Char('.'), 1);
    } else {
        const QString t = node->text(0).toUpper();
        owner = t.section(QLatin1Char('.'), 0, 0);
        object = t.contains(QLatin1Char('.')) ? t.section(QLatin1Char('.'), 1) : QString();
        pack = QStringLiteral("A");
    }
    sgParams->setRowCount(0);
    if (object.isEmpty()) {
        sgParams->setVisible(false);
        return;
    }
    try {
        db::TOracleQuery q(ws_.currDataBase);
        // Level 0 only: the fields of a record argument are no arguments of the call.
        q.SQL = QStringLiteral("select argument_name,data_type,default_value,in_out,defaulted from all_arguments\n"
                               "where object_name=:objekt and owner=:upor and\n(:pack='A' or package_name=:pack)\n"
                               "and data_level=0\norder by position");
        bindString(q, QStringLiteral("upor"), owner.toUpper());
        bindString(q, QStringLiteral("objekt"), object);
        bindString(q, QStringLiteral("pack"), pack.toUpper());
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            if (q.FieldAsString(0).isEmpty() && q.FieldAsString(3) == QLatin1String("IN"))
                continue;  // a procedure without arguments
            const int r = sgParams->rowCount();
            sgParams->insertRow(r);
            const QStringList values{q.FieldAsString(0), q.FieldAsString(1).toLower(), q.FieldAsString(3), QString()};
            const bool defaulted = q.FieldAsString(4) == QLatin1String("Y");
            for (int c = 0; c < 4; ++c) {
                auto *i = new QTableWidgetItem(values[c]);
                if (c < 3)
                    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
                sgParams->setItem(r, c, i);
            }
            sgParams->item(r, 0)->setData(Qt::UserRole, defaulted);
            if (defaulted)
                sgParams->item(r, 3)->setToolTip(langText(ws_.fm.currLanguage, "Left empty, the default applies",
                                                          "Prazno: velja privzeta vrednost"));
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, ws_.fm.currLanguage);
    }
    sgParams->setVisible(sgParams->rowCount() > 0);
}

void TWorksheetGenerators::btInsertClick()
{
    QTreeWidgetItem *node = tvSQL->currentItem();
    if (!node || !node->parent())
        return;
    const QString object = node->parent()->parent() ? node->parent()->text(0) + QLatin1Char('.') + node->text(0)
                                                    : node->text(0);
    std::vector<CallArgument> args;
    for (int r = 0; r < sgParams->rowCount(); ++r)
        args.push_back({cell(sgParams, r, 0), cell(sgParams, r, 1), cell(sgParams, r, 2), cell(sgParams, r, 3),
                        sgParams->item(r, 0) && sgParams->item(r, 0)->data(Qt::UserRole).toBool()});
    ws_.setEditorText(QString());
    ws_.vstaviTekst(buildCallBlock(object, args, sgParams->isVisible(), ws_.fm.p_newLine));
}

void TWorksheetGenerators::cbTabelaEnter()
{
    const QString filter = edFilterTabela->text().toUpper();
    try {
        db::TOracleQuery q(ws_.currDataBase);
        q.SQL = QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES\nWHERE OWNER like :upor AND\n"
                               "TABLE_NAME like :tabela\norder by owner,table_name");
        bindString(q, QStringLiteral("upor"), edUserTabela->text().toUpper());
        bindString(q, QStringLiteral("tabela"), filter.isEmpty() ? QStringLiteral("%") : filter + QLatin1Char('%'));
        q.Execute();
        QStringList tables;
        for (; !q.Eof(); q.Next())
            tables << q.FieldAsString(1);
        const QString current = cbTabela->currentText();
        const QSignalBlocker block(cbTabela);
        cbTabela->clear();
        cbTabela->addItems(tables);
        cbTabela->setCurrentIndex(cbTabela->findText(current));
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, ws_.fm.currLanguage);
    }
}

void TWorksheetGenerators::cbTabelaChange()
{
    sgColumns->setRowCount(0);
    try {
        db::TOracleQuery q(ws_.currDataBase);
        q.SQL = QStringLiteral("SELECT *  FROM  ALL_TAB_COLUMNS\nWHERE OWNER=:upor AND\nTABLE_NAME= :tabela\norder by column_id");
        bindString(q, QStringLiteral("upor"), edUserTabela->text().toUpper());
        bindString(q, QStringLiteral("tabela"), cbTabela->currentText().toUpper());
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            const int r = sgColumns->rowCount();
            sgColumns->insertRow(r);
            const QStringList values{QStringLiteral(" "), q.FieldAsString(QStringLiteral("COLUMN_NAME")),
                                     q.FieldAsString(QStringLiteral("DATA_TYPE")), q.FieldAsString(QStringLiteral("DATA_LENGTH")),
                                     q.FieldAsString(QStringLiteral("DATA_PRECISION")), q.FieldAsString(QStringLiteral("DATA_SCALE")),
                                     q.FieldAsString(QStringLiteral("NULLABLE")), q.FieldAsString(QStringLiteral("DATA_DEFAULT")),
                                     QString()};
            for (int c = 0; c < 9; ++c) {
                auto *i = new QTableWidgetItem(values[c]);
                if (c < 8)
                    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
                sgColumns->setItem(r, c, i);
            }
        }
    } catch (const db::EOracleError &e) {
        ShowMsgBox(e.Message(), mtError, msgButtons({mbOK}), 0, ws_.fm.currLanguage);
    }
    sgColumns->setVisible(sgColumns->rowCount() > 0);
    sgColumns->resizeColumnsToContents();
}

void TWorksheetGenerators::btStavekClick()
{
    std::vector<QueryColumn> cols;
    for (int r = 0; r < sgColumns->rowCount(); ++r)
        cols.push_back({cell(sgColumns, r, 0) == QLatin1String("+"), cell(sgColumns, r, 1), cell(sgColumns, r, 2),
                        cell(sgColumns, r, 8)});
    const QStringList lines =
        buildSelect(edUserTabela->text().toUpper(), cbTabela->currentText().toUpper(), cols, cbLive->isChecked());
    ws_.setEditorText(lines.join(QLatin1Char('\n')));
}

void TWorksheetGenerators::CovertDelphiString1Click()
{
    QStringList lines;
    if (!convertDelphiString(ws_.editorText(), lines)) {
        ShowMsgBox(nizErrStr, mtError, msgButtons({mbOK}), 0, ws_.fm.currLanguage);
        return;
    }
    ws_.setEditorText(lines.join(QLatin1Char('\n')));
}

void TWorksheetGenerators::spConvertToAsciiClick()
{
    db::TOracleDataSet &d = *ws_.quDynWork;
    if (!d.Active())
        return;
    ws_.meRespSQL->appendPlainText(QStringLiteral(">>>"));
    d.First();
    QStringList titles;
    for (int i = 0; i < d.FieldCount(); ++i)
        titles << d.FieldName(i);
    std::vector<QStringList> rows;
    for (; !d.Eof(); d.Next()) {
        QStringList r;
        for (int i = 0; i < d.FieldCount(); ++i)
            r << d.FieldAsString(i);
        rows.push_back(r);
    }
    for (const QString &l : rowsAsText(titles, rows, ws_.fm.pretvoriDescriptor()))
        ws_.meRespSQL->appendPlainText(l);
    ws_.pcResp->setCurrentWidget(ws_.TabRespSQL);
}

bool TWorksheetGenerators::eventFilter(QObject *watched, QEvent *e)
{
    // Focus back from the combo's own list is no entry: refilling the list then would
    // drop the pick the list is about to apply.
    if (watched == cbTabela && e->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
        cbTabelaEnter();
    return QObject::eventFilter(watched, e);
}

} // namespace vesk::devtools
