#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSlider>

// One clip of the slider, in whole seconds. selected marks the list entry that
// equals the clip being edited; it is then not drawn among the stored clips.
struct SliderClipPoints
{
    int start = -1;
    int end = -1;
    bool selected = false;

    SliderClipPoints() = default;
    SliderClipPoints(int startSeconds, int endSeconds, bool isSelected = false)
        : start(startSeconds), end(endSeconds), selected(isSelected)
    {
    }
};

// The painted position bar of both scrubbers. It keeps the current point in
// slider units (the QSlider range), the current position and the clip points
// in seconds, maps between them through the groove and handles the mouse
// itself: a press does not move the current point, a release does.
//
// The full form has a 22-pixel clip row above the groove, where the clip being
// edited is drawn as a black bar with its start and end times that can be
// dragged as a whole; its two handles sit on the groove. The small form is a
// thin progress line with a small handle and a time bubble while it is dragged.
//
// The slider's QAbstractSlider value runs across the groove only
// (mGrooveMinValue to mGrooveMaxValue); the point value maps that span onto
// minimum() to maximum().
class ScrubberSlider : public QSlider
{
    Q_OBJECT

public:
    explicit ScrubberSlider(QWidget* parent = nullptr);

    void setSmallForm();
    bool isSmallForm() const { return mSmallForm; }
    void setClippingEnabled(bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setTotalTime(int seconds);
    int totalTime() const { return mTotalSeconds; }
    int currentPointValue() const { return mCurrentPointValue; }
    void setCurrentPointValue(int point);
    float currentSeconds() const { return mCurrentSeconds; }

    void setClipList(QList<SliderClipPoints>& clips);
    QList<SliderClipPoints> clipList() const { return mSliderClips; }
    void clearClipList();
    bool setSelectedClip(int index);
    int selectedClipIndex() const { return mSelectedClipIndex; }
    void setEditClipPoints(int startSeconds, int endSeconds);
    void doneEditingClipPoints();
    bool isEditingClip() const { return mEditingClip; }
    int editClipStartValue() const { return mEditClipStart; }
    int editClipEndValue() const { return mEditClipEnd; }
    void setEditClipStartValue(int seconds);
    void setEditClipEndValue(int seconds);
    int clipCount() const { return mSliderClips.size(); }
    bool hasClipList() const { return !mSliderClips.isEmpty(); }

    // Laid-out places, widget coordinates.
    QRect grooveRect() const;
    int grooveMinValue() const { return mGrooveMinValue; }
    int grooveMaxValue() const { return mGrooveMaxValue; }
    QRect currentHandleRect() const { return mCurrentHandleRect; }
    QRect clipStartHandleRect() const { return mClipStartHandleRect; }
    QRect clipEndHandleRect() const { return mClipEndHandleRect; }
    QRect clipBarRect() const { return mClipBarRect; }
    QRect clipThumbRect() const { return mClipThumbRect; }
    // x of the point of t seconds on the groove.
    int positionOfSeconds(float seconds) const;

signals:
    void currentValuePressedSignal();
    void currentValueMovedSignal(int);
    void currentValueReleasedSignal();
    void currentValueChangedSignal(int);
    void clipStartPressedSignal();
    void clipStartMovedSignal(int);
    void clipStartReleasedSignal();
    void clipStartChangedSignal(int);
    void clipEndPressedSignal();
    void clipEndMovedSignal(int);
    void clipEndReleasedSignal();
    void clipEndChangedSignal(int);
    void clipThumbPressedSignal();
    void clipThumbMovedSignal(int);
    void clipThumbReleasedSignal();

protected slots:
    void handleSliderPressed();
    void handleSliderMoved(int value);
    void handleSliderReleased();
    void handleSliderChanged(int value);
    void handleClipStartPressed();
    void handleClipStartChanged(int seconds);
    void handleClipStartReleased();
    void handleClipEndPressed();
    void handleClipEndChanged(int seconds);
    void handleClipEndReleased();
    void handleClipThumbPressed();
    void handleClipThumbMoved(int point);
    void handleClipThumbReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLayoutValues(const QRect& rect);
    void updateClipLayoutValues(const QRect& rect);
    void updateCurrentPoint(int value);
    int constrainValueToSlider(int& value, int* point) const;
    void setClipThumbImage(QEvent* event, bool onStart, bool onEnd);
    void applyHeight();
    void applyStartRule(int seconds);
    void applyEndRule(int seconds);
    bool clipDragInProgress() const;
    bool anyDragInProgress() const;
    void clearSelectedFlags();
    void paintFullScrubber(QPainter& painter);
    void paintSmallScrubber(QPainter& painter, const QRect& area);

    bool mSmallForm = false;
    bool mClipRowEnabled = false;
    int mCurrentPointValue = 0;
    float mCurrentSeconds = 0;
    int mEditClipStart = -1;
    int mEditClipEnd = -1;
    int mHandleMargin = 2;
    int mGrooveMinValue = 0;
    int mGrooveMaxValue = 0;
    bool mTrackingCurrent = false;
    bool mTrackingClipStart = false;
    bool mTrackingClipEnd = false;
    bool mTrackingClipThumb = false;
    bool mEditingClip = false;
    int mThumbDragStartValue = -1;
    int mThumbDragClipStart = -1;
    int mThumbDragClipEnd = -1;
    QList<SliderClipPoints> mSliderClips;
    int mSelectedClipIndex = -1;

    QImage mSliderBackgroundImage;
    QImage mBackgroundLeftImage;
    QImage mBackgroundMiddleImage;
    QImage mBackgroundRightImage;
    QImage mProgressNormalImage;
    QImage mProgressVivazovImage;
    QImage mCurrentHandleImage;
    QImage mCurrentHandlePressedImage;
    QImage mCurrentHandleSmallImage;
    QImage mClipHandleStartImage;
    QImage mClipHandleHoverImage;
    QImage mClipHandleActiveImage;
    QImage mClipEditThumbImage;
    QImage mSmallBlackLeftImage;
    QImage mSmallBlackMiddleImage;
    QImage mSmallBlackRightImage;
    QImage mSmallGreenLeftImage;
    QImage mSmallGreenMiddleImage;
    QImage mSmallGreenRightImage;
    QImage mClipHandleImage;

    int mGrooveInset = 0;
    int mBackgroundHeight = 0;
    int mGrooveTop = 0;
    int mGrooveBottom = 0;
    int mGrooveLeft = 0;
    int mGrooveRight = 0;
    int mClipStartX = 0;
    int mClipEndX = 0;
    QRect mCurrentHandleRect;
    QRect mClipStartHandleRect;
    QRect mClipEndHandleRect;
    QRect mClipBarRect;
    QRect mClipThumbRect;
    QRect mClipStartTextRect;
    QRect mClipEndTextRect;
    int mTotalSeconds = 0;
};
