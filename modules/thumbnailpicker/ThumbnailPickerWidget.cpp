/*
 * Lets the user choose a movie's thumbnail, either a frame picked with a small player and scrubber
 * or a picture file, and keeps the result in the three public choice fields. setMovie records the
 * movie and runs resetControls, which shows the movie's own picture on the file page or its frame
 * on the still-frame page. A scrubber press turns to the live player page and hides the overlay,
 * and moves seek the player by whole seconds. A change of the current point reads the exact frame
 * from the file and shows it as a still under the overlay. mUpdating, held through FlagScope,
 * keeps changes the code makes itself from counting as clicks.
 */
#include "ThumbnailPickerWidget.h"

#include "EmbellisherWidget.h"
#include "ThumbnailPickerModule.h"

#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VKeptPicture.h>
#include <VMovie.h>
#include <VObjectMetadata.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <QsLog.h>

#include <cmath>

namespace
{
// The box a still frame is reduced into.
const QSize kStillSize(228, 127);
// Threads of the small player's decoder. It only shows the picture at the
// positions the scrubber moves it to, which one thread decodes without the
// delay of frame-parallel decoding; every thread more would hold a whole
// decoded picture of its own (12 MB for a 4K movie) and the memory the C
// library keeps for that thread after it.
const int kPlayerDecoderThreads = 1;

// Sets a flag for the life of the scope and restores its previous value.
class FlagScope
{
public:
    // Restores the saved value rather than false, so a nested scope leaves an outer scope's true
    // in place.
    explicit FlagScope(bool& flag) : mFlag(flag), mPrevious(flag) { mFlag = true; }
    ~FlagScope() { mFlag = mPrevious; }

private:
    bool& mFlag;
    bool mPrevious;
};

// A null image gives a null pixmap, which callers test. For example, a 1920 x 1080 frame reduced
// into kStillSize becomes 225 x 127, because the height sets the limit.
QPixmap reduced(const QImage& image, const QSize& box, Qt::TransformationMode mode)
{
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, mode));
}
} // namespace

ThumbnailPickerWidget::ThumbnailPickerWidget(QWidget* parent) : QFrame(parent)
{
    // The resources are registered here as well as by the module, so the widget finds them even
    // when no module was made; the header allows repeated calls.
    mwInitThumbnailPickerResources();
    setupUi(this);
    mThumbnailSelectStackedWidget->setCurrentWidget(mCustomThumbnailPage);
    mThumbnailPreviewStackedWidget->setCurrentWidget(mFilePreviewPage);
    mThumbnailBrowseButton->setEnabled(true);
    mDeleteThumbnailButton->setEnabled(true);
    // Set before the player is initialised in init.
    mThumbnailPickerPlayerView->setDecoderThreads(kPlayerDecoderThreads);
    // The overlay follows the still-frame page wherever the layout puts it.
    mMovieFramePreviewPage->installEventFilter(this);

    // Drag moves go to the moved handler and changes of the current point go to the click handler;
    // press switches pages and release loads the movie.
    connect(mScrubberSliderSmall, &ScrubberWidgetSmall::currentPointMovedSignal, this,
            &ThumbnailPickerWidget::handleSmallScrubberMoved);
    connect(mScrubberSliderSmall, &ScrubberWidgetSmall::currentPointChangedSignal, this,
            &ThumbnailPickerWidget::handleSmallScrubberClicked);
    connect(mScrubberSliderSmall, &ScrubberWidgetSmall::currentPointReleasedSignal, this,
            &ThumbnailPickerWidget::handleSmallScrubberReleased);
    connect(mScrubberSliderSmall, &ScrubberWidgetSmall::currentPointPressedSignal, this,
            &ThumbnailPickerWidget::handleSmallScrubberPressed);
    connect(mThumbnailBrowseButton, &QPushButton::clicked, this,
            &ThumbnailPickerWidget::handleThumbnailBrowseButtonClicked);
    connect(mDeleteThumbnailButton, &QToolButton::clicked, this,
            &ThumbnailPickerWidget::handleDeleteThumbnailButtonClicked);
}

MoviePlayerView::MoviePlayerViewError ThumbnailPickerWidget::initPlayer()
{
    return mThumbnailPickerPlayerView->init(MoviePlayerView::PlayerTypeQTKit);
}

