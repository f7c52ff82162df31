// The inset window's frame and the drop-zone overlay that snaps it into the
// corners of the player's main area.
#include <MwTestSupport.h>

#include <PlayerFloatingWindow.h>
#include <VAppSettings.h>
#include <VDropZoneOverlay.h>
#include <VStringUtils.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

namespace
{
// Every inset window in these tests is held at this size, 100 x 80. The corner positions below
// follow from it: on the 401 x 301 area a right corner puts the left edge at 401 - 100 = 301, and
// a lower corner puts the top edge at 301 - 80 = 221.
const QSize kSourceSize(100, 80);

// A page with a main area inside it and the inset window as the page's
// child, the overlay laid over the area: the layout of the player page.
struct InsetPage
{
    // The default area is odd in both directions, 401 x 301. The four 200 x 150 zones then leave
    // the middle column x = 200 and the middle row y = 150 outside every zone.
    explicit InsetPage(const QSize& areaSize = QSize(401, 301))
    {
        // The page is the area plus margins: 20 px left, 40 px right, 10 px above and 30 px below.
        // A point reported in page coordinates therefore differs from one in area coordinates.
        page.setGeometry(40, 30, areaSize.width() + 60, areaSize.height() + 40);
        area = new QWidget(&page);
        area->setGeometry(20, 10, areaSize.width(), areaSize.height());
        // The window is a child of the page, not of the area, so its pos() is in page coordinates.
        // That is why the tests compare positions through windowInArea, which maps through global
        // coordinates.
        window = new PlayerFloatingWindow(&page);
        window->setFixedSize(kSourceSize);
        page.show();
        window->show();
        // A null image is passed for both the zone picture and the highlight picture.
        // emptyPicturesKeepOverlayMaskedToOnePixel checks what the overlay shows in that case.
        QImage none;
        overlay.reset(new VDropZoneOverlay(area, window, none, none));
        // The overlay is laid over the area once before any corner is asked for. The first
        // moveSourceWidgetToCorner already needs the area's width to put the window at x = 301.
        overlay->updatePosition();
        overlay->show();
    }

    // The window's top-left in area coordinates.
    QPoint windowInArea() const { return area->mapFromGlobal(window->mapToGlobal(QPoint(0, 0))); }

    // Where the window's top-left must be, in area coordinates, for its
    // centre to lie on the point.
    static QPoint topLeftForCentre(const QPoint& centre)
    {
        // The offsets are (w - 1) / 2 and (h - 1) / 2, which match QRect::center() of the window:
        // 49 and 39 for 100 x 80. For example, a centre at (120, 60) needs a top-left of (71, 21).
        return centre - QPoint((kSourceSize.width() - 1) / 2, (kSourceSize.height() - 1) / 2);
    }

    // Drags the gripper with a button by a distance, in two moves.
    void dragGripper(const QPoint& distance, Qt::MouseButton button = Qt::LeftButton)
    {
        // The press lands on the gripper's own centre. Every later position is kept in global
        // coordinates because the gripper moves with the window during the drag.
        QWidget* grip = window->gripper();
        const QPoint local = grip->rect().center();
        QPoint global = grip->mapToGlobal(local);
        send(grip, QEvent::MouseButtonPress, local, global, button, button);
        // QPoint division rounds, so the second step takes the remainder and the two steps always
        // add up to the distance. For example, a y distance of 21 gives steps of 11 and 10.
        const QPoint half = distance / 2;
        for (const QPoint& step : {half, distance - half}) {
            global += step;
            // Move events carry NoButton as the event's button and the held button in buttons, as
            // a real drag does. The local point is mapped again from global because the gripper
            // has moved.
            send(grip, QEvent::MouseMove, grip->mapFromGlobal(global), global, Qt::NoButton, button);
        }
        // The release reports the button and leaves no buttons held. This ends the drag and is
        // where the overlay decides the snap.
        send(grip, QEvent::MouseButtonRelease, grip->mapFromGlobal(global), global, button, Qt::NoButton);
    }

