/*
 * Joins the ScrubberSlider with the play, step, speed, full-screen, inset and volume buttons and a
 * paged clip panel, and turns the slider's unit and second values into millisecond signals for its
 * owner. Times are kept in milliseconds against mTotalTime, and ScrubberPosition converts them to
 * and from slider units up to mMaximum. setCurrentValue remembers the exact millisecond value
 * together with the slider point it produced, so currentValue can give that value back until the
 * user moves the point. Clips live in mClipList in milliseconds; each clipPointsListChangedSignal
 * copies them into the slider in whole seconds. An edit begins with the add or edit button, which
 * saves the current clip, and ends with save, cancel or delete. Mute state and volume are kept in
 * the user settings under the RECENT group.
 */
#include "ScrubberWidget.h"

#include "ScrubberPosition.h"
#include "ScrubberResources.h"
#include "ScrubberSlider.h"
#include "VolumeWidget.h"

#include <VAppSettings.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>

namespace
{
// Settings group and keys for the mute flag and the volume; kDefaultVolume stands in whenever
// nothing usable is stored.
const char kRecentGroup[] = "RECENT";
const char kMutedKey[] = "MUTED";
const char kVolumeKey[] = "VOLUME";
const float kDefaultVolume = 0.75f;
// Half the default clip window around the play position.
const qint64 kDefaultClipHalfWidthMs = 15000;

// Used for the play/pause and full-screen buttons; the speed and volume buttons repeat the same
// clear-then-set steps inline.
void applyLook(QToolButton* button, const QString& styleSheet)
{
    // Cleared first so the new sheet is applied afresh.
    button->setStyleSheet(QString());
    button->setStyleSheet(styleSheet);
}

// The stored volume, 0 to 1; a value outside that range, or one that is no
// number at all, reads as the default.
float volumeOrDefault(const QVariant& stored)
{
    bool ok = false;
    const double volume = stored.toDouble(&ok);
    // For example, a stored 1.5 or a NaN reads as 0.75, while 0.4 reads as 0.4.
    if (!ok || !std::isfinite(volume) || volume < 0.0 || volume > 1.0)
        return kDefaultVolume;
    return float(volume);
}

// Missing keys read as muted at the default volume, so the popup then starts at zero. The group
// stays open on the returned settings object until endGroup, so the two calls must stay paired.
void readStoredVolume(bool& muted, float& volume)
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    settings->beginGroup(QLatin1String(kRecentGroup));
    muted = settings->value(QLatin1String(kMutedKey), true).toBool();
    volume = volumeOrDefault(settings->value(QLatin1String(kVolumeKey), kDefaultVolume));
    settings->endGroup();
}

// Mute flag and volume are written separately, so a muted state can still keep the last audible
// volume for a later unmute.
void storeVolume(bool muted, float volume)
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    settings->beginGroup(QLatin1String(kRecentGroup));
    settings->setValue(QLatin1String(kMutedKey), muted);
    settings->setValue(QLatin1String(kVolumeKey), volume);
    settings->endGroup();
}
} // namespace

