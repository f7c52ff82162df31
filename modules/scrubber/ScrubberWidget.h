#pragma once

#include "ScrubberWidgetForm.h"

#include <QFrame>
#include <QList>

class VolumeWidget;

// One clip of the scrubber, in milliseconds.
struct ScrubberClipPoints
{
    qint64 start = -1;
    qint64 end = -1;

    ScrubberClipPoints() = default;
    ScrubberClipPoints(qint64 startMs, qint64 endMs) : start(startMs), end(endMs) {}
    bool operator==(const ScrubberClipPoints& other) const { return start == other.start && end == other.end; }
};

// The transport bar of the movie player: the position slider across the
// whole width and, below it, step back, play/pause and step forward with the
// position label, the clip controls, and the show-inset, playback-speed,
// full-screen and volume buttons.
//
// The widget plays nothing. Its owner pushes length, position and play state
// in (which emits nothing back) and follows the user's actions through the
// signals. Positions and lengths are milliseconds; the slider works in units
// from 0 to 10000 and keeps clip points in whole seconds, so a clip saved from
// the slider lies on whole seconds.
//
// One clip at most: adding a clip replaces the stored one. The clip area has
// four pages: 0 add a clip, 1 edit it, 2 show it, 3 clipping unsupported.
//
// The volume and mute state are kept in the user settings (group "RECENT",
// "MUTED" and "VOLUME") so the next movie and the next start begin with them.
class ScrubberWidget : public QFrame, public Ui_ScrubberWidget
{
    Q_OBJECT

public:
    enum ClipPage
    {
        NoClipPage = 0,
        EditClipPage = 1,
        HasClipPage = 2,
        ClippingUnsupportedPage = 3
    };

    explicit ScrubberWidget(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setTotalTime(qint64 ms);
    qint64 totalTime() const { return mTotalTime; }
    // A position the owner sets is the position the label shows and
    // currentValue() gives back, to the millisecond, until the point moves:
    // the slider's units would round it to their own steps.
    void setCurrentValue(qint64 ms);
    qint64 currentValue() const;
    void setPlaying();
    void setPaused();
    bool isPlaying() const { return mPlaying; }
    void reset();

    void setPlayPauseVisible(bool visible);
    void setPreviousNextStepVisible(bool visible);
    void setFullscreenVisible(bool visible);
    void setPlaybackSpeedVisible(bool visible);
    void setShowInsetVisible(bool visible);
    void setVolumeVisible(bool visible);
    bool playbackSpeedVisible() const { return mPlaybackSpeedVisible; }
    bool showInsetVisible() const { return mShowInsetVisible; }
    bool volumeVisible() const { return mVolumeVisible; }

    void setShowInsetButtonState(bool checked);
    bool showInsetButtonState() const;
    void toggleFullScreen();

    void showVolumeWidget();
    void stepVolume(bool up);
    float audioVolume() const;
    void resetAudioVolume();

    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }

    // Clips.
    bool addClip(qint64 start, qint64 end, bool makeCurrent);
    qint64 currentClipStartValue() const { return mCurrentClipStart; }
    qint64 currentClipEndValue() const { return mCurrentClipEnd; }
    bool hasClips() const { return !mClipList.isEmpty(); }
    int clipCount() const { return mClipList.size(); }
    QList<ScrubberClipPoints> clipPointsList() const { return mClipList; }
    void resetClipping();
    void setClippingVisible(bool visible);
    void setClippingEnabled(bool enabled);
    bool isEditingClip() const { return mEditingClip; }

signals:
    void playClickedSignal();
    void pauseClickedSignal();
    void stepBackButtonClickedSignal();
    void stepForwardButtonClickedSignal();
    void currentPointPressedSignal();
    void currentPointMovedSignal(qint64 value);
    void currentPointReleasedSignal();
    void currentPointChangedSignal(qint64 value);
    void slowMotionClickedSignal(bool checked);
    void togglePlayerFullscreenSignal(bool fullscreen);
    void showInsetClickedSignal(bool checked);
    void volumeChangedSignal(float value);
    void audioClickedSignal(bool muted);