    // Drags the window so that its centre lies on a point of the area.
    void dropCentredOn(const QPoint& centre) { dragGripper(topLeftForCentre(centre) - windowInArea()); }

    // The event is delivered synchronously through sendEvent, so any move, snap or signal it
    // causes has happened when send returns.
    static void send(QWidget* target, QEvent::Type type, const QPoint& local, const QPoint& global,
                     Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // The page owns the area and the window as Qt children, so both go when the page goes.
    QWidget page;
    QWidget* area = nullptr;
    PlayerFloatingWindow* window = nullptr;
    // Members are destroyed in reverse order of declaration, so the overlay is deleted before the
    // page and the area and window it refers to.
    std::unique_ptr<VDropZoneOverlay> overlay;
};
} // namespace

// Each slot builds its own page and windows, so no state carries over from one slot to the next.
class TestPlayerInsetWindow : public QObject
{
    Q_OBJECT

private slots:
    void gripperDragsWithLeftButtonOnly_data();
    void gripperDragsWithLeftButtonOnly();
    void dropSnapsIntoQuadrantCorner_data();
    void dropSnapsIntoQuadrantCorner();
    void dropOutsideEveryZoneGoesBack_data();
    void dropOutsideEveryZoneGoesBack();
    void cornerChangesAreReportedOnce();
    void snapIgnoresWhereOverlayWasPlaced();
    void resizedSourceStaysInItsCorner();
    void snappingBeforeAnyCornerDoesNothing();
    void emptyPicturesKeepOverlayMaskedToOnePixel();
    void picturesShowZonesDuringDrag();
    void closeLabelHidesWindowOnce();
    void swapLabelWorksAsItsButton();
    void swapButtonTextRestylesButton();
    void controlStripStaysAfterMouseLeaves();
    void hidingPageHidesInset();
};

void TestPlayerInsetWindow::gripperDragsWithLeftButtonOnly_data()
{
    // The button is carried as an int and cast back to Qt::MouseButton where the events are built.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

// The window starts at (50, 60) in a plain page without an overlay, so only the window's own drag
// handling is checked here.
void TestPlayerInsetWindow::gripperDragsWithLeftButtonOnly()
{
    QFETCH(int, button);
    QFETCH(bool, moves);
    QWidget page;
    page.resize(600, 400);
    auto* window = new PlayerFloatingWindow(&page);
    window->setFixedSize(kSourceSize);
    window->move(50, 60);
    page.show();
    QSignalSpy moving(window, &VWidget::signalUserMovingWidget);
    QSignalSpy done(window, &VWidget::signalUserMovingWidgetDone);

    InsetPage::send(window->gripper(), QEvent::MouseButtonPress, QPoint(5, 5),
                    window->gripper()->mapToGlobal(QPoint(5, 5)), Qt::MouseButton(button), Qt::MouseButton(button));
    const QPoint pressGlobal = window->gripper()->mapToGlobal(QPoint(5, 5));
    // The local points of the moves do not follow the moving gripper. The expected result shows
    // that the window goes by the global positions.
    InsetPage::send(window->gripper(), QEvent::MouseMove, QPoint(35, 25), pressGlobal + QPoint(30, 20), Qt::NoButton,
                    Qt::MouseButton(button));
    InsetPage::send(window->gripper(), QEvent::MouseMove, QPoint(45, 15), pressGlobal + QPoint(40, 10), Qt::NoButton,
                    Qt::MouseButton(button));
    InsetPage::send(window->gripper(), QEvent::MouseButtonRelease, QPoint(45, 15), pressGlobal + QPoint(40, 10),
                    Qt::MouseButton(button), Qt::NoButton);

    // A left drag ends at the start plus the last global offset from the press: (50 + 40, 60 + 10)
    // = (90, 70). It is not the sum of the two moves. Other buttons leave the window where it was.
    QCOMPARE(window->pos(), moves ? QPoint(90, 70) : QPoint(50, 60));
    // signalUserMovingWidget comes once for each of the two moves, and signalUserMovingWidgetDone
    // comes once on the release.
    QCOMPARE(moving.count(), moves ? 2 : 0);
    QCOMPARE(done.count(), moves ? 1 : 0);

    // A move without a press of the gripper does nothing either.
    InsetPage::send(window->gripper(), QEvent::MouseMove, QPoint(5, 5), pressGlobal + QPoint(70, 70), Qt::NoButton,
                    Qt::LeftButton);
    // The stray move carries a held left button but follows a release, so no drag is under way and
    // the window stays put.
    QCOMPARE(window->pos(), moves ? QPoint(90, 70) : QPoint(50, 60));
}

void TestPlayerInsetWindow::dropSnapsIntoQuadrantCorner_data()
{
    // Corners are compared as ints: 0 upper left, 1 upper right, 2 lower left and 3 lower right.
    // The same numbering appears in the signal and in currentCorner.
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("topLeft");
    // Area 401 x 301, window 100 x 80, zones 200 x 150; the window starts at
    // the top right.
    QTest::newRow("upper left") << QPoint(120, 60) << 0 << QPoint(0, 0);
    // (199, 149) is the last pixel of the upper left zone, which spans x 0 to 199 and y 0 to 149.
    QTest::newRow("upper left, zone's far edge") << QPoint(199, 149) << 0 << QPoint(0, 0);
    QTest::newRow("upper right") << QPoint(260, 100) << 1 << QPoint(301, 0);
    // (201, 0) is the first column of the upper right zone, just past the middle column x = 200.
    QTest::newRow("upper right, zone's near edge") << QPoint(201, 0) << 1 << QPoint(301, 0);
    QTest::newRow("lower left") << QPoint(30, 290) << 2 << QPoint(0, 221);
    QTest::newRow("lower right") << QPoint(390, 200) << 3 << QPoint(301, 221);
    // (400, 300) is the area's last pixel. It still lies in the lower right zone and snaps to
    // (301, 221).
    QTest::newRow("lower right, area's corner") << QPoint(400, 300) << 3 << QPoint(301, 221);
}

void TestPlayerInsetWindow::dropSnapsIntoQuadrantCorner()
{
    QFETCH(QPoint, centre);
    QFETCH(int, corner);
    QFETCH(QPoint, topLeft);
    InsetPage fixture;
    // Starting at the top right makes the upper right rows drops into the window's own corner.
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    QCOMPARE(fixture.windowInArea(), QPoint(301, 0));
    QSignalSpy changed(fixture.overlay.get(), &VDropZoneOverlay::sourceWidgetChangedCorner);

    fixture.dropCentredOn(centre);

    QCOMPARE(fixture.windowInArea(), topLeft);
    QCOMPARE(fixture.window->size(), kSourceSize);
    QCOMPARE(fixture.overlay->currentCorner(), corner);
    // A drop into the corner the window already holds moves it back into place but emits no
    // signal.
    QCOMPARE(changed.count(), corner == VDropZoneOverlay::TopRight ? 0 : 1);
    if (!changed.isEmpty())
        QCOMPARE(changed.first().first().toInt(), corner);
    // Between drags the overlay covers nothing.
    QCOMPARE(fixture.overlay->size(), QSize(0, 0));
    QVERIFY(!fixture.overlay->isMoving());
}

void TestPlayerInsetWindow::dropOutsideEveryZoneGoesBack_data()
{
    // Each row picks an area size so that the centre falls outside all four zones: on the odd
    // middle column, on the odd middle row, or outside the area.
    QTest::addColumn<QSize>("areaSize");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("middle column of an odd width") << QSize(401, 300) << QPoint(200, 60);
    QTest::newRow("middle row of an odd height") << QSize(400, 301) << QPoint(60, 150);
    QTest::newRow("left of the area") << QSize(400, 300) << QPoint(-5, 60);
    // With a height of 300 the zones end at y = 299, so a centre at y = 300 lies below the area.
    QTest::newRow("below the area") << QSize(400, 300) << QPoint(300, 300);
}

void TestPlayerInsetWindow::dropOutsideEveryZoneGoesBack()
{
    QFETCH(QSize, areaSize);
    QFETCH(QPoint, centre);
    InsetPage fixture(areaSize);
    // Starting at the bottom right gives a known geometry for the window to return to.
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::BottomRight);
    const QRect before = fixture.window->geometry();
    QSignalSpy changed(fixture.overlay.get(), &VDropZoneOverlay::sourceWidgetChangedCorner);

    fixture.dropCentredOn(centre);

    // A drop outside every zone restores the exact geometry, size included, and leaves the corner
    // as it was.
    QCOMPARE(fixture.window->geometry(), before);
    QCOMPARE(fixture.overlay->currentCorner(), int(VDropZoneOverlay::BottomRight));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.overlay->size(), QSize(0, 0));
}

