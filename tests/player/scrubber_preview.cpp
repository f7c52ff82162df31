// Shows the transport bars as the player and the thumbnail picker use them:
// the scrubber on its clip pages 0, 1 and 2 and the small scrubber, with the
// volume popup opened over the last volume button. For looking at them under
// a virtual screen: scrubber_preview [seconds until it quits].
#include <ScrubberModule.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>
#include <ScrubberWidgetSmall.h>
#include <VApplication.h>
#include <VolumeWidget.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Builds a scrubber with every transport button shown and a total time of 95000, which the
// captions read as 1:35, so the values this file passes are milliseconds (20000 is 0:20, 70000 is
// 1:10).
ScrubberWidget* playerScrubber(QWidget* parent)
{
    ScrubberWidget* scrubber = new ScrubberWidget(parent);
    scrubber->setPlayPauseVisible(true);
    scrubber->setPreviousNextStepVisible(true);
    scrubber->setFullscreenVisible(true);
    scrubber->setShowInsetVisible(true);
    scrubber->setPlaybackSpeedVisible(true);
    scrubber->setVolumeVisible(true);
    scrubber->setTotalTime(95000);
    return scrubber;
}

void addCaption(QVBoxLayout* layout, const QString& text)
{
    QLabel* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #bbbbbb; padding-top: 8px;"));
    layout->addWidget(label);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The volume is remembered in the user settings; keep the user's own apart.
    QStandardPaths::setTestModeEnabled(true);
    // The module is built only for its style sheet; with null arguments it is used for nothing
    // else here.
    ScrubberModule module(nullptr, nullptr);
    application.setStyleSheet(module.styleSheet());

    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget#PreviewWindow { background: #151515; }"));
    window.setObjectName(QStringLiteral("PreviewWindow"));
    mainWidget = &window;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    addCaption(layout, QStringLiteral("Page 0: no clip, playing at 0:20"));
    ScrubberWidget* noClip = playerScrubber(&window);
    noClip->setCurrentValue(20000);
    noClip->setPlaying();
    layout->addWidget(noClip);

    addCaption(layout, QStringLiteral("Page 1: adding a clip around 0:40"));
    ScrubberWidget* editing = playerScrubber(&window);
    layout->addWidget(editing);

    addCaption(layout, QStringLiteral("Page 2: a clip from 0:10 to 0:40, half speed, inset shown"));
    ScrubberWidget* hasClip = playerScrubber(&window);
    hasClip->setCurrentValue(70000);
    // A clip from 10000 to 40000 (0:10 to 0:40), while the position at 70000 stands past the
    // clip's end.
    hasClip->addClip(10000, 40000, true);
    hasClip->mPlaybackSpeedButton->setChecked(true);
    hasClip->setShowInsetButtonState(true);
    layout->addWidget(hasClip);

    addCaption(layout, QStringLiteral("GPS editor track scrubber: no clipping, no buttons"));
    // A bare scrubber: clipping is turned off and hidden, and none of the button setters are
    // called, so it shows only the bar.
    ScrubberWidget* track = new ScrubberWidget(&window);
    track->setClippingEnabled(false);
    track->setClippingVisible(false);
    track->setTotalTime(95000);
    track->setCurrentValue(50000);
    layout->addWidget(track);

    addCaption(layout, QStringLiteral("Small scrubber at 0:30 of 1:35, dragged"));
    ScrubberWidgetSmall* small = new ScrubberWidgetSmall(&window);
    small->setPreviousNextStepVisible(true);
    small->setTotalTime(95000);
    small->setCurrentValue(30000);
    layout->addWidget(small);
    layout->addStretch();

    window.resize(900, 640);
    window.show();

    // Run once the event loop starts and the window is shown. The scrubber moves to 0:40 first so
    // that the add clip click starts a clip there, which the caption calls page 1.
    QTimer::singleShot(0, [editing]() {
        editing->setCurrentValue(40000);
        editing->mAddClipButton->click();
    });
    // The volume is set to 0.6 before the click so the popup opens at a known level; the test-mode
    // paths keep that saved volume away from the user's settings.
    QTimer::singleShot(50, [hasClip]() {
        hasClip->findChild<VolumeWidget*>()->setVolume(0.6f);
        hasClip->setFocus();
        hasClip->mVolumeButton->click();
    });
    // The delays of 0, 50 and 100 ms run the three actions in order after the window is up.
    QTimer::singleShot(100, [small]() {
        // Press the handle without releasing it, so the time bubble shows.
        ScrubberSlider* slider = small->mScrubberSlider;
        // The press lands on the handle itself: x from the current seconds mapped to the slider, y
        // at half its height.
        const QPoint handle(slider->positionOfSeconds(slider->currentSeconds()), slider->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        // The move keeps the left button held and no release follows, so the slider stays dragged
        // and the bubble stays open.
        QMouseEvent move(QEvent::MouseMove, handle, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    });
    // No argument, 0, a negative or an unreadable number (toInt gives 0) keeps the window open
    // until it is closed.
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    return application.exec();
}
