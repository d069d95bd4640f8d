#pragma once
// The blob viewer: one picture or text column of the worksheet's current
// result row, with a load button that replaces the value from a file.
#include <QDialog>
#include <QPersistentModelIndex>

class QAbstractItemModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace vesk::devtools {

class TfmGetPict : public QDialog {
    Q_OBJECT
public:
    explicit TfmGetPict(QWidget *parent = nullptr);

    QLabel *DBImage;
    QScrollArea *imageArea;
    QPlainTextEdit *DBMemo;
    QToolButton *LoadButton;
    QPushButton *btExit;
    bool pImage = true;
    bool popravljanje = false;
    QString nizErr;

    // Binds the window to a cell: a picture (blob) or a text (memo) column.
    void bind(QAbstractItemModel *model, const QModelIndex &cell, bool picture, bool editable);
    // Loads a file into the bound cell (the file dialog's choice); false when refused.
    bool loadFile(const QString &file);

public slots:
    void LoadButtonClick();

private:
    void showValue();
    QAbstractItemModel *m_model = nullptr;
    QPersistentModelIndex m_cell;
    QByteArray m_bytes;
};

} // namespace vesk::devtools
