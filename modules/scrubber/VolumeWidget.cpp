/*
 * Builds the volume popup's form and runs the popup itself: a vertical slider from 0 to 100 over a
 * mute button, shown as a Qt::Popup window placed above its anchor widget. Every change to the
 * slider refreshes the mute button's tooltip and style sheet. Only the slider's valueChanged emits
 * volumeChanged, as a fraction of 1. While the popup is shown it filters the events of both itself
 * and the main window, so that window changes close it and arrow keys step the volume. Each hide
 * starts a timer that keeps parentCanShow false for a moment.
 */
#include "VolumeWidget.h"

#include "ScrubberResources.h"

#include <VApplication.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSlider>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// For this long after any hide, parentCanShow() stays false.
const int kReshowGuardMs = 300;
// The popup is 36 pixels wide and centred on the anchor.
const int kPopupHalfWidth = 18;
// The popup spans from 205 to 6 pixels above the anchor's top edge. It is therefore 200 pixels
// tall, with a 6-pixel gap.
const int kPopupTopAboveAnchor = 205;
const int kPopupBottomAboveAnchor = 6;
// One arrow key press or one stepVolume call moves the slider 10 of its 100 points.
const int kVolumeStep = 10;
const int kVolumeMaximum = 100;
} // namespace

void Ui_VolumeWidget::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("VolumeWidget"));
    widget->resize(122, 376);
    widget->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));

    gridLayout_2 = new QGridLayout(widget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);

    VolumeWidgetFrame = new QFrame(widget);
    VolumeWidgetFrame->setObjectName(QStringLiteral("VolumeWidgetFrame"));
    VolumeWidgetFrame->setFrameShape(QFrame::Box);
    VolumeWidgetFrame->setFrameShadow(QFrame::Plain);
    VolumeWidgetFrame->setLineWidth(1);

    gridLayout = new QGridLayout(VolumeWidgetFrame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(4);
    gridLayout->setContentsMargins(0, 4, 0, 4);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    // Expanding spacers on both sides centre the slider horizontally.
    horizontalLayout->addItem(new QSpacerItem(13, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    VolumeSlider = new QSlider(VolumeWidgetFrame);
    VolumeSlider->setObjectName(QStringLiteral("VolumeSlider"));
    VolumeSlider->setOrientation(Qt::Vertical);
    VolumeSlider->setInvertedAppearance(false);
    VolumeSlider->setInvertedControls(false);
    VolumeSlider->setTickPosition(QSlider::NoTicks);
    horizontalLayout->addWidget(VolumeSlider);
    horizontalLayout->addItem(new QSpacerItem(13, 13, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // The style's default side margins are kept; only the top and bottom margins become 7.
    const QMargins defaults = horizontalLayout_2->contentsMargins();
    horizontalLayout_2->setContentsMargins(defaults.left(), 7, defaults.right(), 7);
    horizontalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mMuteButton = new QToolButton(VolumeWidgetFrame);
    mMuteButton->setObjectName(QStringLiteral("mMuteButton"));
    mMuteButton->setAutoRaise(true);
    horizontalLayout_2->addWidget(mMuteButton);
    horizontalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);

    gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);
    gridLayout_2->addWidget(VolumeWidgetFrame, 0, 0, 1, 1);

    retranslateUi(widget);
    QMetaObject::connectSlotsByName(widget);
}

void Ui_VolumeWidget::retranslateUi(QWidget* widget)
{
    widget->setWindowTitle(QString());
    mMuteButton->setText(QString());
}

// Qt::Popup makes the widget its own top-level window, which closes on a click outside it. The
// parent is also kept as the anchor for placing it.
VolumeWidget::VolumeWidget(QWidget* parent) : QWidget(parent, Qt::Popup), mAnchorWidget(parent)
{
    mUi.setupUi(this);
    // Strong focus lets the popup receive the key presses that eventFilter handles.
    setFocusPolicy(Qt::StrongFocus);
    mUi.VolumeSlider->setRange(0, kVolumeMaximum);

    // Drags and setValue calls both reach onSliderValueChanged, but only when the value actually
    // changes.
    connect(mUi.VolumeSlider, SIGNAL(valueChanged(int)), this, SLOT(onSliderValueChanged(int)));
    connect(mUi.mMuteButton, SIGNAL(clicked()), this, SIGNAL(muteClicked()));
    // The popup filters its own events to react to Show, Hide and WindowDeactivate.
    installEventFilter(this);

    // Both style sheets are read once here; updateMuteButtonState switches between them.
    mMuteOnButtonStyleSheet = scrubberStyleSheet("muteOnButton.qss");
    mMuteOffButtonStyleSheet = scrubberStyleSheet("muteOffButton.qss");
    updateMuteButtonState();
}

VolumeWidget::~VolumeWidget()
{
    // Removes the filter from the main window if it is still watched. The QPointer turns this into
    // a no-op when that window is already gone.
    watchMainWidget(false);
}

float VolumeWidget::volume() const
{
    // The slider's 0 to 100 maps to 0.0 to 1.0, so a value of 35 gives 0.35.
    return static_cast<float>(mUi.VolumeSlider->value()) / 100.0f;
}

// Multiplying and then truncating drops the fraction: 0.47 becomes 47, and 0.999 becomes 99.
void VolumeWidget::setVolume(float value)
{
    // Bounded before the conversion: a value far outside 0 to 1 has no
    // integer slider position.
    setSliderValue(static_cast<int>(qBound(0.0f, value, 1.0f) * 100.0f));
}

void VolumeWidget::stepVolume(bool up)
{
    // The bound is applied in setSliderValue, so a step up from 95 gives 105, which is set as 100.
    setSliderValue(mUi.VolumeSlider->value() + (up ? kVolumeStep : -kVolumeStep));
}

void VolumeWidget::setSliderValue(int value)
{
    // setValue emits valueChanged only on a real change, so the button is refreshed explicitly for
    // the unchanged case too.
    mUi.VolumeSlider->setValue(qBound(0, value, kVolumeMaximum));
    updateMuteButtonState();
}

void VolumeWidget::updateMuteButtonState()
{
    QToolButton* button = mUi.mMuteButton;
    button->setStyleSheet(QString());
    // Any volume above 0 offers muting; only exactly 0 offers unmuting.
    if (mUi.VolumeSlider->value() > 0)
    {
        button->setToolTip(tr("Volume Mute"));
        button->setStyleSheet(mMuteOnButtonStyleSheet);
    }
    else
    {
        button->setToolTip(tr("Volume Unmute"));
        button->setStyleSheet(mMuteOffButtonStyleSheet);
    }
}

void VolumeWidget::onSliderValueChanged(int value)
{
    updateMuteButtonState();
    // Emitted for every change, including those from setVolume, stepVolume and the arrow keys.
    emit volumeChanged(static_cast<float>(value) / 100.0f);
}

void VolumeWidget::show()
{
    // frameGeometry is in the parent's coordinates, so it is mapped to global through the anchor's
    // parent. For an anchor without a parent it is already global.
    const QRect frame = mAnchorWidget->frameGeometry();
    QWidget* anchorParent = mAnchorWidget->parentWidget();
    const QPoint global = anchorParent ? anchorParent->mapToGlobal(frame.topLeft()) : frame.topLeft();
    // Example: an anchor at global (400, 700) that is 30 pixels wide gives half 15. The popup then
    // spans x 397 to 432 and y 495 to 694.
    const int half = frame.width() / 2;
    setGeometry(QRect(QPoint(global.x() + half - kPopupHalfWidth, global.y() - kPopupTopAboveAnchor),
                      QPoint(global.x() + half + kPopupHalfWidth - 1, global.y() - kPopupBottomAboveAnchor)));
    updateMuteButtonState();
    // Cleared on show, so the anchor cannot reopen the popup until the guard timer after the next
    // hide sets it again.
    mParentCanShow = false;
    setVisible(true);
}

void VolumeWidget::setVisible(bool visible)
{
    // hide() also reaches this override, so every hide restarts the guard.
    if (!visible)
        QTimer::singleShot(kReshowGuardMs, this, SLOT(parentCanShowTimerTimeout()));
    QWidget::setVisible(visible);
}

void VolumeWidget::parentCanShowTimerTimeout()
{
    mParentCanShow = true;
}

void VolumeWidget::watchMainWidget(bool watch)
{
    // Any earlier watch is dropped first, so the filter is never installed twice on the main
    // window.
    if (mWatchedMainWidget)
    {
        mWatchedMainWidget->removeEventFilter(this);
        mWatchedMainWidget = nullptr;
    }
    // With no mainWidget nothing is watched, and only the popup's own events close it.
    if (watch && mainWidget)
    {
        mWatchedMainWidget = mainWidget;
        mWatchedMainWidget->installEventFilter(this);
    }
}

bool VolumeWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A press, a move, a resize or a window-state change of the main window makes the placement
    // stale, so the popup hides. These events are not consumed.
    if (watched && watched == mWatchedMainWidget.data())
    {
        switch (type)
        {
        case QEvent::MouseButtonPress:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Close:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::NonClientAreaMouseButtonPress:
            hide();
            break;
        default:
            break;
        }
    }
    else if (watched == this)
    {
        // Losing activation closes the popup, while Show and Hide start and stop watching the main
        // window.
        if (type == QEvent::WindowDeactivate)
            hide();
        else if (type == QEvent::Show)
        {
            setAttribute(Qt::WA_MouseTracking, true);
            watchMainWidget(true);
        }
        else if (type == QEvent::Hide)
        {
            watchMainWidget(false);
            setAttribute(Qt::WA_MouseTracking, false);
            hide();
        }
    }

    // Keys are handled both for the popup and for the main window while it is watched.
    if (type == QEvent::KeyPress && (watched == this || (watched && watched == mWatchedMainWidget.data())))
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only Escape and Return are consumed; the arrow keys still reach their target.
        if (key == Qt::Key_Escape || key == Qt::Key_Return)
        {
            hide();
            return true;
        }
        // Up and Down step by 10 within 0 to 100, so 5 with Down becomes 0.
        if (key == Qt::Key_Up)
            setSliderValue(mUi.VolumeSlider->value() + kVolumeStep);
        else if (key == Qt::Key_Down)
            setSliderValue(mUi.VolumeSlider->value() - kVolumeStep);
    }
    // Every other event continues to its target.
    return false;
}
