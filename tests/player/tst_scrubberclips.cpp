/*
 * Exercises the clip editing of ScrubberWidget through its real buttons and mouse events. Each
 * test builds its own shown scrubber with a 1000 pixel slider and clicks Add, Edit, Save, Cancel,
 * Delete or a length button. It then checks three things: the page of the clip controls stack, the
 * clip values in milliseconds next to the slider's whole-second edit values, and the exact order
 * of the owner's clip signals. ClipLog turns every clip signal into a string as it arrives, so a
 * test can compare a whole sequence or check that nothing was emitted. The tests reach private
 * members such as mClipControls and the buttons directly.
 */
#include <MwTestSupport.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

namespace
{
// A scrubber whose slider is exactly 1000 pixels wide.
std::unique_ptr<ScrubberWidget> makeScrubber(qint64 totalMs)
{
    std::unique_ptr<ScrubberWidget> scrubber(new ScrubberWidget(nullptr));
    scrubber->setPlayPauseVisible(true);
    scrubber->resize(1000, scrubber->sizeHint().height());
    scrubber->show();
    // The first show lays the scrubber out at 1000 pixels, which leaves the slider some width w
    // and the other controls 1000 - w. Widening the scrubber to 2000 - w hands the extra 1000 - w
    // to the slider, so it ends at exactly 1000: with w = 700 the scrubber becomes 1300 wide and
    // the slider 1000.
    scrubber->resize(2000 - scrubber->mScrubberSlider->width(), scrubber->height());
    scrubber->setTotalTime(totalMs);
    return scrubber;
}

// The clip signals in the order the owner sees them.
class ClipLog : public QObject
{
public:
    // Keeps the scrubber so that the lambda for currentClipPointsChangedSignal, which carries no
    // values, can read the current clip at the moment the signal fires.
    explicit ClipLog(ScrubberWidget* scrubber) : mScrubber(scrubber)
    {
        connect(scrubber, &ScrubberWidget::clipPointsListChangedSignal, this, [this] { entries << "list"; });
        connect(scrubber, &ScrubberWidget::clipStartPointChangedSignal, this,
                [this](qint64 ms) { entries << QStringLiteral("start %1").arg(ms); });
        connect(scrubber, &ScrubberWidget::clipEndPointChangedSignal, this,
                [this](qint64 ms) { entries << QStringLiteral("end %1").arg(ms); });
        connect(scrubber, &ScrubberWidget::clipStartPointMovedSignal, this,
                [this](qint64) { entries << QStringLiteral("startMoved"); });
        connect(scrubber, &ScrubberWidget::currentClipPointsChangedSignal, this, [this] {
            // The values are read at emission time, so the entry shows the clip as the owner would
            // see it when this signal arrives, not a later state.
            entries << QStringLiteral("current %1 %2")
                           .arg(mScrubber->currentClipStartValue())
                           .arg(mScrubber->currentClipEndValue());
        });
    }

