/*
 * Builds and drives a compact scrubber: a row of fixed height holding the slider in its small form
 * between two step buttons. Callers work in milliseconds, while the slider works in units from
 * mMinimum to mMaximum (0 to 10000 by default). ScrubberPosition converts between the two using
 * the total time, so the length has to be set before positions mean anything. Each slider signal
 * is re-emitted as this widget's own signal, with moved and changed points turned into
 * milliseconds. The constructor leaves every control disabled until setTotalTime receives a
 * positive length.
 */
#include "ScrubberWidgetSmall.h"

#include "ScrubberPosition.h"
#include "ScrubberResources.h"
#include "ScrubberSlider.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QToolButton>

namespace
{
// Both the frame and the slider are pinned to this height, so the row never grows or shrinks
// vertically.
const int kFormHeight = 41;
// This is Qt's largest widget size, so the width is unbounded while the height stays fixed.
const int kMaximumWidth = 16777215;

// Builds a flat 18 by 27 step button. It gets no icon here, and retranslateUi gives it only a
// tooltip and empty text.
QToolButton* stepButton(QFrame* frame, const char* name)
{
    QToolButton* button = new QToolButton(frame);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(18, 27);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    return button;
}
} // namespace

void Ui_ScrubberSliderSmall::setupUi(QFrame* frame)
{
    // A name the caller has already given is kept; only an unnamed frame gets the default.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("ScrubberSliderSmall"));
    frame->resize(493, kFormHeight);
    // An Ignored vertical policy together with equal minimum and maximum heights keeps the frame
    // 41 pixels tall, whatever the layout offers.
    frame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored));
    frame->setMinimumSize(0, kFormHeight);
    frame->setMaximumSize(kMaximumWidth, kFormHeight);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);

    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // No spacing or margins, so the step buttons touch the slider and the row fills the frame.
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    mPreviousStepSliderButton = stepButton(frame, "mPreviousStepSliderButton");
    horizontalLayout->addWidget(mPreviousStepSliderButton);
    mScrubberSlider = new ScrubberSlider(frame);
    mScrubberSlider->setObjectName(QStringLiteral("mScrubberSlider"));
    mScrubberSlider->setMinimumSize(0, kFormHeight);
    mScrubberSlider->setMaximumSize(kMaximumWidth, kFormHeight);
    mScrubberSlider->setSingleStep(0);
    mScrubberSlider->setPageStep(0);
    mScrubberSlider->setOrientation(Qt::Horizontal);
    horizontalLayout->addWidget(mScrubberSlider);
    mNextStepSliderButton = stepButton(frame, "mNextStepSliderButton");
    horizontalLayout->addWidget(mNextStepSliderButton);

    // Texts are set first. connectSlotsByName then links any slots of the frame named after its
    // children's signals.
    retranslateUi(frame);
    QMetaObject::connectSlotsByName(frame);
}

void Ui_ScrubberSliderSmall::retranslateUi(QFrame* frame)
{
    // The context matches the form's default object name, and translations are looked up under it.
    const char* context = "ScrubberSliderSmall";
    frame->setWindowTitle(QCoreApplication::translate(context, "Frame"));
    mPreviousStepSliderButton->setToolTip(QCoreApplication::translate(context, "Step backward"));
    mPreviousStepSliderButton->setText(QString());
    mNextStepSliderButton->setToolTip(QCoreApplication::translate(context, "Step forward"));
    mNextStepSliderButton->setText(QString());
}

ScrubberWidgetSmall::ScrubberWidgetSmall(QWidget* parent) : QFrame(parent)
{
    mwInitScrubberResources();
    setupUi(this);
    mScrubberSlider->setSmallForm();
    // mPreviousNextStepVisible starts false, so both step buttons begin hidden until
    // setPreviousNextStepVisible(true) is called.
    updatePreviousNextStepVisible();
    // The slider takes the default range held in mMinimum and mMaximum, which is 0 to 10000.
    mScrubberSlider->setMinimum(mMinimum);
    mScrubberSlider->setMaximum(mMaximum);
    mTotalTime = 0;
    // With no length yet, the slider and both buttons stay disabled; setTotalTime enables them
    // once the length is positive.
    mScrubberSlider->setEnabled(false);
    mNextStepSliderButton->setEnabled(false);
    mPreviousStepSliderButton->setEnabled(false);
    mScrubberSlider->setTotalTime(0);

    connect(mNextStepSliderButton, SIGNAL(clicked()), this, SLOT(nextStepButtonClicked()));
    connect(mPreviousStepSliderButton, SIGNAL(clicked()), this, SLOT(previousStepButtonClicked()));
    // These slider signals carry units. The slots below convert moved and changed points to
    // milliseconds before re-emitting them.
    connect(mScrubberSlider, SIGNAL(currentValueMovedSignal(int)), this, SLOT(currentPointMoved(int)));
    connect(mScrubberSlider, SIGNAL(currentValuePressedSignal()), this, SLOT(currentPointPressed()));
    connect(mScrubberSlider, SIGNAL(currentValueChangedSignal(int)), this, SLOT(currentPointChanged(int)));
    connect(mScrubberSlider, SIGNAL(currentValueReleasedSignal()), this, SLOT(currentPointReleased()));
}

