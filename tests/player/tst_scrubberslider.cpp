/*
 * Tests ScrubberSlider on its own, built the way the scrubber holds it: range 0 to 10000 with
 * steps of 0, and total times in seconds. The checks cover the heights and groove geometry of both
 * forms, how mouse positions map to point values and seconds, and the order of the press, move,
 * release and change signals. They also cover the rules for clip start and end edits, dragging the
 * clip bar, the minimum width of the bar, clip list selection, degenerate sizes, and painting.
 * SliderLog records each signal as "name value"; its names() strips the values so that sequences
 * can be compared where pixel rounding makes the values uncertain.
 */
#include <MwTestSupport.h>
#include <ScrubberSlider.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

namespace
{
// A full-form slider as the scrubber holds it: range 0 to 10000, no steps.
std::unique_ptr<ScrubberSlider> makeSlider(int width, int totalSeconds)
{
    std::unique_ptr<ScrubberSlider> slider(new ScrubberSlider(nullptr));
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 10000);
    // With single and page steps of 0, the arrow and page keys move nothing, as
    // homeAndEndGoToTheGrooveEnds checks.
    slider->setSingleStep(0);
    slider->setPageStep(0);
    slider->resize(width, slider->height());
    // The total time is given in whole seconds; currentSeconds scales the 0 to 10000 point value
    // by it.
    slider->setTotalTime(totalSeconds);
    slider->show();
    return slider;
}

// The slider's signals in the order they come, with their values.
class SliderLog : public QObject
{
public:
    explicit SliderLog(ScrubberSlider* slider)
    {
        // Builds a slot that logs only the signal's name; the name pointer is captured by value,
        // which works for the string literals passed here.
        auto plain = [this](const char* name) { return [this, name]() { entries << QLatin1String(name); }; };
        // Builds a slot for the int-carrying signals that logs "name value", for example "changed
        // 5000".
        auto valued = [this](const char* name) {
            return [this, name](int value) { entries << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value); };
        };
        connect(slider, &ScrubberSlider::currentValuePressedSignal, this, plain("pressed"));
        connect(slider, &ScrubberSlider::currentValueMovedSignal, this, valued("moved"));
        connect(slider, &ScrubberSlider::currentValueReleasedSignal, this, plain("released"));
        connect(slider, &ScrubberSlider::currentValueChangedSignal, this, valued("changed"));
        connect(slider, &ScrubberSlider::clipStartPressedSignal, this, plain("startPressed"));
        connect(slider, &ScrubberSlider::clipStartMovedSignal, this, plain("startMoved"));
        connect(slider, &ScrubberSlider::clipStartReleasedSignal, this, plain("startReleased"));
        connect(slider, &ScrubberSlider::clipEndPressedSignal, this, plain("endPressed"));
        connect(slider, &ScrubberSlider::clipEndMovedSignal, this, plain("endMoved"));
        connect(slider, &ScrubberSlider::clipEndReleasedSignal, this, plain("endReleased"));
        connect(slider, &ScrubberSlider::clipEndChangedSignal, this, plain("endChanged"));
        connect(slider, &ScrubberSlider::clipThumbPressedSignal, this, plain("thumbPressed"));
        connect(slider, &ScrubberSlider::clipThumbMovedSignal, this, plain("thumbMoved"));
        connect(slider, &ScrubberSlider::clipThumbReleasedSignal, this, plain("thumbReleased"));
    }

    // Entries without their values.
    QStringList names() const
    {
        QStringList result;
        // Keeps the text up to the first space, which is the signal's name.
        for (const QString& entry : entries)
            result << entry.section(QLatin1Char(' '), 0, 0);
        return result;
    }

    QStringList entries;
};

int middleRow(const QRect& rect)
{
    return rect.top() + rect.height() / 2;
}