// Resources are set up before setupUi builds the widgets, and every m-prefixed child used below
// exists only after setupUi.
ScrubberWidget::ScrubberWidget(QWidget* parent) : QFrame(parent)
{
    mwInitScrubberResources();
    // The save and cancel buttons use the application's small button pictures.
    mwInitCoreUiResources();
    setupUi(this);
    mNoClippingSpacerFrame->hide();
    installEventFilter(this);

    mPlayButtonStyleSheet = scrubberStyleSheet("playButton.qss");
    mPauseButtonStyleSheet = scrubberStyleSheet("pauseButton.qss");
    mSoundOnButtonStyleSheet = scrubberStyleSheet("soundOnButton.qss");
    mSoundOffButtonStyleSheet = scrubberStyleSheet("soundOffButton.qss");
    mFullSpeedButtonStyleSheet = scrubberStyleSheet("fullSpeedButton.qss");
    mHalfSpeedButtonStyleSheet = scrubberStyleSheet("halfSpeedButton.qss");
    mFullScreenOnButtonStyleSheet = scrubberStyleSheet("fullScreenOnButton.qss");
    mFullScreenOffButtonStyleSheet = scrubberStyleSheet("fullScreenOffButton.qss");

    // setClippingVisible returns early when its value is unchanged, so the starting
    // mClippingVisible decides whether the clip panel is laid out here.
    setClippingEnabled(true);
    setClippingVisible(mClippingEnabled);

    // Every optional button starts hidden, and the owner turns on the ones it needs.
    setPlayPauseVisible(false);
    setPreviousNextStepVisible(false);
    setFullscreenVisible(false);
    setShowInsetVisible(false);
    setPlaybackSpeedVisible(false);
    setVolumeVisible(false);

    // Called directly with false to give the speed and full-screen buttons their first look and
    // tooltip; this also emits slowMotionClickedSignal(false) and
    // togglePlayerFullscreenSignal(false).
    toggleSlowMotionClicked(false);
    toggleFullscreenClicked(false);

    // The range is set before setTotalTime(0), which hands zero seconds to the slider, disables
    // the slider, step, add-clip and play buttons, and shows a zero label.
    mScrubberSlider->setMinimum(mMinimum);
    mScrubberSlider->setMaximum(mMaximum);
    setTotalTime(0);

    connect(mPlayPauseButton, SIGNAL(clicked()), this, SLOT(playPauseClicked()));
    connect(mNextStepPlayerButton, SIGNAL(clicked()), this, SLOT(nextStepButtonClicked()));
    connect(mPreviousStepPlayerButton, SIGNAL(clicked()), this, SLOT(previousStepButtonClicked()));
    connect(mFullscreenButton, SIGNAL(toggled(bool)), this, SLOT(toggleFullscreenClicked(bool)));
    connect(mShowInsetButton, SIGNAL(toggled(bool)), this, SLOT(toggleShowInsetClicked(bool)));
    connect(mPlaybackSpeedButton, SIGNAL(toggled(bool)), this, SLOT(toggleSlowMotionClicked(bool)));
    // The speed button is filtered as well, but eventFilter lets all of its events through because
    // it matches only the volume button's object name.
    mPlaybackSpeedButton->installEventFilter(this);
    connect(mScrubberSlider, SIGNAL(currentValueMovedSignal(int)), this, SLOT(currentPointMoved(int)));
    connect(mScrubberSlider, SIGNAL(currentValuePressedSignal()), this, SLOT(currentPointPressed()));
    connect(mScrubberSlider, SIGNAL(currentValueChangedSignal(int)), this, SLOT(currentPointChanged(int)));
    connect(mScrubberSlider, SIGNAL(currentValueReleasedSignal()), this, SLOT(currentPointReleased()));

    connect(mAddClipButton, SIGNAL(clicked()), this, SLOT(addClipButtonClicked()));
    connect(mSaveAddedClipSegmentButton, SIGNAL(clicked()), this, SLOT(saveEditClipButtonClicked()));
    connect(mCancelAddClipSegmentButton, SIGNAL(clicked()), this, SLOT(cancelEditClipButtonClicked()));
    connect(mEditClipButton, SIGNAL(clicked()), this, SLOT(editClipButtonClicked()));
    connect(mDeleteClipButton, SIGNAL(clicked()), this, SLOT(removeClipButtonClicked()));
    // The four length buttons share one slot, which reads the length from the sending button's
    // DefaultClipDuration property.
    for (QToolButton* button : {m30SecondsButton, m60SecondsButton, m90SecondsButton, m120SecondsButton})
        connect(button, SIGNAL(clicked()), this, SLOT(defaultClipTimeButtonClicked()));
    connect(mDeleteEditedClipButton, SIGNAL(clicked()), this, SLOT(deleteCurrentlyEditedClip()));
    connect(mScrubberSlider, SIGNAL(clipStartMovedSignal(int)), this, SLOT(clipStartPointMoved(int)));
    connect(mScrubberSlider, SIGNAL(clipStartPressedSignal()), this, SLOT(clipStartPointPressed()));
    connect(mScrubberSlider, SIGNAL(clipStartChangedSignal(int)), this, SLOT(clipStartPointChanged(int)));
    connect(mScrubberSlider, SIGNAL(clipStartReleasedSignal()), this, SLOT(clipStartPointReleased()));
    connect(mScrubberSlider, SIGNAL(clipEndMovedSignal(int)), this, SLOT(clipEndPointMoved(int)));
    connect(mScrubberSlider, SIGNAL(clipEndPressedSignal()), this, SLOT(clipEndPointPressed()));
    connect(mScrubberSlider, SIGNAL(clipEndChangedSignal(int)), this, SLOT(clipEndPointChanged(int)));
    connect(mScrubberSlider, SIGNAL(clipEndReleasedSignal()), this, SLOT(clipEndPointReleased()));
    connect(mScrubberSlider, SIGNAL(clipThumbPressedSignal()), this, SLOT(clipThumbPressed()));
    connect(mScrubberSlider, SIGNAL(clipThumbMovedSignal(int)), this, SLOT(clipThumbMoved(int)));
    connect(mScrubberSlider, SIGNAL(clipThumbReleasedSignal()), this, SLOT(clipThumbReleased()));
    // Same-thread self-connection, so each emit in addClip and removeClip refreshes the slider's
    // clip list before the emit returns.
    connect(this, SIGNAL(clipPointsListChangedSignal()), this, SLOT(handleClipPointsChanged()));

    mVolumeButton->installEventFilter(this);
    connect(mVolumeButton, SIGNAL(clicked()), this, SLOT(onAudioClicked()));

    // The popup takes the volume button as its parent.
    mVolumeWidget = new VolumeWidget(mVolumeButton);
    connect(mVolumeWidget, SIGNAL(volumeChanged(float)), this, SLOT(onVolumeChanged(float)));
    connect(mVolumeWidget, SIGNAL(muteClicked()), this, SLOT(onMuteClicked()));

    resetAudioVolume();
    updateAudioButtonState();
}

