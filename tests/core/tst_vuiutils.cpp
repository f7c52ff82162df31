/*
 * Tests VUiUtils: saving and restoring a window's size, position and maximised state under a
 * settings group, fitting a rectangle into the screen's available area, layout helpers, and
 * painting of shadows and placeholder thumbnails; it also tests VSpinnerWidget, VPadding and
 * VSubView. init clears the "TESTWINDOW" group before every test, so each test either writes its
 * own values or relies on there being none. usableArea is the available geometry shrunk by 50
 * pixels on the right and bottom, the region where a stored position is kept. The painting tests
 * draw into transparent images and compare the bounding box of painted pixels.
 */
#include <MwLogCapture.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VPadding.h>
#include <VSpinnerWidget.h>
#include <VSubView.h>
#include <VUiUtils.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <climits>
#include <QVBoxLayout>

namespace
{
// The rectangle of pixels that are not fully transparent.
QRect paintedArea(const QImage& image)
{
    // Starts as a null rectangle; uniting a null rectangle with another gives the other, so the
    // result stays null when nothing was painted.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // For example, pixels painted at (3,4) and (7,2) give QRect(3, 2, 5, 3).
            if (qAlpha(image.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QImage transparentImage(int width, int height)
{
    // Premultiplied ARGB filled with transparent, so any pixel with alpha above 0 was drawn by the
    // code under test.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

class InfoDialog : public QDialog, public VSubView
{
public:
    // The type is given to the VSubView constructor; isQDialogExtended is overridden to answer
    // true.
    InfoDialog() : VSubView(SubViewInformationDialog) {}
    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }
};

// No type is passed here, yet subViews expects SubViewPlayerPage, so VPlayerSubView sets the type
// itself.
class PlayerPage : public QWidget, public VPlayerSubView
{
public:
    QWidget* widget() override { return this; }
};
} // namespace

class TestVUiUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void windowPlacementRoundTrips();
    void offScreenPositionBecomesOrigin_data();
    void offScreenPositionBecomesOrigin();
    void restoredWindowFitsTheScreen_data();
    void restoredWindowFitsTheScreen();
    void fitIntoArea_data();
    void fitIntoArea();
    void maximisedWindowComesBackMaximised();
    void nothingStoredRestoresNothing();
    void windowMovedOnceSettledStaysPut_data();
    void windowMovedOnceSettledStaysPut();
    void windowPlacesKeepPreferencesReadable();

    void clearLayout();
    void insertWidget();
    void insertWidgetCentered();

    void shadowSurroundsThumbnail();
    void placeholderIsCentred_data();
    void placeholderIsCentred();

    void spinner();
    void spinnerWithoutAnimation();
    void padding();
    void subViews();

private:
    QRect usableArea() const;
};

void TestVUiUtils::init()
{
    // Removing the whole group keeps values left by an earlier test from making loadWindowPosition
    // succeed.
    VAppSettings::userApplicationSettings()->remove(QStringLiteral("TESTWINDOW"));
}

QRect TestVUiUtils::usableArea() const
{
    // For a 1920x1080 available area at the origin, this gives right 1869 and bottom 1029.
    return QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, -50, -50);
}

void TestVUiUtils::windowPlacementRoundTrips()
{
    QWidget original;
    original.resize(320, 210);
    // The position lies inside the usable area, so loading must give it back unchanged.
    original.move(usableArea().topLeft() + QPoint(40, 60));
    VUiUtils::saveWindowPosition(&original, "TESTWINDOW");

    QSettings* settings = VAppSettings::userApplicationSettings();
    QCOMPARE(settings->value("TESTWINDOW/SIZE").toSize(), QSize(320, 210));
    QCOMPARE(settings->value("TESTWINDOW/POS").toPoint(), original.pos());
    QCOMPARE(settings->value("TESTWINDOW/ISMAXIMIZED").toBool(), false);

    QWidget restored;
    // With false as the last argument the size and position are applied but the window is not
    // shown.
    QVERIFY(VUiUtils::loadWindowPosition(&restored, "TESTWINDOW", false));
    QCOMPARE(restored.size(), QSize(320, 210));
    QCOMPARE(restored.pos(), original.pos());
    QVERIFY(!restored.isVisible());
}

// A worker thread reading a preference while the window places are stored
// and read must never see the window's group.
void TestVUiUtils::windowPlacesKeepPreferencesReadable()
{
    VAppSettings::setUserPreferenceValue(QStringLiteral("metricUnits"), true);
    // The flags and counters are shared with the reader thread, so they are atomic.
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    QThread* reader = QThread::create([&]() {
        while (!done.load()) {
            // Counts every read that misses the stored true, which would happen if the read
            // resolved inside the window's group.
            if (!VAppSettings::userPreferenceValue(QStringLiteral("metricUnits"), false).toBool())
                ++wrong;
            ++reads;
        }
    });
    reader->start();
    QWidget window;
    window.resize(300, 200);
    window.move(usableArea().topLeft());
    // Many rounds while the reader runs (with a bound on the rounds, should
    // it never get to run).
    int rounds = 0;
    // The total is capped at 400,000 iterations; a round is counted only once the reader has read
    // at least once, and the loop stops after 20,000 such rounds.
    for (int i = 0; i < 400000 && rounds < 20000; ++i) {
        VUiUtils::saveWindowPosition(&window, QStringLiteral("RACEWINDOW"));
        QVERIFY(VUiUtils::loadWindowPosition(&window, QStringLiteral("RACEWINDOW"), false));
        if (reads.load() > 0)
            ++rounds;
    }
    // Must be set before wait(), or the reader loop never ends.
    done = true;
    QVERIFY(reader->wait(30000));
    delete reader;
    QCOMPARE(wrong.load(), 0);
    QVERIFY(reads.load() > 0);
}

void TestVUiUtils::offScreenPositionBecomesOrigin_data()
{
    const QRect usable = usableArea();
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("far right") << QPoint(3000, 200) << QPoint(0, 0);
    // One pixel left of the usable area is already treated as off screen.
    QTest::newRow("left of the screen") << QPoint(usable.left() - 1, usable.top()) << QPoint(0, 0);
    // usable.right() + 1 lies inside the 50-pixel margin, so the window is reset to the origin.
    QTest::newRow("within 50 of the right") << QPoint(usable.right() + 1, usable.top() + 10) << QPoint(0, 0);
    QTest::newRow("within 50 of the bottom") << QPoint(usable.left() + 10, usable.bottom() + 1) << QPoint(0, 0);
    // Kept, but moved in so that the 400 by 300 window ends at the edges.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Worked example for a 1920x1080 area at the origin: the stored x of 1869 becomes 1920 - 400 =
    // 1520, so the 400 by 300 window ends at the edge, and y is kept.
    QTest::newRow("on the right edge") << QPoint(usable.right(), usable.top() + 10)
                                       << QPoint(screen.right() + 1 - 400, usable.top() + 10);
    QTest::newRow("bottom-right corner") << usable.bottomRight()
                                         << QPoint(screen.right() + 1 - 400, screen.bottom() + 1 - 300);
    QTest::newRow("top-left corner") << usable.topLeft() << usable.topLeft();
}

void TestVUiUtils::offScreenPositionBecomesOrigin()
{
    QFETCH(QPoint, stored);
    QFETCH(QPoint, expected);
    QSettings* settings = VAppSettings::userApplicationSettings();
    // Values are written straight into the settings so the loader sees them without a save call.
    settings->setValue("TESTWINDOW/SIZE", QSize(400, 300));
    settings->setValue("TESTWINDOW/POS", stored);
    settings->setValue("TESTWINDOW/ISMAXIMIZED", false);

    QWidget widget;
    QVERIFY(VUiUtils::loadWindowPosition(&widget, "TESTWINDOW", false));
    QCOMPARE(widget.pos(), expected);
    QCOMPARE(widget.size(), QSize(400, 300));
}

void TestVUiUtils::restoredWindowFitsTheScreen_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QPoint>("storedPos");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("huge") << QSize(40000, 40000) << screen.topLeft() << QSize() << screen;
    // With the largest int for the size, position plus size would exceed the int range, yet the
    // result must still be exactly the screen.
    QTest::newRow("largest int") << QSize(INT_MAX, INT_MAX) << screen.topLeft() << QSize() << screen;
    QTest::newRow("bigger monitor, placed inside") << QSize(screen.width() * 2, screen.height() * 2)
                                                   << screen.topLeft() + QPoint(100, 80) << QSize() << screen;
    // Only the width is clamped and x moves to the left edge; y and the height are kept as stored.
    QTest::newRow("too wide only") << QSize(screen.width() + 1, 200) << screen.topLeft() + QPoint(30, 40) << QSize()
                                   << QRect(screen.left(), screen.top() + 40, screen.width(), 200);
    // For a 1920x1080 area at the origin the stored position is (1819, 979), and the expected one
    // is (1620, 880), so the window ends at the edges.
    QTest::newRow("over the right and bottom edges")
        << QSize(300, 200) << screen.bottomRight() - QPoint(100, 100) << QSize()
        << QRect(screen.right() + 1 - 300, screen.bottom() + 1 - 200, 300, 200);
    QTest::newRow("exactly the screen") << screen.size() << screen.topLeft() << QSize() << screen;
    // The minimum is kept: the window starts at the area's top-left corner.
    QTest::newRow("minimum larger than the screen")
        << QSize(200, 100) << screen.topLeft() + QPoint(50, 50) << screen.size() + QSize(10, 20)
        << QRect(screen.topLeft(), screen.size() + QSize(10, 20));
    QTest::newRow("huge with a minimum") << QSize(40000, 40000) << screen.topLeft() << QSize(300, 200) << screen;
}