void TestPlayerInsetWindow::cornerChangesAreReportedOnce()
{
    InsetPage fixture;
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    QSignalSpy changed(fixture.overlay.get(), &VDropZoneOverlay::sourceWidgetChangedCorner);

    // (60, 60) lies in the upper left zone (x < 200, y < 150), so corner 0 is reported.
    fixture.dropCentredOn(QPoint(60, 60));    // top right -> top left
    fixture.dropCentredOn(QPoint(60, 250));   // top left -> bottom left
    // (150, 200) is in the lower left zone again, so the window snaps but no signal follows.
    fixture.dropCentredOn(QPoint(150, 200));  // into bottom left again
    fixture.dropCentredOn(QPoint(200, 200));  // on the middle column: back

    // Only the two real changes are reported. The drop on the middle column sends the window back
    // to the lower left, at (0, 221).
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).first().toInt(), 0);
    QCOMPARE(changed.at(1).first().toInt(), 2);
    QCOMPARE(fixture.windowInArea(), QPoint(0, 221));
}

void TestPlayerInsetWindow::snapIgnoresWhereOverlayWasPlaced()
{
    // Some window systems do not place a tool window where it is asked to
    // be: the snap must follow the area, not the overlay's own place.
    InsetPage fixture;
    // The overlay is deliberately shifted by (333, 222) after the window has been placed, so any
    // snap that used the overlay's own position would go wrong.
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    fixture.overlay->move(fixture.overlay->pos() + QPoint(333, 222));
    QCOMPARE(fixture.windowInArea(), QPoint(301, 0));

    QWidget* grip = fixture.window->gripper();
    QPoint global = grip->mapToGlobal(QPoint(3, 3));
    InsetPage::send(grip, QEvent::MouseButtonPress, QPoint(3, 3), global, Qt::LeftButton, Qt::LeftButton);
    // The window starts at (301, 0), so a drag of (-250, 200) gives a top-left of (51, 200) and a
    // centre of (100, 239), which is in the lower left zone.
    global += QPoint(-250, 200);
    InsetPage::send(grip, QEvent::MouseMove, grip->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton);
    // The drag lays the overlay again; misplace it once more before the drop.
    fixture.overlay->move(fixture.overlay->pos() - QPoint(17, 29));
    InsetPage::send(grip, QEvent::MouseButtonRelease, grip->mapFromGlobal(global), global, Qt::LeftButton,
                    Qt::NoButton);

    // The snap lands in the lower left corner even though the overlay was moved twice. This shows
    // the zones are worked out from the area.
    QCOMPARE(fixture.overlay->currentCorner(), int(VDropZoneOverlay::BottomLeft));
    QCOMPARE(fixture.windowInArea(), QPoint(0, 221));
}