// Only events of the object named mVolumeButton are handled. Enter is swallowed, so the button
// gets no hover change. Leave is swallowed too, after the look is restored from the current
// volume. Every other event passes through.
bool ScrubberWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() != QLatin1String("mVolumeButton"))
        return false;
    if (event->type() == QEvent::Enter)
        return true;
    if (event->type() == QEvent::Leave)
    {
        updateAudioButtonState();
        return true;
    }
    return false;
}

// Slider and control row are stacked, so the heights add up and the width comes from the slider
// alone.
QSize ScrubberWidget::sizeHint() const
{
    return QSize(mScrubberSlider->sizeHint().width(),
                 mScrubberSlider->sizeHint().height() + mScrubberControlsFrame->sizeHint().height());
}

// Built from the children's explicit minimum sizes, not their hints; setClippingEnabled copies
// this height into the widget's own minimum.
QSize ScrubberWidget::minimumSizeHint() const
{
    return QSize(mScrubberSlider->minimumSize().width(),
                 mScrubberSlider->minimumSize().height() + mScrubberControlsFrame->minimumSize().height());
}

// Depends on mTotalTime and mMaximum, so results change once setTotalTime sets a new length.
qint64 ScrubberWidget::unitsToMs(int units) const
{
    return ScrubberPosition::unitsToMs(units, mTotalTime, mMaximum);
}

int ScrubberWidget::msToUnits(qint64 ms) const
{
    return ScrubberPosition::msToUnits(ms, mTotalTime, mMaximum);
}

// Position and play state ----------------------------------------------------

void ScrubberWidget::setTotalTime(qint64 ms)
{
    // Existing clips are dropped, and mSetPositionPoint is set to -1 so currentValue stops
    // returning the remembered position. The slider gets whole seconds by truncation, so 90500 ms
    // becomes 90. A length of 0 or less disables the slider, both step buttons, add-clip and
    // play/pause.
    resetClipping();
    mTotalTime = ms;
    mSetPositionPoint = -1;
    updateTimeLabel(0);
    const bool enabled = ms > 0;
    mScrubberSlider->setEnabled(enabled);
    mNextStepPlayerButton->setEnabled(enabled);
    mPreviousStepPlayerButton->setEnabled(enabled);
    mAddClipButton->setEnabled(enabled);
    mScrubberSlider->setTotalTime(static_cast<int>(ms / 1000));
    updatePlayPauseButton();
}

// The clamped value is remembered and shown. While mSettingPosition is true, currentPointChanged
// reports mSetPositionMs instead of a value rounded through slider units. After the call, the
// point the slider actually took is stored next to that value.
void ScrubberWidget::setCurrentValue(qint64 ms)
{
    const qint64 position = mTotalTime > 0 ? qBound(qint64(0), ms, mTotalTime) : 0;
    mSetPositionMs = position;
    mSettingPosition = true;
    mScrubberSlider->setCurrentPointValue(msToUnits(ms));
    mSettingPosition = false;
    mSetPositionPoint = mScrubberSlider->currentPointValue();
    // Also when the point stays where it was: the label names the position set.
    updateTimeLabel(position);
    if (ms == 0)
        updatePlayPauseButton();
}

// After setCurrentValue(12345), this returns exactly 12345 while the slider stays on the point
// that call produced, instead of the rounded unitsToMs of that point; -1 in mSetPositionPoint
// means no value is remembered.
qint64 ScrubberWidget::currentValue() const
{
    const int point = mScrubberSlider->currentPointValue();
    return point == mSetPositionPoint ? mSetPositionMs : unitsToMs(point);
}

void ScrubberWidget::setPlaying()
{
    mPlaying = true;
    updatePlayPauseButton();
}

void ScrubberWidget::setPaused()
{
    mPlaying = false;
    updatePlayPauseButton();
}

// Position goes to zero first, then the length goes to zero, which disables the controls and
// forgets the remembered point.
void ScrubberWidget::reset()
{
    setCurrentValue(0);
    setTotalTime(0);
    resetClipping();
}

