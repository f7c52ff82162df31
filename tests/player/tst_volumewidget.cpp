/*
 * Tests VolumeWidget, the volume popup, on its own. Each test builds a Fixture: a shown main
 * window at fixed geometry, a 45 px anchor button inside it and a popup parented to that button.
 * The fixture sets the global mainWidget to the window while it lives and clears it in its
 * destructor. The tests check the slider scale in hundredths, key and stepVolume moves of ten
 * clamped to 0–100, the mute button's look, where the popup opens, the reopen guard and the ways
 * the popup closes.
 */
#include <MwTestSupport.h>
#include <VApplication.h>
#include <VolumeWidget.h>

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <memory>

namespace
{
// A main window with a button that anchors the popup.
struct Fixture
{
    Fixture()
    {
        window.setGeometry(100, 300, 500, 200);
        anchor = new QToolButton(&window);
        anchor->setGeometry(200, 120, 45, 45);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        mainWidget = &window;
        popup = new VolumeWidget(anchor);
    }
    ~Fixture() { mainWidget = nullptr; }

    QSlider* slider() const { return popup->findChild<QSlider*>(QStringLiteral("VolumeSlider")); }
    QToolButton* muteButton() const { return popup->findChild<QToolButton*>(QStringLiteral("mMuteButton")); }

    QWidget window;
    QToolButton* anchor = nullptr;
    VolumeWidget* popup = nullptr;
};
} // namespace

class TestVolumeWidget : public QObject
{
    Q_OBJECT

private slots:
    // The slider runs 0 to 100: 0.755 lands on 75 and reads back as 0.75 with one change signal,
    // and setting 0.75 again emits nothing because the value is unchanged.
    void volumeIsTheSliderValueInHundredths()
    {
        Fixture f;
        QSignalSpy changed(f.popup, &VolumeWidget::volumeChanged);
        f.popup->setVolume(0.755f);
        QCOMPARE(f.slider()->value(), 75);
        QCOMPARE(f.popup->volume(), 0.75f);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toFloat(), 0.75f);
        f.popup->setVolume(0.75f);
        QCOMPARE(changed.count(), 1);
    }

    // Up and Down move by ten and stop at the ends: 95 up gives 100 and 5 down gives 0.
    void stepsStopAtBothEnds_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("up at 95") << 95 << int(Qt::Key_Up) << 100;
        QTest::newRow("up at 40") << 40 << int(Qt::Key_Up) << 50;
        QTest::newRow("down at 5") << 5 << int(Qt::Key_Down) << 0;
        QTest::newRow("down at 100") << 100 << int(Qt::Key_Down) << 90;
    }

    void stepsStopAtBothEnds()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        Fixture f;
        f.slider()->setValue(start);
        f.popup->show();
        QTest::keyClick(f.popup, Qt::Key(key));
        QTEST(f.slider()->value(), "expected");
        // The keys do not close the popup.
        QVERIFY(f.popup->isVisible());

        f.slider()->setValue(start);
        // stepVolume(true) must act as Up and stepVolume(false) as Down.
        f.popup->stepVolume(key == Qt::Key_Up);
        QTEST(f.slider()->value(), "expected");
    }

    // The mute button offers unmute at volume 0 and mute above it, and its click only emits
    // muteClicked.
    void muteButtonLooksFollowTheVolume()
    {
        Fixture f;
        f.popup->setVolume(0.0f);
        QCOMPARE(f.muteButton()->toolTip(), QStringLiteral("Volume Unmute"));
        QVERIFY(f.muteButton()->styleSheet().contains(QLatin1String("volumeWidget_mute_normal.png")));
        f.popup->setVolume(0.3f);
        QCOMPARE(f.muteButton()->toolTip(), QStringLiteral("Volume Mute"));
        QVERIFY(f.muteButton()->styleSheet().contains(QLatin1String("volumeWidget_volume_normal.png")));

        QSignalSpy mute(f.popup, &VolumeWidget::muteClicked);
        f.muteButton()->click();
        QCOMPARE(mute.count(), 1);
        // Muting is the owner's business.
        QCOMPARE(f.popup->volume(), 0.3f);
    }

    // The popup is 36 x 200, its left edge half the popup's width left of the anchor's centre (22
    // = 45 / 2, 18 = 36 / 2), and its bottom 6 px above the anchor. With the client area at 100,
    // 300 the anchor sits at 300, 420, so the left edge is 304 and the bottom 414. The guard is
    // already set right after opening.
    void opensCentredAboveTheAnchor()
    {
        Fixture f;
        f.popup->show();
        QVERIFY(f.popup->isVisible());
        const QPoint anchorTop = f.window.mapToGlobal(f.anchor->geometry().topLeft());
        const QRect geometry = f.popup->geometry();
        QCOMPARE(geometry.size(), QSize(36, 200));
        QCOMPARE(geometry.left(), anchorTop.x() + 22 - 18);
        QCOMPARE(geometry.bottom(), anchorTop.y() - 6);
        QVERIFY(!f.popup->parentCanShow());
    }

    // Hiding starts a guard during which parentCanShow is false, and the guard must clear within
    // 10 s.
    void reopensOnlyAfterTheGuard()
    {
        Fixture f;
        f.popup->show();
        f.popup->hide();
        QVERIFY(!f.popup->parentCanShow());
        QTRY_VERIFY_WITH_TIMEOUT(f.popup->parentCanShow(), 10000);
    }

    // Escape and Return must both hide the popup.
    void escapeAndReturnClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("return") << int(Qt::Key_Return);
    }

    void escapeAndReturnClose()
    {
        QFETCH(int, key);
        Fixture f;
        f.popup->show();
        QTest::keyClick(f.popup, Qt::Key(key));
        QVERIFY(!f.popup->isVisible());
    }

    void mainWindowChangesClose_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("move") << QStringLiteral("move");
        QTest::newRow("resize") << QStringLiteral("resize");
        QTest::newRow("press") << QStringLiteral("press");
    }

    // Moving or resizing the main window, or a press on it, must hide the popup within 10 s.
    void mainWindowChangesClose()
    {
        QFETCH(QString, change);
        Fixture f;
        f.popup->show();
        QVERIFY(f.popup->isVisible());
        if (change == QLatin1String("move"))
            f.window.move(f.window.pos() + QPoint(40, 30));
        else if (change == QLatin1String("resize"))
            f.window.resize(f.window.size() + QSize(40, 30));
        else
        {
            // The press goes straight to the window at 5, 5, away from the anchor at 200, 120.
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&f.window, &press);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.popup->isVisible(), 10000);

        // Hidden, the popup no longer watches the main window.
        f.popup->setVolume(0.5f);
        QTest::keyClick(&f.window, Qt::Key_Up);
        QCOMPARE(f.popup->volume(), 0.5f);
    }
};

MW_TEST_MAIN(TestVolumeWidget)
#include "tst_volumewidget.moc"