void ScrubberWidgetSmall::setTotalTime(qint64 ms)
{
    mTotalTime = ms;
    // A length of zero or less disables all three controls.
    const bool enabled = ms > 0;
    mScrubberSlider->setEnabled(enabled);
    mNextStepSliderButton->setEnabled(enabled);
    mPreviousStepSliderButton->setEnabled(enabled);
    // The slider is given whole seconds, truncated: 90500 ms becomes 90.
    mScrubberSlider->setTotalTime(static_cast<int>(ms / 1000));
}

void ScrubberWidgetSmall::setCurrentValue(qint64 ms)
{
    // The conversion depends on mTotalTime and mMaximum, so changing either one moves where the
    // same millisecond value lands.
    mScrubberSlider->setCurrentPointValue(ScrubberPosition::msToUnits(ms, mTotalTime, mMaximum));
}

qint64 ScrubberWidgetSmall::currentValue() const
{
    // This is the inverse of setCurrentValue's conversion, with the same length and maximum.
    return ScrubberPosition::unitsToMs(mScrubberSlider->currentPointValue(), mTotalTime, mMaximum);
}

void ScrubberWidgetSmall::setPreviousNextStepVisible(bool visible)
{
    mPreviousNextStepVisible = visible;
    // The change applies at once, not only at the next construction.
    updatePreviousNextStepVisible();
}

void ScrubberWidgetSmall::updatePreviousNextStepVisible()
{
    mPreviousStepSliderButton->setVisible(mPreviousNextStepVisible);
    mNextStepSliderButton->setVisible(mPreviousNextStepVisible);
}

void ScrubberWidgetSmall::setMinimum(int minimum)
{
    mMinimum = minimum;
    // Only mMaximum enters the millisecond conversions; mMinimum is stored and passed on to the
    // slider.
    mScrubberSlider->setMinimum(minimum);
}

void ScrubberWidgetSmall::setMaximum(int maximum)
{
    mMaximum = maximum;
    // Every later conversion to or from milliseconds uses the new maximum.
    mScrubberSlider->setMaximum(maximum);
}

void ScrubberWidgetSmall::setRange(int minimum, int maximum)
{
    mMinimum = minimum;
    mMaximum = maximum;
    // Both bounds are stored together and given to the slider in one call.
    mScrubberSlider->setRange(minimum, maximum);
}

void ScrubberWidgetSmall::nextStepButtonClicked()
{
    // Steps forward from the current millisecond position, passing 0 and the length as bounds. The
    // result goes back through setCurrentValue and is converted to units again.
    setCurrentValue(ScrubberPosition::stepForward(currentValue(), 0, mTotalTime));
}

void ScrubberWidgetSmall::previousStepButtonClicked()
{
    // Going back, only the lower bound 0 is passed.
    setCurrentValue(ScrubberPosition::stepBack(currentValue(), 0));
}

void ScrubberWidgetSmall::currentPointPressed()
{
    emit currentPointPressedSignal();
}

void ScrubberWidgetSmall::currentPointMoved(int point)
{
    // point is in slider units and is converted with the current length and maximum.
    emit currentPointMovedSignal(ScrubberPosition::unitsToMs(point, mTotalTime, mMaximum));
}

void ScrubberWidgetSmall::currentPointReleased()
{
    emit currentPointReleasedSignal();
}

void ScrubberWidgetSmall::currentPointChanged(int point)
{
    // Converted the same way as a moved point.
    emit currentPointChangedSignal(ScrubberPosition::unitsToMs(point, mTotalTime, mMaximum));
}
