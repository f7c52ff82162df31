/*
 * Builds the widget tree of the scrubber bar on a given QFrame: a slider row above a 45-pixel
 * controls row holding the play-time group, a four-page stacked clip area, an expanding spacer
 * frame and four tool buttons on the right. Small helpers in the anonymous namespace apply the
 * settings shared by many frames, layouts and buttons, so each widget is created in one or two
 * lines. setupUi must run first, since it creates every member that retranslateUi then fills with
 * texts and tooltips. setupUi itself ends by calling retranslateUi, choosing the first clip page
 * and wiring slots by object name.
 */
#include "ScrubberWidgetForm.h"

#include "ScrubberSlider.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

namespace
{
// Qt resource path, given by the ":/" prefix, used as the icon of both the step-back button and
// the add-clip button.
const char kPlaceholderIcon[] = ":/module_scrubber/images/clipButton_placeholder.png";

// Each frame gets a StyledPanel shape with a Raised shadow and an object name, so it can be
// reached by name, for example by connectSlotsByName at the end of setupUi.
QFrame* styledFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Spacing and margins start at zero so children sit edge to edge; the few rows that need gaps
// override these after the call (horizontalLayout_2, horizontalLayout_10).
QHBoxLayout* rowLayout(QWidget* parent, const char* name)
{
    QHBoxLayout* layout = new QHBoxLayout(parent);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Icon size comes from the caller: 20 for the transport and clip-edit buttons, 16 for the
// clip-length and delete buttons, 25 for the right-hand buttons. Auto-raise draws no button frame
// until the pointer is over it.
QToolButton* toolButton(QWidget* parent, const char* name, const QSize& iconSize)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIconSize(iconSize);
    button->setAutoRaise(true);
    return button;
}

// Setting both the minimum and the maximum height pins the height at 45 while leaving the width to
// the layout, unlike setFixedSize.
void setFixedHeight45(QWidget* widget)
{
    widget->setMinimumHeight(45);
    widget->setMaximumHeight(45);
}

// Checkable buttons 22 high; the width is passed in so the three-digit 120 button gets 29 against
// 28 for the others. The seconds are stored as a QString in the dynamic property
// "DefaultClipDuration", for example "30", not as a number.
QToolButton* lengthButton(QWidget* parent, const char* name, int width, const char* seconds)
{
    QToolButton* button = toolButton(parent, name, QSize(16, 16));
    button->setFixedSize(width, 22);
    button->setCheckable(true);
    button->setProperty("DefaultClipDuration", QString::fromLatin1(seconds));
    return button;
}
} // namespace