// Style follows mPlaying, and the button is enabled only when there is a length above zero.
void ScrubberWidget::updatePlayPauseButton()
{
    applyLook(mPlayPauseButton, mPlaying ? mPauseButtonStyleSheet : mPlayButtonStyleSheet);
    mPlayPauseButton->setEnabled(mTotalTime > 0);
}

void ScrubberWidget::updateTimeLabel(qint64 position)
{
    mTimeLabel->setText(VStringUtils::timeString(position, mTotalTime, false) + QLatin1Char('/') +
                        VStringUtils::timeString(mTotalTime, 0, false));
}

// Emits the request that fits the state before the click, then flips mPlaying locally without
// waiting for setPlaying or setPaused.
void ScrubberWidget::playPauseClicked()
{
    if (mPlaying)
        emit pauseClickedSignal();
    else
        emit playClickedSignal();
    mPlaying = !mPlaying;
    updatePlayPauseButton();
}

void ScrubberWidget::nextStepButtonClicked()
{
    emit stepForwardButtonClickedSignal();
    // One step equals one slider pixel in milliseconds, using integer division: 120000 ms over 600
    // px gives 200 ms, and a length below the width gives 0. qMax keeps a zero width from dividing
    // by zero.
    const qint64 msPerPixel = mTotalTime / qMax(1, mScrubberSlider->width());
    // Passing through setCurrentValue remembers the stepped position exactly and updates the
    // label.
    setCurrentValue(ScrubberPosition::stepForward(currentValue(), msPerPixel, mTotalTime));
}

void ScrubberWidget::previousStepButtonClicked()
{
    emit stepBackButtonClickedSignal();
    const qint64 msPerPixel = mTotalTime / qMax(1, mScrubberSlider->width());
    setCurrentValue(ScrubberPosition::stepBack(currentValue(), msPerPixel));
}

void ScrubberWidget::currentPointPressed()
{
    emit currentPointPressedSignal();
}

// A drag forgets the remembered exact position, and the label follows the dragged point.
void ScrubberWidget::currentPointMoved(int units)
{
    mSetPositionPoint = -1;
    const qint64 ms = unitsToMs(units);
    updateTimeLabel(ms);
    emit currentPointMovedSignal(ms);
}

void ScrubberWidget::currentPointReleased()
{
    emit currentPointReleasedSignal();
}

void ScrubberWidget::currentPointChanged(int units)
{
    // The slider answering setCurrentValue() reports the position set; any
    // other change is the user's, in the slider's units.
    if (!mSettingPosition)
        mSetPositionPoint = -1;
    // For example, a change reported inside setCurrentValue(12345) emits 12345 and not the slider
    // point converted back.
    const qint64 ms = mSettingPosition ? mSetPositionMs : unitsToMs(units);
    updateTimeLabel(ms);
    emit currentPointChangedSignal(ms);
}

// Visibility -----------------------------------------------------------------

void ScrubberWidget::setPlayPauseVisible(bool visible)
{
    mPlayPauseVisible = visible;
    mPlayPauseButton->setVisible(visible);
}

void ScrubberWidget::setPreviousNextStepVisible(bool visible)
{
    mPreviousNextStepVisible = visible;
    mNextStepPlayerButton->setVisible(visible);
    mPreviousStepPlayerButton->setVisible(visible);
}

void ScrubberWidget::setFullscreenVisible(bool visible)
{
    mFullscreenVisible = visible;
    mFullscreenButton->setVisible(visible);
}

void ScrubberWidget::setPlaybackSpeedVisible(bool visible)
{
    mPlaybackSpeedVisible = visible;
    mPlaybackSpeedButton->setVisible(visible);
}

void ScrubberWidget::setShowInsetVisible(bool visible)
{
    mShowInsetVisible = visible;
    mShowInsetButton->setVisible(visible);
}

void ScrubberWidget::setVolumeVisible(bool visible)
{
    mVolumeVisible = visible;
    mVolumeButton->setVisible(visible);
}

// Speed, full screen, inset --------------------------------------------------

void ScrubberWidget::toggleSlowMotionClicked(bool checked)
{
    // Cleared and then given the sheet for the new state; the tooltip names the speed now in use,
    // and the signal goes out for calls from code as well as for clicks.
    mPlaybackSpeedButton->setStyleSheet(QString());
    if (checked)
    {
        mPlaybackSpeedButton->setStyleSheet(mHalfSpeedButtonStyleSheet);
        mPlaybackSpeedButton->setToolTip(tr("Half speed playback", "half speed text"));
    }
    else
    {
        mPlaybackSpeedButton->setStyleSheet(mFullSpeedButtonStyleSheet);
        mPlaybackSpeedButton->setToolTip(tr("Regular speed playback", "normal speed text"));
    }
    emit slowMotionClickedSignal(checked);
}