void TestPlayerInsetWindow::resizedSourceStaysInItsCorner()
{
    InsetPage fixture;
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    // (300, 250) lies in the lower right zone, so the window ends at (301, 221) with corner 3.
    fixture.dropCentredOn(QPoint(300, 250));
    QCOMPARE(fixture.overlay->size(), QSize(0, 0));
    // ownRect keeps the area's size from the last layout even while the widget itself is 0 x 0.
    QCOMPARE(fixture.overlay->ownRect(), QRect(0, 0, 401, 301));

    // The overlay is 0 by 0 after the drop, yet keeps the area's last size.
    fixture.window->setFixedSize(150, 120);
    // Resizing the window snaps it again against the stored 401 x 301: (401 - 150, 301 - 120) =
    // (251, 181).
    QCOMPARE(fixture.windowInArea(), QPoint(401 - 150, 301 - 120));
    QCOMPARE(fixture.overlay->currentCorner(), int(VDropZoneOverlay::BottomRight));

    // A larger area takes effect when the owner lays the overlay again.
    fixture.area->resize(501, 401);
    fixture.overlay->parentWidgetResized();
    fixture.window->setFixedSize(100, 80);
    // After parentWidgetResized the 501 x 401 area applies: (501 - 100, 401 - 80) = (401, 321).
    QCOMPARE(fixture.windowInArea(), QPoint(401, 321));
}