void Ui_ScrubberWidget::setupUi(QFrame* frame)
{
    // A name already set by the caller is kept; the default is used only when the name is empty.
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("ScrubberWidget"));
    // The vertical policy is Fixed and the height is bounded to 72..98; the two rows use 49 + 45 =
    // 94 pixels, which fits under the 98 maximum.
    frame->resize(832, 98);
    frame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    frame->setMinimumHeight(72);
    frame->setMaximumHeight(98);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);

    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    mSliderFrame = styledFrame(frame, "mSliderFrame");
    horizontalLayout_11 = rowLayout(mSliderFrame, "horizontalLayout_11");
    mScrubberSlider = new ScrubberSlider(mSliderFrame);
    mScrubberSlider->setObjectName(QStringLiteral("mScrubberSlider"));
    mScrubberSlider->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
    mScrubberSlider->setMinimumHeight(49);
    mScrubberSlider->setMaximumHeight(49);
    // With both steps at 0, the standard QAbstractSlider step and page actions change the value by
    // zero.
    mScrubberSlider->setSingleStep(0);
    mScrubberSlider->setPageStep(0);
    mScrubberSlider->setOrientation(Qt::Horizontal);
    horizontalLayout_11->addWidget(mScrubberSlider);
    verticalLayout->addWidget(mSliderFrame);

    mScrubberControlsFrame = styledFrame(frame, "mScrubberControlsFrame");
    // The controls row is held at 45 pixels, the same height as its buttons and clip pages.
    setFixedHeight45(mScrubberControlsFrame);
    mScrubberControlsFrame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    horizontalLayout = rowLayout(mScrubberControlsFrame, "horizontalLayout");

    // Play time: steps, play/pause, position label.
    mPlayTimeFrame = styledFrame(mScrubberControlsFrame, "mPlayTimeFrame");
    setFixedHeight45(mPlayTimeFrame);
    horizontalLayout_3 = rowLayout(mPlayTimeFrame, "horizontalLayout_3");
    mPreviousStepPlayerButton = toolButton(mPlayTimeFrame, "mPreviousStepPlayerButton", QSize(20, 20));
    // Step buttons have only a minimum width of 32 and may grow, while play/pause next to them is
    // fixed at 32x45.
    mPreviousStepPlayerButton->setMinimumSize(32, 45);
    mPreviousStepPlayerButton->setMaximumHeight(45);
    mPreviousStepPlayerButton->setIcon(QIcon(QString::fromLatin1(kPlaceholderIcon)));
    horizontalLayout_3->addWidget(mPreviousStepPlayerButton);
    mPlayPauseButton = toolButton(mPlayTimeFrame, "mPlayPauseButton", QSize(20, 20));
    mPlayPauseButton->setFixedSize(32, 45);
    horizontalLayout_3->addWidget(mPlayPauseButton);
    mNextStepPlayerButton = toolButton(mPlayTimeFrame, "mNextStepPlayerButton", QSize(20, 20));
    mNextStepPlayerButton->setMinimumSize(32, 45);
    mNextStepPlayerButton->setMaximumHeight(45);
    horizontalLayout_3->addWidget(mNextStepPlayerButton);
    mTimeLabel = new QLabel(mPlayTimeFrame);
    mTimeLabel->setObjectName(QStringLiteral("mTimeLabel"));
    mTimeLabel->setMinimumWidth(100);
    mTimeLabel->setMaximumHeight(45);
    mTimeLabel->setAlignment(Qt::AlignCenter);
    horizontalLayout_3->addWidget(mTimeLabel);
    horizontalLayout->addWidget(mPlayTimeFrame);

    // Pages are added in order, so their indexes 0 to 3 match the ClipPage values declared in
    // ScrubberWidget.h; adding, removing or reordering a page shifts those numbers.
    mClipControls = new QStackedWidget(mScrubberControlsFrame);
    mClipControls->setObjectName(QStringLiteral("mClipControls"));
    mClipControls->setMinimumHeight(45);

    // Page 0.
    mNoClipSegmentPage = new QWidget();
    mNoClipSegmentPage->setObjectName(QStringLiteral("mNoClipSegmentPage"));
    horizontalLayout_5 = rowLayout(mNoClipSegmentPage, "horizontalLayout_5");
    mAddClipButton = toolButton(mNoClipSegmentPage, "mAddClipButton", QSize(16, 16));
    mAddClipButton->setMinimumSize(120, 45);
    mAddClipButton->setIcon(QIcon(QString::fromLatin1(kPlaceholderIcon)));
    mAddClipButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    horizontalLayout_5->addWidget(mAddClipButton);
    mAddClipSpacerFrame = styledFrame(mNoClipSegmentPage, "mAddClipSpacerFrame");
    mAddClipSpacerFrame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    mAddClipSpacerFrame->setMinimumHeight(45);
    horizontalLayout_5->addWidget(mAddClipSpacerFrame);
    mClipControls->addWidget(mNoClipSegmentPage);

    // Page 1.
    mEditCipPage = new QWidget();
    mEditCipPage->setObjectName(QStringLiteral("mEditCipPage"));
    horizontalLayout_6 = rowLayout(mEditCipPage, "horizontalLayout_6");
    mEditingVivazovIcon = new QLabel(mEditCipPage);
    mEditingVivazovIcon->setObjectName(QStringLiteral("mEditingVivazovIcon"));
    mEditingVivazovIcon->setFixedWidth(43);
    mEditingVivazovIcon->setAlignment(Qt::AlignCenter);
    horizontalLayout_6->addWidget(mEditingVivazovIcon);
    mEditVivazovControlsFrame = styledFrame(mEditCipPage, "mEditVivazovControlsFrame");
    horizontalLayout_4 = rowLayout(mEditVivazovControlsFrame, "horizontalLayout_4");
    mDefaultTimesFrame = styledFrame(mEditVivazovControlsFrame, "mDefaultTimesFrame");
    horizontalLayout_7 = rowLayout(mDefaultTimesFrame, "horizontalLayout_7");
    mClipLengthTextLabel = new QLabel(mDefaultTimesFrame);
    mClipLengthTextLabel->setObjectName(QStringLiteral("mClipLengthTextLabel"));
    horizontalLayout_7->addWidget(mClipLengthTextLabel);
    mDefaultTimesButtonsFrame = styledFrame(mDefaultTimesFrame, "mDefaultTimesButtonsFrame");
    mDefaultTimesButtonsFrame->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    // Caps this frame at 29 pixels high, just above the 22-pixel length buttons inside it.
    mDefaultTimesButtonsFrame->setMaximumSize(1000, 29);
    mDefaultTimesButtonsFrame->setLineWidth(0);
    horizontalLayout_2 = rowLayout(mDefaultTimesButtonsFrame, "horizontalLayout_2");
    // Overrides rowLayout's zeros: 1 pixel between the length buttons and 1 and 2 pixels of margin
    // on the left and right.
    horizontalLayout_2->setSpacing(1);
    horizontalLayout_2->setContentsMargins(1, 0, 2, 0);
    m30SecondsButton = lengthButton(mDefaultTimesButtonsFrame, "m30SecondsButton", 28, "30");
    m60SecondsButton = lengthButton(mDefaultTimesButtonsFrame, "m60SecondsButton", 28, "60");
    m90SecondsButton = lengthButton(mDefaultTimesButtonsFrame, "m90SecondsButton", 28, "90");
    m120SecondsButton = lengthButton(mDefaultTimesButtonsFrame, "m120SecondsButton", 29, "120");
    horizontalLayout_2->addWidget(m30SecondsButton);
    horizontalLayout_2->addWidget(m60SecondsButton);
    horizontalLayout_2->addWidget(m90SecondsButton);
    horizontalLayout_2->addWidget(m120SecondsButton);
    horizontalLayout_7->addWidget(mDefaultTimesButtonsFrame);
    horizontalLayout_4->addWidget(mDefaultTimesFrame);
    // A fixed 5-pixel gap before the delete button; the two expanding spacers after it take up the
    // spare width and push save and cancel to the right.
    horizontalLayout_4->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mDeleteEditedClipButton = toolButton(mEditVivazovControlsFrame, "mDeleteEditedClipButton", QSize(16, 16));
    horizontalLayout_4->addWidget(mDeleteEditedClipButton);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_4->addItem(new QSpacerItem(57, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mSaveCancelClipButtonFrame = styledFrame(mEditVivazovControlsFrame, "mSaveCancelClipButtonFrame");
    mSaveCancelClipButtonFrame->setMinimumHeight(40);
    gridLayout = new QGridLayout(mSaveCancelClipButtonFrame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Keeps the style's default left and bottom margins of the grid but drops the top and right
    // ones.
    const QMargins defaults = gridLayout->contentsMargins();
    gridLayout->setContentsMargins(defaults.left(), 0, 0, defaults.bottom());
    mSaveAddedClipSegmentButton = new QPushButton(mSaveCancelClipButtonFrame);
    mSaveAddedClipSegmentButton->setObjectName(QStringLiteral("mSaveAddedClipSegmentButton"));
    mSaveAddedClipSegmentButton->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    mSaveAddedClipSegmentButton->setFlat(false);
    gridLayout->addWidget(mSaveAddedClipSegmentButton, 0, 0, 1, 1);
    mCancelAddClipSegmentButton = new QPushButton(mSaveCancelClipButtonFrame);
    mCancelAddClipSegmentButton->setObjectName(QStringLiteral("mCancelAddClipSegmentButton"));
    mCancelAddClipSegmentButton->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    mCancelAddClipSegmentButton->setFlat(false);
    gridLayout->addWidget(mCancelAddClipSegmentButton, 0, 1, 1, 1);
    horizontalLayout_4->addWidget(mSaveCancelClipButtonFrame);
    // A fixed 10-pixel gap keeps save and cancel off the right edge.
    horizontalLayout_4->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_6->addWidget(mEditVivazovControlsFrame);
    mClipControls->addWidget(mEditCipPage);

    // Page 2.
    mHasClipSegmentPage = new QWidget();
    mHasClipSegmentPage->setObjectName(QStringLiteral("mHasClipSegmentPage"));
    horizontalLayout_8 = rowLayout(mHasClipSegmentPage, "horizontalLayout_8");
    mHasClipSegmentFrame = styledFrame(mHasClipSegmentPage, "mHasClipSegmentFrame");
    setFixedHeight45(mHasClipSegmentFrame);
    horizontalLayout_10 = rowLayout(mHasClipSegmentFrame, "horizontalLayout_10");
    // Overrides rowLayout's zero margins with 6 pixels on each side of the frame.
    horizontalLayout_10->setContentsMargins(6, 0, 6, 0);
    mHasClipStarLabel = new QLabel(mHasClipSegmentFrame);
    mHasClipStarLabel->setObjectName(QStringLiteral("mHasClipStarLabel"));
    mHasClipStarLabel->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred));
    mHasClipStarLabel->setMinimumWidth(24);
    horizontalLayout_10->addWidget(mHasClipStarLabel);
    mHasClipTextLabel = new QLabel(mHasClipSegmentFrame);
    mHasClipTextLabel->setObjectName(QStringLiteral("mHasClipTextLabel"));
    horizontalLayout_10->addWidget(mHasClipTextLabel);
    mClipTimeLabel = new QLabel(mHasClipSegmentFrame);
    mClipTimeLabel->setObjectName(QStringLiteral("mClipTimeLabel"));
    mClipTimeLabel->setMinimumWidth(100);
    mClipTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_10->addWidget(mClipTimeLabel);
    // A fixed 30-pixel gap separates the right-aligned time label from the edit and delete
    // buttons.
    horizontalLayout_10->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mEditClipButton = toolButton(mHasClipSegmentFrame, "mEditClipButton", QSize(20, 20));
    mEditClipButton->setMinimumSize(32, 32);
    horizontalLayout_10->addWidget(mEditClipButton);
    mDeleteClipButton = toolButton(mHasClipSegmentFrame, "mDeleteClipButton", QSize(20, 20));
    mDeleteClipButton->setMinimumSize(32, 32);
    horizontalLayout_10->addWidget(mDeleteClipButton);
    horizontalLayout_8->addWidget(mHasClipSegmentFrame);
    mHasClipSegmentSpacerFrame = styledFrame(mHasClipSegmentPage, "mHasClipSegmentSpacerFrame");
    horizontalLayout_8->addWidget(mHasClipSegmentSpacerFrame);
    mClipControls->addWidget(mHasClipSegmentPage);

    // Page 3.
    mClippingUnsupportedPage = new QWidget();
    mClippingUnsupportedPage->setObjectName(QStringLiteral("mClippingUnsupportedPage"));
    horizontalLayout_9 = rowLayout(mClippingUnsupportedPage, "horizontalLayout_9");
    mClippingUnsupportedFrame = styledFrame(mClippingUnsupportedPage, "mClippingUnsupportedFrame");
    horizontalLayout_9->addWidget(mClippingUnsupportedFrame);
    mClipControls->addWidget(mClippingUnsupportedPage);
    horizontalLayout->addWidget(mClipControls);

    // Expanding horizontally, this frame takes the spare width between the clip area and the
    // right-hand buttons, keeping those buttons at the right edge.
    mNoClippingSpacerFrame = styledFrame(mScrubberControlsFrame, "mNoClippingSpacerFrame");
    mNoClippingSpacerFrame->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    horizontalLayout->addWidget(mNoClippingSpacerFrame);

    // Show-inset and playback-speed are fixed at 45x45, while full screen and volume have only a
    // 45x45 minimum; only the first three are checkable, and full screen starts unchecked.
    mShowInsetButton = toolButton(mScrubberControlsFrame, "mShowInsetButton", QSize(25, 25));
    mShowInsetButton->setFixedSize(45, 45);
    mShowInsetButton->setCheckable(true);
    horizontalLayout->addWidget(mShowInsetButton);
    mPlaybackSpeedButton = toolButton(mScrubberControlsFrame, "mPlaybackSpeedButton", QSize(25, 25));
    mPlaybackSpeedButton->setFixedSize(45, 45);
    mPlaybackSpeedButton->setCheckable(true);
    horizontalLayout->addWidget(mPlaybackSpeedButton);
    mFullscreenButton = toolButton(mScrubberControlsFrame, "mFullscreenButton", QSize(25, 25));
    mFullscreenButton->setMinimumSize(45, 45);
    mFullscreenButton->setCheckable(true);
    mFullscreenButton->setChecked(false);
    horizontalLayout->addWidget(mFullscreenButton);
    mVolumeButton = toolButton(mScrubberControlsFrame, "mVolumeButton", QSize(25, 25));
    mVolumeButton->setMinimumSize(45, 45);
    horizontalLayout->addWidget(mVolumeButton);
    verticalLayout->addWidget(mScrubberControlsFrame);

    // Must come after every widget above exists, since retranslateUi dereferences them without
    // checks.
    retranslateUi(frame);
    // The form opens on page 1, the edit page in the ClipPage numbering.
    mClipControls->setCurrentIndex(1);
    // Connects signals to frame slots named on_<objectName>_<signal>, so renaming an object name
    // set above silently drops such a connection.
    QMetaObject::connectSlotsByName(frame);
}