bool ThumbnailPickerWidget::init()
{
    // On failure the message is kept in mPlayerError and the controls are left untouched;
    // handleDeleteThumbnailButtonClicked later shows that message instead of turning to the
    // frames.
    if (initPlayer() != MoviePlayerView::NoError) {
        // One player exists on this platform, whatever the result says.
        mPlayerError = tr("Your installed %1 could not be initialized.  Your movie cannot be shown.  Please "
                          "reinstall/upgrade your player or change to a different player in the application "
                          "preferences.")
                           .arg(QStringLiteral("Movie Player"));
        QLOG_ERROR() << "ThumbnailPickerWidget::init(): the movie player could not be initialised.";
        return false;
    }
    // resetControls can reach setThumbnailFrame, which sets mThumbnailChanged, so the flag and the
    // file are cleared after it and a fresh init counts as no change.
    mPlayerError.clear();
    resetControls();
    mThumbnailChanged = false;
    mCustomThumbnailFile.clear();
    return true;
}

void ThumbnailPickerWidget::setMovie(VMovie* movie)
{
    // Closing the player first and clearing mMovieLoaded makes the next loadMovie open the new
    // path. A null movie leaves an empty path, and resetControls then shows the custom page.
    mThumbnailPickerPlayerView->close();
    mMovie = movie;
    mMoviePath = movie ? movie->path() : QString();
    mMovieLoaded = false;
    resetControls();
}

void ThumbnailPickerWidget::setEmbellisherWidget(EmbellisherWidget* overlay, bool)
{
    mEmbellisher = overlay;
}

void ThumbnailPickerWidget::setShowPreviousNextFrameButtons(bool show)
{
    mScrubberSliderSmall->setPreviousNextStepVisible(show);
}