void TestPlayerInsetWindow::snappingBeforeAnyCornerDoesNothing()
{
    InsetPage fixture;
    // No corner has been asked for yet, so the window sits where it was moved.
    fixture.window->move(7, 9);
    QSignalSpy changed(fixture.overlay.get(), &VDropZoneOverlay::sourceWidgetChangedCorner);
    fixture.window->setFixedSize(120, 90);
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::CornerNone);
    // Both CornerNone and the out-of-range value 4 are ignored: the window keeps (7, 9), the
    // corner stays CornerNone and no signal is emitted.
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::CornerPositionType(4));
    QCOMPARE(fixture.window->pos(), QPoint(7, 9));
    QCOMPARE(fixture.overlay->currentCorner(), int(VDropZoneOverlay::CornerNone));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.overlay->cornerRect(VDropZoneOverlay::CornerNone), QRect());
    // The lower right zone starts at (401 - 200, 301 - 150) = (201, 151). This leaves column 200
    // and row 150 to no zone.
    QCOMPARE(fixture.overlay->cornerRect(VDropZoneOverlay::BottomRight), QRect(201, 151, 200, 150));
}

void TestPlayerInsetWindow::emptyPicturesKeepOverlayMaskedToOnePixel()
{
    InsetPage fixture;
    fixture.overlay->moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    // Midway through a drag the overlay lies over the area in screen
    // coordinates, yet with no pictures it shows only its one pixel.
    QWidget* grip = fixture.window->gripper();
    const QPoint global = grip->mapToGlobal(QPoint(3, 3));
    InsetPage::send(grip, QEvent::MouseButtonPress, QPoint(3, 3), global, Qt::LeftButton, Qt::LeftButton);
    // A move of 40 px to the left puts the centre at (310, 39), still in the upper right zone. The
    // drag therefore stays in its starting corner.
    InsetPage::send(grip, QEvent::MouseMove, QPoint(3, 3), global - QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    QVERIFY(fixture.overlay->isMoving());
    // During a drag the overlay's geometry is the area's rectangle in global coordinates, at the
    // full 401 x 301.
    QCOMPARE(fixture.overlay->geometry(), QRect(fixture.area->mapToGlobal(QPoint(0, 0)), QSize(401, 301)));
    // The repaint is synchronous, so the mask is read after the overlay has been painted.
    fixture.overlay->repaint();
    QCOMPARE(fixture.overlay->mask(), QRegion(0, 0, 1, 1));
    InsetPage::send(grip, QEvent::MouseButtonRelease, QPoint(3, 3), global - QPoint(40, 0), Qt::LeftButton,
                    Qt::NoButton);
    // The release in the starting zone leaves the corner unchanged.
    QCOMPARE(fixture.overlay->currentCorner(), int(VDropZoneOverlay::TopRight));
}

void TestPlayerInsetWindow::picturesShowZonesDuringDrag()
{
    InsetPage fixture;
    // Solid 8 x 8 pictures, red for zones and green for the highlight, let single pixels of the
    // grabbed overlay tell the two apart.
    QImage zone(8, 8, QImage::Format_RGB32);
    zone.fill(Qt::red);
    QImage highlight(8, 8, QImage::Format_RGB32);
    highlight.fill(Qt::green);
    // This second overlay has pictures and works on the fixture's area and window. The checks
    // below read only this overlay.
    VDropZoneOverlay overlay(fixture.area, fixture.window, zone, highlight);
    overlay.updatePosition();
    overlay.show();
    overlay.moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);

    QWidget* grip = fixture.window->gripper();
    QPoint global = grip->mapToGlobal(QPoint(3, 3));
    InsetPage::send(grip, QEvent::MouseButtonPress, QPoint(3, 3), global, Qt::LeftButton, Qt::LeftButton);
    // The window's top-left goes from (301, 0) to (301, 200), so its centre is at (350, 239).
    global += QPoint(0, 200);  // the centre into the lower right zone
    InsetPage::send(grip, QEvent::MouseMove, grip->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton);

    const QImage shown = overlay.grab().toImage();
    // Each sampled pixel lies inside one of the four 200 x 150 zones. Only the zone under the
    // window's centre, the lower right one at (300, 225), shows the highlight.
    QCOMPARE(shown.pixelColor(100, 75), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(300, 75), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(100, 225), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(300, 225), QColor(Qt::green));
    // Only the four zones cover the area: not the middle column or row.
    QRegion zones;
    for (int corner = 0; corner < 4; ++corner)
        zones += overlay.cornerRect(VDropZoneOverlay::CornerPositionType(corner));
    // With pictures the mask is exactly the union of the four corner rectangles. Compare this with
    // the one-pixel mask used when the pictures are empty.
    QCOMPARE(overlay.mask(), zones);
    QVERIFY(!overlay.mask().contains(QPoint(200, 75)));

    InsetPage::send(grip, QEvent::MouseButtonRelease, grip->mapFromGlobal(global), global, Qt::LeftButton,
                    Qt::NoButton);
    // The release snaps into the highlighted zone and shrinks the overlay again.
    QCOMPARE(overlay.currentCorner(), int(VDropZoneOverlay::BottomRight));
    QCOMPARE(overlay.size(), QSize(0, 0));
}