// Sets only texts and tooltips, so it can run again to refresh them; every string goes through the
// "ScrubberWidget" context, which translation files must use.
void Ui_ScrubberWidget::retranslateUi(QFrame* frame)
{
    Q_UNUSED(frame);
    const char* context = "ScrubberWidget";
    mPreviousStepPlayerButton->setToolTip(QCoreApplication::translate(context, "Step backwards"));
    // Empty texts leave the transport buttons showing only icons.
    mPreviousStepPlayerButton->setText(QString());
    mPlayPauseButton->setToolTip(QCoreApplication::translate(context, "Play/Pause"));
    mPlayPauseButton->setText(QString());
    mNextStepPlayerButton->setToolTip(QCoreApplication::translate(context, "Step forwards"));
    mNextStepPlayerButton->setText(QString());
    // Sample time text, set without translation like the digits on the length buttons; only the
    // tooltips and the words are translated.
    mTimeLabel->setText(QStringLiteral("9:59:59/9:59:59"));
    mAddClipButton->setText(QCoreApplication::translate(context, "VIVAZOV"));
    mAddClipButton->setToolTip(QCoreApplication::translate(context, "Add an awesome section to the movie"));
    mClipLengthTextLabel->setText(QCoreApplication::translate(context, "  Length:  "));
    m30SecondsButton->setText(QStringLiteral("30"));
    m30SecondsButton->setToolTip(QCoreApplication::translate(context, "30 seconds"));
    m60SecondsButton->setText(QStringLiteral("60"));
    m60SecondsButton->setToolTip(QCoreApplication::translate(context, "60 seconds"));
    m90SecondsButton->setText(QStringLiteral("90"));
    m90SecondsButton->setToolTip(QCoreApplication::translate(context, "90 seconds"));
    m120SecondsButton->setText(QStringLiteral("120"));
    m120SecondsButton->setToolTip(QCoreApplication::translate(context, "120 seconds"));
    mDeleteEditedClipButton->setToolTip(
        QCoreApplication::translate(context, "Remove the awesome section from the movie"));
    mSaveAddedClipSegmentButton->setText(QCoreApplication::translate(context, "Save"));
    mCancelAddClipSegmentButton->setText(QCoreApplication::translate(context, "Cancel"));
    // The clip page shows the same translated name as the add-clip button.
    mHasClipTextLabel->setText(QCoreApplication::translate(context, "VIVAZOV"));
    mClipTimeLabel->setText(QStringLiteral("9:59:59/9:59:59"));
    mEditClipButton->setToolTip(QCoreApplication::translate(context, "Edit the awesome section"));
    mDeleteClipButton->setToolTip(QCoreApplication::translate(context, "Remove the awesome section from the movie"));
    mFullscreenButton->setToolTip(
        QCoreApplication::translate(context, "Switch between window and fullscreen view"));
}
