#include "common/IDialogs.h"

#include "common/qtext.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <array>

namespace vesk {

namespace {

const std::array<MsgButtonInfo, kMsgDlgBtnCount> kButtons = {{
    {"Yes", "&Yes", "&Da", mrYes},
    {"No", "&No", "&Ne", mrNo},
    {"OK", "&OK", "&OK", mrOk},
    {"Cancel", "&Cancel", "&Prekliči", mrCancel},
    {"Abort", "&Abort", "Pre&kini", mrAbort},
    {"Retry", "&Repeat", "Po&novi", mrRetry},
    {"Ignore", "&Ignore", "Prez&ri", mrIgnore},
    {"All", "A&ll", "&Vse", mrAll},
    {"Help", "&Help", "Po&moč", mrNone},
    {"Popravi", "&Edit", "&Popravi", mrRetry},
}};

MsgBoxResponder &responder()
{
    static MsgBoxResponder r;
    return r;
}

int dlu(int units, int size, int base) { return (units * size + base / 2) / base; }

QStyle::StandardPixmap iconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

const MsgButtonInfo &msgButtonInfo(TMsgDlgBtn kind) { return kButtons[size_t(kind)]; }

QString msgButtonCaption(TMsgDlgBtn kind, const QString &currLanguage)
{
    return langText(currLanguage, kButtons[size_t(kind)].eng, kButtons[size_t(kind)].slo);
}

QList<TMsgDlgBtn> msgBoxButtonRow(TMsgDlgButtons buttons, const QList<TMsgDlgBtn> &order)
{
    if (order.size() > 1)
        return order;
    QList<TMsgDlgBtn> row;
    for (int k = 0; k < kMsgDlgBtnCount; ++k)
        if (hasButton(buttons, TMsgDlgBtn(k)))
            row << TMsgDlgBtn(k);
    return row;
}

int msgBoxDefaultButton(TMsgDlgButtons buttons, const QList<TMsgDlgBtn> &order)
{
    if (order.size() > 1)
        return order.front();
    for (TMsgDlgBtn k : {mbOK, mbYes, mbRetry})
        if (hasButton(buttons, k))
            return k;
    return -1;
}

int msgBoxCancelButton(TMsgDlgButtons buttons)
{
    for (TMsgDlgBtn k : {mbCancel, mbNo, mbIgnore, mbOK})
        if (hasButton(buttons, k))
            return k;
    return -1;
}

MsgBoxSettings &msgBoxSettings()
{
    static MsgBoxSettings s;
    return s;
}

void setMsgBoxResponder(MsgBoxResponder r) { responder() = std::move(r); }

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent) {}

void TMessageForm::keyPressEvent(QKeyEvent *event)
{
    // Escape answers only through the cancel button; without one it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancelButton)
            cancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TMessageForm *BuildMsgBoxForm(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons,
                              const QList<TMsgDlgBtn> &order, const QString &currLanguage, int defaultKind)
{
    auto *form = new TMessageForm;
    const QFontMetrics fm(form->font());
    const QRect extent = fm.boundingRect(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int cw = qMax(1, extent.width() / 52), ch = qMax(1, fm.height());
    const int hMargin = dlu(8, cw, 4), vMargin = dlu(8, ch, 8);
    const int hSpacing = dlu(10, cw, 4), vSpacing = dlu(10, ch, 8);
    const int buttonWidth = dlu(50, cw, 4), buttonHeight = dlu(14, ch, 8), buttonSpacing = dlu(4, cw, 4);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QRect textRect = fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0), Qt::TextWordWrap, msg);

    const bool withIcon = type != mtCustom;
    int iconTextWidth = textRect.width();
    int textHeight = textRect.height();
    if (withIcon) {
        iconTextWidth += 32 + hSpacing;
        textHeight = qMax(textHeight, 32);
    }
    const QList<TMsgDlgBtn> row = msgBoxButtonRow(buttons, order);
    const int count = int(row.size());
    const int buttonsWidth = count ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
    const int clientWidth = qMax(iconTextWidth, buttonsWidth) + 2 * hMargin;
    const int clientHeight = buttonHeight + textHeight + vSpacing + 2 * vMargin;
    form->resize(clientWidth, clientHeight);
    form->move(screenRect.center() - QPoint(clientWidth / 2, clientHeight / 2));

    const MsgBoxSettings &settings = msgBoxSettings();
    QString caption = settings.caption;
    if (caption.isEmpty())
        caption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    form->setWindowTitle(caption);

    if (withIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(hMargin, vMargin, 32, 32);
        image->setPixmap(form->style()->standardIcon(iconFor(type), nullptr, form).pixmap(32, 32));
    }
    auto *label = new QLabel(msg, form);
    label->setObjectName(QStringLiteral("Message"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(iconTextWidth + hMargin - textRect.width(), vMargin, textRect.width(), textRect.height());

    if (defaultKind < 0)
        defaultKind = msgBoxDefaultButton(buttons, order);
    const int cancelKind = msgBoxCancelButton(buttons);
    int x = (clientWidth - buttonsWidth) / 2;
    const int y = vMargin + textHeight + vSpacing;
    for (TMsgDlgBtn kind : row) {
        const MsgButtonInfo &info = msgButtonInfo(kind);
        auto *b = new QPushButton(msgButtonCaption(kind, currLanguage), form);
        b->setObjectName(QString::fromLatin1(info.name));
        b->setGeometry(x, y, buttonWidth, buttonHeight);
        b->setAutoDefault(false);
        x += buttonWidth + buttonSpacing;
        if (kind == defaultKind) {
            b->setDefault(true);
            b->setFocus();
        }
        if (kind == cancelKind && !form->cancelButton)
            form->cancelButton = b;
        const int result = info.modalResult;
        // The help button leaves the box open (there is no help file on this platform).
        if (result != mrNone)
            QObject::connect(b, &QPushButton::clicked, form, [form, result] { form->done(result); });
    }
    return form;
}

namespace {

int showBox(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx, int left, int top,
            int defaultKind, const QString &currLanguage)
{
    if (defaultKind < 0)
        defaultKind = msgBoxDefaultButton(buttons, {});
    if (responder())
        return responder()(MsgBoxRequest{msg, type, buttons, helpCtx, defaultKind, msgBoxCancelButton(buttons)});
    std::unique_ptr<TMessageForm> form(BuildMsgBoxForm(msg, type, buttons, {}, currLanguage, defaultKind));
    const MsgBoxSettings &settings = msgBoxSettings();
    if (settings.color.isValid()) {
        QPalette p = form->palette();
        p.setColor(QPalette::Window, settings.color);
        form->setPalette(p);
    }
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (settings.stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    form->setWindowFlags(flags);
    QPoint pos = form->pos();
    if (left >= 0)
        pos.setX(left);
    if (top >= 0)
        pos.setY(top);
    form->move(pos);
    return form->exec();
}

} // namespace

int ShowMsgBoxPos(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx, int left, int top,
                  const QString &currLanguage)
{
    return showBox(msg, type, buttons, helpCtx, left, top, -1, currLanguage);
}

int ShowMsgBoxDefault(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultKind,
                      const QString &currLanguage)
{
    return showBox(msg, type, buttons, 0, -1, -1, hasButton(buttons, defaultKind) ? int(defaultKind) : -1,
                   currLanguage);
}

int ShowMsgBox(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
               const QString &currLanguage)
{
    return ShowMsgBoxPos(msg, type, buttons, helpCtx, -1, -1, currLanguage);
}

int ShowPlatformMsgBox(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (responder())
        return responder()(MsgBoxRequest{msg, type, buttons, 0, msgBoxDefaultButton(buttons, {}), msgBoxCancelButton(buttons)});
    const QMessageBox::Icon icon = type == mtError         ? QMessageBox::Critical
                                   : type == mtWarning      ? QMessageBox::Warning
                                   : type == mtConfirmation ? QMessageBox::Question
                                   : type == mtInformation  ? QMessageBox::Information
                                                            : QMessageBox::NoIcon;
    const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kinds[] = {
        {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}, {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}};
    QMessageBox::StandardButtons standard;
    for (const auto &[kind, b] : kinds)
        if (hasButton(buttons, kind))
            standard |= b;
    if (!standard)
        standard = QMessageBox::Ok;
    QMessageBox box(icon, QApplication::applicationName(), msg, standard);
    const int pressed = box.exec();
    for (const auto &[kind, b] : kinds)
        if (pressed == b)
            return msgButtonInfo(kind).modalResult;
    return mrCancel;
}

} // namespace vesk