void ScrubberWidget::toggleFullscreenClicked(bool checked)
{
    applyLook(mFullscreenButton, checked ? mFullScreenOnButtonStyleSheet : mFullScreenOffButtonStyleSheet);
    emit togglePlayerFullscreenSignal(checked);
}

// Changing the checked state fires toggled(bool), which runs toggleFullscreenClicked to restyle
// the button and emit.
void ScrubberWidget::toggleFullScreen()
{
    mFullscreenButton->setChecked(!mFullscreenButton->isChecked());
}

void ScrubberWidget::setShowInsetToolTip(bool checked)
{
    mShowInsetButton->setToolTip(checked ? tr("Hide inset window", "Hide inset window tooltip")
                                         : tr("Show inset window", "Show inset window tooltip"));
}

void ScrubberWidget::toggleShowInsetClicked(bool checked)
{
    setShowInsetToolTip(checked);
    emit showInsetClickedSignal(checked);
}

// Signals are blocked so a state set from outside does not emit showInsetClickedSignal, and the
// earlier blocked state is restored. The tooltip is set here because the toggled slot did not run.
void ScrubberWidget::setShowInsetButtonState(bool checked)
{
    const bool blocked = mShowInsetButton->blockSignals(true);
    mShowInsetButton->setChecked(checked);
    mShowInsetButton->blockSignals(blocked);
    setShowInsetToolTip(checked);
}

bool ScrubberWidget::showInsetButtonState() const
{
    return mShowInsetButton->isChecked();
}

// Volume ---------------------------------------------------------------------

void ScrubberWidget::showVolumeWidget()
{
    mVolumeWidget->show();
}

void ScrubberWidget::stepVolume(bool up)
{
    mVolumeWidget->stepVolume(up);
}

float ScrubberWidget::audioVolume() const
{
    return mVolumeWidget->volume();
}

void ScrubberWidget::setVolumeWithoutSignal(float volume)
{
    // The popup's change still reaches onVolumeChanged, which stores it; only
    // volumeChangedSignal stays silent.
    const bool blocked = blockSignals(true);
    mVolumeWidget->setVolume(volume);
    blockSignals(blocked);
}

void ScrubberWidget::resetAudioVolume()
{
    bool muted = true;
    float volume = kDefaultVolume;
    readStoredVolume(muted, volume);
    // When muted, the popup goes to zero while the stored volume stays in settings for a later
    // unmute.
    setVolumeWithoutSignal(muted ? 0.0f : volume);
    updateAudioButtonState();
}

void ScrubberWidget::updateAudioButtonState()
{
    mVolumeButton->setStyleSheet(QString());
    // Any volume above zero shows the sound-on look and offers mute.
    if (mVolumeWidget->volume() > 0)
    {
        mVolumeButton->setToolTip(tr("Volume Mute"));
        mVolumeButton->setStyleSheet(mSoundOnButtonStyleSheet);
    }
    else
    {
        mVolumeButton->setToolTip(tr("Volume Unmute"));
        mVolumeButton->setStyleSheet(mSoundOffButtonStyleSheet);
    }
}

void ScrubberWidget::onAudioClicked()
{
    // The popup opens only when parentCanShow allows it.
    if (mVolumeWidget->parentCanShow())
        mVolumeWidget->show();
}

void ScrubberWidget::onVolumeChanged(float value)
{
    updateAudioButtonState();
    // A volume of zero from the popup counts as muted and stores 0 as the volume, so a later
    // unmute finds 0 and falls back to kDefaultVolume.
    storeVolume(value == 0.0f, value);
    emit volumeChangedSignal(value);
}

// For example, muting at 0.4 sets the popup to 0 and then stores (true, 0.4), and unmuting reads
// 0.4 back. If the popup reports its change through onVolumeChanged, which stores (true, 0), the
// storeVolume that follows replaces that with the kept volume, so it must come after
// setVolumeWithoutSignal.
void ScrubberWidget::onMuteClicked()
{
    bool storedMuted = true;
    float storedVolume = kDefaultVolume;
    readStoredVolume(storedMuted, storedVolume);
    if (mVolumeWidget->volume() == 0.0f)
    {
        const float volume = storedVolume == 0.0f ? kDefaultVolume : storedVolume;
        setVolumeWithoutSignal(volume);
        updateAudioButtonState();
        storeVolume(false, volume);
        emit audioClickedSignal(false);
    }
    else
    {
        const float volume = mVolumeWidget->volume();
        setVolumeWithoutSignal(0.0f);
        updateAudioButtonState();
        storeVolume(true, volume);
        emit audioClickedSignal(true);
    }
}