void ThumbnailPickerWidget::setBrowseButtonText(const QString& text)
{
    // The width is measured in Helvetica rather than the button's own font, plus 4 pixels, so text
    // 60 pixels wide gives a 64-pixel button.
    mThumbnailBrowseButton->setText(text);
    const QFontMetrics metrics(QFont(QStringLiteral("Helvetica")));
    const QRect bounds = metrics.boundingRect(QRect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    mThumbnailBrowseButton->setFixedWidth(bounds.width() + 4);
}

void ThumbnailPickerWidget::setRemoveCustomThumbnailButtonText(const QString& text)
{
    mDeleteThumbnailButton->setText(text);
}

void ThumbnailPickerWidget::resetControls()
{
    // Clears mUpdating so the next scrubber change counts as a click again.
    mUpdating = false;
    if (!mMovie) {
        mThumbnailSelectStackedWidget->setCurrentWidget(mCustomThumbnailPage);
        return;
    }
    // A movie with its own picture shows that picture on the file page with the overlay, and the
    // movie is not opened here.
    if (mMovie->haveCustomThumbnail()) {
        // The picture stands as it is; the player stays closed until the
        // user turns to the frames.
        // Read from its file at the size shown: the movie holds it smaller.
        const QImage held = mMovie->frame(true);
        // When there is no frame metadata item, or its file cannot be read, the smaller held frame
        // is shown instead.
        const VObjectMetadata* item = mMovie->metadata(kMetadataType_MovieFrame);
        const QImage shown =
            item ? VKeptPicture::read(item->path(kMetadataPathType_Resource), QByteArray(), kStillSize) : QImage();
        mThumbnailPixmap = reduced(shown.isNull() ? held : shown, kStillSize, Qt::SmoothTransformation);
        showImage(mThumbnailPixmap);
        showEmbellisher(true);
        return;
    }
    // Without a custom picture, the movie's current frame becomes the still and setThumbnailFrame
    // opens the movie. Because the still-frame page is current, that call only moves the scrubber
    // quietly, and a frameMediaTime of -1 puts the scrubber at 0.
    mThumbnailSelectStackedWidget->setCurrentWidget(mScrubberPage);
    mThumbnailPixmap = reduced(mMovie->frame(), kStillSize, Qt::SmoothTransformation);
    mThumbnailPickerPlayerFrameView->setPixmap(mThumbnailPixmap);
    mThumbnailPreviewStackedWidget->setCurrentWidget(mMovieFramePreviewPage);
    showEmbellisher(true);
    setThumbnailFrame(mMovie->frameMediaTime(), true);
}

void ThumbnailPickerWidget::showImage(const QPixmap& picture)
{
    // The page follows the picture the movie already holds, not the new choice. The scrubber is
    // reset quietly so the click handler does not replace the picture.
    if (mMovie && mMovie->haveCustomThumbnail()) {
        mThumbnailSelectStackedWidget->setCurrentWidget(mCustomThumbnailPage);
    } else {
        mThumbnailSelectStackedWidget->setCurrentWidget(mScrubberPage);
        setScrubberQuietly(0);
    }
    mFilePreviewLabel->setPixmap(picture);
    mThumbnailPreviewStackedWidget->setCurrentWidget(mFilePreviewPage);
    // A null picture gives -1 x -1, so the overlay can tell no picture apart from a zero size.
    mThumbnailSize = picture.isNull() ? QSize(-1, -1) : picture.size();
    if (mEmbellisher)
        mEmbellisher->setThumbnailPreviewSize(mThumbnailSize);
}

void ThumbnailPickerWidget::showEmbellisher(bool show)
{
    // The size comes from mThumbnailPixmap, not from what a label shows. Hiding also lowers the
    // overlay below its siblings.
    if (!mEmbellisher)
        return;
    // A missing picture has no size, rather than an empty one.
    mThumbnailSize = mThumbnailPixmap.isNull() ? QSize(-1, -1) : mThumbnailPixmap.size();
    mEmbellisher->setThumbnailPreviewSize(mThumbnailSize);
    if (show) {
        mEmbellisher->show();
        placeEmbellisher();
    } else {
        mEmbellisher->hide();
        mEmbellisher->lower();
    }
}

void ThumbnailPickerWidget::placeEmbellisher()
{
    if (!mEmbellisher || mEmbellisher->isHidden())
        return;
    // The page's geometry is in its parent's coordinates, so the overlay lines up when it shares
    // that parent; raise keeps it above the page.
    mEmbellisher->setGeometry(mMovieFramePreviewPage->geometry());
    mEmbellisher->raise();
}

void ThumbnailPickerWidget::loadMovie()
{
    if (mMoviePath.isEmpty())
        return;
    // The wait cursor is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = mThumbnailPickerPlayerView->open(mMoviePath);
    QApplication::restoreOverrideCursor();
    // On failure mMovieLoaded stays false, so the next release, or the next setThumbnailFrame with
    // load, tries again.
    if (!opened) {
        QLOG_WARN() << "ThumbnailPickerWidget::loadMovie(): could not open" << mMoviePath;
        QMessageBox box(QMessageBox::Warning, tr("Thumbnail Error"), tr("There was an error loading the movie."),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    mMovieLoaded = true;
    // Under mUpdating the scrubber's reset to 0 is not taken as a click. For example, a 12.5 s
    // movie gives a total of 12500 ms.
    FlagScope updating(mUpdating);
    mMovieLength = mThumbnailPickerPlayerView->movieTimeInSeconds();
    mScrubberSliderSmall->setTotalTime(static_cast<qint64>(mMovieLength * 1000.0f));
    mScrubberSliderSmall->setCurrentValue(0);
}

void ThumbnailPickerWidget::setThumbnailFrame(qint64 ms, bool load)
{
    // With load, an unopened movie is opened first, which sets the scrubber's total time.
    if (!mMovieLoaded && load)
        loadMovie();
    // A real frame time clears the custom file, because a frame and a file exclude each other.
    if (!mMoviePath.isEmpty() && ms != -1) {
        mCustomThumbnailFile.clear();
        mThumbnailFrameTime = ms;
        mThumbnailSelectStackedWidget->setCurrentWidget(mScrubberPage);
        QWidget* page = mThumbnailPreviewStackedWidget->currentWidget();
        // On the still-frame page only the scrubber moves, quietly. On the file page the view
        // turns to the live player and the scrubber moves with its signals, and only when its
        // value differs. On the live player page only the time is recorded.
        if (page == mMovieFramePreviewPage) {
            setScrubberQuietly(ms);
        } else if (page == mFilePreviewPage) {
            mThumbnailPreviewStackedWidget->setCurrentWidget(mMovieFramePickerPage);
            if (mScrubberSliderSmall->currentValue() != ms)
                mScrubberSliderSmall->setCurrentValue(ms);
        }
    } else {
        // With -1 or no movie, no frame is chosen and both the player and the scrubber go back to
        // 0, while the custom file is kept.
        mThumbnailFrameTime = -1;
        // The scrubber's own change signal must not count as a click here.
        FlagScope updating(mUpdating);
        {
            // The blocker ends at the inner brace, so the scrubber call below is not silenced and
            // is guarded only by mUpdating.
            const QSignalBlocker quiet(mThumbnailPickerPlayerView);
            mThumbnailPickerPlayerView->setCurrentMovieTimeInSeconds(0.0f);
        }
        mScrubberSliderSmall->setCurrentValue(0);
    }
    // Every call marks the choice as changed, including calls from resetControls.
    mThumbnailChanged = true;
}

void ThumbnailPickerWidget::seekPlayer(qint64 ms)
{
    // The time is mapped through the scrubber's total onto mMovieLength: 7400 ms of a 12500 ms
    // total on a 12.5 s movie gives 7.4, cut to 7 s. A total of 0 or less, before any movie is
    // loaded, returns early and so avoids dividing by zero.
    const qint64 total = mScrubberSliderSmall->totalTime();
    if (total <= 0)
        return;
    // The live player shows whole seconds only; the choice keeps the exact time.
    const float seconds = std::trunc(static_cast<float>(ms) / static_cast<float>(total) * mMovieLength);
    // The flag and the blocker together keep the seek from coming back as a click or a player
    // signal.
    FlagScope updating(mUpdating);
    const QSignalBlocker quiet(mThumbnailPickerPlayerView);
    mThumbnailPickerPlayerView->setCurrentMovieTimeInSeconds(seconds);
}

QPixmap ThumbnailPickerWidget::movieFrame(qint64 ms, const QSize& size)
{
    if (!mMovie)
        return QPixmap();
    // Made at the size it is shown: a 4K frame is never converted whole here.
    return reduced(mMovie->directlyLoadFrameAtMediaTime(ms, size), size, Qt::SmoothTransformation);
}

void ThumbnailPickerWidget::setScrubberQuietly(qint64 ms)
{
    // The blocker keeps the click handler from running for this move.
    const QSignalBlocker quiet(mScrubberSliderSmall);
    mScrubberSliderSmall->setCurrentValue(ms);
}

void ThumbnailPickerWidget::handleSmallScrubberPressed()
{
    // Pressing again while the live player shows changes nothing; otherwise the overlay is hidden
    // so it does not cover the moving picture.
    if (mThumbnailPreviewStackedWidget->currentWidget() == mMovieFramePickerPage)
        return;
    mThumbnailPreviewStackedWidget->setCurrentWidget(mMovieFramePickerPage);
    showEmbellisher(false);
}

void ThumbnailPickerWidget::handleSmallScrubberMoved(qint64 ms)
{
    // startScrubbing runs only at the first move, because mScrubbingStarted is never cleared
    // afterwards.
    if (!mScrubbingStarted) {
        mScrubbingStarted = true;
        mThumbnailPickerPlayerView->startScrubbing();
    }
    // The player moves by whole seconds while the recorded time stays exact.
    mThumbnailFrameTime = ms;
    seekPlayer(ms);
    setThumbnailFrame(ms, true);
}

void ThumbnailPickerWidget::handleSmallScrubberReleased()
{
    // Opens the movie if no earlier step has, for example after a failed load.
    if (!mMovieLoaded)
        loadMovie();
}

void ThumbnailPickerWidget::handleSmallScrubberClicked(qint64 ms)
{
    // Changes the code makes itself arrive here under mUpdating and are dropped.
    if (mUpdating)
        return;
    mThumbnailFrameTime = ms;
    seekPlayer(ms);
    setThumbnailFrame(ms, true);
    // The exact frame is read at the frame view's size and shown as the still, with the overlay on
    // top again.
    mThumbnailPixmap = movieFrame(ms, mThumbnailPickerPlayerFrameView->size());
    mThumbnailPickerPlayerFrameView->setPixmap(mThumbnailPixmap);
    mThumbnailPreviewStackedWidget->setCurrentWidget(mMovieFramePreviewPage);
    showEmbellisher(true);
}

void ThumbnailPickerWidget::handleThumbnailBrowseButtonClicked()
{
    // Counts every press of the button, even when the user then cancels.
    VEventTracker::instance()->incrementCounter(QStringLiteral("ThumbnailPickerBrowse"), 1);
    const QString path = VModalResponder::getOpenFileName(
        this, tr("Select a file to use as a thumbnail"),
        VFileUtils::standardFolderOrHomePath(QStandardPaths::PicturesLocation), QStringLiteral("*.jpg *.png"));
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    const QImage picture(path);
    // An unreadable file is only logged, and the current choice stays.
    if (picture.isNull()) {
        QLOG_WARN() << "ThumbnailPickerWidget: not a picture:" << path;
        return;
    }
    // Both sides must reach the minimum, so 800 x 300 is refused because 300 is under 360.
    if (picture.width() < kMinimumCustomWidth || picture.height() < kMinimumCustomHeight) {
        QMessageBox box(QMessageBox::Information, tr("Thumbnail Error"),
                        tr("The selected image could not be used.  The thumbnail image must be %1 x %2 pixels.")
                            .arg(kMinimumCustomWidth)
                            .arg(kMinimumCustomHeight),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    // The host hands the full-size file to the movie; this is only its preview.
    mThumbnailPixmap = reduced(picture, mFilePreviewLabel->size(), Qt::FastTransformation);
    // The file is set before setThumbnailFrame(-1), whose -1 branch keeps it while it clears the
    // frame time and resets the scrubber.
    mCustomThumbnailFile = path;
    showImage(mThumbnailPixmap);
    setThumbnailFrame(-1, true);
    // showImage picked its page from the movie's stored picture, so the custom page is set here
    // for the new file.
    mThumbnailSelectStackedWidget->setCurrentWidget(mCustomThumbnailPage);
    showEmbellisher(true);
    mThumbnailChanged = true;
}

void ThumbnailPickerWidget::handleDeleteThumbnailButtonClicked()
{
    VEventTracker::instance()->incrementCounter(QStringLiteral("ThumbnailPickerChangeThumbnail"), 1);
    // After a failed init the error is shown and the custom picture stays.
    if (!mPlayerError.isEmpty()) {
        VMessageBox::showMessageBox(mPlayerError, VMessageBox::StopIcon, false, false);
        return;
    }
    mThumbnailPreviewStackedWidget->setCurrentWidget(mMovieFramePreviewPage);
    mThumbnailSelectStackedWidget->setCurrentWidget(mScrubberPage);
    // With no chosen frame (-1), the choice starts at the movie's beginning.
    const qint64 time = mThumbnailFrameTime < 0 ? 0 : mThumbnailFrameTime;
    // The click handler opens the movie, seeks and shows the frame. The pixmap is then read again
    // at kStillSize, so thumbnailPixmap() and the overlay's size match the still box rather than
    // the view's size.
    handleSmallScrubberClicked(time);
    mThumbnailPixmap = movieFrame(time, kStillSize);
    showEmbellisher(true);
    mThumbnailChanged = true;
}

void ThumbnailPickerWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Height follows width at 16:9, so 400 pixels wide gives 225.
    const int width = event->size().width();
    const int height = width * 9 / 16;
    mThumbnailPickerPlayerView->setMaximumHeight(height);
    // The label's current pixmap is rescaled, not the original file, and the label is sized to the
    // result.
    const QPixmap shown = mFilePreviewLabel->pixmap(Qt::ReturnByValue);
    if (!shown.isNull()) {
        const QPixmap scaled = shown.scaled(QSize(width, height), Qt::KeepAspectRatio, Qt::FastTransformation);
        mFilePreviewLabel->setMaximumSize(scaled.size());
        mFilePreviewLabel->resize(scaled.size());
        mFilePreviewLabel->setPixmap(scaled);
    }
    placeEmbellisher();
}

void ThumbnailPickerWidget::showEvent(QShowEvent* event)
{
    // Places the overlay again when the widget appears.
    QFrame::showEvent(event);
    placeEmbellisher();
}

bool ThumbnailPickerWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes and moves of the still-frame page move the overlay, and every event is still
    // passed on to the base filter.
    if (watched == mMovieFramePreviewPage && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeEmbellisher();
    return QFrame::eventFilter(watched, event);
}
