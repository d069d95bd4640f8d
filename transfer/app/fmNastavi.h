#pragma once
// The structure editors: TfmNastavi writes ".str" files of general tables
// (keys, automatic number, master references), TfmNastMast ".mst" files of
// tables of a master/detail set. Both create the matching empty DBF.
#include "Dodatki.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace vesk {

class QmtContext;
class TXBase;

class TfmStructureEditor : public QDialog {
    Q_OBJECT
public:
    TfmStructureEditor(QmtContext &c, EditorKind kind, QWidget *parent);
    ~TfmStructureEditor() override;

    QTabWidget *pcNastavi;
    QWidget *tabNastavi, *tabPregled;
    QLineEdit *edStrFile;
    QToolButton *spOpenFile;
    QComboBox *cbUpor, *cbTabele;
    QTableWidget *sgCol;
    QPlainTextEdit *meKljuc = nullptr;   // general editor only
    QComboBox *cbAuto = nullptr;
    QPlainTextEdit *meAuto = nullptr;
    QLabel *laSekvenca = nullptr;
    QPushButton *btPripravi, *btIzhod1;
    QPlainTextEdit *meStr;
    QPushButton *btShrani, *btIzhod;

    QString trenUser, trenTabeleUser;
    QVector<tipDBFStruktura> prAStr;  // the DBF field list of the last "Pripravi"
    QStringList prMastStr;

    // The grid as rows, and back.
    QVector<StructureRow> rows() const;
    void setRows(const QVector<StructureRow> &rows);

    void cbUporExit();
    void cbTabeleEnter();
    void loadColumns();
    void sgColClick(int row, int column);
    void cbAutoChange();
    void cbAutoExit();
    void btPripraviClick();
    // Saves to `file` (empty: the dialog was cancelled); the DBF is made either way.
    void shrani(const QString &file);
    // Re-opens a saved structure file.
    void odpri(const QString &file);

public slots:
    void btShraniClick();
    void spOpenFileClick();
    void btIzhodClick();

protected:
    QmtContext &c_;
    EditorKind kind_;
    std::unique_ptr<TXBase> tmpDataSet;

private:
    void checkMasterField(const QString &name);
    QString filter() const;
};

class TfmNastavi : public TfmStructureEditor {
    Q_OBJECT
public:
    explicit TfmNastavi(QmtContext &c, QWidget *parent = nullptr);
};

class TfmNastMast : public TfmStructureEditor {
    Q_OBJECT
public:
    explicit TfmNastMast(QmtContext &c, QWidget *parent = nullptr);
};

} // namespace vesk