// Whatever size and place were stored, the restored window lies on the
// screen, and what it stores back does too.
void TestVUiUtils::restoredWindowFitsTheScreen()
{
    QFETCH(QSize, stored);
    QFETCH(QPoint, storedPos);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QSettings* settings = VAppSettings::userApplicationSettings();
    settings->setValue("TESTWINDOW/SIZE", stored);
    settings->setValue("TESTWINDOW/POS", storedPos);
    settings->setValue("TESTWINDOW/ISMAXIMIZED", false);

    QWidget widget;
    if (minimum.isValid())
        widget.setMinimumSize(minimum);
    QVERIFY(VUiUtils::loadWindowPosition(&widget, "TESTWINDOW", false));
    QCOMPARE(QRect(widget.pos(), widget.size()), expected);

    // Saving right after loading must store the fitted values, not the ones stored before.
    VUiUtils::saveWindowPosition(&widget, "TESTWINDOW");
    QCOMPARE(settings->value("TESTWINDOW/SIZE").toSize(), expected.size());
    QCOMPARE(settings->value("TESTWINDOW/POS").toPoint(), expected.topLeft());

    // Shown, the window fits with the frame the window system gives it
    // (unless its minimum is larger than the screen).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window larger than the screen cannot fit with its frame, so the shown check is skipped.
    if (minimum.isValid() && (minimum.width() > screen.width() || minimum.height() > screen.height()))
        return;
    QWidget shown;
    if (minimum.isValid())
        shown.setMinimumSize(minimum);
    QVERIFY(VUiUtils::loadWindowPosition(&shown, "TESTWINDOW", true));
    // The frame geometry is known only after the window system has exposed the window.
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const QRect frame = shown.frameGeometry();
    // frameGeometry includes the decorations, so this checks more than the plain rectangle
    // compared above.
    QVERIFY2(screen.contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
}

// The rule itself, on an area that does not start at the origin (a second
// screen, or a panel at the top or left).
void TestVUiUtils::fitIntoArea_data()
{
    // Right edge at x 899 and bottom at y 649. For "over the right edge", 800 + 300 runs past 900,
    // so x becomes 900 - 300 = 600; for the bottom, y becomes 650 - 200 = 450.
    const QRect area(100, 50, 800, 600);
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QRect(150, 60, 300, 200) << QSize() << QRect(150, 60, 300, 200);
    QTest::newRow("left of the area") << QRect(0, 60, 300, 200) << QSize() << QRect(100, 60, 300, 200);
    QTest::newRow("above the area") << QRect(150, 0, 300, 200) << QSize() << QRect(150, 50, 300, 200);
    QTest::newRow("over the right edge") << QRect(800, 60, 300, 200) << QSize() << QRect(600, 60, 300, 200);
    QTest::newRow("over the bottom edge") << QRect(150, 600, 300, 200) << QSize() << QRect(150, 450, 300, 200);
    QTest::newRow("larger than the area") << QRect(0, 0, 5000, 4000) << QSize() << area;
    QTest::newRow("minimum wider than the area")
        << QRect(300, 300, 100, 100) << QSize(1000, 100) << QRect(100, 300, 1000, 100);
    // Coordinates far out on both axes are pulled to the nearest edges: x to 600 (the right edge
    // minus the width) and y to 50.
    QTest::newRow("far away") << QRect(2000000000, -2000000000, 300, 200) << QSize() << QRect(600, 50, 300, 200);
}

void TestVUiUtils::fitIntoArea()
{
    QFETCH(QRect, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QCOMPARE(VUiUtils::fitIntoArea(wanted, QRect(100, 50, 800, 600), minimum), expected);
    // No area (no screen): nothing changes.
    QCOMPARE(VUiUtils::fitIntoArea(wanted, QRect(), minimum), wanted);
}

void TestVUiUtils::maximisedWindowComesBackMaximised()
{
    QWidget original;
    // Shown maximised so that the save records ISMAXIMIZED as true.
    original.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&original));
    VUiUtils::saveWindowPosition(&original, "TESTWINDOW");
    QCOMPARE(VAppSettings::userApplicationSettings()->value("TESTWINDOW/ISMAXIMIZED").toBool(), true);

    QWidget restored;
    restored.resize(123, 45);
    // With the show flag the stored maximised state is applied and the window is shown.
    QVERIFY(VUiUtils::loadWindowPosition(&restored, "TESTWINDOW", true));
    QVERIFY(restored.isMaximized());
    QVERIFY(restored.isVisible());

    // Without the show flag the state alone is not applied either.
    QWidget hidden;
    hidden.resize(123, 45);
    QVERIFY(VUiUtils::loadWindowPosition(&hidden, "TESTWINDOW", false));
    QVERIFY(!hidden.isVisible());
    // The size given before the call is left as it was, so the size of the maximised original is
    // not applied either.
    QCOMPARE(hidden.size(), QSize(123, 45));
}

