#pragma once
// "Disabled Triggers": the disabled (or enabled) triggers of an owner with
// their bodies; switches the current one or, with "All", every listed one.
// Escape closes the window and switches nothing. Hidden when closed.
#include "admin/structure/dictionary.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;

namespace vesk {

class TThemedDBGrid;

class TfmDisTrigg : public QWidget {
    Q_OBJECT
public:
    explicit TfmDisTrigg(QWidget *parent = nullptr);

    QLineEdit *edOwner;
    QRadioButton *rbDisabled, *rbEnabled;
    QCheckBox *cbShowMemo, *cbAll;
    QPushButton *btRefresh, *btEnable, *btDisable, *btEnd;
    TThemedDBGrid *DBGrid;
    QPlainTextEdit *DBMemo;
    std::vector<admin::TriggerInfo> quTrigg;  // the triggers listed

public slots:
    void btRefreshClick();
    void btEnableClick();
    void btDisableClick();
    void cbShowMemoClick();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setLanguage();
    void switchTriggers(const QString &word);
    void showBody();

    QStandardItemModel *model_;
};

} // namespace vesk
