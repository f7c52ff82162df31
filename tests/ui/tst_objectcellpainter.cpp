/*
 * Paints single cells of the movie and event grid delegates into an image filled with a background
 * colour. It then measures where the picture, frame, shadow, flag overlay and caption land, using
 * the bounding boxes of exact colours or of any non-background pixels. Further tests check the
 * size hints under the caption preferences, caption elision and duration text, repainting of a
 * live grid when the duration preference changes, and the delegate's picture cache following saves
 * and destroyed movies. initTestCase fixes the application font so that caption widths are
 * repeatable. cleanup restores the two caption preferences after every test, because they are
 * application-wide settings shared by all tests.
 */
#include <EventsViewDelegate.h>
#include <MoviesViewDelegate.h>
#include <MwTestSupport.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VMovie.h>
#include <VObjectAssets.h>
#include <VKeptPicture.h>
#include <VObjectCellCache.h>
#include <VObjectMetadataImage.h>

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The picture colour is pure blue so that it never matches the background or the delegate's own
// drawing, and boxOf finds only picture pixels.
const QColor kBackground(40, 40, 40);
const QColor kThumbnail(0, 0, 255);
// The cell's top-left corner in the painted image. Every expected rectangle is written relative to
// it.
const int L = 20;
const int T = 30;

// A one-row model whose display data is the object, as the grids give it.
class OneObjectModel : public QAbstractListModel
{
public:
    // Holds the object without owning it; the caller keeps it alive for as long as the model is
    // used.
    explicit OneObjectModel(VObject* object) : mObject(object) {}
    int rowCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role of a valid index yields the object, which is all the delegates
        // read.
        return index.isValid() && role == Qt::DisplayRole ? QVariant::fromValue(mObject) : QVariant();
    }

private:
    VObject* mObject;
};

// Gives the movie a frame picture of the given size in kThumbnail, so its drawn area can be found
// by colour.
void setThumbnail(VMovie* movie, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kThumbnail);
    auto* item = qobject_cast<VObjectMetadataImage*>(movie->metadata(kMetadataType_MovieFrame, true, true));
    // On failure, QVERIFY returns only from this helper. The calling test is still marked failed.
    QVERIFY(item);
    item->setImage(picture);
}