    QStringList entries;

private:
    ScrubberWidget* mScrubber;
};

int page(ScrubberWidget* scrubber)
{
    // The index is compared against the ScrubberWidget page enum: NoClipPage, EditClipPage or
    // HasClipPage.
    return scrubber->mClipControls->currentIndex();
}

// Collects the texts of the checked length buttons, always in the order 30, 60, 90, 120; it
// returns an empty list when none is checked.
QStringList checkedLengths(ScrubberWidget* scrubber)
{
    QStringList checked;
    for (QToolButton* button : {scrubber->m30SecondsButton, scrubber->m60SecondsButton, scrubber->m90SecondsButton,
                                scrubber->m120SecondsButton})
    {
        if (button->isChecked())
            checked << button->text();
    }
    return checked;
}

// A press, a single move event whose buttons include LeftButton, and a release at the target, so
// the slider sees a drag that jumps straight to its end point.
void dragOnSlider(ScrubberSlider* slider, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove would not carry the held button, so the move event is built and sent by
    // hand.
    QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

class TestScrubberClips : public QObject
{
    Q_OBJECT

private slots:
    void defaultWindow_data()
    {
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("expectedStart");
        QTest::addColumn<qint64>("expectedEnd");

        // 60 s movies get a 30 s window centred on the position and then shifted into the movie.
        // At 10 s the window 10000 - 15000 = -5000 to 25000 shifts to 0 to 30000; at 50 s it
        // shifts back to 30000 to 60000; at 30 s it fits as 15000 to 45000.
        QTest::newRow("60 s at 10 s") << qint64(60000) << qint64(10000) << qint64(0) << qint64(30000);
        QTest::newRow("60 s at 50 s") << qint64(60000) << qint64(50000) << qint64(30000) << qint64(60000);
        QTest::newRow("60 s at 30 s") << qint64(60000) << qint64(30000) << qint64(15000) << qint64(45000);
        // A 20 s movie is shorter than the 30 s window, so every position gives the whole movie, 0
        // to 20000.
        QTest::newRow("20 s at 2 s") << qint64(20000) << qint64(2000) << qint64(0) << qint64(20000);
        QTest::newRow("20 s at 10 s") << qint64(20000) << qint64(10000) << qint64(0) << qint64(20000);
        QTest::newRow("20 s at 19 s") << qint64(20000) << qint64(19000) << qint64(0) << qint64(20000);
    }

    void defaultWindow()
    {
        QFETCH(qint64, totalMs);
        QFETCH(qint64, positionMs);
        QFETCH(qint64, expectedStart);
        QFETCH(qint64, expectedEnd);
        auto scrubber = makeScrubber(totalMs);
        scrubber->setCurrentValue(positionMs);
        // Positions pass through slider units; a window inside the movie
        // follows the position that arrived.
        const qint64 offset = scrubber->currentValue() - positionMs;
        QVERIFY(qAbs(offset) < totalMs / 1000);
        // Only a window that touches neither end follows the rounded position; a window pushed
        // against 0 or totalMs sits on that bound exactly.
        const bool inside = expectedStart > 0 && expectedEnd < totalMs;
        ClipLog log(scrubber.get());

        scrubber->mAddClipButton->click();
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::EditClipPage));
        QVERIFY(scrubber->isEditingClip());
        QCOMPARE(scrubber->currentClipStartValue(), expectedStart + (inside ? offset : 0));
        QCOMPARE(scrubber->currentClipEndValue(), expectedEnd + (inside ? offset : 0));
        // The slider keeps its edit points in whole seconds, so 15000 ms becomes 15, and the
        // integer division drops any rounding offset.
        QCOMPARE(qint64(scrubber->mScrubberSlider->editClipStartValue()), scrubber->currentClipStartValue() / 1000);
        QCOMPARE(qint64(scrubber->mScrubberSlider->editClipEndValue()), scrubber->currentClipEndValue() / 1000);
        // Nothing reaches the owner before the save.
        QVERIFY(log.entries.isEmpty());
        QVERIFY(!scrubber->hasClips());
    }

    void addingDuringPlaybackPauses()
    {
        auto scrubber = makeScrubber(60000);
        scrubber->setPlaying();
        QSignalSpy pause(scrubber.get(), &ScrubberWidget::pauseClickedSignal);
        scrubber->mAddClipButton->click();
        // Clicking Add while playing asks the owner to pause exactly once and leaves the scrubber
        // out of the playing state.
        QCOMPARE(pause.count(), 1);
        QVERIFY(!scrubber->isPlaying());
    }

