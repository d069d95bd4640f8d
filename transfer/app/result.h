#pragma once
// "Spremembe": shows a result file.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vesk {

class TfmResult : public QDialog {
    Q_OBJECT
public:
    explicit TfmResult(QWidget *parent = nullptr);
    QPlainTextEdit *meResult;
    QPushButton *btIzhod;
    // Loads a result file (ANSI code page); false when it cannot be read.
    bool loadFile(const QString &fileName);

public slots:
    void btIzhodClick();
};

} // namespace vesk
