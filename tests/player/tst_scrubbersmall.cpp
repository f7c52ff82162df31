/*
 * Tests ScrubberWidgetSmall, the scrubber with only a small-form slider and previous and next step
 * buttons. The checks cover enabling by total time, steps that land on whole seconds, steps onto
 * the held value that emit nothing, and a slider click reported in milliseconds. makeSmall shows
 * the widget and then widens it so that the slider is 1000 pixels wide, and each test starts from
 * a fresh widget.
 */
#include <MwTestSupport.h>
#include <ScrubberSlider.h>
#include <ScrubberWidgetSmall.h>

#include <QSignalSpy>
#include <QToolButton>

#include <memory>

namespace
{
// One slider unit per millisecond, so positions pass through unchanged
// except where single precision rounds.
std::unique_ptr<ScrubberWidgetSmall> makeSmall(qint64 totalMs)
{
    std::unique_ptr<ScrubberWidgetSmall> small(new ScrubberWidgetSmall(nullptr));
    small->setPreviousNextStepVisible(true);
    small->resize(500, small->height());
    small->show();
    // The same trick as the clip tests: at 500 pixels the slider gets width w, and a total of 1500
    // - w gives the extra 1000 - w to the slider alone, so it becomes 1000 wide.
    small->resize(1000 - small->mScrubberSlider->width() + 500, small->height());
    small->setTotalTime(totalMs);
    return small;
}
} // namespace

class TestScrubberSmall : public QObject
{
    Q_OBJECT

private slots:
    void startsDisabledWithHiddenSteps()
    {
        ScrubberWidgetSmall small(nullptr);
        // Even before any total time, the widget is 41 pixels high around its 27 pixel small-form
        // slider, and the slider and step buttons start disabled.
        QCOMPARE(small.height(), 41);
        QCOMPARE(small.mScrubberSlider->height(), 27);
        QVERIFY(small.mScrubberSlider->isSmallForm());
        QVERIFY(small.mNextStepSliderButton->isHidden());
        QVERIFY(small.mPreviousStepSliderButton->isHidden());
        QVERIFY(!small.mScrubberSlider->isEnabled());
        QVERIFY(!small.mNextStepSliderButton->isEnabled());

        small.setTotalTime(60000);
        QVERIFY(small.mScrubberSlider->isEnabled());
        QVERIFY(small.mPreviousStepSliderButton->isEnabled());
        // The widget takes milliseconds but passes whole seconds to the slider: 60000 becomes 60.
        QCOMPARE(small.mScrubberSlider->totalTime(), 60);
        small.setTotalTime(0);
        // A total time of 0 disables the slider and the step buttons again.
        QVERIFY(!small.mScrubberSlider->isEnabled());
        QVERIFY(!small.mNextStepSliderButton->isEnabled());
        // Without a length every position is 0.
        small.setCurrentValue(5000);
        QCOMPARE(small.currentValue(), qint64(0));

        small.setPreviousNextStepVisible(true);
        QVERIFY(!small.mNextStepSliderButton->isHidden());
    }

    void steps_data()
    {
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("expectedMs");

        // A step first rounds the position to the nearest second and then moves one second,
        // clamped to the movie. 5.3 s rounds to 5, so back gives 4 and forward gives 6; 5.6 s
        // rounds to 6, so back gives 5 and forward gives 7; 0.4 s goes back to 0; 9.7 s goes
        // forward to 10 s.
        QTest::newRow("5.3 s back") << qint64(10000) << qint64(5300) << false << qint64(4000);
        QTest::newRow("5.3 s forward") << qint64(10000) << qint64(5300) << true << qint64(6000);
        QTest::newRow("5.6 s back") << qint64(10000) << qint64(5600) << false << qint64(5000);
        QTest::newRow("5.6 s forward") << qint64(10000) << qint64(5600) << true << qint64(7000);
        QTest::newRow("0.4 s back") << qint64(10000) << qint64(400) << false << qint64(0);
        QTest::newRow("last second forward") << qint64(10000) << qint64(9700) << true << qint64(10000);
        // No pixel rule: even at 12 ms per unit a step is about a second.
        QTest::newRow("long movie back") << qint64(1200000) << qint64(600000) << false << qint64(599000);
    }

    void steps()
    {
        QFETCH(qint64, totalMs);
        QFETCH(qint64, startMs);
        QFETCH(bool, forward);
        QFETCH(qint64, expectedMs);
        auto small = makeSmall(totalMs);
        small->setCurrentValue(startMs);
        const qint64 arrived = small->currentValue();
        // Setting the position passes it through slider units; the tolerance is totalMs / 5000,
        // which is 2 ms for a 10 s movie.
        QVERIFY(qAbs(arrived - startMs) <= totalMs / 5000);
        QSignalSpy changed(small.get(), &ScrubberWidgetSmall::currentPointChangedSignal);
        QTest::mouseClick(forward ? small->mNextStepSliderButton : small->mPreviousStepSliderButton, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        // Through slider units the new position may lose a few units.
        const qint64 unitMs = 3 * (totalMs / 10000 + 1);
        QVERIFY2(qAbs(changed.last().at(0).toLongLong() - expectedMs) <= unitMs,
                 qPrintable(QString::number(changed.last().at(0).toLongLong())));
        // The widget's own position must equal the value it emitted.
        QCOMPARE(small->currentValue(), changed.last().at(0).toLongLong());
    }

    void stepOntoTheHeldValueEmitsNothing()
    {
        auto small = makeSmall(10000);
        small->setCurrentValue(10000);
        QCOMPARE(small->currentValue(), qint64(10000));
        QSignalSpy changed(small.get(), &ScrubberWidgetSmall::currentPointChangedSignal);
        QTest::mouseClick(small->mNextStepSliderButton, Qt::LeftButton);
        // At the last second a forward step lands on the held value, so no change is emitted; the
        // same holds for a back step at 0.
        QCOMPARE(changed.count(), 0);
        small->setCurrentValue(0);
        changed.clear();
        QTest::mouseClick(small->mPreviousStepSliderButton, Qt::LeftButton);
        QCOMPARE(changed.count(), 0);
    }

    void dragReportsMilliseconds()
    {
        auto small = makeSmall(100000);
        QSignalSpy pressed(small.get(), &ScrubberWidgetSmall::currentPointPressedSignal);
        QSignalSpy released(small.get(), &ScrubberWidgetSmall::currentPointReleasedSignal);
        QSignalSpy changed(small.get(), &ScrubberWidgetSmall::currentPointChangedSignal);
        ScrubberSlider* slider = small->mScrubberSlider;
        // A click at the slider's middle pixel sends one press, one release and one change, all
        // forwarded as the widget's point signals.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, 20));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);
        QCOMPARE(changed.count(), 1);
        // 500 of 1000 pixels on 100000 ms is about 50000 ms; the tolerance allows for the groove's
        // margins and pixel rounding.
        QVERIFY(qAbs(changed.last().at(0).toLongLong() - 50000) <= 300);
        QVERIFY(!slider->grab().isNull());
    }
};

MW_TEST_MAIN(TestScrubberSmall)
#include "tst_scrubbersmall.moc"
