/*
 * Draws and drives a custom scrubber: a progress groove with a current-position handle and, in the
 * full form, a clip row above it. When a clip is selected or being edited, the row shows start and
 * end handles, a bar with both times and a draggable thumb. An event filter takes the widget's own
 * mouse events, decides which part is hit and emits the slider's pressed, moved, released and
 * valueChanged signals itself. The handler slots route each signal to the current, clip-start,
 * clip-end or clip-thumb path and emit the matching signal with a point scaled to the slider's
 * range. Layout rectangles are rebuilt from the widget size on resize, on a time change and on
 * each move.
 */
#include "ScrubberSlider.h"

#include "ScrubberResources.h"

#include <VStringUtils.h>

#include <QsLog.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace
{
// Height of the clip row above the groove of the full form.
const int kClipRowHeight = 22;
// Narrowest width of the clip bar; shorter clips get a bar this wide around
// their middle.
const int kMinimumClipBarWidth = 120;
// Hit rectangles reach this far beyond the pictures.
const int kHitMargin = 2;
// Pixel size of the start and end times written in the clip bar.
const int kClipTextPixelSize = 10;

// A picture missing from the bundle gives a null image with width and height 0, and the layout
// uses those sizes as they are.
QImage loadPicture(const char* name)
{
    QImage image;
    image.load(QStringLiteral(":/module_scrubber/images/") + QLatin1String(name));
    return image;
}

// A rectangle from two inclusive corners.
QRect corners(int left, int top, int right, int bottom)
{
    // Both corners are inclusive, so corners(0, 0, 9, 4) is 10 pixels wide and 5 tall.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

ScrubberSlider::ScrubberSlider(QWidget* parent) : QSlider(parent)
{
    // The bundle must be registered before any picture is read from it.
    mwInitScrubberResources();
    mSliderBackgroundImage = loadPicture("scrubberSliderBackground.png");
    mBackgroundLeftImage = loadPicture("scrubberBackground_left.png");
    mBackgroundMiddleImage = loadPicture("scrubberBackground_middle.png");
    mBackgroundRightImage = loadPicture("scrubberBackground_right.png");
    mProgressNormalImage = loadPicture("scrubberProgressNormal.png");
    mProgressVivazovImage = loadPicture("scrubberProgressVivazov.png");
    mCurrentHandleImage = loadPicture("playerhandle_current_black.png");
    mCurrentHandlePressedImage = loadPicture("playerhandle_current_green.png");
    mCurrentHandleSmallImage = loadPicture("playerhandle_current_black_sm.png");
    mClipHandleStartImage = loadPicture("scrubberhandle_start.png");
    mClipHandleHoverImage = loadPicture("scrubberhandle_hover.png");
    mClipHandleActiveImage = loadPicture("scrubberhandle_active.png");
    mClipEditThumbImage = loadPicture("scrubberClipEditThumb.png");
    mSmallBlackLeftImage = loadPicture("progressSmall_black_left.png");
    mSmallBlackMiddleImage = loadPicture("progressSmall_black_middle.png");
    mSmallBlackRightImage = loadPicture("progressSmall_black_right.png");
    mSmallGreenLeftImage = loadPicture("progressSmall_green_left.png");
    mSmallGreenMiddleImage = loadPicture("progressSmall_green_middle.png");
    mSmallGreenRightImage = loadPicture("progressSmall_green_right.png");
    // The clip handles start with the idle picture; setClipThumbImage swaps it on hover and on
    // press.
    mClipHandleImage = mClipHandleStartImage;

    // The groove starts half a handle plus mHandleMargin in from each side, so a handle centred on
    // either end of the groove stays inside the widget.
    mGrooveInset = mCurrentHandleImage.width() / 2 + mHandleMargin;
    mBackgroundHeight = mSliderBackgroundImage.height();
    // The size here may still be the default one; resizeEvent rebuilds the layout once the real
    // size is known.
    updateLayoutValues(QRect(QPoint(0, 0), size()));

    // The full form starts with the clip row, so the fixed height is the background picture's
    // height plus kClipRowHeight.
    mClipRowEnabled = true;
    applyHeight();

    // These connections carry the signals that eventFilter emits to the tracking handlers below.
    connect(this, SIGNAL(sliderPressed()), this, SLOT(handleSliderPressed()));
    connect(this, SIGNAL(sliderMoved(int)), this, SLOT(handleSliderMoved(int)));
    connect(this, SIGNAL(sliderReleased()), this, SLOT(handleSliderReleased()));
    connect(this, SIGNAL(valueChanged(int)), this, SLOT(handleSliderChanged(int)));

    setCursor(Qt::PointingHandCursor);
    // The slider filters its own events, so QSlider's own handling never sees a mouse move or a
    // left-button press or release.
    installEventFilter(this);
}

void ScrubberSlider::applyHeight()
{
    // Minimum and maximum height are both fixed to sizeHint, which follows mBackgroundHeight and
    // the clip row. The width stays as it is, because sizeHint reports the current width.
    const int height = sizeHint().height();
    setMinimumHeight(height);
    setMaximumHeight(height);
    resize(sizeHint());
}

void ScrubberSlider::setSmallForm()
{
    mSmallForm = true;
    if (mClipRowEnabled)
    {
        // The height still follows the full form's background picture.
        mClipRowEnabled = false;
        applyHeight();
    }
    // The inset now follows the small handle and the groove height follows the small bar. In the
    // small form, updateLayoutValues also lifts mGrooveBottom 2 pixels.
    mGrooveInset = mCurrentHandleSmallImage.width() / 2 + mHandleMargin;
    mBackgroundHeight = mSmallBlackMiddleImage.height();
    updateLayoutValues(QRect(QPoint(0, 0), size()));
    update();
}

void ScrubberSlider::setClippingEnabled(bool enabled)
{
    // Nothing happens when the state is unchanged; otherwise the fixed height grows or shrinks by
    // kClipRowHeight.
    if (enabled == mClipRowEnabled)
        return;
    mClipRowEnabled = enabled;
    applyHeight();
}

QSize ScrubberSlider::sizeHint() const
{
    return minimumSizeHint();
}

QSize ScrubberSlider::minimumSizeHint() const
{
    // The width is always the current width, so the hint never asks a layout for a different one.
    return QSize(width(), mBackgroundHeight + (mClipRowEnabled ? kClipRowHeight : 0));
}

void ScrubberSlider::setTotalTime(int seconds)
{
    // A new total puts the current position back to 0 and rebuilds both layouts. With a total of 0
    // or less, the clip layout is left as it was, because updateClipLayoutValues returns early.
    mTotalSeconds = seconds;
    mCurrentSeconds = 0;
    const QRect area(QPoint(0, 0), size());
    updateLayoutValues(area);
    updateClipLayoutValues(area);
}

void ScrubberSlider::setCurrentPointValue(int point)
{
    // A point in minimum()..maximum() is mapped into the groove's values and set as the slider's
    // value. When the value changes, valueChanged reaches handleSliderChanged, which emits
    // currentValueChangedSignal and ends any tracking. For example, groove values 6..94 and range
    // 100 give, for point 50, 6 + 88*50/100 = 50. With an empty range the value is the groove's
    // left end.
    const int range = maximum() - minimum();
    int value = mGrooveMinValue;
    if (range != 0)
        value += static_cast<int>(static_cast<float>(mGrooveMaxValue - mGrooveMinValue) * static_cast<float>(point) /
                                  static_cast<float>(range));
    setValue(value);
}

QRect ScrubberSlider::grooveRect() const
{
    return corners(mGrooveLeft, mGrooveTop, mGrooveRight, mGrooveBottom);
}

int ScrubberSlider::positionOfSeconds(float seconds) const
{
    // Seconds become a groove value and then an x over the full widget width. For example, groove
    // values 6..94, a total of 100 s and 50 s give the value 6 + 44 = 50, which is x = 100 on a
    // 200-pixel widget with range 0..100. With a total of 0 or less, every time lands on the
    // groove's left end.
    int offset = 0;
    if (mTotalSeconds > 0)
        offset = static_cast<int>(static_cast<float>(mGrooveMaxValue - mGrooveMinValue) * seconds /
                                  static_cast<float>(mTotalSeconds));
    return QStyle::sliderPositionFromValue(minimum(), maximum(), mGrooveMinValue + offset, width(), false);
}

// Clips ----------------------------------------------------------------------

void ScrubberSlider::applyStartRule(int seconds)
{
    // The start may equal the end, and -1 clears the start. A start past the end swaps the roles,
    // and a start-handle drag carries on as an end-handle drag, so the handle under the mouse
    // keeps following it. For example, with the end at 40, dragging the start to 45 gives start 40
    // and end 45.
    if (seconds == -1 || seconds <= mEditClipEnd)
    {
        mEditClipStart = seconds;
        return;
    }
    // Past the end: the old end becomes the start and the dragged handle the end.
    mEditClipStart = mEditClipEnd;
    mEditClipEnd = seconds;
    if (mTrackingClipStart)
    {
        mTrackingClipStart = false;
        mTrackingClipEnd = true;
    }
}

void ScrubberSlider::applyEndRule(int seconds)
{
    // The end must lie strictly after the start, and -1 clears it. An end at or before the start
    // makes the old start the end and the new value the start, and an end-handle drag turns into a
    // start-handle drag. An end dropped exactly on the start keeps a one-second clip: with start
    // 30, setting the end to 30 gives end 30 and start 29. At 0 the start stays 0, which gives a
    // clip of length 0.
    if (seconds == -1 || seconds > mEditClipStart)
    {
        mEditClipEnd = seconds;
        return;
    }
    const int oldStart = mEditClipStart;
    mEditClipEnd = oldStart;
    mEditClipStart = seconds == oldStart ? qMax(0, seconds - 1) : seconds;
    if (mTrackingClipEnd)
    {
        mTrackingClipEnd = false;
        mTrackingClipStart = true;
    }
}

void ScrubberSlider::clearSelectedFlags()
{
    for (SliderClipPoints& clip : mSliderClips)
        clip.selected = false;
}

void ScrubberSlider::setClipList(QList<SliderClipPoints>& clips)
{
    // The list is copied and any selected marks from the caller are dropped. Then the first clip
    // is selected, which moves the edit points to it and emits the start and end changed signals.
    // An empty list instead deselects, and both signals carry -1.
    mSliderClips = clips;
    clearSelectedFlags();
    setSelectedClip(0);
    repaint();
}

void ScrubberSlider::clearClipList()
{
    // Only the clip state is reset, with no repaint and no signal. The clip rectangles keep their
    // last values, but eventFilter starts no clip drag and paintFullScrubber draws no clip row
    // once nothing is selected or edited and the start is -1.
    mSliderClips.clear();
    mSelectedClipIndex = -1;
    mEditingClip = false;
    mEditClipStart = -1;
    mEditClipEnd = -1;
}

bool ScrubberSlider::setSelectedClip(int index)
{
    const QRect area(QPoint(0, 0), size());
    bool selected = false;
    // An index outside the list deselects: start and end become -1, both changed signals carry -1,
    // and the result is false.
    if (index >= 0 && index < mSliderClips.size())
    {
        const SliderClipPoints clip = mSliderClips.at(index);
        // The start goes in before the end, each through its ordering rule. The start handler
        // emits clipStartChangedSignal and the end handler clipEndChangedSignal, each with the
        // clip's own value.
        handleClipStartChanged(clip.start);
        handleClipEndChanged(clip.end);
        mSelectedClipIndex = index;
        selected = true;
    }
    else
    {
        handleClipStartChanged(-1);
        mEditClipEnd = -1;
        updateClipLayoutValues(area);
        emit clipEndChangedSignal(-1);
        mSelectedClipIndex = -1;
    }
    updateClipLayoutValues(area);
    return selected;
}

void ScrubberSlider::setEditClipPoints(int startSeconds, int endSeconds)
{
    // The start is set directly and the end through applyEndRule, so an end at or before the start
    // swaps the two.
    mEditClipStart = startSeconds;
    applyEndRule(endSeconds);
    // Only the first clip of the list with exactly these points is marked selected.
    // paintFullScrubber then skips that clip's own fill, and the edit span covers it.
    for (SliderClipPoints& clip : mSliderClips)
    {
        if (clip.start == mEditClipStart && clip.end == mEditClipEnd)
        {
            clip.selected = true;
            break;
        }
    }
    mEditingClip = true;
    // Either point at -1 ends editing and clears every selected mark.
    if (startSeconds == -1 || endSeconds == -1)
    {
        clearSelectedFlags();
        mEditingClip = false;
        repaint();
    }
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
    repaint();
}

void ScrubberSlider::doneEditingClipPoints()
{
    // The edit points stay, so their bar and handles still paint while the start is not -1. Only
    // the selected marks and the editing flag are cleared.
    clearSelectedFlags();
    mEditingClip = false;
    repaint();
}

void ScrubberSlider::setEditClipStartValue(int seconds)
{
    // The rule is applied with no relayout, repaint or signal; the next layout update shows the
    // result.
    applyStartRule(seconds);
}

void ScrubberSlider::setEditClipEndValue(int seconds)
{
    // The rule is applied with no relayout, repaint or signal, just as for the start.
    applyEndRule(seconds);
}

// Layout ---------------------------------------------------------------------

void ScrubberSlider::updateLayoutValues(const QRect& rect)
{
    // The groove fills the bottom rows of the widget, inset by mGrooveInset on each side. Its
    // ends, converted to slider values, become mGrooveMinValue and mGrooveMaxValue, the only
    // values the handle can take. For example, width 200, inset 12 and range 0..100 give left 12,
    // right 188, and the values 6 and 94.
    const int span = rect.width();
    mGrooveTop = rect.bottom() - mBackgroundHeight;
    mGrooveBottom = mSmallForm ? rect.bottom() - 2 : rect.bottom();
    mGrooveLeft = rect.left() + mGrooveInset;
    mGrooveRight = rect.right() + 1 - mGrooveInset;
    mGrooveMinValue = QStyle::sliderValueFromPosition(minimum(), maximum(), mGrooveLeft, span, false);
    mGrooveMaxValue = QStyle::sliderValueFromPosition(minimum(), maximum(), mGrooveRight, span, false);
    // A slider so narrow that both ends give one value has no scale: every
    // value then maps to the left end (constrainValueToSlider).
}

void ScrubberSlider::updateClipLayoutValues(const QRect& rect)
{
    // Without a total time nothing is placed, not even the current handle's rectangle, which keeps
    // its previous value.
    if (mTotalSeconds <= 0)
        return;

    // The current handle's hit rectangle has the size of the pressed picture and is centred on the
    // current time and on the background band.
    const QSize current = mCurrentHandlePressedImage.size();
    const int currentLeft = positionOfSeconds(mCurrentSeconds) - current.width() / 2;
    const int currentTop = rect.bottom() - mBackgroundHeight / 2 - current.height() / 2;
    mCurrentHandleRect =
        corners(currentLeft, currentTop, currentLeft + current.width(), currentTop + current.height());

    // With no selected clip and no edit in progress, the clip rectangles keep their last values.
    if (mSelectedClipIndex < 0 && !mEditingClip)
        return;

    const int w = mClipHandleImage.width();
    const int h = mClipHandleImage.height();
    const int startX = positionOfSeconds(static_cast<float>(mEditClipStart));
    const int endX = positionOfSeconds(static_cast<float>(mEditClipEnd));
    // The handles are centred on the clip's true times and vertically on the groove. For an odd
    // width, w - w/2 puts the extra pixel on the right.
    const int handleTop = mGrooveTop + (mGrooveBottom - mGrooveTop) / 2 - h / 2;
    mClipStartHandleRect = corners(startX - w / 2, handleTop, startX + w - w / 2, handleTop + h);
    mClipEndHandleRect = corners(endX - w / 2, handleTop, endX + w - w / 2, handleTop + h);

    // The bar and its texts spread to at least kMinimumClipBarWidth inside
    // the groove; the handles stay at the clip's true places.
    mClipStartX = startX;
    mClipEndX = endX;
    if (endX - startX < kMinimumClipBarWidth)
    {
        // For example, start x 100 and end x 140 give a middle offset of 20 and a bar from 60 to
        // 180.
        const int middle = (endX - startX) / 2;
        mClipStartX = startX + middle - kMinimumClipBarWidth / 2;
        mClipEndX = startX + middle + kMinimumClipBarWidth / 2;
    }
    // A bar that starts left of the groove is moved to begin at mGrooveLeft and made exactly
    // kMinimumClipBarWidth wide.
    if (mClipStartX < mGrooveLeft)
    {
        mClipStartX = mGrooveLeft;
        mClipEndX = mGrooveLeft + kMinimumClipBarWidth;
    }
    // If the bar still passes the right end, for instance in a groove narrower than the bar, this
    // right-end rule applies last.
    if (mClipEndX > mGrooveRight)
    {
        mClipEndX = mGrooveRight;
        mClipStartX = mGrooveRight - kMinimumClipBarWidth;
    }

    // The bar runs from the widget's top down to the groove's top, covering the clip row.
    mClipBarRect = corners(mClipStartX, rect.top(), mClipEndX, mGrooveTop);

    const int thumbWidth = mClipEditThumbImage.width();
    const int thumbHeight = mClipEditThumbImage.height();
    // The edit thumb is centred on the bar and vertically in the clip row. The start and end texts
    // fill the spaces left and right of it, 4 pixels in from the bar's ends.
    const int half = qMax(0, (mGrooveTop - rect.top()) / 2);
    const int thumbTop = half - thumbHeight / 2;
    const int thumbLeft = mClipStartX + (mClipEndX - mClipStartX) / 2 - thumbWidth / 2;
    mClipThumbRect = corners(thumbLeft, thumbTop, thumbLeft + thumbWidth - 1, thumbTop + thumbHeight + 1);
    mClipStartTextRect = corners(mClipStartX + 4, mClipThumbRect.top(), thumbLeft - 2, mClipThumbRect.bottom());
    mClipEndTextRect =
        corners(thumbLeft + thumbWidth + 1, mClipThumbRect.top(), mClipEndX - 4, mClipThumbRect.bottom());
}

int ScrubberSlider::constrainValueToSlider(int& value, int* point) const
{
    // The value is clamped in place to the groove's values, so the handle cannot leave the groove.
    value = qBound(mGrooveMinValue, value, mGrooveMaxValue);
    if (point)
    {
        // Divided before it is multiplied, so the groove's right end gives
        // exactly maximum() and a position at the length stays there.
        const int grooveValues = mGrooveMaxValue - mGrooveMinValue;
        int scaled = 0;
        // For example, groove 6..94 and range 0..100 give, for value 50, 44/88*100 = 50, and value
        // 94 gives exactly 100. A groove with a single value gives 0, which is then bounded to the
        // range.
        if (grooveValues != 0)
            scaled = static_cast<int>(static_cast<float>(value - mGrooveMinValue) / static_cast<float>(grooveValues) *
                                      static_cast<float>(maximum() - minimum()));
        *point = qBound(minimum(), scaled, maximum());
    }
    return value;
}

void ScrubberSlider::updateCurrentPoint(int value)
{
    // The groove is refreshed first, so the clamping uses the current size and range.
    updateLayoutValues(QRect(QPoint(0, 0), size()));
    // The clamped point is stored in mCurrentPointValue, which the handlers emit after this
    // returns.
    constrainValueToSlider(value, &mCurrentPointValue);

    // The clamped value is turned into seconds of the total. For example, groove 6..94, a total of
    // 100 s and value 50 give 50 s.
    const int grooveValues = mGrooveMaxValue - mGrooveMinValue;
    float seconds = 0;
    if (grooveValues != 0)
        seconds = static_cast<float>(value - mGrooveMinValue) / static_cast<float>(grooveValues) *
                  static_cast<float>(mTotalSeconds);

    // A start or end drag sets that point through its ordering rule, cut to whole seconds. A drag
    // of the current position only moves mCurrentSeconds, and it keeps the fraction.
    if (mTrackingClipStart)
        applyStartRule(static_cast<int>(seconds));
    else if (mTrackingClipEnd)
        applyEndRule(static_cast<int>(seconds));
    else if (mTrackingClipThumb)
    {
        // Both points move by the same distance; at an edge one of them stays,
        // so the clip gets shorter.
        float distance = 0;
        if (grooveValues != 0)
            distance = static_cast<float>(value - mThumbDragStartValue) / static_cast<float>(grooveValues) *
                       static_cast<float>(mTotalSeconds);
        const float start = static_cast<float>(mThumbDragClipStart) + distance;
        // For example, a clip 10..20 grabbed at value 30, with the mouse now at value 52, a groove
        // of 6..94 and a total of 100 s, moves by 22/88*100 = 25 s and becomes 35..45.
        if (start <= static_cast<float>(mTotalSeconds))
            mEditClipStart = static_cast<int>(start);
        if (mEditClipStart < 0)
            mEditClipStart = 0;
        const float end = static_cast<float>(mThumbDragClipEnd) + distance;
        if (end >= 0)
            mEditClipEnd = static_cast<int>(end);
        if (mEditClipEnd > mTotalSeconds)
            mEditClipEnd = mTotalSeconds;
    }
    else
        mCurrentSeconds = seconds;

    // The value is written back with signals blocked, so the clamping does not go back into
    // handleSliderChanged through valueChanged.
    const bool blocked = blockSignals(true);
    setValue(value);
    blockSignals(blocked);
}

bool ScrubberSlider::clipDragInProgress() const
{
    return mTrackingClipStart || mTrackingClipEnd || mTrackingClipThumb;
}

// mTrackingCurrent is set only in handleSliderPressed, and handleSliderChanged clears it together
// with the clip flags.
bool ScrubberSlider::anyDragInProgress() const
{
    return mTrackingCurrent || clipDragInProgress();
}

// Mouse ----------------------------------------------------------------------

void ScrubberSlider::setClipThumbImage(QEvent* event, bool onStart, bool onEnd)
{
    // The idle picture is shown off the handles and on a release. A press over a handle shows the
    // active picture. On a move, the handle shows active while it is being dragged and hover
    // otherwise. One picture serves both handles, so hovering one changes both.
    mClipHandleImage = mClipHandleStartImage;
    if (!onStart && !onEnd)
        return;
    if (event->type() == QEvent::MouseButtonPress)
        mClipHandleImage = mClipHandleActiveImage;
    else if (event->type() == QEvent::MouseMove)
    {
        const bool dragged = onStart ? mTrackingClipStart : mTrackingClipEnd;
        mClipHandleImage = dragged ? mClipHandleActiveImage : mClipHandleHoverImage;
    }
}

bool ScrubberSlider::eventFilter(QObject* watched, QEvent* event)
{
    // Only this widget's own mouse events are taken. Other events, and presses and releases of
    // other buttons, go on to QSlider.
    if (watched != this)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    QMouseEvent* mouse = static_cast<QMouseEvent*>(event);
    if (type != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
        return false;

    const bool horizontal = orientation() == Qt::Horizontal;
    const int position = horizontal ? mouse->pos().x() : mouse->pos().y();
    const int length = horizontal ? width() : height();
    // The mouse position becomes a slider value over the full widget length, then it is clamped to
    // the groove.
    int value = QStyle::sliderValueFromPosition(minimum(), maximum(), position, length, false);
    constrainValueToSlider(value, nullptr);

    const QPoint at = mouse->pos();
    const QMargins widen(kHitMargin, kHitMargin, kHitMargin, kHitMargin);
    // The current handle wins over the clip parts: when the mouse is on it, no clip part counts as
    // hit.
    const bool onCurrent = mCurrentHandleRect.marginsAdded(widen).contains(at);
    bool onStart = false;
    bool onEnd = false;
    bool onBar = false;
    if (!onCurrent)
    {
        onStart = mClipStartHandleRect.marginsAdded(widen).contains(at);
        onEnd = mClipEndHandleRect.marginsAdded(widen).contains(at);
        onBar = mClipBarRect.marginsAdded(widen).contains(at);
    }
    setClipThumbImage(event, onStart, onEnd);

    // A clip drag can start only when no drag is running, a clip is selected or being edited, and
    // the mouse is off the current handle. This check comes before the signals below, so the
    // tracking flag is already set when sliderPressed reaches handleSliderPressed.
    if (!anyDragInProgress() && (mSelectedClipIndex >= 0 || mEditingClip) && !onCurrent)
    {
        if (onStart)
        {
            QLOG_TRACE() << "clip start clicked";
            mTrackingClipStart = true;
        }
        else if (onEnd)
        {
            QLOG_TRACE() << "clip end clicked";
            mTrackingClipEnd = true;
        }
        else if (onBar)
        {
            // The thumb drag keeps the value and the clip at the press; updateCurrentPoint
            // measures each move from them.
            mThumbDragStartValue = value;
            mThumbDragClipStart = mEditClipStart;
            mThumbDragClipEnd = mEditClipEnd;
            mTrackingClipThumb = true;
        }
    }

    // A press sets a closed-hand override cursor, and a release restores it if one is set. A
    // release emits sliderReleased before valueChanged, even when the value has not changed, so
    // the release handlers run before handleSliderChanged clears the tracking flags.
    switch (type)
    {
    case QEvent::MouseButtonPress:
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        emit sliderPressed();
        break;
    case QEvent::MouseMove:
        emit sliderMoved(value);
        break;
    default:
        emit sliderReleased();
        emit valueChanged(value);
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        break;
    }
    // Every event that reaches this point is consumed, so QSlider's own press, move and release
    // handling never runs.
    return true;
}

void ScrubberSlider::handleSliderPressed()
{
    if (mTrackingClipStart)
        handleClipStartPressed();
    else if (mTrackingClipEnd)
        handleClipEndPressed();
    else if (mTrackingClipThumb)
        handleClipThumbPressed();
    else
    {
        // A press that is not on a clip part starts tracking the current position, even on a bare
        // part of the groove.
        mTrackingCurrent = true;
        QLOG_TRACE() << "start tracking current value";
        emit currentValuePressedSignal();
    }
}

void ScrubberSlider::handleSliderMoved(int value)
{
    // The new value goes to the tracked point first and the layout is rebuilt; then the signal for
    // that kind of drag carries the clamped point.
    updateCurrentPoint(value);
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
    const int point = mCurrentPointValue;
    if (mTrackingClipStart)
    {
        QLOG_TRACE() << "tracking clip start value";
        emit clipStartMovedSignal(point);
    }
    else if (mTrackingClipEnd)
    {
        QLOG_TRACE() << "tracking clip end value";
        emit clipEndMovedSignal(point);
    }
    else if (mTrackingClipThumb)
    {
        // The thumb's points are put back in order before the signal goes out.
        handleClipThumbMoved(point);
        emit clipThumbMovedSignal(point);
        QLOG_TRACE() << "tracking edit clip thumb";
    }
    else
    {
        QLOG_TRACE() << "tracking current value";
        emit currentValueMovedSignal(point);
    }
    repaint();
}

void ScrubberSlider::handleSliderReleased()
{
    if (mTrackingClipStart)
        handleClipStartReleased();
    else if (mTrackingClipEnd)
        handleClipEndReleased();
    else if (mTrackingClipThumb)
        handleClipThumbReleased();
    else
    {
        QLOG_TRACE() << "done tracking current value";
        emit currentValueReleasedSignal();
    }
}

void ScrubberSlider::handleSliderChanged(int value)
{
    // This runs on each release, because eventFilter emits valueChanged itself, and on every value
    // change made through setValue, such as setCurrentPointValue. In both cases tracking ends
    // here.
    updateCurrentPoint(value);
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
    repaint();
    const int point = mCurrentPointValue;
    if (mTrackingClipStart)
    {
        // A start-handle drag ends with its moved signal.
        QLOG_TRACE() << "changing clip start value";
        emit clipStartMovedSignal(point);
    }
    else if (mTrackingClipEnd)
    {
        QLOG_TRACE() << "changing clip end value";
        emit clipEndChangedSignal(point);
    }
    else if (mTrackingClipThumb)
        QLOG_TRACE() << "changing edit clip values";
    else
        emit currentValueChangedSignal(point);

    // All drag flags are cleared after the signal for the kind of drag, so the next press starts
    // fresh; mThumbDragStartValue at -1 means no thumb drag.
    mTrackingCurrent = false;
    mTrackingClipStart = false;
    mTrackingClipEnd = false;
    mTrackingClipThumb = false;
    mThumbDragStartValue = -1;
}

void ScrubberSlider::handleClipStartPressed()
{
    QLOG_TRACE() << "start tracking clip start";
    emit clipStartPressedSignal();
}

void ScrubberSlider::handleClipStartChanged(int seconds)
{
    // The signal carries the seconds as given, not the stored start, which the rule may have
    // swapped with the end.
    applyStartRule(seconds);
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
    emit clipStartChangedSignal(seconds);
}

void ScrubberSlider::handleClipStartReleased()
{
    QLOG_TRACE() << "done tracking clip start";
    emit clipStartReleasedSignal();
}

void ScrubberSlider::handleClipEndPressed()
{
    QLOG_TRACE() << "start tracking clip end";
    emit clipEndPressedSignal();
}

void ScrubberSlider::handleClipEndChanged(int seconds)
{
    // The signal carries the seconds as given, not the stored end, which the rule may have swapped
    // with the start.
    applyEndRule(seconds);
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
    emit clipEndChangedSignal(seconds);
}

void ScrubberSlider::handleClipEndReleased()
{
    QLOG_TRACE() << "done tracking clip end";
    emit clipEndReleasedSignal();
}

void ScrubberSlider::handleClipThumbPressed()
{
    QLOG_TRACE() << "start tracking clip thumb";
    emit clipThumbPressedSignal();
}

void ScrubberSlider::handleClipThumbMoved(int point)
{
    Q_UNUSED(point);
    // Puts the pair back in order after both points moved.
    applyStartRule(mEditClipStart);
    applyEndRule(mEditClipEnd);
    updateClipLayoutValues(QRect(QPoint(0, 0), size()));
}

void ScrubberSlider::handleClipThumbReleased()
{
    QLOG_TRACE() << "done tracking clip thumb";
    emit clipThumbReleasedSignal();
}

// Painting -------------------------------------------------------------------

void ScrubberSlider::resizeEvent(QResizeEvent* event)
{
    // The base handling runs first, then both layouts follow the new size.
    QSlider::resizeEvent(event);
    const QRect area(QPoint(0, 0), size());
    updateLayoutValues(area);
    updateClipLayoutValues(area);
}

void ScrubberSlider::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The small form lays its bar out within the exposed rectangle; the full form paints across
    // the whole widget.
    if (mSmallForm)
        paintSmallScrubber(painter, event->rect());
    else
        paintFullScrubber(painter);
}

void ScrubberSlider::paintFullScrubber(QPainter& painter)
{
    const int w = width();
    const int bottomRow = height() - 1;
    const int currentX = positionOfSeconds(mCurrentSeconds);

    // The progress fill from the left edge to the current time is left out during clip drags and
    // at 0 s.
    if (!clipDragInProgress() && mCurrentSeconds > 0)
    {
        const bool noClip = mSliderClips.isEmpty() && mEditClipStart == -1;
        painter.drawImage(corners(0, mGrooveTop, currentX, mGrooveBottom),
                          noClip ? mProgressVivazovImage : mProgressNormalImage);
    }
    // Unselected clips of the list draw their fill; a selected one is covered by the edit span
    // drawn next.
    for (const SliderClipPoints& clip : qAsConst(mSliderClips))
    {
        if (!clip.selected)
            painter.drawImage(corners(positionOfSeconds(static_cast<float>(clip.start)), mGrooveTop,
                                      positionOfSeconds(static_cast<float>(clip.end)), mGrooveBottom),
                              mProgressVivazovImage);
    }
    if (mEditClipStart != -1)
        painter.drawImage(corners(positionOfSeconds(static_cast<float>(mEditClipStart)), mGrooveTop,
                                  positionOfSeconds(static_cast<float>(mEditClipEnd)), mGrooveBottom),
                          mProgressVivazovImage);

    // The background pictures are drawn after the fills and on top of them, with the left and
    // right caps over the stretched middle.
    painter.drawImage(corners(0, mGrooveTop, w - 1, mGrooveBottom), mBackgroundMiddleImage);
    painter.drawImage(corners(0, mGrooveTop, mBackgroundLeftImage.width(), mGrooveBottom), mBackgroundLeftImage);
    painter.drawImage(corners(w - mBackgroundRightImage.width(), mGrooveTop, w - 1, mGrooveBottom),
                      mBackgroundRightImage);

    // The clip row, its times and the handles appear whenever an edit start exists. The times are
    // whole seconds, passed to the formatter as milliseconds.
    if (mEditClipStart != -1)
    {
        painter.fillRect(mClipBarRect, Qt::black);
        painter.drawImage(mClipThumbRect, mClipEditThumbImage);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(kClipTextPixelSize);
        painter.setFont(font);
        painter.drawText(mClipStartTextRect, Qt::AlignLeft | Qt::AlignVCenter,
                         VStringUtils::timeString(qint64(mEditClipStart) * 1000, 0, false));
        painter.drawText(mClipEndTextRect, Qt::AlignRight | Qt::AlignVCenter,
                         VStringUtils::timeString(qint64(mEditClipEnd) * 1000, 0, false));
        painter.drawImage(mClipStartHandleRect, mClipHandleImage);
        painter.drawImage(mClipEndHandleRect, mClipHandleImage);
    }

    // The current handle is hidden during clip drags. It shows the pressed picture while it is
    // tracked, and it sits centred on the background band, 2 pixels low.
    if (!clipDragInProgress())
    {
        const QImage& handle = mTrackingCurrent ? mCurrentHandlePressedImage : mCurrentHandleImage;
        painter.drawImage(QPoint(currentX - handle.width() / 2,
                                 bottomRow - mBackgroundHeight / 2 - handle.height() / 2 + 2),
                          handle);
    }
}

void ScrubberSlider::paintSmallScrubber(QPainter& painter, const QRect& area)
{
    const int left = area.left();
    const int top = area.top();
    const int right = area.right();
    const int currentX = positionOfSeconds(mCurrentSeconds);

    // The black track is drawn in three parts: a left cap, a stretched middle that starts one
    // pixel after the cap, and a right cap at the area's right edge.
    painter.drawImage(corners(0, mGrooveTop, mSmallBlackLeftImage.width(), mGrooveBottom), mSmallBlackLeftImage);
    painter.drawImage(corners(mSmallBlackLeftImage.width() + 1, mGrooveTop, right - mSmallBlackRightImage.width(),
                              mGrooveBottom),
                      mSmallBlackMiddleImage);
    painter.drawImage(corners(right + 1 - mSmallBlackRightImage.width(), mGrooveTop, right, mGrooveBottom),
                      mSmallBlackRightImage);

    // The green left cap is always drawn. The green middle and right cap follow only past 0 s,
    // with the right cap ending exactly at the current x.
    painter.drawImage(corners(0, mGrooveTop, mSmallGreenLeftImage.width(), mGrooveBottom), mSmallGreenLeftImage);
    if (mCurrentSeconds > 0)
    {
        painter.drawImage(
            corners(mSmallGreenLeftImage.width(), mGrooveTop, currentX + mHandleMargin, mGrooveBottom),
            mSmallGreenMiddleImage);
        painter.drawImage(corners(currentX + 1 - mSmallGreenRightImage.width(), mGrooveTop, currentX, mGrooveBottom),
                          mSmallGreenRightImage);
    }

    // While the position is dragged, a rounded bubble with the current time is drawn above the
    // handle, starting about 20 pixels on each side of it.
    if (mTrackingCurrent)
    {
        const QString text = VStringUtils::timeString(static_cast<qint64>(mCurrentSeconds * 1000), 0, false);
        int boxLeft = currentX - 20;
        int boxRight = currentX + 20;
        const QRect box = corners(boxLeft, top, boxRight, mGrooveTop - 4);
        const QRect textRect =
            painter.boundingRect(box, Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignVCenter, text);
        boxLeft = qMin(boxLeft, textRect.left() - 6);
        boxRight = qMin(boxRight, textRect.left() + textRect.width() + 6);
        const int boxWidth = boxRight + 1 - boxLeft;
        // A bubble pushed back inside the area's left or right edge keeps its width; if both
        // apply, the right edge wins.
        if (boxLeft < left)
        {
            boxLeft = left;
            boxRight = left + boxWidth;
        }
        if (boxRight > right)
        {
            boxRight = right;
            boxLeft = right - boxWidth;
        }
        const QRect bubble = corners(boxLeft, top, boxRight, mGrooveTop - 4);
        // Antialiasing is turned on only for the bubble and its text.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        painter.drawRoundedRect(bubble, 2, 2, Qt::AbsoluteSize);
        painter.setPen(Qt::white);
        painter.drawText(bubble, Qt::AlignHCenter | Qt::AlignVCenter, text);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // The small handle is always drawn, centred on the current x and on the groove's band.
    painter.drawImage(QPoint(currentX - mCurrentHandleSmallImage.width() / 2,
                             mGrooveBottom - mBackgroundHeight / 2 - mCurrentHandleSmallImage.height() / 2 + 2),
                      mCurrentHandleSmallImage);
}