// Clips ----------------------------------------------------------------------

void ScrubberWidget::resetClipping()
{
    // Empties the widget's list and the slider's list, shows the no-clip page and applies the
    // current visibility again.
    mClipList.clear();
    mScrubberSlider->clearClipList();
    mClipControls->setCurrentIndex(NoClipPage);
    updateClipControls(mClippingVisible);
}

void ScrubberWidget::setClippingVisible(bool visible)
{
    if (visible == mClippingVisible)
        return;
    mClippingVisible = visible;
    updateClipControls(visible);
}

void ScrubberWidget::setClippingEnabled(bool enabled)
{
    // Only a real change updates the slider and the minimum height, but the size and layout are
    // recomputed on every call.
    if (enabled != mClippingEnabled)
    {
        mClippingEnabled = enabled;
        mScrubberSlider->setClippingEnabled(enabled);
        setMinimumHeight(minimumSizeHint().height());
    }
    adjustSize();
    if (layout())
        layout()->invalidate();
}

// When hidden, the spacer frame takes the panel's place. When shown, the page depends only on
// whether the list is empty, not on editing.
void ScrubberWidget::updateClipControls(bool visible)
{
    mClipControls->setVisible(visible);
    if (visible)
        mClipControls->setCurrentIndex(mClipList.isEmpty() ? NoClipPage : HasClipPage);
    mNoClippingSpacerFrame->setVisible(!visible);
}

// With no current clip and no edit under way, the no-clip page is shown and nothing else is
// updated. keepPage leaves the edit page in place. Length buttons are checked by whole seconds: a
// 30000 ms span checks every button whose DefaultClipDuration reads 30, and 31500 ms gives 31,
// which may match none.
void ScrubberWidget::updateClipPoints(bool keepPage)
{
    if (mCurrentClipIndex < 0 && !mEditingClip)
    {
        mClipControls->setCurrentIndex(NoClipPage);
        return;
    }
    if (!keepPage)
        mClipControls->setCurrentIndex(HasClipPage);
    mClipTimeLabel->setText(VStringUtils::timeString(mCurrentClipStart, mTotalTime, false) + QLatin1Char('/') +
                            VStringUtils::timeString(mCurrentClipEnd, mTotalTime, false));

    QToolButton* const lengthButtons[] = {m30SecondsButton, m60SecondsButton, m90SecondsButton,
                                          m120SecondsButton};
    for (QToolButton* button : lengthButtons)
        button->setChecked(false);
    const qint64 seconds = (mCurrentClipEnd - mCurrentClipStart) / 1000;
    for (QToolButton* button : lengthButtons)
    {
        if (button->property("DefaultClipDuration").toString().toLongLong() == seconds)
            button->setChecked(true);
    }
}

// Start is stored and announced before the end is set, so a receiver of
// clipStartPointChangedSignal still finds the previous end in mCurrentClipEnd.
void ScrubberWidget::makeCurrentClip(qint64 start, qint64 end)
{
    mCurrentClipStart = start;
    updateClipPoints(mEditingClip);
    emit clipStartPointChangedSignal(start);
    mCurrentClipEnd = end;
    updateClipPoints(mEditingClip);
    emit clipEndPointChangedSignal(end);
}

// An equal clip already in the list is refused and false is returned. With a one-clip limit the
// list is replaced and the new clip always becomes current. New clips go to the front. When the
// list is full, nothing is inserted and false is returned.
bool ScrubberWidget::addClip(qint64 start, qint64 end, bool makeCurrent)
{
    const ScrubberClipPoints clip(start, end);
    if (mClipList.contains(clip))
        return false;
    if (mMaxClipCount == 1)
    {
        mClipList.clear();
        makeCurrent = true;
    }
    bool inserted = false;
    if (mClipList.size() < mMaxClipCount)
    {
        mClipList.insert(0, clip);
        // Cleared before the list signal, so handleClipPointsChanged treats no clip as current
        // during its refresh unless an edit is still under way.
        mCurrentClipIndex = -1;
        emit clipPointsListChangedSignal();
        if (makeCurrent)
        {
            mCurrentClipIndex = 0;
            makeCurrentClip(start, end);
            emit currentClipPointsChangedSignal();
        }
        inserted = true;
    }
    // Shows the panel whenever the list has entries, whatever mClippingVisible holds.
    updateClipControls(!mClipList.isEmpty());
    return inserted;
}

