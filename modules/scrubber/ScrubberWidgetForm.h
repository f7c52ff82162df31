/*
 * Declares the widget pointers of the transport bar's form and the two calls that build it and set
 * its texts. Every pointer starts as nullptr. Members between one page comment and the next belong
 * to that page of the stacked clip area. The members after the last page sit in the control row
 * beside the stacked widget.
 */
#pragma once

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class ScrubberSlider;

// The form of the transport bar: the slider across the whole width and,
// under it, the control row with the play time, the clip area (four pages)
// and the inset, speed, full-screen and volume buttons.
class Ui_ScrubberWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* mSliderFrame = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    ScrubberSlider* mScrubberSlider = nullptr;
    QFrame* mScrubberControlsFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* mPlayTimeFrame = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QToolButton* mPreviousStepPlayerButton = nullptr;
    QToolButton* mPlayPauseButton = nullptr;
    QToolButton* mNextStepPlayerButton = nullptr;
    QLabel* mTimeLabel = nullptr;
    // The stacked widget holds the four clip pages declared below, in the order they are numbered;
    // only one page shows at a time.
    QStackedWidget* mClipControls = nullptr;

    // Page 0: no clip.
    QWidget* mNoClipSegmentPage = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QToolButton* mAddClipButton = nullptr;
    QFrame* mAddClipSpacerFrame = nullptr;

    // Page 1: a clip is added or edited.
    QWidget* mEditCipPage = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* mEditingVivazovIcon = nullptr;
    QFrame* mEditVivazovControlsFrame = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QFrame* mDefaultTimesFrame = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QLabel* mClipLengthTextLabel = nullptr;
    QFrame* mDefaultTimesButtonsFrame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QToolButton* m30SecondsButton = nullptr;
    QToolButton* m60SecondsButton = nullptr;
    QToolButton* m90SecondsButton = nullptr;
    QToolButton* m120SecondsButton = nullptr;
    QToolButton* mDeleteEditedClipButton = nullptr;
    QFrame* mSaveCancelClipButtonFrame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QPushButton* mSaveAddedClipSegmentButton = nullptr;
    QPushButton* mCancelAddClipSegmentButton = nullptr;

    // Page 2: the clip is shown.
    QWidget* mHasClipSegmentPage = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QFrame* mHasClipSegmentFrame = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QLabel* mHasClipStarLabel = nullptr;
    QLabel* mHasClipTextLabel = nullptr;
    QLabel* mClipTimeLabel = nullptr;
    QToolButton* mEditClipButton = nullptr;
    QToolButton* mDeleteClipButton = nullptr;
    QFrame* mHasClipSegmentSpacerFrame = nullptr;

    // Page 3: clipping unsupported.
    QWidget* mClippingUnsupportedPage = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QFrame* mClippingUnsupportedFrame = nullptr;

    // The spacer and the four buttons from here on are not on any clip page.
    QFrame* mNoClippingSpacerFrame = nullptr;
    QToolButton* mShowInsetButton = nullptr;
    QToolButton* mPlaybackSpeedButton = nullptr;
    QToolButton* mFullscreenButton = nullptr;
    QToolButton* mVolumeButton = nullptr;

    // Until this runs every pointer above is nullptr, so no member may be used before it.
    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};
