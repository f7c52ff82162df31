/*
 * Drives a VWidget with synthetic mouse, move and resize events and counts the three signals it
 * emits, so each data row fixes when a user move starts, goes on and ends. The play helper turns a
 * string of letters into events sent straight to the widget in order. dragReports pairs each
 * string with the expected counts of moving, done and resized signals. The last two tests check
 * that the event filter lets a move event through for any watched object, and that window flags
 * given to the constructor are kept.
 */
#include <MwTestSupport.h>
#include <VViewUtilsMac.h>
#include <VWidget.h>

#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QtTest>

class TestVWidget : public QObject
{
    Q_OBJECT

    // Sends the events written as letters: p/P press left/right, r/R release
    // left/right, m move, s resize.
    static void play(QWidget& widget, const QString& events)
    {
        // step counts letters from 1, so the first move reports (1,1) from (0,0) and the first
        // resize a width of 101; letters the switch does not know are skipped but still advance
        // it.
        int step = 0;
        for (QChar letter : events) {
            ++step;
            const QPoint at(5, 5);
            switch (letter.toLatin1()) {
            case 'p':
            case 'P':
            case 'r':
            case 'R': {
                // Upper and lower case share the press or release meaning, and the case picks the
                // button: 'P' is a right press, 'r' a left release.
                const bool press = letter.toLower() == QLatin1Char('p');
                const Qt::MouseButton button = letter.isUpper() ? Qt::RightButton : Qt::LeftButton;
                // A press reports its own button as held and a release reports none held, as after
                // a real release.
                QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, at, at, button,
                                  press ? button : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&widget, &event);
                break;
            }
            case 'm': {
                QMoveEvent event(QPoint(step, step), QPoint(step - 1, step - 1));
                QCoreApplication::sendEvent(&widget, &event);
                break;
            }
            case 's': {
                QResizeEvent event(QSize(100 + step, 100), QSize(100, 100));
                QCoreApplication::sendEvent(&widget, &event);
                break;
            }
            }
        }
    }

private slots:
    void dragReports_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("moving");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("resized");
        QTest::newRow("press, two moves, release") << "pmmr" << 2 << 1 << 0;
        QTest::newRow("press and release without a move") << "pr" << 0 << 0 << 0;
        QTest::newRow("moves without a press") << "mmr" << 0 << 0 << 0;
        QTest::newRow("right release does not end the move") << "pmR" << 1 << 0 << 0;
        QTest::newRow("the left release ends it later") << "pmRmr" << 2 << 1 << 0;
        QTest::newRow("right press starts nothing") << "PmR" << 0 << 0 << 0;
        QTest::newRow("a second release ends nothing more") << "pmrr" << 1 << 1 << 0;
        // Trace of "spsmsr": steps 1, 3 and 5 are resizes, giving three resized signals; only the
        // move at step 4 follows the left press at step 2, and the release at step 6 ends it.
        QTest::newRow("resizes always") << "spsmsr" << 1 << 1 << 3;
    }

    void dragReports()
    {
        QFETCH(QString, events);
        QFETCH(int, moving);
        QFETCH(int, done);
        QFETCH(int, resized);
        VWidget widget;
        QSignalSpy movingSpy(&widget, &VWidget::signalUserMovingWidget);
        QSignalSpy doneSpy(&widget, &VWidget::signalUserMovingWidgetDone);
        QSignalSpy resizedSpy(&widget, &VWidget::signalWidgetResized);
        play(widget, events);
        QCOMPARE(movingSpy.count(), moving);
        QCOMPARE(doneSpy.count(), done);
        QCOMPARE(resizedSpy.count(), resized);
    }

    void filterLeavesEventsToTheWidget()
    {
        VWidget widget;
        QMoveEvent move(QPoint(1, 1), QPoint(0, 0));
        // False lets the event go on to its target, whether the filter watches the widget itself
        // or another object.
        QVERIFY(!widget.eventFilter(&widget, &move));
        QObject other;
        QVERIFY(!widget.eventFilter(&other, &move));
    }

    void windowFlagsKept()
    {
        VWidget widget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        QVERIFY(widget.windowFlags() & Qt::FramelessWindowHint);
        // Nothing to do on this platform, for a widget or none.
        VViewUtilsMac::makeBackingLayer(&widget);
        VViewUtilsMac::makeBackingLayer(nullptr);
    }
};

MW_TEST_MAIN(TestVWidget)
#include "tst_vwidget.moc"