// Looked up by equal start and end; after removal the first remaining clip becomes current, and an
// empty list sets index, start and end to -1.
void ScrubberWidget::removeClip(qint64 start, qint64 end)
{
    const int index = mClipList.indexOf(ScrubberClipPoints(start, end));
    if (index < 0)
        return;
    mClipList.removeAt(index);
    emit clipPointsListChangedSignal();
    if (!mClipList.isEmpty())
    {
        mCurrentClipIndex = 0;
        makeCurrentClip(mClipList.first().start, mClipList.first().end);
    }
    else
    {
        mCurrentClipIndex = -1;
        mCurrentClipStart = -1;
        mCurrentClipEnd = -1;
    }
    if (mCurrentClipIndex == index || mCurrentClipIndex == -1)
        emit currentClipPointsChangedSignal();
}

// Milliseconds are truncated to seconds, so 15999 becomes 15, and every entry is marked not
// selected.
void ScrubberWidget::handleClipPointsChanged()
{
    QList<SliderClipPoints> clips;
    for (const ScrubberClipPoints& clip : qAsConst(mClipList))
        clips.append(SliderClipPoints(static_cast<int>(clip.start / 1000), static_cast<int>(clip.end / 1000), false));
    // The slider answers a new list with its clip signals in whole seconds,
    // which the clip slots would read as slider units; the current clip is set
    // by the caller instead.
    const bool blocked = mScrubberSlider->blockSignals(true);
    mScrubberSlider->setClipList(clips);
    mScrubberSlider->blockSignals(blocked);
    updateClipPoints(false);
}

// Moves the window into 0 to mTotalTime, keeping its length where it fits. With a length of
// 100000: -5000..25000 becomes 0..30000, and 90000..120000 becomes 70000..100000. With a length of
// 20000, -15000..15000 becomes 0..20000.
void ScrubberWidget::fitClipWindow(qint64& start, qint64& end) const
{
    if (start < 0)
    {
        if (end < mTotalTime)
            end = qMin(end - start, mTotalTime);
        start = 0;
    }
    if (end > mTotalTime)
    {
        if (start > 0)
            start = qMax<qint64>(start + mTotalTime - end, 0);
        end = mTotalTime;
    }
}

// Asks the owner to pause and updates the button only when playing; otherwise nothing happens.
void ScrubberWidget::pauseForClipEditing()
{
    if (!mPlaying)
        return;
    emit pauseClickedSignal();
    mPlaying = false;
    updatePlayPauseButton();
}

// Opens a 30-second window around the position, so 40000 ms gives 25000..55000 and the slider gets
// 25..55. The clip shown before is saved so cancel and delete can restore it.
void ScrubberWidget::addClipButtonClicked()
{
    pauseForClipEditing();
    const qint64 position = currentValue();
    qint64 start = position - kDefaultClipHalfWidthMs;
    qint64 end = position + kDefaultClipHalfWidthMs;
    fitClipWindow(start, end);
    mSavedClipStart = mCurrentClipStart;
    mSavedClipEnd = mCurrentClipEnd;
    mCurrentClipStart = start;
    mCurrentClipEnd = end;
    mScrubberSlider->setEditClipPoints(static_cast<int>(start / 1000), static_cast<int>(end / 1000));
    mEditingClip = true;
    mClipControls->setCurrentIndex(EditClipPage);
}

// Ignored unless editing. A button whose property reads 60 gives a half width of 30000 ms and a
// 60-second window. With no sender, or a zero length, the 15-second default half width is used.
// Passing true keeps the edit page.
void ScrubberWidget::defaultClipTimeButtonClicked()
{
    if (!mEditingClip)
        return;
    const QObject* button = sender();
    const qint64 seconds = button ? button->property("DefaultClipDuration").toString().toLongLong() : 0;
    const qint64 halfWidth = seconds > 0 ? seconds * 500 : kDefaultClipHalfWidthMs;
    const qint64 position = currentValue();
    qint64 start = position - halfWidth;
    qint64 end = position + halfWidth;
    fitClipWindow(start, end);
    mCurrentClipStart = start;
    mCurrentClipEnd = end;
    updateClipPoints(true);
    mScrubberSlider->setEditClipPoints(static_cast<int>(start / 1000), static_cast<int>(end / 1000));
}

// Edits the current clip; the saved copy lets cancel undo the change and lets delete find the clip
// in the list.
void ScrubberWidget::editClipButtonClicked()
{
    pauseForClipEditing();
    mEditingClip = true;
    mSavedClipStart = mCurrentClipStart;
    mSavedClipEnd = mCurrentClipEnd;
    mScrubberSlider->setEditClipPoints(static_cast<int>(mCurrentClipStart / 1000),
                                       static_cast<int>(mCurrentClipEnd / 1000));
    mClipControls->setCurrentIndex(EditClipPage);
}