void TestPlayerInsetWindow::closeLabelHidesWindowOnce()
{
    InsetPage fixture;
    QSignalSpy hidden(fixture.window, &PlayerFloatingWindow::signalHideButtonClicked);
    QSignalSpy swapped(fixture.window, &PlayerFloatingWindow::signalSwapButtonClicked);
    QVERIFY(fixture.window->isVisible());

    // A click on the label hides the window and emits the hide signal once. It does not emit the
    // swap signal.
    QTest::mouseClick(fixture.window->closeLabel(), Qt::LeftButton);

    QVERIFY(!fixture.window->isVisible());
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(swapped.count(), 0);

    // The button itself does the same.
    fixture.window->show();
    // The window is shown again first, so the button's click is seen to hide it too.
    QTest::mouseClick(fixture.window->closeButton(), Qt::LeftButton);
    QVERIFY(!fixture.window->isVisible());
    QCOMPARE(hidden.count(), 2);
}

void TestPlayerInsetWindow::swapLabelWorksAsItsButton()
{
    InsetPage fixture;
    QSignalSpy swapped(fixture.window, &PlayerFloatingWindow::signalSwapButtonClicked);
    QSignalSpy hidden(fixture.window, &PlayerFloatingWindow::signalHideButtonClicked);
    // The label and the button each raise the swap signal once. Neither of them hides the window.
    QTest::mouseClick(fixture.window->swapLabel(), Qt::LeftButton);
    QCOMPARE(swapped.count(), 1);
    QTest::mouseClick(fixture.window->swapButton(), Qt::LeftButton);
    QCOMPARE(swapped.count(), 2);
    QCOMPARE(hidden.count(), 0);
    QVERIFY(fixture.window->isVisible());
}