// QTest::mouseMove moves the cursor only; a drag needs the move event itself.
void moveWithButton(QWidget* widget, const QPoint& to)
{
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void drag(ScrubberSlider* slider, const QPoint& from, const QPoint& to)
{
    // Only one move event is sent, so the slider jumps from the press point straight to the target
    // without any positions in between.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    moveWithButton(slider, to);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

class TestScrubberSlider : public QObject
{
    Q_OBJECT

private slots:
    void sizesComeFromThePictures()
    {
        auto slider = makeSlider(400, 60);
        // The full form is 49 pixels high, with the groove on rows 21 to 48 below the clip row.
        QCOMPARE(slider->height(), 49);
        QCOMPARE(slider->grooveRect().top(), 21);
        QCOMPARE(slider->grooveRect().bottom(), 48);
        // Half the current handle's width and the margin of 2.
        QCOMPARE(slider->grooveRect().left(), 10);
        slider->setClippingEnabled(false);
        // Turning clipping off removes the clip row and leaves 27 pixels, the same height as the
        // small form.
        QCOMPARE(slider->height(), 27);

        ScrubberSlider small(nullptr);
        small.setSmallForm();
        small.resize(300, small.height());
        QCOMPARE(small.height(), 27);
        // The small form's groove covers only rows 18 to 24.
        QCOMPARE(small.grooveRect().top(), 18);
        QCOMPARE(small.grooveRect().bottom(), 24);
    }

    void clickMovesOnReleaseOnly()
    {
        auto slider = makeSlider(1000, 100);
        SliderLog log(slider.get());
        const QPoint at(500, 40);

        QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, at);
        // A press alone reports pressed but does not move the point, which stays at 0.
        QCOMPARE(log.names(), QStringList{QStringLiteral("pressed")});
        QCOMPARE(slider->currentPointValue(), 0);
        QCOMPARE(slider->currentSeconds(), 0.0f);

        QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, at);
        // The move happens on release: released comes first, then changed with the new value.
        QCOMPARE(log.names(), (QStringList{QStringLiteral("pressed"), QStringLiteral("released"),
                                           QStringLiteral("changed")}));
        // The middle of the widget is the middle of the groove.
        QVERIFY(qAbs(slider->currentPointValue() - 5000) <= 20);
        QCOMPARE(log.entries.last(), QStringLiteral("changed %1").arg(slider->currentPointValue()));
        // 5000 of 10000 units on a 100 s total is 50 s; the tolerance covers the pixel rounding.
        QVERIFY(qAbs(slider->currentSeconds() - 50.0f) < 0.3f);
    }

    void valuesOutsideTheGrooveStopAtItsEnds()
    {
        auto slider = makeSlider(1000, 100);
        // x = 2 lies left of the groove, which starts at 10, so the value stops at 0; x = 998 lies
        // past the right end and stops at 10000, which is 100 s.
        drag(slider.get(), QPoint(500, 40), QPoint(2, 40));
        QCOMPARE(slider->currentPointValue(), 0);
        drag(slider.get(), QPoint(500, 40), QPoint(998, 40));
        QCOMPARE(slider->currentPointValue(), 10000);
        QCOMPARE(slider->currentSeconds(), 100.0f);
    }

    void programmaticChangesReportOnlyRealChanges()
    {
        auto slider = makeSlider(1000, 100);
        QSignalSpy changed(slider.get(), &ScrubberSlider::currentValueChangedSignal);
        slider->setCurrentPointValue(2500);
        QCOMPARE(changed.count(), 1);
        // The emitted value can differ from 2500 by up to 2 because it passes through pixel
        // positions.
        QVERIFY(qAbs(changed.last().at(0).toInt() - 2500) <= 2);
        slider->setCurrentPointValue(2500);
        // Setting the same value again is not a change and emits nothing more.
        QCOMPARE(changed.count(), 1);
    }

    void homeAndEndGoToTheGrooveEnds()
    {
        auto slider = makeSlider(600, 100);
        slider->setCurrentPointValue(4000);
        QSignalSpy changed(slider.get(), &ScrubberSlider::currentValueChangedSignal);
        QTest::keyClick(slider.get(), Qt::Key_End);
        QCOMPARE(slider->currentPointValue(), 10000);
        // After End the point value is 10000, while QSlider's own value is the groove's maximum
        // value, so the two scales differ.
        QCOMPARE(slider->value(), slider->grooveMaxValue());
        QTest::keyClick(slider.get(), Qt::Key_Home);
        QCOMPARE(slider->currentPointValue(), 0);
        QCOMPARE(slider->value(), slider->grooveMinValue());
        // Home and End each emit exactly one change.
        QCOMPARE(changed.count(), 2);
        // Arrow keys and page keys move nothing with steps of 0.
        QTest::keyClick(slider.get(), Qt::Key_Right);
        QTest::keyClick(slider.get(), Qt::Key_PageUp);
        QCOMPARE(slider->currentPointValue(), 0);
    }

    void pressOnTheCurrentHandleNeverStartsAClipDrag()
    {
        auto slider = makeSlider(1000, 100);
        // 2000 of 10000 units on 100 s is 20 s, the same place as the clip start of 20, so the two
        // handles overlap.
        slider->setCurrentPointValue(2000);
        slider->setEditClipPoints(20, 40);
        // The clip's start handle lies under the current handle.
        QVERIFY(slider->currentHandleRect().intersects(slider->clipStartHandleRect()));
        SliderLog log(slider.get());

        const QPoint handle = slider->currentHandleRect().center();
        // A press on the overlap drags the current point, not the clip start, and the clip stays
        // 20 to 40.
        drag(slider.get(), handle, handle + QPoint(100, 0));
        QCOMPARE(log.names().first(), QStringLiteral("pressed"));
        QVERIFY(!log.names().contains(QStringLiteral("startPressed")));
        QVERIFY(log.names().contains(QStringLiteral("moved")));
        QCOMPARE(slider->editClipStartValue(), 20);
        QCOMPARE(slider->editClipEndValue(), 40);
        // 100 pixels is about 10 s on this groove, so the current point ends just past 30 s.
        QVERIFY(slider->currentSeconds() > 29.0f);
    }

    void startHandleDraggedPastTheEndBecomesTheEnd()
    {
        auto slider = makeSlider(1000, 100);
        slider->setEditClipPoints(20, 40);
        SliderLog log(slider.get());

        const QPoint start = slider->clipStartHandleRect().center();
        // 60.5 s lies past the end of 40, so the drag must swap the handles.
        const QPoint past(slider->positionOfSeconds(60.5f), start.y());
        drag(slider.get(), start, past);

        // The old end of 40 becomes the start, and the dragged handle becomes the end at 60 in
        // whole seconds.
        QCOMPARE(slider->editClipStartValue(), 40);
        QCOMPARE(slider->editClipEndValue(), 60);
        // Once the handle crosses the end, the drag goes on as an end drag: after startPressed
        // only end signals follow, and there is no startMoved or startReleased.
        QCOMPARE(log.names(), (QStringList{QStringLiteral("startPressed"), QStringLiteral("endMoved"),
                                           QStringLiteral("endReleased"), QStringLiteral("endChanged")}));
        // The current point stays where it was during a clip drag.
        QCOMPARE(slider->currentSeconds(), 0.0f);
    }

    void clipRules_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("setStart");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expectedStart");
        QTest::addColumn<int>("expectedEnd");

        QTest::newRow("start inside") << 10 << 20 << true << 15 << 15 << 20;
        // A start moved onto the end stays there, giving a clip of zero length, 20 to 20.
        QTest::newRow("start onto end stays") << 10 << 20 << true << 20 << 20 << 20;
        // A start moved past the end swaps roles: the old end of 20 becomes the start and 25
        // becomes the end.
        QTest::newRow("start past end swaps") << 10 << 20 << true << 25 << 20 << 25;
        QTest::newRow("end inside") << 10 << 20 << false << 15 << 10 << 15;
        // An end moved before the start swaps in the same way, giving 5 to 10.
        QTest::newRow("end before start swaps") << 10 << 20 << false << 5 << 5 << 10;
        // An end moved onto the start pushes the start back by one second, to 9, so the end still
        // lies after it.
        QTest::newRow("end onto start") << 10 << 20 << false << 10 << 9 << 10;
        // At 0 the start cannot move back, so both points stay at 0.
        QTest::newRow("end onto start at 0") << 0 << 20 << false << 0 << 0 << 0;
        // -1 clears only the start and keeps the end.
        QTest::newRow("start cleared") << 10 << 20 << true << -1 << -1 << 20;
    }

    // Sets the clip to start and end first, then moves one point through its setter, so each row
    // tests one rule from a known state.
    void clipRules()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, setStart);
        QFETCH(int, value);
        auto slider = makeSlider(400, 100);
        slider->setEditClipPoints(start, end);
        if (setStart)
            slider->setEditClipStartValue(value);
        else
            slider->setEditClipEndValue(value);
        QTEST(slider->editClipStartValue(), "expectedStart");
        QTEST(slider->editClipEndValue(), "expectedEnd");
    }

    void clipBarDraggedAgainstAnEndShortensTheClip()
    {
        auto slider = makeSlider(1000, 100);
        slider->setEditClipPoints(20, 40);
        SliderLog log(slider.get());
        const QPoint bar = slider->clipBarRect().center();

        // The bar is dragged far past the left end: the clip moves until its start hits 0, and the
        // rest of the movement shortens it, so the end falls below 20.
        drag(slider.get(), bar, QPoint(0, bar.y()));
        QCOMPARE(log.names().first(), QStringLiteral("thumbPressed"));
        QVERIFY(log.names().contains(QStringLiteral("thumbMoved")));
        QCOMPARE(log.names().last(), QStringLiteral("thumbReleased"));
        QCOMPARE(slider->editClipStartValue(), 0);
        QVERIFY2(slider->editClipEndValue() < 20, qPrintable(QString::number(slider->editClipEndValue())));

        slider->setEditClipPoints(60, 80);
        const QPoint secondBar = slider->clipBarRect().center();
        // At the right end the end stops at 100, and further movement pulls the start past 80.
        drag(slider.get(), secondBar, QPoint(999, secondBar.y()));
        QCOMPARE(slider->editClipEndValue(), 100);
        QVERIFY2(slider->editClipStartValue() > 80, qPrintable(QString::number(slider->editClipStartValue())));
    }

    void clipBarMovesTheWholeClip()
    {
        auto slider = makeSlider(1000, 100);
        slider->setEditClipPoints(20, 40);
        const QPoint bar = slider->clipBarRect().center();
        // The offset is measured between the pixels of 20 s and 30 s, so the drag moves the bar by
        // 10 s whatever the groove's scale.
        const int tenSeconds = slider->positionOfSeconds(30.0f) - slider->positionOfSeconds(20.0f);
        drag(slider.get(), bar, bar + QPoint(tenSeconds, 0));
        QVERIFY(qAbs(slider->editClipStartValue() - 30) <= 1);
        // Moving the bar keeps the clip's length at 20 s.
        QCOMPARE(slider->editClipEndValue() - slider->editClipStartValue(), 20);
    }

    void shortClipsGetA120PixelBar_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // On a 1000 pixel slider covering 600 s, clips of 10 s and 5 s span only about 16 and 8
        // pixels, far below the 120 pixel bar.
        QTest::newRow("middle") << 300 << 310;
        QTest::newRow("left end") << 0 << 5;
        QTest::newRow("right end") << 595 << 600;
    }

    void shortClipsGetA120PixelBar()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        auto slider = makeSlider(1000, 600);
        slider->setEditClipPoints(start, end);

        const QRect bar = slider->clipBarRect();
        // The widened bar's right edge lies 120 pixels past its left edge, and the bar stays
        // inside the groove even at either end.
        QCOMPARE(bar.right() - bar.left(), 120);
        QVERIFY(bar.left() >= slider->grooveRect().left());
        QVERIFY(bar.right() <= slider->grooveRect().right());
        // The bar lies above the groove; its grip in the middle of the bar.
        QCOMPARE(bar.bottom(), slider->grooveRect().top());
        QVERIFY(qAbs(slider->clipThumbRect().center().x() - bar.center().x()) <= 1);
        // The handles stay on the clip's true places.
        QVERIFY(qAbs(slider->clipStartHandleRect().center().x() - slider->positionOfSeconds(start)) <= 1);
        QVERIFY(qAbs(slider->clipEndHandleRect().center().x() - slider->positionOfSeconds(end)) <= 1);
        // The bar is centred on the clip's midpoint only when the clip touches neither end; at an
        // end it is shifted to fit inside the groove.
        if (start > 0 && end < 600)
            QVERIFY(qAbs(bar.center().x() - slider->positionOfSeconds((start + end) / 2.0f)) <= 1);
    }

    void clipListSelectsTheFirstClip()
    {
        auto slider = makeSlider(400, 100);
        QSignalSpy startChanged(slider.get(), &ScrubberSlider::clipStartChangedSignal);
        QSignalSpy endChanged(slider.get(), &ScrubberSlider::clipEndChangedSignal);

        QList<SliderClipPoints> none;
        slider->setClipList(none);
        // An empty list still emits the start and end changes once each, both with -1, and selects
        // no clip.
        QCOMPARE(startChanged.count(), 1);
        QCOMPARE(startChanged.last().at(0).toInt(), -1);
        QCOMPARE(endChanged.last().at(0).toInt(), -1);
        QCOMPARE(slider->selectedClipIndex(), -1);

        // With no edit clip the start rule moves the first start into the end,
        // which the end rule then replaces: the edit start stays -1.
        QList<SliderClipPoints> clips{SliderClipPoints(10, 20, true)};
        slider->setClipList(clips);
        QCOMPARE(slider->selectedClipIndex(), 0);
        QCOMPARE(slider->editClipStartValue(), -1);
        QCOMPARE(slider->editClipEndValue(), 20);
        // The selected flag passed in is not kept: after setClipList the list reports the clip as
        // not selected, even though index 0 is selected.
        QVERIFY(!slider->clipList().first().selected);
    }

    void editingMarksTheEqualClipSelected()
    {
        auto slider = makeSlider(400, 100);
        QList<SliderClipPoints> clips{SliderClipPoints(10, 20)};
        slider->setClipList(clips);
        // Edit points equal to a clip in the list set that clip's selected flag.
        slider->setEditClipPoints(10, 20);
        QVERIFY(slider->isEditingClip());
        QVERIFY(slider->clipList().first().selected);
        // Ending the edit clears both the editing state and the selected flag; edit points of -1
        // -1 also leave the slider not editing.
        slider->doneEditingClipPoints();
        QVERIFY(!slider->isEditingClip());
        QVERIFY(!slider->clipList().first().selected);
        slider->setEditClipPoints(-1, -1);
        QVERIFY(!slider->isEditingClip());
        QCOMPARE(slider->editClipStartValue(), -1);
    }

    void zeroLengthAndNarrowSlidersMapToTheLeftEnd()
    {
        auto empty = makeSlider(400, 0);
        empty->setCurrentPointValue(5000);
        // With a total time of 0, every time maps to the same pixel; grab then forces a paint in
        // that state.
        QCOMPARE(empty->positionOfSeconds(30.0f), empty->positionOfSeconds(0.0f));
        empty->grab();

        // So narrow that both groove ends give one slider value.
        auto narrow = makeSlider(20, 100);
        // At 20 pixels the groove's ends give one slider value, so every position maps to it.
        QCOMPARE(narrow->grooveMinValue(), narrow->grooveMaxValue());
        drag(narrow.get(), QPoint(3, 30), QPoint(17, 30));
        QCOMPARE(narrow->currentPointValue(), 0);
        QCOMPARE(narrow->currentSeconds(), 0.0f);
        // Even a programmatic value of 9000 comes back as 0 on this slider.
        narrow->setCurrentPointValue(9000);
        QCOMPARE(narrow->currentPointValue(), 0);
        narrow->grab();
    }

    void paintsInBothForms()
    {
        auto slider = makeSlider(600, 100);
        slider->setCurrentPointValue(5000);
        slider->setEditClipPoints(20, 40);
        const QImage full = slider->grab().toImage();
        // The clip bar is black over the clip row; the groove frame is drawn.
        QCOMPARE(full.pixelColor(slider->clipBarRect().left() + 2, 3), QColor(Qt::black));
        // One row below the groove's top, the middle of the slider is not fully transparent, so
        // the groove frame was drawn.
        QVERIFY(full.pixelColor(300, slider->grooveRect().top() + 1).alpha() > 0);

        ScrubberSlider small(nullptr);
        small.setSmallForm();
        // The small slider is set up by hand here, with the same range and orientation that
        // makeSlider uses.
        small.setRange(0, 10000);
        small.setOrientation(Qt::Horizontal);
        small.resize(300, small.height());
        small.setTotalTime(100);
        small.setCurrentPointValue(5000);
        QVERIFY(!small.grab().toImage().isNull());
    }
};

MW_TEST_MAIN(TestScrubberSlider)
#include "tst_scrubberslider.moc"