    void lengthButtons()
    {
        auto scrubber = makeScrubber(600000);
        scrubber->setCurrentValue(100000);
        // The position is read back after the slider's rounding, within 1000 ms of 100000, and the
        // expected windows below are built from this value rather than from 100000.
        const qint64 position = scrubber->currentValue();
        QVERIFY(qAbs(position - 100000) < 1000);

        // Without editing a click only toggles the button.
        scrubber->m60SecondsButton->click();
        // -1 stands for no current clip; outside of editing the length button changes only its own
        // checked state.
        QCOMPARE(scrubber->currentClipStartValue(), qint64(-1));
        QVERIFY(!scrubber->isEditingClip());

        scrubber->mAddClipButton->click();
        scrubber->m60SecondsButton->click();
        // The 60 s button centres a 60 s window on the position, giving position - 30000 to
        // position + 30000, and leaves the edit page showing.
        QCOMPARE(scrubber->currentClipStartValue(), position - 30000);
        QCOMPARE(scrubber->currentClipEndValue(), position + 30000);
        QCOMPARE(checkedLengths(scrubber.get()), QStringList{QStringLiteral("60")});
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::EditClipPage));
        QCOMPARE(qint64(scrubber->mScrubberSlider->editClipStartValue()), (position - 30000) / 1000);

        // Fitted into a 90 s movie, 120 s become the whole movie.
        auto shortMovie = makeScrubber(90000);
        shortMovie->setCurrentValue(45000);
        shortMovie->mAddClipButton->click();
        shortMovie->m120SecondsButton->click();
        // 120 s do not fit in 90 s, so the window becomes 0 to 90000 and the checked button shows
        // the fitted length of 90.
        QCOMPARE(shortMovie->currentClipStartValue(), qint64(0));
        QCOMPARE(shortMovie->currentClipEndValue(), qint64(90000));
        QCOMPARE(checkedLengths(shortMovie.get()), QStringList{QStringLiteral("90")});
    }

    void saveEmitsOnceInOrderOnWholeSeconds()
    {
        auto scrubber = makeScrubber(100000);
        scrubber->setCurrentValue(33333);
        // The position must fall between whole seconds so the test can see that saving rounds the
        // clip.
        QVERIFY(scrubber->currentValue() % 1000 != 0);
        ClipLog log(scrubber.get());
        scrubber->mAddClipButton->click();
        scrubber->mSaveAddedClipSegmentButton->click();

        const qint64 start = scrubber->currentClipStartValue();
        const qint64 end = scrubber->currentClipEndValue();
        QCOMPARE(start % 1000, qint64(0));
        QCOMPARE(end % 1000, qint64(0));
        // The default 30 s window around about 33.3 s starts near 18.3 s, so after rounding to
        // whole seconds the start lies within 1000 ms of 18000.
        QVERIFY(qAbs(start - 18000) <= 1000);
        // A save emits each clip signal exactly once, in this order: list, start, end, and then
        // current with the saved values.
        QCOMPARE(log.entries, (QStringList{QStringLiteral("list"), QStringLiteral("start %1").arg(start),
                                           QStringLiteral("end %1").arg(end),
                                           QStringLiteral("current %1 %2").arg(start).arg(end)}));
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::HasClipPage));
        QVERIFY(!scrubber->isEditingClip());
        QCOMPARE(scrubber->clipCount(), 1);
        // The label pads the start seconds to two digits: 18000 gives 0:18 and an end of 48000
        // gives 0:48, so the text reads 0:18/0:48.
        QCOMPARE(scrubber->mClipTimeLabel->text(),
                 QStringLiteral("0:%1/0:%2").arg(start / 1000, 2, 10, QLatin1Char('0')).arg(end / 1000));

        // Edit and save without a change: nothing more.
        log.entries.clear();
        // Editing a saved clip and saving it again with no change must emit nothing, return to the
        // HasClipPage and keep the start.
        scrubber->mEditClipButton->click();
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::EditClipPage));
        scrubber->mSaveAddedClipSegmentButton->click();
        QVERIFY2(log.entries.isEmpty(), qPrintable(log.entries.join(QLatin1Char(','))));
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::HasClipPage));
        QCOMPARE(scrubber->currentClipStartValue(), start);
    }

    void cancelRestoresTheClipSilently()
    {
        auto scrubber = makeScrubber(100000);
        // The clip from 10 s to 40 s is saved before the log starts, so only the signals of the
        // edit and the cancel are recorded.
        QVERIFY(scrubber->addClip(10000, 40000, true));
        ClipLog log(scrubber.get());
        scrubber->mEditClipButton->click();

        ScrubberSlider* slider = scrubber->mScrubberSlider;
        const QPoint handle = slider->clipStartHandleRect().center();
        // Drags the clip's start handle from 10 s to the pixel of 25 s on the slider.
        dragOnSlider(slider, handle, QPoint(slider->positionOfSeconds(25.0f), handle.y()));
        QVERIFY(log.entries.contains(QStringLiteral("startMoved")));
        QVERIFY(scrubber->currentClipStartValue() > 20000);
        // While editing, the label follows the edited points; only the start moved, so the end
        // part still reads 0:40.
        QCOMPARE(scrubber->mClipTimeLabel->text().section(QLatin1Char('/'), 1), QStringLiteral("0:40"));

        log.entries.clear();
        // Cancel emits nothing, restores 10000 to 40000, and clears the slider's edit point to -1.
        scrubber->mCancelAddClipSegmentButton->click();
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(scrubber->currentClipStartValue(), qint64(10000));
        QCOMPARE(scrubber->currentClipEndValue(), qint64(40000));
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::HasClipPage));
        QCOMPARE(slider->editClipStartValue(), -1);
        QVERIFY(!slider->isEditingClip());
    }

    void removingTheOnlyClipClearsItFirst()
    {
        auto scrubber = makeScrubber(100000);
        scrubber->addClip(10000, 40000, true);
        ClipLog log(scrubber.get());
        scrubber->mDeleteClipButton->click();
        // Deleting the only clip sends the new list and then the cleared current clip of -1 -1,
        // with no start or end signal.
        QCOMPARE(log.entries, (QStringList{QStringLiteral("list"), QStringLiteral("current -1 -1")}));
        QVERIFY(!scrubber->hasClips());
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::NoClipPage));
        QCOMPARE(scrubber->mScrubberSlider->clipCount(), 0);
    }

    void deleteWhileEditing()
    {
        auto scrubber = makeScrubber(100000);
        scrubber->addClip(10000, 40000, true);
        ClipLog log(scrubber.get());
        scrubber->mEditClipButton->click();
        // Deleting the edited clip while editing a saved clip removes it, and the last signal
        // reports the cleared current clip.
        scrubber->mDeleteEditedClipButton->click();
        QVERIFY(!scrubber->hasClips());
        QVERIFY(!scrubber->isEditingClip());
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::NoClipPage));
        QCOMPARE(log.entries.last(), QStringLiteral("current -1 -1"));

        // While adding a new clip it only ends the editing.
        log.entries.clear();
        scrubber->mAddClipButton->click();
        // The clip being added was never saved, so deleting it only ends the editing and emits
        // nothing.
        scrubber->mDeleteEditedClipButton->click();
        QVERIFY(log.entries.isEmpty());
        QVERIFY(!scrubber->isEditingClip());
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::NoClipPage));
    }

    void addClipKeepsOneClip()
    {
        auto scrubber = makeScrubber(100000);
        ClipLog log(scrubber.get());
        // The false flag still makes the clip current, since the scrubber holds at most one clip.
        QVERIFY(scrubber->addClip(1500, 2500, false));
        // One clip at most, so the new one becomes current anyway; milliseconds stay.
        QCOMPARE(scrubber->currentClipStartValue(), qint64(1500));
        QCOMPARE(scrubber->currentClipEndValue(), qint64(2500));
        // The slider stores whole seconds, so 1500 ms becomes 1 by truncation.
        QCOMPARE(scrubber->mScrubberSlider->clipList().first().start, 1);

        // A second clip replaces the first: the count stays 1 and the list holds 5000 to 8000.
        QVERIFY(scrubber->addClip(5000, 8000, true));
        QCOMPARE(scrubber->clipCount(), 1);
        QCOMPARE(scrubber->clipPointsList().first(), ScrubberClipPoints(5000, 8000));
        QCOMPARE(scrubber->currentClipStartValue(), qint64(5000));
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::HasClipPage));

        log.entries.clear();
        // Adding the same points again returns false and emits nothing.
        QVERIFY(!scrubber->addClip(5000, 8000, true));
        QVERIFY(log.entries.isEmpty());

        // A new total time clears the clip, even though 5000 to 8000 still fits inside 50 s.
        scrubber->setTotalTime(50000);
        QVERIFY(!scrubber->hasClips());
        QCOMPARE(page(scrubber.get()), int(ScrubberWidget::NoClipPage));
    }

    void clippingHiddenShowsTheSpacer()
    {
        auto scrubber = makeScrubber(100000);
        scrubber->setClippingEnabled(false);
        scrubber->setClippingVisible(false);
        QVERIFY(scrubber->mClipControls->isHidden());
        QVERIFY(!scrubber->mNoClippingSpacerFrame->isHidden());
        // Without the clip row the slider drops to its 27 pixel height, and the scrubber's minimum
        // height becomes 72.
        QCOMPARE(scrubber->mScrubberSlider->height(), 27);
        QCOMPARE(scrubber->minimumHeight(), 72);
        scrubber->setClippingVisible(true);
        // Making clipping visible and then resetting it brings the clip controls back and hides
        // the spacer frame again.
        scrubber->resetClipping();
        QVERIFY(!scrubber->mClipControls->isHidden());
        QVERIFY(scrubber->mNoClippingSpacerFrame->isHidden());
    }
};

MW_TEST_MAIN(TestScrubberClips)
#include "tst_scrubberclips.moc"