void TestPlayerInsetWindow::swapButtonTextRestylesButton()
{
    mwInitCoreResources();
    // The application style sheet is loaded from the resources that mwInitCoreResources makes
    // available. It must contain the selector for the video swap button name.
    const QString sheet = VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss"));
    QVERIFY(sheet.contains(QLatin1String("mPlayerFloatingWndSwapButtonVideo")));
    qApp->setStyleSheet(sheet);
    // The scope guard clears the application style sheet even when a check fails and returns
    // early, so later slots see no style sheet.
    auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    QWidget page;
    page.resize(700, 500);
    auto* window = new PlayerFloatingWindow(&page);
    // This object name is set on the window before showing it, and the width check below depends
    // on the style sheet.
    window->setObjectName(QStringLiteral("mPlayerFloatingWindow"));
    page.show();
    window->show();
    window->adjustSize();
    // The style sheet fixes the window's width.
    QCOMPARE(window->width(), 310);

    auto* label = qobject_cast<QLabel*>(window->swapLabel());
    QVERIFY(label);
    // Setting true gives "VIDEO INSET" and the video object name. Setting false gives "MAP INSET"
    // and the map name. The object name is what the style sheet selects the button by.
    window->setSwapButtonText(true);
    QCOMPARE(label->text(), QStringLiteral("VIDEO INSET"));
    QCOMPARE(window->swapButton()->objectName(), QStringLiteral("mPlayerFloatingWndSwapButtonVideo"));
    const QImage video = window->swapButton()->grab().toImage();

    window->setSwapButtonText(false);
    QCOMPARE(label->text(), QStringLiteral("MAP INSET"));
    QCOMPARE(window->swapButton()->objectName(), QStringLiteral("mPlayerFloatingWndSwapButtonMap"));
    const QImage map = window->swapButton()->grab().toImage();

    // Each name brings its own picture, without a restart.
    QVERIFY(video != map);
    window->setSwapButtonText(true);
    // Switching back reproduces the first picture pixel for pixel, so the style is applied again
    // on every change.
    QCOMPARE(window->swapButton()->grab().toImage(), video);
}

void TestPlayerInsetWindow::controlStripStaysAfterMouseLeaves()
{
    InsetPage fixture;
    QEvent leave(QEvent::Leave);
    // A leave event starts a timer on the window. findChild takes the first QTimer child.
    QApplication::sendEvent(fixture.window, &leave);
    QTimer* timer = fixture.window->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // The wait allows up to 5 s for the timer to run out. When it does, the control strip is still
    // shown.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    QVERIFY(fixture.window->controlsFrame()->isVisible());

    QApplication::sendEvent(fixture.window, &leave);
    QVERIFY(timer->isActive());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(fixture.window, &enter);
    // An enter event stops the timer started by a second leave.
    QVERIFY(!timer->isActive());
    QVERIFY(fixture.window->controlsFrame()->isVisible());
}

void TestPlayerInsetWindow::hidingPageHidesInset()
{
    InsetPage fixture;
    QVERIFY(fixture.window->isVisible());
    fixture.page.hide();
    // The inset follows the page's visibility because it is a child of the page.
    QVERIFY(!fixture.window->isVisible());
    fixture.page.show();
    QVERIFY(fixture.window->isVisible());
    // A window closed by its control stays hidden when the page comes back.
    fixture.window->onHideButtonClicked();
    fixture.page.hide();
    fixture.page.show();
    QVERIFY(!fixture.window->isVisible());
}

MW_TEST_MAIN(TestPlayerInsetWindow)
#include "tst_playerinsetwindow.moc"