void TestVUiUtils::nothingStoredRestoresNothing()
{
    QWidget widget;
    widget.resize(150, 100);
    widget.move(7, 9);
    // Nothing is stored (init cleared the group), so the call fails and the window is neither
    // moved nor shown.
    QVERIFY(!VUiUtils::loadWindowPosition(&widget, "TESTWINDOW", false));
    QVERIFY(!widget.isVisible());

    // A stored zero size counts as nothing stored: the call fails, yet the show flag still shows
    // the widget at its own size.
    VAppSettings::userApplicationSettings()->setValue("TESTWINDOW/SIZE", QSize(0, 0));
    VAppSettings::userApplicationSettings()->setValue("TESTWINDOW/POS", QPoint(30, 30));
    QVERIFY(!VUiUtils::loadWindowPosition(&widget, "TESTWINDOW", true));
    QVERIFY(widget.isVisible());
    QCOMPARE(widget.size(), QSize(150, 100));
}

void TestVUiUtils::windowMovedOnceSettledStaysPut_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 100 pixels in from the right or bottom edge, so the 300 by 200 window reaches past that
    // edge.
    const QPoint overRight(screen.right() + 1 - 100, screen.top() + 40);
    const QPoint overBottom(screen.left() + 40, screen.bottom() + 1 - 100);
    QTest::addColumn<QPoint>("past");
    QTest::newRow("over the right edge") << overRight;
    QTest::newRow("over the bottom edge") << overBottom;
}