// Clears the flag and the slider's edit state, then picks the page from whether the list is empty.
void ScrubberWidget::endClipEditing()
{
    mEditingClip = false;
    mScrubberSlider->doneEditingClipPoints();
    mClipControls->setCurrentIndex(mClipList.isEmpty() ? NoClipPage : HasClipPage);
}

// Reads the edited points back from the slider in whole seconds, so parts of a second are lost: a
// start of 25500 returns as 25000. addClip runs while mEditingClip is still true, and a clip equal
// to a stored one is not added again.
void ScrubberWidget::saveEditClipButtonClicked()
{
    mCurrentClipStart = qint64(mScrubberSlider->editClipStartValue()) * 1000;
    mCurrentClipEnd = qint64(mScrubberSlider->editClipEndValue()) * 1000;
    addClip(mCurrentClipStart, mCurrentClipEnd, true);
    mScrubberSlider->setEditClipPoints(-1, -1);
    endClipEditing();
}

// Puts back the clip that was current when the edit began and clears the slider's edit points.
void ScrubberWidget::cancelEditClipButtonClicked()
{
    mCurrentClipStart = mSavedClipStart;
    mCurrentClipEnd = mSavedClipEnd;
    mScrubberSlider->setEditClipPoints(-1, -1);
    endClipEditing();
}

// A saved start of -1 means the edit began with no current clip, so there is nothing to remove
// from the list.
void ScrubberWidget::deleteCurrentlyEditedClip()
{
    mCurrentClipStart = mSavedClipStart;
    mCurrentClipEnd = mSavedClipEnd;
    mScrubberSlider->setEditClipPoints(-1, -1);
    if (mSavedClipStart != -1)
        removeClip(mSavedClipStart, mSavedClipEnd);
    endClipEditing();
}

// Removes the current clip, then applies visibility and page again, since removal can leave the
// list empty.
void ScrubberWidget::removeClipButtonClicked()
{
    removeClip(mCurrentClipStart, mCurrentClipEnd);
    updateClipControls(mClippingVisible);
}

// A drag emits both the changed and the moved signal, so owners that listen only for changes still
// see every step.
void ScrubberWidget::clipStartPointMoved(int units)
{
    const qint64 ms = unitsToMs(units);
    mCurrentClipStart = ms;
    updateClipPoints(mEditingClip);
    emit clipStartPointChangedSignal(ms);
    emit clipStartPointMovedSignal(ms);
}

void ScrubberWidget::clipStartPointChanged(int units)
{
    const qint64 ms = unitsToMs(units);
    mCurrentClipStart = ms;
    updateClipPoints(mEditingClip);
    emit clipStartPointChangedSignal(ms);
}

void ScrubberWidget::clipStartPointPressed()
{
    emit clipStartPointPressedSignal();
}

void ScrubberWidget::clipStartPointReleased()
{
    emit clipStartPointReleasedSignal();
}

void ScrubberWidget::clipEndPointMoved(int units)
{
    const qint64 ms = unitsToMs(units);
    mCurrentClipEnd = ms;
    updateClipPoints(mEditingClip);
    emit clipEndPointChangedSignal(ms);
    emit clipEndPointMovedSignal(ms);
}

void ScrubberWidget::clipEndPointChanged(int units)
{
    const qint64 ms = unitsToMs(units);
    mCurrentClipEnd = ms;
    updateClipPoints(mEditingClip);
    emit clipEndPointChangedSignal(ms);
}

void ScrubberWidget::clipEndPointPressed()
{
    emit clipEndPointPressedSignal();
}

void ScrubberWidget::clipEndPointReleased()
{
    emit clipEndPointReleasedSignal();
}

void ScrubberWidget::clipThumbPressed()
{
    emit clipThumbPressedSignal();
}

// The whole window moves, so both edges are read from the slider in seconds and not from the thumb
// point. The start is stored and emitted before the end, and the thumb point itself goes out
// converted from units.
void ScrubberWidget::clipThumbMoved(int units)
{
    mCurrentClipStart = qint64(mScrubberSlider->editClipStartValue()) * 1000;
    updateClipPoints(mEditingClip);
    emit clipStartPointChangedSignal(mCurrentClipStart);
    mCurrentClipEnd = qint64(mScrubberSlider->editClipEndValue()) * 1000;
    updateClipPoints(mEditingClip);
    emit clipEndPointChangedSignal(mCurrentClipEnd);
    emit clipThumbMovedSignal(unitsToMs(units));
}

// On release the clip label and length buttons are refreshed without leaving the edit page.
void ScrubberWidget::clipThumbReleased()
{
    updateClipPoints(true);
    emit clipThumbReleasedSignal();
}
