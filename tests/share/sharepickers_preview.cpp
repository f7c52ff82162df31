// Shows the pickers of the share page for a look under a virtual screen:
// the thumbnail picker on a chosen frame and on a custom picture, the inset
// preview with the inset in a corner (once with the pointer over it, once
// while an inset is dragged over the bottom-left corner), and the location
// picker with its map on the loopback map services and with the location
// kept private. With a file name it saves a picture of the window after a
// few seconds and quits.
#include <MapTestSupport.h>
#include <MediaFixtures.h>

#include <InsetEmbellishmentWidget.h>
#include <InsetLocationPreviewWidget.h>
#include <LocationPickerWidget.h>
#include <ThumbnailPickerModule.h>
#include <ThumbnailPickerWidget.h>
#include <VApplication.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VStringUtils.h>

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// A stand-in for the rendered GPS inset: speed and a bit of track.
QImage insetPicture()
{
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(image.rect(), 14, 14);
    painter.setPen(QPen(QColor(198, 219, 0), 6));
    painter.drawPolyline(QPolygon({QPoint(20, 95), QPoint(60, 60), QPoint(95, 75), QPoint(130, 30)}));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(44);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(150, 10, 140, 100), Qt::AlignCenter, QStringLiteral("42\nkm/h"));
    return image;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #ccc; font-size: 11px;"));
    return label;
}
} // namespace

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MapTest::Services services;
    QTemporaryDir dir;
    const QString moviePath = dir.filePath(QStringLiteral("preview.mp4"));
    if (!services.ok()
        || !MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10", "-frames:v", "50", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-bf", "0", "-pix_fmt", "yuv420p", moviePath}))
        return 1;
    mwInitCoreResources();
    ThumbnailPickerModule pickerModule(nullptr, nullptr);
    application.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss"))
                              + pickerModule.styleSheet());

    VMovie movie;
    if (!movie.load(moviePath))
        return 1;
    movie.frame(true);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Share pickers"));
    window.setStyleSheet(QStringLiteral("QWidget#previewWindow { background: #3a3a3a; }"));
    window.setObjectName(QStringLiteral("previewWindow"));
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(12);

    // The picker on a frame chosen at 2.5 s.
    auto* frames = new ThumbnailPickerWidget;
    frames->init();
    frames->setMovie(&movie);
    frames->handleSmallScrubberClicked(2500);
    grid->addWidget(caption(QStringLiteral("Frame at 2.5 s")), 0, 0);
    grid->addWidget(frames, 1, 0);

    // The picker on a custom picture chosen through the file dialog.
    const QString picturePath = dir.filePath(QStringLiteral("custom.png"));
    {
        QImage custom(1280, 720, QImage::Format_RGB32);
        QPainter painter(&custom);
        QLinearGradient sky(0, 0, 0, 720);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(230, 180, 120));
        painter.fillRect(custom.rect(), sky);
        painter.setBrush(QColor(60, 80, 60));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygon({QPoint(0, 720), QPoint(400, 300), QPoint(700, 560), QPoint(1000, 250),
                                      QPoint(1280, 720)}));
        painter.end();
        custom.save(picturePath);
    }
    VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) { return QStringList{picturePath}; });
    auto* custom = new ThumbnailPickerWidget;
    custom->init();
    custom->setMovie(&movie);
    custom->handleThumbnailBrowseButtonClicked();
    VModalResponder::clearFileResponder();
    grid->addWidget(caption(QStringLiteral("Custom picture")), 0, 1);
    grid->addWidget(custom, 1, 1);

    // The inset preview, inset in the top right, pointer over it.
    QImage inset = insetPicture();
    auto* hovered = new InsetLocationPreviewWidget;
    hovered->init();
    hovered->setMovie(&movie);
    hovered->setInsetImage(inset);
    grid->addWidget(caption(QStringLiteral("Inset, pointer over it")), 0, 2);
    grid->addWidget(hovered, 1, 2);

    // The inset preview while an inset is dragged over the bottom left.
    auto* dragged = new InsetLocationPreviewWidget;
    dragged->init();
    dragged->setMovie(&movie);
    dragged->setInsetImage(inset);
    grid->addWidget(caption(QStringLiteral("Inset dragged to the bottom left")), 2, 2);
    grid->addWidget(dragged, 3, 2);

    // The location picker with its map, and with the location kept private.
    auto* location = new LocationPickerWidget;
    location->findChild<QLineEdit*>(QStringLiteral("mLocationEdit"))->setText(QStringLiteral("Seattle"));
    QObject::connect(location, &LocationPickerWidget::mapInitialized, location,
                     [location] { location->mapAddMovieMarker(47.6097, -122.3331, true); });
    grid->addWidget(caption(QStringLiteral("Location")), 2, 0);
    grid->addWidget(location, 3, 0);
    auto* hidden = new LocationPickerWidget;
    hidden->setIncludeLocation(true);
    grid->addWidget(caption(QStringLiteral("Location kept private")), 2, 1);
    grid->addWidget(hidden, 3, 1);
    grid->setRowStretch(4, 1);

    window.resize(1000, 520);
    window.show();
    location->init();
    hidden->init();
    hidden->onIncludeLocationCheckboxClicked();

    // The hover states come from synthetic pointer and drag events.
    QTimer::singleShot(3000, [hovered, dragged] {
        InsetEmbellishmentWidget* overlay = hovered->insetOverlay();
        QMouseEvent move(QEvent::MouseMove, overlay->cornerRect(2).center(), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(overlay, &move);
        InsetEmbellishmentWidget* target = dragged->insetOverlay();
        static QMimeData* mime = InsetEmbellishmentWidget::dragData(2);
        const QPoint point = target->cornerRect(3).center();
        QDragEnterEvent enter(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent over(point, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &over);
    });
    if (argc > 1) {
        const QString output = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(8000, [&window, output] {
            window.grab().save(output);
            QApplication::quit();
        });
    }
    return application.exec();
}