// The window is fitted with its frame once the window system has framed and
// shown it (the offscreen platform answers the fit before it shows the
// window), and then left alone: a place the program gives it after that is
// its own, even past the screen's edge.
void TestVUiUtils::windowMovedOnceSettledStaysPut()
{
    QFETCH(QPoint, past);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Captures log lines so the test can wait for the message that the window has settled.
    MwTest::LogCapture log;
    QWidget window;
    // The settled message names the window by this object name.
    window.setObjectName(QStringLiteral("MOVEDWINDOW"));
    // Fitted before it is shown, as a dialog is.
    window.resize(300, 200);
    window.move(screen.topLeft());
    // Fitted before show; the frame is known only later, which is why the settle message is
    // awaited.
    VUiUtils::fitOnScreen(&window);
    window.show();
    QTRY_VERIFY2(log.contains(QStringLiteral("Window \"MOVEDWINDOW\" settled with its frame")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(screen.contains(window.frameGeometry()));

    window.move(past);
    // The window system's answer to the move, and what the program makes of
    // it.
    QTRY_COMPARE(window.windowHandle()->framePosition(), past);
    // Lets any reaction to the move run before pos() is checked, so a correction made after the
    // settle would show up as a changed position.
    QCoreApplication::processEvents();
    QCOMPARE(window.pos(), past);
}

void TestVUiUtils::clearLayout()
{
    // A null layout is accepted and nothing happens.
    VUiUtils::clearLayout(nullptr, true);

    QWidget container;
    QVBoxLayout* layout = new QVBoxLayout(&container);
    QPointer<QLabel> label = new QLabel("a");
    QPointer<QPushButton> button = new QPushButton("b");
    QPointer<QHBoxLayout> nested = new QHBoxLayout;
    layout->addWidget(label);
    layout->addLayout(nested);
    layout->addWidget(button);
    layout->addStretch();
    // With true, nested layouts and the stretch are deleted, while widgets are only taken out of
    // the layout.
    VUiUtils::clearLayout(layout, true);
    QCOMPARE(layout->count(), 0);
    QVERIFY(label && button); // widgets stay
    QVERIFY(!nested);         // nested layouts go

    QHBoxLayout* kept = new QHBoxLayout;
    layout->addLayout(kept);
    // With false, the nested layout is removed but not deleted, so the caller must delete it.
    VUiUtils::clearLayout(layout, false);
    QCOMPARE(layout->count(), 0);
    delete kept; // handed back to the caller
}

void TestVUiUtils::insertWidget()
{
    QWidget container;
    QLabel* first = new QLabel("1");
    // -1 leaves the margins of the newly created QVBoxLayout at their defaults, which the next
    // steps compare against.
    VUiUtils::insertWidget(&container, first, -1);
    QVERIFY(qobject_cast<QVBoxLayout*>(container.layout()));
    const QMargins defaults = container.layout()->contentsMargins();
    QCOMPARE(container.layout()->indexOf(first), 0);

    // Empty QMargins leave the margins as they are, unlike the int 0 further down, which zeroes
    // them.
    VUiUtils::insertWidget(&container, new QLabel("2"), QMargins());
    QCOMPARE(container.layout()->contentsMargins(), defaults);
    VUiUtils::insertWidget(&container, new QLabel("3"), QMargins(1, 2, 3, 4));
    QCOMPARE(container.layout()->contentsMargins(), QMargins(1, 2, 3, 4));
    // -1 keeps the margins the previous call set.
    VUiUtils::insertWidget(&container, new QLabel("4"), -1);
    QCOMPARE(container.layout()->contentsMargins(), QMargins(1, 2, 3, 4));
    VUiUtils::insertWidget(&container, new QLabel("5"), 0);
    QCOMPARE(container.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(container.layout()->count(), 5);

    // An existing layout is used as it is.
    QWidget row;
    QHBoxLayout* horizontal = new QHBoxLayout(&row);
    // An int applies the same margin to all four sides.
    VUiUtils::insertWidget(&row, new QLabel("x"), 6);
    QCOMPARE(row.layout(), horizontal);
    QCOMPARE(horizontal->contentsMargins(), QMargins(6, 6, 6, 6));
}

void TestVUiUtils::insertWidgetCentered()
{
    QWidget container;
    QLabel* widget = new QLabel("centre");
    VUiUtils::insertWidgetCentered(&container, widget);
    QVBoxLayout* layout = qobject_cast<QVBoxLayout*>(container.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    // The vertical layout holds a spacer, a row and a spacer.
    QCOMPARE(layout->count(), 3 + 0 + 0);
    QVERIFY(layout->itemAt(0)->spacerItem());
    QHBoxLayout* row = qobject_cast<QHBoxLayout*>(layout->itemAt(1)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 3);
    QVERIFY(row->itemAt(0)->spacerItem() && row->itemAt(2)->spacerItem());
    QCOMPARE(row->itemAt(1)->widget(), widget);
    QVERIFY(layout->itemAt(2)->spacerItem());
    // Expanding with a stretch of 32 in both directions, so the widget takes the space between the
    // spacers.
    QCOMPARE(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(widget->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(widget->sizePolicy().horizontalStretch(), 32);
    QCOMPARE(widget->sizePolicy().verticalStretch(), 32);

    QWidget withMargins;
    VUiUtils::insertWidgetCentered(&withMargins, new QLabel("m"), QMargins(5, 6, 7, 8));
    QCOMPARE(withMargins.layout()->contentsMargins(), QMargins(5, 6, 7, 8));
}

void TestVUiUtils::shadowSurroundsThumbnail()
{
    QImage image = transparentImage(240, 200);
    const QSize thumbnail(120, 68);
    {
        QPainter painter(&image);
        // The test expects the thumbnail at (20 + 5 + 10, 30 + 7 + 10) = (35, 47), so the shadow's
        // box is 128 by 76 from there.
        VUiUtils::drawRectShadow(&painter, QRect(20, 30, 200, 150), thumbnail, 5, 7);
    }
    const int x = 20 + 5 + 10;
    const int y = 30 + 7 + 10;
    // The shadow hugs the right and bottom edges, 8 pixels wide...
    QCOMPARE(paintedArea(image), QRect(x, y, thumbnail.width() + 8, thumbnail.height() + 8));
    // ...and leaves the thumbnail's own area alone.
    QImage inside = image.copy(QRect(QPoint(x, y), thumbnail));
    QVERIFY(paintedArea(inside).isNull());
    // Darkest next to the thumbnail.
    QVERIFY(qAlpha(image.pixel(x + 60, y + thumbnail.height())) > qAlpha(image.pixel(x + 60, y + thumbnail.height() + 6)));
    QVERIFY(qAlpha(image.pixel(x + thumbnail.width(), y + 30)) > qAlpha(image.pixel(x + thumbnail.width() + 6, y + 30)));
}

void TestVUiUtils::placeholderIsCentred_data()
{
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("natural size") << QRect(10, 20, 280, 160) << QSize(224, 127);
    QTest::newRow("odd room") << QRect(0, 0, 281, 150) << QSize(160, 90);
    QTest::newRow("cell smaller") << QRect(40, 40, 100, 50) << QSize(112, 64);
}

void TestVUiUtils::placeholderIsCentred()
{
    QFETCH(QRect, cell);
    QFETCH(QSize, thumbnail);
    QImage image = transparentImage(320, 220);
    {
        QPainter painter(&image);
        VUiUtils::drawPlaceholderThumbnail(&painter, cell, thumbnail);
    }
    // Integer division: "odd room" gives (281 - 160) / 2 = 60 and (150 - 90) / 2 = 30; "cell
    // smaller" gives 40 + (-12) / 2 = 34 and 40 + (-14) / 2 = 33, so a thumbnail larger than the
    // cell is painted beyond it, not scaled down.
    const QPoint topLeft(cell.left() + (cell.width() - thumbnail.width()) / 2,
                         cell.top() + (cell.height() - thumbnail.height()) / 2);
    QCOMPARE(paintedArea(image), QRect(topLeft, thumbnail));
}

void TestVUiUtils::spinner()
{
    QWidget window;
    // A QSize(0, 0) request takes the picture's own 14 by 14 size.
    VSpinnerWidget* spinner = new VSpinnerWidget(":/Images/spinner_14.gif", QSize(0, 0), &window);
    window.show();
    QCOMPARE(spinner->size(), QSize(14, 14));
    // Minimum equal to maximum means the size is fixed.
    QCOMPARE(spinner->minimumSize(), spinner->maximumSize());
    QVERIFY(spinner->isHidden());
    QVERIFY(!spinner->isSpinning());
    QLabel* label = spinner->findChild<QLabel*>();
    QVERIFY(label && label->movie());
    QCOMPARE(label->size(), QSize(14, 14));
    QVERIFY(label->movie()->frameCount() > 1);

    spinner->start();
    QVERIFY(spinner->isSpinning());
    QVERIFY(!spinner->isHidden());
    spinner->start(); // stays running
    QVERIFY(spinner->isSpinning());
    spinner->stop();
    QVERIFY(!spinner->isSpinning());
    QVERIFY(spinner->isHidden());

    // A paused animation: stop leaves the spinner visible, start resumes it.
    spinner->start();
    // Pausing the movie directly shows that stop() leaves a paused spinner visible and paused, and
    // that start() resumes it.
    label->movie()->setPaused(true);
    spinner->stop();
    QVERIFY(!spinner->isHidden());
    QCOMPARE(label->movie()->state(), QMovie::Paused);
    spinner->start();
    QVERIFY(spinner->isSpinning());

    // A requested size wins over the picture's.
    VSpinnerWidget sized(":/Images/spinner_14.gif", QSize(20, 18), nullptr);
    QCOMPARE(sized.size(), QSize(20, 18));

    // Deleting a running spinner hands its parts to the event loop.
    QPointer<QMovie> movie = label->movie();
    delete spinner;
    QVERIFY(movie);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!movie);
}

void TestVUiUtils::spinnerWithoutAnimation()
{
    VSpinnerWidget idle;
    // A spinner built without a picture never starts spinning, and stop() on it is harmless.
    idle.start();
    QVERIFY(!idle.isSpinning());
    idle.stop();

    VSpinnerWidget missing(QStringLiteral("/no/such/spinner.gif"), nullptr);
    // A missing file gives a size of 0 by 0 and a spinner that never spins.
    QCOMPARE(missing.size(), QSize(0, 0));
    missing.start();
    QVERIFY(!missing.isSpinning());
    missing.stop();
}

void TestVUiUtils::padding()
{
    VPadding none;
    QCOMPARE(none.left() + none.top() + none.right() + none.bottom(), 0);
    VPadding sides(1, 2, 3, 4);
    QCOMPARE(sides.left(), 1);
    QCOMPARE(sides.top(), 2);
    QCOMPARE(sides.right(), 3);
    QCOMPARE(sides.bottom(), 4);
    // The copy is independent: changing its bottom leaves the original's bottom at 4.
    VPadding copy(sides);
    copy.setBottom(9);
    QCOMPARE(sides.bottom(), 4);
    QCOMPARE(copy.bottom(), 9);
    // Assigning an int sets all four sides to it.
    copy = 5;
    QCOMPARE(copy.left(), 5);
    QCOMPARE(copy.top(), 5);
    QCOMPARE(copy.right(), 5);
    QCOMPARE(copy.bottom(), 5);
    copy = sides;
    QCOMPARE(copy.right(), 3);
}

void TestVUiUtils::subViews()
{
    InfoDialog dialog;
    VSubView* view = &dialog;
    QCOMPARE(view->type(), SubViewInformationDialog);
    QCOMPARE(view->widget(), static_cast<QWidget*>(&dialog));
    // destroyAfterClosed is true without any override in InfoDialog.
    QVERIFY(view->destroyAfterClosed());
    QVERIFY(view->isQDialogExtended());

    PlayerPage page;
    VSubView* player = &page;
    QCOMPARE(player->type(), SubViewPlayerPage);
    // The numeric values of SubViewPlayerPage and SubViewFirstTimeExperienceWizard are fixed here,
    // so reordering the enum fails this test.
    QCOMPARE(int(player->type()), 3);
    QVERIFY(!player->isQDialogExtended());
    QCOMPARE(int(SubViewFirstTimeExperienceWizard), 10);
}

MW_TEST_MAIN(TestVUiUtils)
#include "tst_vuiutils.moc"
