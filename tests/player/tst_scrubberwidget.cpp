/*
 * Exercises ScrubberWidget, the player's bar for position, play, steps, clips, inset, speed,
 * fullscreen and volume. It also covers the ScrubberPosition conversions the bar relies on and
 * ScrubberModule's style sheet. Each test builds its own scrubber through makeScrubber, which
 * shows the optional buttons and sets a length. The test then drives the scrubber by clicks or
 * setters and checks the signals, the time label and the stored settings. The volume tests share
 * the RECENT settings group, so init clears it before every test and each one begins with no
 * stored volume or mute state.
 */
#include <MwTestSupport.h>
#include <ScrubberModule.h>
#include <ScrubberPosition.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VStringUtils.h>
#include <VolumeWidget.h>

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace
{
// Settings group holding the MUTED and VOLUME keys the scrubber writes; storedValue reads from it
// and init removes it.
const char kRecentGroup[] = "RECENT";

// Builds a top-level scrubber with play/pause, step and volume buttons visible, sized to the given
// width at its hinted height and shown, so the slider has a real pixel width for the pixel-based
// steps; the length is set last, and the caller owns the scrubber through the unique_ptr.
std::unique_ptr<ScrubberWidget> makeScrubber(qint64 totalMs, int width = 1000)
{
    std::unique_ptr<ScrubberWidget> scrubber(new ScrubberWidget(nullptr));
    scrubber->setPlayPauseVisible(true);
    scrubber->setPreviousNextStepVisible(true);
    scrubber->setVolumeVisible(true);
    scrubber->resize(width, scrubber->sizeHint().height());
    scrubber->show();
    scrubber->setTotalTime(totalMs);
    return scrubber;
}

// Reads one key of the RECENT group and ends the group again, so later reads and writes on the
// shared settings object are not nested inside it; a key never written gives an invalid QVariant,
// which reads as false or 0.
QVariant storedValue(const char* key)
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    settings->beginGroup(QLatin1String(kRecentGroup));
    const QVariant value = settings->value(QLatin1String(key));
    settings->endGroup();
    return value;
}

// Finds the volume popup as a child of the scrubber; the mute tests reach its mute button through
// it by object name.
VolumeWidget* popupOf(ScrubberWidget* scrubber)
{
    return scrubber->findChild<VolumeWidget*>();
}

QToolButton* muteButtonOf(ScrubberWidget* scrubber)
{
    return popupOf(scrubber)->findChild<QToolButton*>(QStringLiteral("mMuteButton"));
}
} // namespace

class TestScrubberWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test: without stored MUTED and VOLUME keys a new scrubber starts muted and
    // unmutes to the default 0.75.
    void init()
    {
        VAppSettings::userApplicationSettings()->remove(QLatin1String(kRecentGroup));
    }

    // Each row runs a millisecond position through ScrubberPosition with 10000 slider units,
    // rounding units to the nearest, and then maps the units back to milliseconds. For a minute,
    // 20000 ms is 3333.3 units, so 3333, which maps back to 19998 ms; 40000 ms is 6666.7 units, so
    // 6667, which maps back to 40002 ms.
    void conversions_data()
    {
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("units");
        QTest::addColumn<qint64>("backMs");

        QTest::newRow("start") << qint64(60000) << qint64(0) << 0 << qint64(0);
        QTest::newRow("middle") << qint64(60000) << qint64(30000) << 5000 << qint64(30000);
        QTest::newRow("end") << qint64(60000) << qint64(60000) << 10000 << qint64(60000);
        QTest::newRow("a third: the nearest unit") << qint64(60000) << qint64(20000) << 3333 << qint64(19998);
        QTest::newRow("two thirds: the nearest unit") << qint64(60000) << qint64(40000) << 6667 << qint64(40002);
        // 0.53 is a little less in single precision, rounded to 5300 (it
        // used to be cut to 5299).
        QTest::newRow("one unit per ms") << qint64(10000) << qint64(5300) << 5300 << qint64(5300);
        QTest::newRow("long movie") << qint64(7200000) << qint64(3600000) << 5000 << qint64(3600000);
        // Over two hours one unit is 720 ms: 700 ms is 0.97 units and rounds up to 1, which maps
        // back to 720; 300 ms is 0.42 units and gives 0.
        QTest::newRow("nearer one unit than none") << qint64(7200000) << qint64(700) << 1 << qint64(720);
        QTest::newRow("nearer none than one unit") << qint64(7200000) << qint64(300) << 0 << qint64(0);
        // A zero or negative length gives 0 units and 0 ms whatever the position asked for.
        QTest::newRow("no length") << qint64(0) << qint64(5000) << 0 << qint64(0);
        QTest::newRow("negative length") << qint64(-10) << qint64(5000) << 0 << qint64(0);
    }

    void conversions()
    {
        QFETCH(qint64, totalMs);
        QFETCH(qint64, ms);
        QFETCH(int, units);
        QCOMPARE(ScrubberPosition::msToUnits(ms, totalMs, 10000), units);
        // QTEST compares the round trip with the row's backMs column, which is never fetched into
        // a variable.
        QTEST(ScrubberPosition::unitsToMs(units, totalMs, 10000), "backMs");
    }

    // A position the owner sets is the one the label names and the scrubber
    // gives back, whatever the slider's steps: a whole second stays that
    // second (5 s on a 22 s track used to show "0:04").
    void positionSetIsShown_data()
    {
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<int>("width");
        QTest::newRow("22 s track, narrow") << qint64(22000) << 300;
        QTest::newRow("22 s track, wide") << qint64(22000) << 1000;
        QTest::newRow("19 s track") << qint64(19000) << 420;
        QTest::newRow("a minute") << qint64(60000) << 640;
        QTest::newRow("two hours") << qint64(7200000) << 800;
    }
    // Walks the whole track and checks that the label and currentValue give back exactly the
    // millisecond that was set, not one rebuilt from slider units.
    void positionSetIsShown()
    {
        QFETCH(qint64, totalMs);
        QFETCH(int, width);
        auto scrubber = makeScrubber(totalMs, width);
        const QString total = VStringUtils::timeString(totalMs, 0, false);
        // Tracks over ten minutes use 37-second steps, which keeps the two-hour row to 195
        // positions instead of 7201.
        const qint64 step = totalMs > 600000 ? 37000 : 1000;
        for (qint64 ms = 0; ms <= totalMs; ms += step) {
            scrubber->setCurrentValue(ms);
            QCOMPARE(scrubber->mTimeLabel->text(), VStringUtils::timeString(ms, totalMs, false) + "/" + total);
            QCOMPARE(scrubber->currentValue(), ms);
        }
        // Set twice to positions in the same slider step, the label follows.
        scrubber->setCurrentValue(4999);
        // Two positions a millisecond apart, treated as the same slider step: the second call must
        // still refresh the label.
        scrubber->setCurrentValue(5000);
        QCOMPARE(scrubber->mTimeLabel->text(), VStringUtils::timeString(5000, totalMs, false) + "/" + total);
        // Moved by the user, the point is in the slider's own units again.
        emit scrubber->mScrubberSlider->sliderMoved(scrubber->mScrubberSlider->maximum());
        QCOMPARE(scrubber->currentValue(), totalMs);
    }

    // Each row gives the positions after one step back and one step forward at a given
    // milliseconds-per-pixel scale. At 100 ms per pixel the steps land a whole second either side
    // of the nearest whole second. So 5300 gives 4000 and 6000, 5600 gives 5000 and 7000, and 501
    // gives 0 and 2000, while 400 stops at 0 rather than -1000.
    void frameSteps_data()
    {
        QTest::addColumn<qint64>("currentMs");
        QTest::addColumn<qint64>("msPerPixel");
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("backMs");
        QTest::addColumn<qint64>("forwardMs");

        QTest::newRow("5.3 s") << qint64(5300) << qint64(100) << qint64(60000) << qint64(4000) << qint64(6000);
        QTest::newRow("5.6 s") << qint64(5600) << qint64(100) << qint64(60000) << qint64(5000) << qint64(7000);
        QTest::newRow("0.4 s") << qint64(400) << qint64(100) << qint64(60000) << qint64(0) << qint64(1000);
        QTest::newRow("0.5 s") << qint64(501) << qint64(100) << qint64(60000) << qint64(0) << qint64(2000);
        // At 1200 ms per pixel the back step is one pixel's worth, 5300 - 1200 = 4100; at 1500 ms
        // per pixel, 59300 goes back to 57800.
        QTest::newRow("1.2 s per pixel") << qint64(5300) << qint64(1200) << qint64(60000) << qint64(4100)
                                         << qint64(6000);
        QTest::newRow("1.2 s per pixel near 0") << qint64(800) << qint64(1200) << qint64(60000) << qint64(0)
                                                << qint64(2000);
        // The forward step stops at the length, 59800 here, instead of passing it.
        QTest::newRow("near the end") << qint64(59300) << qint64(100) << qint64(59800) << qint64(58000)
                                      << qint64(59800);
        QTest::newRow("coarse near the end") << qint64(59300) << qint64(1500) << qint64(59800) << qint64(57800)
                                             << qint64(59800);
        // A scale of 0 gives the same steps as 100 ms per pixel in the first row.
        QTest::newRow("small scrubber rule") << qint64(5300) << qint64(0) << qint64(60000) << qint64(4000)
                                             << qint64(6000);
    }

    void frameSteps()
    {
        QFETCH(qint64, currentMs);
        QFETCH(qint64, msPerPixel);
        QFETCH(qint64, totalMs);
        QTEST(ScrubberPosition::stepBack(currentMs, msPerPixel), "backMs");
        QTEST(ScrubberPosition::stepForward(currentMs, msPerPixel, totalMs), "forwardMs");
    }

    // With 10000 ms over 10000 units one unit is a millisecond, so a position survives the slider
    // within two units of rounding.
    void stepButtonsSignalFirstThenMove()
    {
        // One unit per millisecond, fine steps.
        auto scrubber = makeScrubber(10000);
        scrubber->setCurrentValue(5300);
        QVERIFY(qAbs(scrubber->currentValue() - 5300) <= 2);
        QStringList log;
        connect(scrubber.get(), &ScrubberWidget::stepBackButtonClickedSignal, [&] { log << QStringLiteral("back"); });
        connect(scrubber.get(), &ScrubberWidget::stepForwardButtonClickedSignal,
                [&] { log << QStringLiteral("forward"); });
        connect(scrubber.get(), &ScrubberWidget::currentPointChangedSignal,
                [&](qint64 ms) { log << QString::number(ms); });

        // A click on the back button must log exactly two entries: the button signal first, then
        // the new position of about 4000 ms.
        QTest::mouseClick(scrubber->mPreviousStepPlayerButton, Qt::LeftButton);
        QVERIFY(log.size() == 2);
        QCOMPARE(log.first(), QStringLiteral("back"));
        QVERIFY2(qAbs(log.last().toLongLong() - 4000) <= 2, qPrintable(log.last()));

        log.clear();
        scrubber->setCurrentValue(9700);
        // Cleared again after setCurrentValue, so only entries from the forward click remain.
        log.clear();
        QTest::mouseClick(scrubber->mNextStepPlayerButton, Qt::LeftButton);
        QCOMPARE(log.first(), QStringLiteral("forward"));
        // From 9700 the forward step would pass the 10000 ms length and stops on it, so the label
        // shows the full length on both sides.
        QCOMPARE(scrubber->currentValue(), qint64(10000));
        QCOMPARE(scrubber->mTimeLabel->text(), QStringLiteral("0:10/0:10"));
    }

    // Sets the length to 1200 ms per pixel of the slider's real width, so a back step from the
    // middle should move one pixel, 1200 ms.
    void coarseStepsFollowTheSliderWidth()
    {
        auto scrubber = makeScrubber(1000);
        const int width = scrubber->mScrubberSlider->width();
        QVERIFY(width > 100);
        // 1.2 s per pixel.
        scrubber->setTotalTime(qint64(1200) * width);
        scrubber->setCurrentValue(scrubber->totalTime() / 2);
        const qint64 before = scrubber->currentValue();
        QTest::mouseClick(scrubber->mPreviousStepPlayerButton, Qt::LeftButton);
        // The way through slider units and groove values truncates up to
        // three units.
        const qint64 unitMs = 3 * (scrubber->totalTime() / 10000 + 1);
        QVERIFY2(qAbs(scrubber->currentValue() - (before - 1200)) <= unitMs,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(scrubber->currentValue())));
    }

    void stepsOnAnUnlaidSliderStepByTheWholeLength()
    {
        auto scrubber = makeScrubber(60000);
        scrubber->setCurrentValue(30000);
        // A slider that was never laid out counts as one pixel wide.
        scrubber->mScrubberSlider->resize(0, scrubber->mScrubberSlider->height());
        QSignalSpy changed(scrubber.get(), &ScrubberWidget::currentPointChangedSignal);
        scrubber->mPreviousStepPlayerButton->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toLongLong(), qint64(0));
    }

    // Puts the scrubber in a layout, lets it grow past 1000 px and then shrinks the window to 500
    // px. The slider must follow it down, and the window's minimum size hint must stay below 500,
    // so the earlier width is not kept as a minimum.
    void aWideScrubberCanShrinkAgain()
    {
        QWidget window;
        QVBoxLayout* layout = new QVBoxLayout(&window);
        ScrubberWidget* scrubber = new ScrubberWidget(&window);
        layout->addWidget(scrubber);
        window.resize(1200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QTRY polls because the layout reaches its width only after the window is exposed and
        // events are processed.
        QTRY_VERIFY(scrubber->mScrubberSlider->width() > 1000);
        // Something makes the layout ask its widgets again.
        scrubber->setClippingEnabled(false);
        window.resize(500, 200);
        QTRY_VERIFY2(scrubber->mScrubberSlider->width() <= 500,
                     qPrintable(QString::number(scrubber->mScrubberSlider->width())));
        QVERIFY(window.minimumSizeHint().width() < 500);
    }

    // A zero length disables play, the slider, both step buttons and the add-clip button; a
    // position set then leaves the slider at its minimum and reads back as 0.
    void noLengthDisablesThePositionControls()
    {
        auto scrubber = makeScrubber(0);
        QVERIFY(!scrubber->mPlayPauseButton->isEnabled());
        QVERIFY(!scrubber->mScrubberSlider->isEnabled());
        QVERIFY(!scrubber->mPreviousStepPlayerButton->isEnabled());
        QVERIFY(!scrubber->mNextStepPlayerButton->isEnabled());
        QVERIFY(!scrubber->mAddClipButton->isEnabled());
        scrubber->setCurrentValue(5000);
        QCOMPARE(scrubber->mScrubberSlider->currentPointValue(), scrubber->minimum());
        QCOMPARE(scrubber->currentValue(), qint64(0));

        // A real length enables the controls again, and reset returns to the disabled state with
        // the clip controls back on the no-clip page.
        scrubber->setTotalTime(60000);
        QVERIFY(scrubber->mPlayPauseButton->isEnabled());
        QVERIFY(scrubber->mAddClipButton->isEnabled());
        scrubber->reset();
        QVERIFY(!scrubber->mPlayPauseButton->isEnabled());
        QVERIFY(!scrubber->mScrubberSlider->isEnabled());
        QCOMPARE(scrubber->mClipControls->currentIndex(), int(ScrubberWidget::NoClipPage));
    }

    // Changing the length from 60000 to 120000 ms emits no position change and leaves the slider's
    // units where they were, while the label shows 0:00 against the new 2:00.
    void totalTimeLeavesThePointAndEmitsNothing()
    {
        auto scrubber = makeScrubber(60000);
        scrubber->setCurrentValue(30000);
        const int units = scrubber->mScrubberSlider->currentPointValue();
        QSignalSpy changed(scrubber.get(), &ScrubberWidget::currentPointChangedSignal);
        scrubber->setTotalTime(120000);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(scrubber->mScrubberSlider->currentPointValue(), units);
        QCOMPARE(scrubber->mTimeLabel->text(), QStringLiteral("0:00/2:00"));
    }

    void clickOnTheSliderReportsMilliseconds()
    {
        auto scrubber = makeScrubber(100000);
        QStringList log;
        connect(scrubber.get(), &ScrubberWidget::currentPointPressedSignal, [&] { log << QStringLiteral("pressed"); });
        connect(scrubber.get(), &ScrubberWidget::currentPointReleasedSignal,
                [&] { log << QStringLiteral("released"); });
        connect(scrubber.get(), &ScrubberWidget::currentPointChangedSignal,
                [&](qint64 ms) { log << QString::number(ms); });
        ScrubberSlider* slider = scrubber->mScrubberSlider;
        // The middle of the slider stands for 50000 of the 100000 ms, and the reported value may
        // be off by up to 300 ms. The log must read pressed, released and then one position in
        // milliseconds, and the label must show that position.
        const QPoint middle(slider->width() / 2, 40);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, middle);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0), QStringLiteral("pressed"));
        QCOMPARE(log.at(1), QStringLiteral("released"));
        QVERIFY2(qAbs(log.at(2).toLongLong() - 50000) <= 300, qPrintable(log.at(2)));
        QCOMPARE(scrubber->mTimeLabel->text(),
                 VStringUtils::timeString(log.at(2).toLongLong(), 100000) + QStringLiteral("/1:40"));
    }

    // Clicks on the button toggle the state and emit play or pause. setPlaying and setPaused from
    // the owner only change the icon, so the counts stay at the two clicks.
    void playPauseFollowsTheUserOnly()
    {
        auto scrubber = makeScrubber(60000);
        QSignalSpy play(scrubber.get(), &ScrubberWidget::playClickedSignal);
        QSignalSpy pause(scrubber.get(), &ScrubberWidget::pauseClickedSignal);
        QTest::mouseClick(scrubber->mPlayPauseButton, Qt::LeftButton);
        QCOMPARE(play.count(), 1);
        QVERIFY(scrubber->isPlaying());
        QTest::mouseClick(scrubber->mPlayPauseButton, Qt::LeftButton);
        QCOMPARE(pause.count(), 1);
        QVERIFY(!scrubber->isPlaying());

        scrubber->setPlaying();
        scrubber->setPaused();
        scrubber->setPlaying();
        QCOMPARE(play.count() + pause.count(), 2);
        QVERIFY(scrubber->mPlayPauseButton->styleSheet().contains(QLatin1String("player_pause_normal.png")));
        scrubber->setPaused();
        QVERIFY(scrubber->mPlayPauseButton->styleSheet().contains(QLatin1String("player_play_normal.png")));
    }

    // Setting the inset state from code emits nothing and switches the tooltip to hide. A click
    // then toggles the state to false, emits that value and flips the tooltip back.
    // toggleFullScreen emits true with the fullscreen-on icon, and a speed click emits true with
    // the half-speed tooltip and icon.
    void insetSpeedAndFullScreenButtons()
    {
        auto scrubber = makeScrubber(60000);
        QSignalSpy inset(scrubber.get(), &ScrubberWidget::showInsetClickedSignal);
        QSignalSpy fullscreen(scrubber.get(), &ScrubberWidget::togglePlayerFullscreenSignal);
        QSignalSpy speed(scrubber.get(), &ScrubberWidget::slowMotionClickedSignal);

        scrubber->setShowInsetButtonState(true);
        QCOMPARE(inset.count(), 0);
        QVERIFY(scrubber->showInsetButtonState());
        QCOMPARE(scrubber->mShowInsetButton->toolTip(), QStringLiteral("Hide inset window"));
        scrubber->setShowInsetVisible(true);
        QTest::mouseClick(scrubber->mShowInsetButton, Qt::LeftButton);
        QCOMPARE(inset.count(), 1);
        QCOMPARE(inset.last().at(0).toBool(), false);
        QCOMPARE(scrubber->mShowInsetButton->toolTip(), QStringLiteral("Show inset window"));

        scrubber->toggleFullScreen();
        QCOMPARE(fullscreen.count(), 1);
        QCOMPARE(fullscreen.last().at(0).toBool(), true);
        QVERIFY(scrubber->mFullscreenButton->styleSheet().contains(QLatin1String("player_fullscreen_on_normal.png")));

        scrubber->setPlaybackSpeedVisible(true);
        QTest::mouseClick(scrubber->mPlaybackSpeedButton, Qt::LeftButton);
        QCOMPARE(speed.count(), 1);
        QCOMPARE(speed.last().at(0).toBool(), true);
        QCOMPARE(scrubber->mPlaybackSpeedButton->toolTip(), QStringLiteral("Half speed playback"));
        QVERIFY(scrubber->mPlaybackSpeedButton->styleSheet().contains(QLatin1String("half_x_normal.png")));
    }

    // With nothing stored the scrubber starts at volume 0 with the unmute look. Unmuting gives
    // 0.75, reported through audioClickedSignal with false but not through volumeChangedSignal,
    // and stores MUTED false with VOLUME 0.75.
    void firstStartIsMutedAndUnmutesToThreeQuarters()
    {
        auto scrubber = makeScrubber(60000);
        QCOMPARE(scrubber->audioVolume(), 0.0f);
        QCOMPARE(scrubber->mVolumeButton->toolTip(), QStringLiteral("Volume Unmute"));
        QVERIFY(scrubber->mVolumeButton->styleSheet().contains(QLatin1String("player_mute_normal.png")));

        QSignalSpy audio(scrubber.get(), &ScrubberWidget::audioClickedSignal);
        QSignalSpy volume(scrubber.get(), &ScrubberWidget::volumeChangedSignal);
        muteButtonOf(scrubber.get())->click();
        QCOMPARE(scrubber->audioVolume(), 0.75f);
        QCOMPARE(audio.count(), 1);
        QCOMPARE(audio.last().at(0).toBool(), false);
        QCOMPARE(volume.count(), 0);
        QCOMPARE(storedValue("MUTED").toBool(), false);
        QCOMPARE(storedValue("VOLUME").toFloat(), 0.75f);
        QCOMPARE(scrubber->mVolumeButton->toolTip(), QStringLiteral("Volume Mute"));
    }

    // The stored volume is used when it lies between 0 and 1; any other
    // value (too large, negative, no number at all) gives the default.
    void storedVolumeOutOfRangeGivesTheDefault_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<float>("volume");
        QTest::newRow("huge text") << QVariant(QStringLiteral("99999999999")) << 0.75f;
        QTest::newRow("huge number") << QVariant(99999999999.0) << 0.75f;
        QTest::newRow("negative") << QVariant(QStringLiteral("-0.5")) << 0.75f;
        QTest::newRow("just below 0") << QVariant(QStringLiteral("-0.001")) << 0.75f;
        QTest::newRow("just above 1") << QVariant(QStringLiteral("1.001")) << 0.75f;
        QTest::newRow("no number") << QVariant(QStringLiteral("loud")) << 0.75f;
        QTest::newRow("empty") << QVariant(QString()) << 0.75f;
        QTest::newRow("not a number") << QVariant(QStringLiteral("nan")) << 0.75f;
        QTest::newRow("infinite") << QVariant(QStringLiteral("inf")) << 0.75f;
        QTest::newRow("fraction") << QVariant(QStringLiteral("0.5")) << 0.5f;
        QTest::newRow("two places") << QVariant(QStringLiteral("0.33")) << 0.33f;
        QTest::newRow("as the program stores it") << QVariant(0.4f) << 0.4f;
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << 0.0f;
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << 1.0f;
    }
    void storedVolumeOutOfRangeGivesTheDefault()
    {
        // MUTED false and the row's VOLUME are written before makeScrubber, so the new scrubber
        // finds them; its tooltip offers mute whenever the volume is above 0.
        QFETCH(QVariant, stored);
        QFETCH(float, volume);
        QSettings* settings = VAppSettings::userApplicationSettings();
        settings->setValue(QStringLiteral("RECENT/MUTED"), false);
        settings->setValue(QStringLiteral("RECENT/VOLUME"), stored);
        auto scrubber = makeScrubber(60000);
        QCOMPARE(scrubber->audioVolume(), volume);
        QCOMPARE(scrubber->mVolumeButton->toolTip(),
                 volume > 0 ? QStringLiteral("Volume Mute") : QStringLiteral("Volume Unmute"));
        // A stored 0 leaves nothing to come back to after unmuting, so the mute round trip is only
        // checked for volumes above 0.
        if (volume == 0.0f)
            return;
        // Muting and unmuting come back to it.
        muteButtonOf(scrubber.get())->click();
        QCOMPARE(scrubber->audioVolume(), 0.0f);
        muteButtonOf(scrubber.get())->click();
        QCOMPARE(scrubber->audioVolume(), volume);
    }

    // A volume set on the popup emits volumeChangedSignal once and stores not muted. Muting then
    // emits audioClickedSignal with true, sets the volume to 0 and stores MUTED true while keeping
    // VOLUME at 0.4.
    void muteKeepsTheVolumeToRestore()
    {
        auto scrubber = makeScrubber(60000);
        VolumeWidget* popup = popupOf(scrubber.get());
        QSignalSpy volume(scrubber.get(), &ScrubberWidget::volumeChangedSignal);
        popup->setVolume(0.4f);
        QCOMPARE(volume.count(), 1);
        QCOMPARE(volume.last().at(0).toFloat(), 0.4f);
        QCOMPARE(storedValue("MUTED").toBool(), false);

        QSignalSpy audio(scrubber.get(), &ScrubberWidget::audioClickedSignal);
        muteButtonOf(scrubber.get())->click();
        QCOMPARE(scrubber->audioVolume(), 0.0f);
        QCOMPARE(audio.last().at(0).toBool(), true);
        QCOMPARE(storedValue("MUTED").toBool(), true);
        QCOMPARE(storedValue("VOLUME").toFloat(), 0.4f);

        // A new scrubber (the next movie or start) begins muted.
        auto next = makeScrubber(60000);
        QCOMPARE(next->audioVolume(), 0.0f);

        // Unmuting the first scrubber restores 0.4 with audioClickedSignal false and no further
        // volumeChangedSignal.
        muteButtonOf(scrubber.get())->click();
        QCOMPARE(scrubber->audioVolume(), 0.4f);
        QCOMPARE(audio.count(), 2);
        QCOMPARE(audio.last().at(0).toBool(), false);
        QCOMPARE(storedValue("MUTED").toBool(), false);
        QCOMPARE(volume.count(), 1);

        // resetAudioVolume brings the second scrubber to the stored 0.4, and one step up adds a
        // tenth.
        next->resetAudioVolume();
        QCOMPARE(next->audioVolume(), 0.4f);
        next->stepVolume(true);
        QCOMPARE(next->audioVolume(), 0.5f);
    }

    // mainWidget is set to a shown window for the popup while the test runs and cleared at the
    // end. Right after a hide, parentCanShow is false and a click on the volume button does
    // nothing; once the guard clears, within 10 s, a click opens the popup again.
    void volumeButtonOpensThePopupOnlyAfterTheGuard()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        mainWidget = &window;
        auto scrubber = makeScrubber(60000);
        VolumeWidget* popup = popupOf(scrubber.get());

        QTest::mouseClick(scrubber->mVolumeButton, Qt::LeftButton);
        QVERIFY(popup->isVisible());
        popup->hide();
        QVERIFY(!popup->parentCanShow());
        QTest::mouseClick(scrubber->mVolumeButton, Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(popup->parentCanShow(), 10000);
        QTest::mouseClick(scrubber->mVolumeButton, Qt::LeftButton);
        QVERIFY(popup->isVisible());
        popup->hide();
        mainWidget = nullptr;
    }

    // Without an override the module gives its built-in sheet, checked by two selectors it must
    // contain. A ScrubberModuleStyleSheet.qss in the program directory replaces that sheet word
    // for word, and the test path is cleared afterwards so later tests use the normal program
    // directory.
    void moduleGivesTheBuiltInOrTheOverrideSheet()
    {
        ScrubberModule module(nullptr, nullptr);
        QCOMPARE(module.type(), ScrubberModule::kModuleType);
        const QString builtIn = module.styleSheet();
        QVERIFY(builtIn.contains(QLatin1String("QFrame#ScrubberWidget")));
        QVERIFY(builtIn.contains(QLatin1String("QSlider#VolumeSlider")));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        VAppSettings::setProgramDirPathForTesting(dir.path());
        QVERIFY(VStringUtils::writeStringToFile(dir.filePath(QStringLiteral("ScrubberModuleStyleSheet.qss")),
                                                QStringLiteral("QFrame#ScrubberWidget { background: red; }")));
        QCOMPARE(module.styleSheet(), QStringLiteral("QFrame#ScrubberWidget { background: red; }"));
        VAppSettings::setProgramDirPathForTesting(QString());
    }
};

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    // Fixing 96 DPI keeps the widget sizes and pixel positions the tests compute independent of
    // the screen's scaling.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestScrubberWidget test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scrubberwidget.moc"
