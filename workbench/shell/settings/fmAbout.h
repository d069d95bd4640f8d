#pragma once
// TfmAbout: the static About window: version history, installation hints and
// the calling syntax, each a tree of fixed texts.
#include <QWidget>

class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace vesk {

class TfmAbout : public QWidget {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QTreeWidget *TreeView1, *twDesc, *twStart;
    QPushButton *btExit;

public slots:
    void btExitClick();
};

} // namespace vesk