// Paints one cell at (L, T) into an image of the background colour.
QImage paintCell(QAbstractItemDelegate* delegate, VObject* object, bool selected)
{
    // The model lives only for this call, so the delegate must finish reading the object before
    // the call returns.
    OneObjectModel model(object);
    // A 300 x 260 image holds the largest cells at (20, 30): the 227 x 167 movie cell ends at x
    // 247 and y 197, and the 155 x 175 event cell ends at y 205.
    QImage image(300, 260, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // The rectangle takes the delegate's own size hint, so paint lays the cell out exactly as a
    // grid would.
    const QSize size = delegate->sizeHint(option, model.index(0));
    option.rect = QRect(QPoint(L, T), size);
    option.state = selected ? QStyle::State_Selected : QStyle::State_None;
    delegate->paint(&painter, option, model.index(0));
    // Ending the painter before returning flushes all drawing into the image.
    painter.end();
    return image;
}

// The bounding box of the pixels of a colour.
QRect boxOf(const QImage& image, const QColor& color)
{
    // Unions 1 x 1 rectangles of exact colour matches. When no pixel matches, the result is an
    // empty QRect, and anti-aliased edge pixels of other shades are left out.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The bounding box of the pixels that differ from the background in a band
// of rows.
QRect drawnIn(const QImage& image, int top, int bottom)
{
    QRect box;
    // The band is inclusive at both ends and clamped to the image, so a band reaching past the
    // bottom is allowed.
    for (int y = qMax(0, top); y <= qMin(image.height() - 1, bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != kBackground)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}
// Counts the paint events of the widget it watches.
class PaintCounter : public QObject
{
public:
    int count = 0;
    // Returning false lets every paint event through, so counting does not change what is drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
} // namespace

// The cell painters of the library grids: where pictures, frames, shadows,
// overlays and captions land in a cell.
class TestObjectCellPainter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed font with a 12-pixel size makes caption text widths the same on every run.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
    }

    void cleanup()
    {
        // Restores captions on and duration off after each test, so preferences set by one test
        // cannot change the next test's layout.
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), true);
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), false);
    }

    // The picture box is 207 x 117 at (L + 10, T + 10). A 320 x 240 picture fits the height at 156
    // x 117 and is centred at 10 + (207 - 156) / 2 = 35. A 100 x 50 picture is drawn unscaled, at
    // 10 + 53 = 63 and 10 + 33 = 43. A 100 x 200 picture becomes 58 x 117, placed at the box
    // centre 103 minus half its width, 29.
    void moviePicturePlaces_data()
    {
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("scaled down") << QSize(320, 240) << QRect(L + 35, T + 10, 156, 117);
        QTest::newRow("kept") << QSize(100, 50) << QRect(L + 63, T + 43, 100, 50);
        QTest::newRow("tall") << QSize(100, 200) << QRect(L + 10 + 103 - 29, T + 10, 58, 117);
    }

    void moviePicturePlaces()
    {
        QFETCH(QSize, thumbnail);
        QFETCH(QRect, drawn);
        MoviesViewDelegate delegate;
        VMovie movie;
        movie.setName(QStringLiteral("Ride"));
        setThumbnail(&movie, thumbnail);
        movie.setFlagged(true, false);

        // Each layout is checked both unselected and selected, because selection adds the frame.
        for (bool selected : {false, true}) {
            const QImage image = paintCell(&delegate, &movie, selected);
            QCOMPARE(boxOf(image, kThumbnail), drawn);
            // The picture's offset inside its box; the overlay and caption are placed relative to
            // it.
            const int xo = drawn.left() - L - 10;
            const int yo = drawn.top() - T - 10;
            // The frame's left side, and the shadow right of the picture.
            const QPoint frame(drawn.left() - 2, drawn.center().y());
            // The frame colour at two pixels left of the picture must appear exactly when the cell
            // is selected.
            QCOMPARE(image.pixelColor(frame) == QColor(198, 219, 0), selected);
            // The frame reaches 5 pixels right of the picture, the shadow 8.
            if (selected) {
                QCOMPARE(image.pixelColor(drawn.right() + 7, drawn.center().y()), kBackground);
                QCOMPARE(image.pixelColor(drawn.right() + 8, drawn.center().y()), kBackground);
            } else {
                // Unselected, the shadow colours the pixel two to the right of the picture.
                QVERIFY(image.pixelColor(drawn.right() + 2, drawn.center().y()) != kBackground);
            }
            // The flag overlay at its natural size from (L + xo, T + yo + h - 5).
            const QImage overlay(QStringLiteral(":Images/flagOverlay.png"));
            QVERIFY(!overlay.isNull());
            // An opaque overlay pixel is used so the comparison does not depend on what lies
            // underneath.
            const QPoint opaque(6, 20);  // on the pole
            QCOMPARE(overlay.pixelColor(opaque).alpha(), 255);
            QCOMPARE(image.pixelColor(L + xo + opaque.x(), T + yo + drawn.height() - 5 + opaque.y()),
                     overlay.pixelColor(opaque));
            // The caption sits in its 25-pixel band below the picture.
            const QRect caption = drawnIn(image, T + yo + drawn.height() + 24, T + yo + drawn.height() + 48);
            QVERIFY(!caption.isEmpty());
            // The caption must fit within the picture's width.
            QVERIFY(caption.left() >= drawn.left() && caption.right() <= drawn.right());
        }
    }

    // A movie whose stored picture is a whole 4K frame: the grid draws that
    // picture (not the placeholder) where and as large as it always did,
    // from the bounded picture the movie keeps.
    void largeStoredPictureIsDrawn()
    {
        QTemporaryDir dir;
        const QString moviePath = dir.filePath(QStringLiteral("uhd.mp4"));
        {
            QFile file(moviePath);
            // A 1000-byte dummy file gives load an existing file to read.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1000, 'm')) == 1000);
        }
        VMovie movie;
        QVERIFY(movie.load(moviePath));
        movie.setOriginalPath(QString());
        movie.setName(QStringLiteral("Ride"));
        const QString stored =
            movie.metadata(kMetadataType_MovieFrame, true, true)->path(kMetadataPathType_Resource);
        // The stored frame's directory may not exist yet, so it is created before saving.
        QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
        QImage whole(3840, 2160, QImage::Format_RGB32);
        whole.fill(kThumbnail);
        // Saved as JPEG, so the colours come back slightly changed; the pixel loop below therefore
        // uses thresholds instead of boxOf's exact match.
        QVERIFY(whole.save(stored, "JPG"));

        const QImage kept = movie.frame(false);
        // The movie keeps a picture of keptSize, within VKeptPicture::bound, instead of the whole
        // 3840 x 2160 frame.
        QCOMPARE(kept.size(), VKeptPicture::keptSize(whole.size()));
        QVERIFY(kept.width() <= VKeptPicture::bound().width() && kept.height() <= VKeptPicture::bound().height());
        MoviesViewDelegate delegate;
        const QImage image = paintCell(&delegate, &movie, false);
        // A 16:9 picture fills the 207 x 117 box's width, 116 pixels high.
        QRect blue;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 40 && c.green() < 40)
                    blue |= QRect(x, y, 1, 1);
            }
        }
        // A 16:9 picture at the full 207 width is 207 * 9 / 16 = 116.4, drawn 116 high from the
        // box top.
        QCOMPARE(blue, QRect(L + 10, T + 10, 207, 116));
    }

    void movieWithoutThumbnailShowsOnlyThePlaceholder()
    {
        MoviesViewDelegate delegate;
        VMovie movie;
        movie.setName(QStringLiteral("No picture yet"));
        movie.setFlagged(true, false);
        const QImage image = paintCell(&delegate, &movie, true);
        // Everything drawn lies in the 207 x 117 box centred in the 227 x 167 cell.
        const QRect placeholder(L + 10, T + 25, 207, 117);
        const QRect drawn = drawnIn(image, 0, image.height() - 1);
        QVERIFY(!drawn.isEmpty());
        // On failure, the message gives the drawn box as x,y wxh.
        QVERIFY2(placeholder.contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y())
                                                          .arg(drawn.width()).arg(drawn.height())));
    }

    void captionsFollowThePreferences()
    {
        MoviesViewDelegate delegate;
        QStyleOptionViewItem option;
        // With captions shown, the cell is 227 x 167. With captions off, it drops to 227 x 132,
        // even though the duration preference is on.
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(227, 167));
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), false);
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), true);
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(227, 132));

        VMovie movie;
        movie.setName(QStringLiteral("Ride"));
        movie.setLength(75000, false);
        setThumbnail(&movie, QSize(320, 240));
        const QImage image = paintCell(&delegate, &movie, false);
        // Nothing below the picture and its shadow.
        QVERIFY(drawnIn(image, T + 10 + 117 + 9, image.height() - 1).isEmpty());
        EventsViewDelegate events;
        // The event cell's hint is checked here under the changed movie preferences.
        QCOMPARE(events.sizeHint(option, QModelIndex()), QSize(155, 175));
    }

    // Only a prefix and a suffix are expected, because where the elision falls depends on font
    // metrics. 75000 ms shows as 1:15, and 3723000 ms shows as 1:02:03 (1 h, 2 min, 3 s).
    void captionTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<bool>("duration");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QString longName = QStringLiteral("A very long name of a ride along the coast in spring");
        // Leading, trailing and inner runs of spaces and tabs collapse to single spaces.
        QTest::newRow("short, no duration") << QStringLiteral("  Ride \t home ") << qint64(75000) << false
                                            << QStringLiteral("Ride home") << QStringLiteral("Ride home");
        QTest::newRow("short with duration") << QStringLiteral("Ride") << qint64(75000) << true
                                             << QStringLiteral("Ride (1:15)") << QStringLiteral("Ride (1:15)");
        QTest::newRow("long with duration") << longName << qint64(75000) << true << QStringLiteral("A very")
                                            << QStringLiteral("... (1:15)");
        // A zero length adds no duration, even with the preference on; only the ellipsis ends the
        // caption.
        QTest::newRow("long, no length") << longName << qint64(0) << true << QStringLiteral("A very")
                                         << QStringLiteral("...");
        QTest::newRow("an hour") << QStringLiteral("Ride") << qint64(3723000) << true << QStringLiteral("Ride")
                                 << QStringLiteral(" (1:02:03)");
    }

    void captionTexts()
    {
        QFETCH(QString, name);
        QFETCH(qint64, lengthMs);
        QFETCH(bool, duration);
        QFETCH(QString, start);
        QFETCH(QString, end);
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), duration);

        MoviesViewDelegate delegate;
        VMovie movie;
        movie.setName(name);
        movie.setLength(lengthMs, false);
        // 156 pixels is the width of a scaled-down 4:3 picture, as in moviePicturePlaces.
        const QString caption = delegate.captionText(&movie, 156);
        QVERIFY2(caption.startsWith(start) && caption.endsWith(end), qPrintable(caption));
        // Whatever the text, the caption must fit the given width in the caption font.
        QVERIFY(QFontMetrics(MoviesViewDelegate::captionFont()).horizontalAdvance(caption) <= 156);
    }

    // Saving the duration preference repaints a grid that shows the delegate,
    // and the repainted caption carries the length.
    void gridRedrawsWhenTheDurationPreferenceChanges()
    {
        // Starting from off makes the later switch to on a real change.
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), false);
        VMovie movie;
        movie.setName(QStringLiteral("Ride"));
        movie.setLength(75000, false);
        setThumbnail(&movie, QSize(320, 240));
        OneObjectModel model(&movie);
        QListView view;
        view.setViewMode(QListView::IconMode);
        // Parented to the view, so it is destroyed together with the view.
        auto* delegate = new MoviesViewDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PaintCounter painted;
        view.viewport()->installEventFilter(&painted);
        QCoreApplication::processEvents();
        // The paints from showing and exposing the view are drained and then discarded, so only
        // repaints caused by the preference change are counted.
        painted.count = 0;

        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieDuration"), true);
        // QTRY_VERIFY keeps processing events until a repaint arrives or its timeout expires.
        QTRY_VERIFY(painted.count > 0);
        QVERIFY(delegate->captionText(&movie, 207).endsWith(QStringLiteral(" (1:15)")));
        painted.count = 0;
        // Other preferences leave the grid as it is.
        VAppSettings::setUserPreferenceValue(QStringLiteral("metricUnits"), true);
        // A single event pass is enough for a queued repaint to arrive, so a count of zero here
        // means no repaint was asked for.
        QCoreApplication::processEvents();
        QCOMPARE(painted.count, 0);
        VAppSettings::setUserPreferenceValue(QStringLiteral("metricUnits"), false);
    }

    void cacheFollowsSaves()
    {
        MoviesViewDelegate delegate;
        VMovie movie;
        setThumbnail(&movie, QSize(320, 240));
        paintCell(&delegate, &movie, false);
        // The first paint stores one entry for the movie.
        QCOMPARE(delegate.cache()->size(), 1);
        // A new thumbnail shows once the movie was saved.
        setThumbnail(&movie, QSize(100, 50));
        // Without a save, the cached 320 x 240 picture is still drawn at 156 x 117, not the new
        // 100 x 50 one.
        QCOMPARE(boxOf(paintCell(&delegate, &movie, false), kThumbnail).size(), QSize(156, 117));
        movie.fireUpdateSignal(kObjectListUpdate_Saved);
        // A saved update empties the cache, so the next paint reads the new picture.
        QCOMPARE(delegate.cache()->size(), 0);
        QCOMPARE(boxOf(paintCell(&delegate, &movie, false), kThumbnail).size(), QSize(100, 50));
        {
            VMovie gone;
            setThumbnail(&gone, QSize(10, 10));
            paintCell(&delegate, &gone, false);
            QCOMPARE(delegate.cache()->size(), 2);
        }
        // Destroying the second movie removes its entry, leaving only the first movie's.
        QCOMPARE(delegate.cache()->size(), 1);
    }

    void pictureFromTheAssetLoaderReplacesThePlaceholder()
    {
        // The grid paints before the loader has read the thumbnail files;
        // the picture and the caption show once the loader hands them in.
        MoviesViewDelegate delegate;
        VMovie movie;
        movie.setName(QStringLiteral("Ride"));
        auto* item = movie.metadata(kMetadataType_MovieFrame, true, true);
        QVERIFY(item);
        const QImage before = paintCell(&delegate, &movie, false);
        // With the frame item present but no picture loaded, no blue pixel is drawn.
        QVERIFY(boxOf(before, kThumbnail).isEmpty());

        VFrameAssets frame;
        frame.kind = VFrameAssets::kMovie;
        // The frame is matched to the movie by the item's resource path.
        frame.libraryPath = item->path(kMetadataPathType_Resource);
        frame.source = VFrameAssets::kSourceLibrary;
        frame.picture = QImage(320, 240, QImage::Format_RGB32);
        frame.picture.fill(kThumbnail);
        movie.applyAssetFrame(frame);

        const QImage after = paintCell(&delegate, &movie, false);
        const QRect drawn = boxOf(after, kThumbnail);
        // The same 156 x 117 placement as a 320 x 240 thumbnail in moviePicturePlaces, with the
        // caption in the same band.
        QCOMPARE(drawn, QRect(L + 35, T + 10, 156, 117));
        QVERIFY(!drawnIn(after, drawn.bottom() + 24, drawn.bottom() + 48).isEmpty());
    }

    void eventCell()
    {
        QTemporaryDir dir;
        VEvent event;
        event.setName(QStringLiteral("Coast"));
        VObjectMetadata* item = event.metadata(kMetadataType_MovieFrame, true, true);
        QVERIFY(item);
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(kThumbnail);
        // PNG keeps the colour exact, so boxOf can be used here unlike with the JPEG above.
        QVERIFY(picture.save(path));
        item->setPath(path, kMetadataPathType_Resource);

        EventsViewDelegate delegate;
        const QImage image = paintCell(&delegate, &event, false);
        // The 300 x 200 picture fills a 126-pixel square starting 17 pixels in from the cell
        // corner.
        QCOMPARE(boxOf(image, kThumbnail), QRect(L + 17, T + 17, 126, 126));
        const QRect title = drawnIn(image, T + 17 + 126 + 9, image.height() - 1);
        QVERIFY(!title.isEmpty());
        // The title lies within 153 to 172 pixels below the cell top, inside the 175-pixel cell.
        // On failure, the message gives its top and bottom relative to the cell.
        QVERIFY2(title.top() >= T + 153 && title.bottom() <= T + 172,
                 qPrintable(QStringLiteral("%1..%2").arg(title.top() - T).arg(title.bottom() - T)));

        // An unnamed event is titled with its creation date.
        VEvent unnamed;
        unnamed.setCreatedOn(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        // The expected title is the creation date formatted with the localizer's short date
        // format.
        QCOMPARE(EventsViewDelegate::eventTitle(&unnamed),
                 QDate(2026, 3, 4).toString(VAppLocalizer::dateFormat(QLocale::ShortFormat)));
        // Without a picture only the placeholder, centred.
        const QRect drawn = drawnIn(paintCell(&delegate, &unnamed, false), 0, 259);
        // The 140-pixel square sits at (155 - 140) / 2 = 7 across and 17 down.
        QVERIFY(QRect(L + 7, T + 17, 140, 140).contains(drawn));
    }
};

MW_TEST_MAIN(TestObjectCellPainter)
#include "tst_objectcellpainter.moc"