    void clipStartPointPressedSignal();
    void clipEndPointPressedSignal();
    void clipThumbPressedSignal();
    void clipStartPointMovedSignal(qint64 value);
    void clipEndPointMovedSignal(qint64 value);
    void clipThumbMovedSignal(qint64 value);
    void clipStartPointReleasedSignal();
    void clipEndPointReleasedSignal();
    void clipThumbReleasedSignal();
    void clipStartPointChangedSignal(qint64 value);
    void clipEndPointChangedSignal(qint64 value);
    void clipPointsListChangedSignal();
    void currentClipPointsChangedSignal();

protected slots:
    void playPauseClicked();
    void nextStepButtonClicked();
    void previousStepButtonClicked();
    void toggleFullscreenClicked(bool checked);
    void toggleSlowMotionClicked(bool checked);
    void toggleShowInsetClicked(bool checked);
    void currentPointPressed();
    void currentPointMoved(int units);
    void currentPointReleased();
    void currentPointChanged(int units);
    void onAudioClicked();
    void onVolumeChanged(float value);
    void onMuteClicked();

    void addClipButtonClicked();
    void saveEditClipButtonClicked();
    void cancelEditClipButtonClicked();
    void editClipButtonClicked();
    void removeClipButtonClicked();
    void defaultClipTimeButtonClicked();
    void deleteCurrentlyEditedClip();
    void clipStartPointMoved(int units);
    void clipStartPointPressed();
    void clipStartPointChanged(int units);
    void clipStartPointReleased();
    void clipEndPointMoved(int units);
    void clipEndPointPressed();
    void clipEndPointChanged(int units);
    void clipEndPointReleased();
    void clipThumbPressed();
    void clipThumbMoved(int units);
    void clipThumbReleased();
    void handleClipPointsChanged();

private:
    qint64 unitsToMs(int units) const;
    int msToUnits(qint64 ms) const;
    void updatePlayPauseButton();
    void updateTimeLabel(qint64 position);
    void updateAudioButtonState();
    void setShowInsetToolTip(bool checked);
    void setVolumeWithoutSignal(float volume);
    void pauseForClipEditing();

    void updateClipControls(bool visible);
    void updateClipPoints(bool keepPage);
    void removeClip(qint64 start, qint64 end);
    void makeCurrentClip(qint64 start, qint64 end);
    void fitClipWindow(qint64& start, qint64& end) const;
    void setClipWindow(qint64 halfWidth);
    void endClipEditing();

    int mMaximum = 10000;
    int mMinimum = 0;
    bool mClippingEnabled = true;
    qint64 mTotalTime = 0;
    // The position last set by the owner and the slider point it gave (-1:
    // none, or the point has moved since); set while the slider takes it.
    qint64 mSetPositionMs = 0;
    int mSetPositionPoint = -1;
    bool mSettingPosition = false;
    bool mPlaying = false;
    bool mPlayPauseVisible = false;
    bool mPreviousNextStepVisible = false;
    bool mFullscreenVisible = false;
    bool mClippingVisible = true;
    bool mPlaybackSpeedVisible = false;
    bool mVolumeVisible = false;
    bool mShowInsetVisible = false;

    QList<ScrubberClipPoints> mClipList;
    int mCurrentClipIndex = -1;
    qint64 mCurrentClipStart = -1;
    qint64 mCurrentClipEnd = -1;
    int mMaxClipCount = 1;
    bool mEditingClip = false;
    qint64 mSavedClipStart = -1;
    qint64 mSavedClipEnd = -1;

    QString mPlayButtonStyleSheet;
    QString mPauseButtonStyleSheet;
    QString mSoundOnButtonStyleSheet;
    QString mSoundOffButtonStyleSheet;
    QString mFullSpeedButtonStyleSheet;
    QString mHalfSpeedButtonStyleSheet;
    QString mFullScreenOnButtonStyleSheet;
    QString mFullScreenOffButtonStyleSheet;

    VolumeWidget* mVolumeWidget = nullptr;
};
