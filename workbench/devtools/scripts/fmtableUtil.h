#pragma once
// "Tables-Utilities": record counts and last changes of one owner's tables,
// the whole-schema count, and the store of the last script version.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vesk {

class TfmtableUtil : public QWidget {
    Q_OBJECT
public:
    explicit TfmtableUtil(QWidget *parent = nullptr);

    // The last script version of the current alias and user (fmMain's state and "ZOVAROD.INI").
    static void ShraniLastVer(const QString &version);
    static QString GetLastVer();

    QTabWidget *pcTabUtil;
    QWidget *tabReccounts, *tabLastUpdates;
    QPlainTextEdit *meReccounts, *meLastUpdates;
    QLineEdit *edRecc, *edOwner, *edTable;
    QPushButton *btVseh, *btRefresh, *btExit;
    QString errNumber;

public slots:
    void btRefreshClick();
    void btVsehClick();
    void btExitClick();

private:
    void setLanguage();
};

} // namespace vesk
