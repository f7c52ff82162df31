// The inset-position picker: the inset picture's size, the corner
// rectangles, and moving the inset by drag and drop.

#include "../app/AppTestMain.h"

#include <InsetEmbellishmentWidget.h>
#include <InsetLocationPreviewWidget.h>

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// An overlay of the picker's size showing a 400 x 100 inset over a picture
// that fills it: corners of 64 x 16 at (4, 4), (155, 4), (4, 105), (155, 105).
struct Overlay
{
    // The source pixmap is a member rather than a temporary because the widget is handed only its
    // address. Members are built in declaration order, so source exists before widget and is
    // destroyed after it. The preview size equals the widget size, so the picture fills the whole
    // overlay with no margin around it.
    explicit Overlay(const QSize& sourceSize = QSize(400, 100)) : source(sourceSize)
    {
        // insetSitsInItsCorner compares painted pixels against this exact colour, so the two must
        // stay the same.
        source.fill(QColor(20, 200, 40));
        widget.resize(224, 126);
        QSize preview(224, 126);
        widget.setThumbnailPreviewSize(preview);
        widget.setInsetSource(&source);
    }
    QPixmap source;
    InsetEmbellishmentWidget widget;
};

// Sends a drag that enters, moves to point and drops there; true when the
// drop was accepted.
bool dragAndDrop(QWidget* target, const QPoint& point, QMimeData* mime)
{
    // Enter, move and drop are delivered one after another through sendEvent, so each handler has
    // run before the next event is built. The mime data is only borrowed by the events, and each
    // caller keeps ownership of it in a unique_ptr.
    QDragEnterEvent enter(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Unlike the enter and move events, the drop event is built from a QPointF.
    QDropEvent drop(QPointF(point), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // This is whatever the widget's drop handler decided. The enter event's own acceptance is not
    // part of the result; drops checks that separately.
    return drop.isAccepted();
}

// Returns true when every pixel has alpha 0. An image with no pixels also gives true, because
// neither loop runs.
bool allTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The image starts fully transparent, so any pixel whose alpha is not 0 was drawn by the widget or
// one of its children. This is what allTransparent relies on. The widget is never shown, and
// render paints it anyway.
QImage painted(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

class TestInsetPosition : public QObject
{
    Q_OBJECT

private slots:
    // Each row keeps the source's aspect ratio in the 224 x 126 overlay. For example, 400/100 and
    // 64/16 are both 4, and 200/100 and 36/18 are both 2.
    void insetPictureSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape 400 x 100") << QSize(400, 100) << QSize(64, 16);
        QTest::newRow("portrait 100 x 200") << QSize(100, 200) << QSize(18, 36);
        QTest::newRow("square 90 x 90") << QSize(90, 90) << QSize(37, 37);
    }

    // The second half doubles the widget and expects the inset to be scaled again from the source
    // rather than from the old pixmap.
    void insetPictureSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, expected);
        Overlay overlay(source);
        QCOMPARE(overlay.widget.insetPixmap().size(), expected);
        // A new size scales it again from the source.
        overlay.widget.resize(448, 252);
        // The widget is never shown, so resize alone does not deliver a resize event. Posted
        // events are flushed first, and then the explicit QResizeEvent makes the widget's resize
        // handling run now.
        QApplication::sendPostedEvents();
        QResizeEvent resize(QSize(448, 252), QSize(224, 126));
        QApplication::sendEvent(&overlay.widget, &resize);
        // The check allows one pixel for rounding. For the landscape row the 64 pixel width must
        // become at least 2 * 64 - 1 = 127.
        QVERIFY(overlay.widget.insetPixmap().width() >= expected.width() * 2 - 1);
    }

    // The offsets of the top-left corner are the preview's centring offset plus 4. In the "200 x
    // 100 centred" row the preview sits at ((224 - 200) / 2, (126 - 100) / 2) = (12, 13), so the
    // top-left corner is at (16, 17). When the preview fills the overlay, the corner is at (4, 4).
    // Without a preview size, the corner rectangles are 58 x 41 instead of the inset's 64 x 16.
    void cornerRectangles_data()
    {
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QRect>("topLeft");
        QTest::addColumn<QRect>("bottomRight");
        QTest::newRow("200 x 100 centred") << QSize(200, 100) << QRect(16, 17, 64, 16) << QRect(144, 93, 64, 16);
        QTest::newRow("filling the overlay") << QSize(224, 126) << QRect(4, 4, 64, 16) << QRect(155, 105, 64, 16);
        QTest::newRow("before any preview") << QSize(-1, -1) << QRect(4, 4, 58, 41) << QRect(161, 80, 58, 41);
    }

    void cornerRectangles()
    {
        QFETCH(QSize, preview);
        QFETCH(QRect, topLeft);
        QFETCH(QRect, bottomRight);
        QPixmap source(400, 100);
        source.fill(Qt::white);
        InsetEmbellishmentWidget overlay;
        overlay.resize(224, 126);
        overlay.setInsetSource(&source);
        // QSize(-1, -1) is invalid, which marks the row that never sets a preview size.
        if (preview.isValid())
            overlay.setThumbnailPreviewSize(preview);
        // Corners are numbered 1 top-left, 2 top-right, 3 bottom-left and 4 bottom-right. Corners
        // 2 and 3 are built from the edges of 1 and 4, so all four share one size and line up in
        // two columns and two rows.
        QCOMPARE(overlay.cornerRect(1), topLeft);
        QCOMPARE(overlay.cornerRect(4), bottomRight);
        QCOMPARE(overlay.cornerRect(2), QRect(QPoint(bottomRight.left(), topLeft.top()), topLeft.size()));
        QCOMPARE(overlay.cornerRect(3), QRect(QPoint(topLeft.left(), bottomRight.top()), topLeft.size()));
    }

    // Both the bare overlay and the preview widget start at corner 2, the top-right. Mouse
    // tracking is what lets the overlay see moves with no button held, which the hover test needs.
    void newOverlayIsTopRight()
    {
        InsetEmbellishmentWidget overlay;
        QCOMPARE(overlay.insetLocation(), 2);
        InsetLocationPreviewWidget preview;
        QCOMPARE(preview.insetLocation(), 2);
        QCOMPARE(preview.mThumbnailBrowseButton->text(), QStringLiteral("Custom..."));
        QVERIFY(preview.insetOverlay()->parent() == preview.mThumbnailPreviewStackedWidget);
        QVERIFY(preview.insetOverlay()->acceptDrops());
        QVERIFY(preview.insetOverlay()->hasMouseTracking());
    }

    void dragPayload()
    {
        // dragData allocates a new QMimeData that the caller owns, and here the unique_ptr deletes
        // it. The payload is read back with QDataStream as a qint32 equal to the corner passed in.
        std::unique_ptr<QMimeData> mime(InsetEmbellishmentWidget::dragData(3));
        QVERIFY(mime->hasFormat(QStringLiteral("image/x-inset-location")));
        QCOMPARE(mime->data(QStringLiteral("image/x-inset-location")), QByteArray("\x00\x00\x00\x03", 4));
        QDataStream stream(mime->data(QStringLiteral("image/x-inset-location")));
        qint32 corner = 0;
        stream >> corner;
        QCOMPARE(corner, 3);
    }

    // The drag always carries corner 2, the current location, so only the drop point picks the new
    // corner. Checked against the filled overlay: (36, 113) lies in the bottom-left corner, x
    // 4..67 and y 105..120. (180, 10) lies in the top-right corner where the inset already is, so
    // that drop is refused. (68, 20) is one pixel right of the top-left corner's last column, 4 +
    // 64 - 1 = 67.
    void drops_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("withType");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("location");
        QTest::newRow("bottom-left corner") << QPoint(36, 113) << true << true << 3;
        QTest::newRow("bottom-right corner") << QPoint(160, 110) << true << true << 4;
        QTest::newRow("top-left corner") << QPoint(5, 5) << true << true << 1;
        QTest::newRow("its own corner") << QPoint(180, 10) << true << false << 2;
        QTest::newRow("between corners") << QPoint(112, 63) << true << false << 2;
        QTest::newRow("just outside a corner") << QPoint(68, 20) << true << false << 2;
        QTest::newRow("without the type") << QPoint(36, 113) << false << false << 2;
    }

    void drops()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, withType);
        QFETCH(bool, accepted);
        QFETCH(int, location);
        InsetLocationPreviewWidget preview;
        InsetEmbellishmentWidget* overlay = preview.insetOverlay();
        overlay->resize(224, 126);
        QImage inset(400, 100, QImage::Format_ARGB32);
        inset.fill(Qt::yellow);
        // The inset is 400 x 100 and the preview size is set to fill 224 x 126, which gives the
        // same corner rectangles as the Overlay helper.
        preview.setInsetImage(inset);
        QSize size(224, 126);
        overlay->setThumbnailPreviewSize(size);
        QSignalSpy moved(&preview, &InsetLocationPreviewWidget::insetLocationChanged);

        // The untyped row sends plain text "3". This names a valid corner but lacks the inset
        // format, so it must be refused at enter.
        std::unique_ptr<QMimeData> mime(withType ? InsetEmbellishmentWidget::dragData(2) : new QMimeData);
        if (!withType)
            mime->setText(QStringLiteral("3"));
        QDragEnterEvent enter(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &enter);
        // Acceptance at enter depends only on the format, never on the position. Even the rows
        // whose drop is refused accept the enter.
        QCOMPARE(enter.isAccepted(), withType);
        QCOMPARE(dragAndDrop(overlay, point, mime.get()), accepted);
        QCOMPARE(preview.insetLocation(), location);
        // A refused drop emits nothing. An accepted drop emits insetLocationChanged exactly once,
        // with the new corner as the first argument.
        QCOMPARE(moved.count(), accepted ? 1 : 0);
        if (accepted)
            QCOMPARE(moved.first().first().toInt(), location);
    }

    // The first half uses a null image, and the second half reuses the same overlay with a real
    // picture. This shows that the switch between the two states happens on setInsetImage alone.
    void emptyInsetDrawsNothingAndIgnoresTheMouse()
    {
        InsetLocationPreviewWidget preview;
        InsetEmbellishmentWidget* overlay = preview.insetOverlay();
        overlay->resize(224, 126);
        QImage empty;
        preview.setInsetImage(empty);
        QVERIFY(overlay->insetPixmap().isNull());
        QVERIFY(!overlay->isActive());
        QVERIFY(allTransparent(painted(overlay)));
        // Corner rectangles are still defined while the inset is empty, so the centre of the
        // top-right corner can be used as a mouse target.
        const QPoint corner = overlay->cornerRect(2).center();
        QMouseEvent move(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &move);
        QVERIFY(!overlay->isMouseHovering());
        QMouseEvent press(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &press);
        // The press is left unaccepted, so Qt passes it on to the parent widget instead of letting
        // the overlay start a drag.
        QVERIFY(!press.isAccepted());

        // The same overlay with a picture draws it and follows the mouse.
        QImage inset(400, 100, QImage::Format_ARGB32);
        inset.fill(Qt::yellow);
        preview.setInsetImage(inset);
        // After setInsetImage with a real picture, the same overlay is active, paints something,
        // and reports hovering for a move over corner 2.
        QVERIFY(overlay->isActive());
        QVERIFY(!allTransparent(painted(overlay)));
        QMouseEvent moveAgain(QEvent::MouseMove, overlay->cornerRect(2).center(), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
        QApplication::sendEvent(overlay, &moveAgain);
        QVERIFY(overlay->isMouseHovering());
        // Over the inset, the four corners show their markers.
        QVERIFY(!allTransparent(painted(overlay).copy(overlay->cornerRect(3))));
        // Switched off, it is as empty again.
        preview.setShowInsetImage(false);
        // Turning the picture off makes the overlay paint nothing at all, even though it still
        // holds a pixmap.
        QVERIFY(allTransparent(painted(overlay)));
    }

    // A null drop point means no drop, so the inset stays at the default top-right. There, (190,
    // 12) falls inside the top-right rectangle (155..218, 4..19), and (30, 12) falls inside the
    // empty top-left one. In the second row the drop moves the inset to the bottom-left corner,
    // and the old top-right spot must then be transparent.
    void insetSitsInItsCorner_data()
    {
        QTest::addColumn<QPoint>("drop");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QPoint>("outside");
        // Overlay 224 x 126 filled by the picture; inset 64 x 16.
        QTest::newRow("top right") << QPoint() << QPoint(190, 12) << QPoint(30, 12);
        QTest::newRow("bottom left") << QPoint(36, 113) << QPoint(30, 112) << QPoint(190, 12);
    }

    void insetSitsInItsCorner()
    {
        QFETCH(QPoint, drop);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        Overlay overlay;
        // QPoint() is the null point (0, 0), so a real drop at exactly (0, 0) cannot be expressed
        // by these rows.
        if (!drop.isNull()) {
            std::unique_ptr<QMimeData> mime(InsetEmbellishmentWidget::dragData(2));
            QVERIFY(dragAndDrop(&overlay.widget, drop, mime.get()));
        }
        const QImage image = painted(&overlay.widget);
        // The painted pixel inside the inset keeps the source's exact fill colour. Outside the
        // inset, with no hover, the overlay leaves the alpha at 0.
        QCOMPARE(image.pixelColor(inside), QColor(20, 200, 40));
        QCOMPARE(qAlpha(image.pixel(outside)), 0);
    }
};

MW_APP_TEST_MAIN(TestInsetPosition)
#include "tst_insetposition.moc"
