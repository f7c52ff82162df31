/*
 * Hosts the inset content in a frameless window with a strip of controls: swap and close buttons,
 * their text labels, and a gripper for moving the window. A single event filter, installed on the
 * window, its main frame, both labels and the gripper, turns a release on a label into a click of
 * its button and drags the window while the gripper is held. The same filter restarts a 500 ms
 * timer when the mouse leaves and stops it when the mouse enters. Entering also shows the controls
 * frame, while the timeout only lays the window out again.
 */
#include "PlayerFloatingWindow.h"

#include "ui_PlayerFloatingWindow.h"

#include <VUiUtils.h>

#include <QEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace
{
// The interval of the timer that starts when the mouse leaves the window.
const int kAutoHideControlsMs = 500;
}

// The strip's pictures, which the application style sheet names.
static void initPlayerInsetResources()
{
    Q_INIT_RESOURCE(player_inset_resources);
}

PlayerFloatingWindow::PlayerFloatingWindow(QWidget* parent)
    : VWidget(parent, Qt::FramelessWindowHint), ui(new Ui::PlayerFloatingWindow)
{
    // The resources are registered before the form is built, so the pictures the style sheet names
    // can be found.
    initPlayerInsetResources();
    ui->setupUi(this);

    // The filter on the window itself is what sees Enter and Leave for the timer.
    installEventFilter(this);
    ui->mPlayerFloatingWndMainFrame->installEventFilter(this);
    ui->mPlayerFloatingWndCloseButtonLabel->installEventFilter(this);
    ui->mPlayerFloatingWndSwapButtonLabel->installEventFilter(this);
    ui->mPlayerFloatingWndMoveButton->installEventFilter(this);

    // Swap is passed on as a signal directly; close goes through onHideButtonClicked, which hides
    // the window first.
    connect(ui->mPlayerFloatingWndSwapButton, &QToolButton::clicked, this,
            &PlayerFloatingWindow::signalSwapButtonClicked);
    connect(ui->mPlayerFloatingWndCloseButton, &QToolButton::clicked, this,
            &PlayerFloatingWindow::onHideButtonClicked);

    // The timer repeats; its handler stops it on the first timeout.
    mHideTimer = new QTimer(this);
    mHideTimer->setInterval(kAutoHideControlsMs);
    connect(mHideTimer, &QTimer::timeout, this, &PlayerFloatingWindow::handleAutoHideControlsFrameTimer);
}

PlayerFloatingWindow::~PlayerFloatingWindow()
{
    delete ui;
}

void PlayerFloatingWindow::setMainWidget(QWidget* widget)
{
    VUiUtils::insertWidget(ui->mPlayerFloatingWndMainFrame, widget, 0);
}

void PlayerFloatingWindow::setSwapButtonText(bool video)
{
    QToolButton* button = ui->mPlayerFloatingWndSwapButton;
    if (video) {
        ui->mPlayerFloatingWndSwapButtonLabel->setText(tr("VIDEO INSET"));
        button->setObjectName(QStringLiteral("mPlayerFloatingWndSwapButtonVideo"));
    } else {
        ui->mPlayerFloatingWndSwapButtonLabel->setText(tr("MAP INSET"));
        button->setObjectName(QStringLiteral("mPlayerFloatingWndSwapButtonMap"));
    }
    // The style sheet picks the picture by object name.
    style()->unpolish(button);
    style()->polish(button);
    button->update();
}

void PlayerFloatingWindow::refreshWindow()
{
    adjustSize();
    update();
}

bool PlayerFloatingWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A release on a label clicks the matching button; the event is still passed on afterwards.
    if (type == QEvent::MouseButtonRelease) {
        if (watched == ui->mPlayerFloatingWndCloseButtonLabel)
            ui->mPlayerFloatingWndCloseButton->click();
        else if (watched == ui->mPlayerFloatingWndSwapButtonLabel)
            ui->mPlayerFloatingWndSwapButton->click();
    }

    if (watched == this) {
        if (type == QEvent::Leave) {
            mHideTimer->start();
        } else if (type == QEvent::Enter) {
            mHideTimer->stop();
            ui->mPlayerFloatingWndControlsFrame->show();
            adjustSize();
            update();
        }
    } else if (watched == ui->mPlayerFloatingWndMoveButton) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                mDragging = true;
                // The press stores the global cursor position as the drag's reference point.
                mPressPosition = mouse->globalPos();
            }
        } else if (type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mDragging && (mouse->buttons() & Qt::LeftButton)) {
                // The window moves by the cursor's step since the last event, then the reference
                // is reset. For example, a press at (100,100) followed by a move to (110,95)
                // shifts the window by (10,-5).
                move(pos() + (mouse->globalPos() - mPressPosition));
                mPressPosition = mouse->globalPos();
            }
        } else if (type == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                mDragging = false;
        }
    }

    // No event is consumed here; every event continues to the base filter.
    return VWidget::eventFilter(watched, event);
}

QWidget* PlayerFloatingWindow::controlsFrame() const
{
    return ui->mPlayerFloatingWndControlsFrame;
}

QWidget* PlayerFloatingWindow::gripper() const
{
    return ui->mPlayerFloatingWndMoveButton;
}

QWidget* PlayerFloatingWindow::swapButton() const
{
    return ui->mPlayerFloatingWndSwapButton;
}

QWidget* PlayerFloatingWindow::swapLabel() const
{
    return ui->mPlayerFloatingWndSwapButtonLabel;
}

QWidget* PlayerFloatingWindow::closeButton() const
{
    return ui->mPlayerFloatingWndCloseButton;
}

QWidget* PlayerFloatingWindow::closeLabel() const
{
    return ui->mPlayerFloatingWndCloseButtonLabel;
}

void PlayerFloatingWindow::onContentsChanged()
{
    // adjustSize runs on the next event-loop turn, after the change that triggered it has been
    // handled.
    QTimer::singleShot(0, this, &PlayerFloatingWindow::onTimerContentsChanged);
}

void PlayerFloatingWindow::onTimerContentsChanged()
{
    adjustSize();
}

void PlayerFloatingWindow::onHideButtonClicked()
{
    // Hidden before the signal goes out, so receivers already see the window hidden.
    hide();
    emit signalHideButtonClicked();
}

void PlayerFloatingWindow::handleAutoHideControlsFrameTimer()
{
    // The strip stays; the window only lays itself out again.
    mHideTimer->stop();
    adjustSize();
    update();
}
