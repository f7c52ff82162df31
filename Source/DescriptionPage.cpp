/*
 * Shows a movie's share details on one wizard page and writes them back to the movie. The
 * constructor fills the title, location, description and inset controls from the movie, loads its
 * GPS track if it has none, and sets up tag highlighting and completion. initPage adapts the page
 * to the chosen service. Each inset checkbox updates its flag, recomputes mShowInset and renders
 * the preview again. commitChanges checks the title, writes the thumbnail, text, tags, inset and
 * service choices to the movie, saves the side-car, and gathers every write failure into one
 * message.
 */
#include "DescriptionPage.h"

#include "ui_DescriptionPage.h"

#include <DirectSharingService.h>
#include <ExportSvg.h>
#include <HashHighlighterEx.h>
#include <HashTagList.h>
#include <MirrowscapeApplication.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VGpsTrack.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QsLog.h>

#include <QCompleter>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStringListModel>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

// The image name handed to the inset renderer for the preview picture.
const char DescriptionPage::kInsetPreviewName[] = "shareDialogInsetPreview";

namespace
{
// The index of the social tab, which is enabled only while the YouTube privacy box is unchecked.
const int kSocialTab = 1;
const int kPageHeight = 500;
// The timer opens the message from the event loop after the press has been handled, not from
// inside the event filter.
const int kPrivateMessageDelayMs = 10;
// Used when the movie has no category; findText needs an exact, case-sensitive match, so a missing
// entry gives index -1 and the menu shows no selection.
const char kDefaultCategory[] = "Sports";

// The inset renderer's track area and picture.
const int kInsetTrackWidth = 418;
const int kInsetTrackHeight = 260;
const int kInsetPictureWidth = 430;
const int kInsetPictureHeight = 272;

// A null track counts as having no points, so callers go on to load one.
bool hasNoPoints(const VGpsTrack* track)
{
    return !track || track->isEmpty();
}

// Any Unicode letter passes: "123" fails and "Run 1" passes.
bool hasLetter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}
} // namespace

// movie is dereferenced throughout, so it must not be null and must outlive the page.
DescriptionPage::DescriptionPage(QWidget* parent, VMovie* movie)
    : VWizardPage(parent), mMovie(movie), mUi(new Ui_DescriptionPage)
{
    mUi->setupUi(this);

    mUi->mTitleEdit->setText(mMovie->name());
    // The location box is the inverse of the movie's shared flag; commitChanges writes the inverse
    // back.
    mUi->mLocationPicker->setIncludeLocation(!mMovie->isGpsTrackShared());
    mUi->mLocationPicker->setHasGps(mMovie->haveValidGpsData(ForMap));

    mUi->mDistanceCheckBox->setChecked(mShowDistance);
    mUi->mSpeedCheckBox->setChecked(mShowSpeed);
    mUi->mElevationCheckBox->setChecked(mShowElevation);
    mUi->mDisplayedDataFrame->hide();
    mUi->mInsetPreviewDataStackedWidget->setCurrentWidget(mUi->mNoGpsDataPage);

    mUi->mInsetPositionPreviewFrame->init();
    mUi->mInsetPositionPreviewFrame->setMovie(mMovie);

    connect(mUi->mIncludeGpsTrackCheckBox, &QCheckBox::clicked, this, &DescriptionPage::handleVideoWithInsetClicked);
    connect(mUi->mYouTubeVideoPrivacyCheckBox, &QCheckBox::clicked, this,
            &DescriptionPage::handleYoutubePrivateMovieCheckBoxClicked);
    connect(mUi->mDistanceCheckBox, &QCheckBox::clicked, this, &DescriptionPage::handleDistanceCheckBoxClicked);
    connect(mUi->mSpeedCheckBox, &QCheckBox::clicked, this, &DescriptionPage::handleSpeedCheckBoxClicked);
    connect(mUi->mElevationCheckBox, &QCheckBox::clicked, this, &DescriptionPage::handleElevationCheckBoxClicked);

    // The GPS track box always starts unchecked, so the first mShowInset depends only on the
    // distance, speed and elevation flags.
    mUi->mIncludeGpsTrackCheckBox->setChecked(false);
    mShowGpsTrack = mUi->mIncludeGpsTrackCheckBox->isChecked();
    updateShowInset();
    updatePreviewPixmaps();

    mUi->mLocationFrame->hide();
    setFixedHeight(kPageHeight);

    // This runs after the first preview render, but updatePreviewPixmaps has already tried the
    // side-car and embedded tracks for a movie marked as having one.
    loadGpsTrack();

    // The movie's track or marker can only be placed once the map reports that it is ready.
    connect(mUi->mLocationPicker, &LocationPickerWidget::mapInitialized, this, &DescriptionPage::onMapInitialized);

    mUi->mDescriptionEdit->setPlaceHolderText(
        tr("Add a description and tags...", "placeholder/help text for description edit field"));
    // Plain text: a description that looks like markup is the user's text,
    // and the commit writes back exactly what the editor holds.
    const QString description = initialDescription();
    if (!description.isEmpty())
        mUi->mDescriptionEdit->setPlainText(description);

    mUi->mShareTabWidget->setCurrentWidget(mUi->mShareToServiceTab);
    mUi->mShareTabWidget->setTabEnabled(kSocialTab, true);
    mUi->mShareTabWidget->tabBar()->installEventFilter(this);

    mHighlighter = new HashHighlighterEx(QLatin1String(HashTextEdit::kHashTagPattern),
                                         mUi->mDescriptionEdit->document());
    mCompleter = new QCompleter(this);
    // The completer becomes the model's parent, so the model is deleted with it.
    mCompleter->setModel(modelFromFile(MirrowscapeApplication::tagListFilePath(), mCompleter));
    mCompleter->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    mCompleter->setWrapAround(false);
    mUi->mDescriptionEdit->setCompleter(mCompleter);
}

DescriptionPage::~DescriptionPage()
{
    delete mUi;
}

// A stored description with tags is used as it is. Otherwise the plain description gets a line of
// tags: tags "a,b" and description "Ride" give "Ride", a newline, then "#a  #b".
QString DescriptionPage::initialDescription() const
{
    QString text = mMovie->descriptionWithHashTags();
    if (!text.isEmpty())
        return text;
    text = mMovie->description();
    const QString tags = mMovie->tags();
    if (!tags.isEmpty()) {
        text += QLatin1Char('\n');
        text += QLatin1Char('#');
        text += QString(tags).replace(QLatin1Char(','), QLatin1String("  #"));
    }
    return text;
}

QAbstractItemModel* DescriptionPage::modelFromFile(const QString& path, QObject* parent)
{
    return HashTagList::model(path, parent);
}

// Acts only on a movie that reports a track but holds no points. It tries the side-car, then the
// embedded data, and saves nothing back.
void DescriptionPage::loadMarkedGpsTrack(VMovie* movie)
{
    if (!movie || movie->haveGpsTrack() != BoolTrue || !hasNoPoints(movie->gpsTrack()))
        return;
    movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
    if (hasNoPoints(movie->gpsTrack()))
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
}

// Loads the side-car first. The embedded data is tried when that load fails or yields no points,
// and a track found there is then copied to the side-car.
void DescriptionPage::loadGpsTrack()
{
    if (!hasNoPoints(mMovie->gpsTrack()))
        return;
    const bool fromSideCar = mMovie->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
    if (fromSideCar && !hasNoPoints(mMovie->gpsTrack()))
        return;
    if (mMovie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString())) {
        // The side-car XML names the track's side-car: both are written.
        if (!mMovie->saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()) || !mMovie->saveXmp())
            QLOG_WARN() << "DescriptionPage: the GPS track of" << mMovie->path() << "could not be kept in its side-car.";
    }
}

// For YouTube, fills the privacy box and the category from the movie and names the service tab.
// For any other service, the options frame is hidden and its controls keep the states the form
// gave them.
void DescriptionPage::initPage(const QString& serviceName)
{
    mUi->mLocationPicker->init();
    mUploadServiceName = serviceName;
    if (serviceName == DirectSharingService::kYouTubeUploadService) {
        mUi->mYouTubeVideoPrivacyCheckBox->setChecked(mMovie->youtubePrivateMovie());
        QString category = mMovie->youtubeCategory();
        if (category.isEmpty())
            category = QLatin1String(kDefaultCategory);
        mUi->mYouTubeCategoryMenu->setCurrentIndex(
            mUi->mYouTubeCategoryMenu->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive));
        mUi->mShareTabWidget->setTabEnabled(kSocialTab, !mMovie->youtubePrivateMovie());
        mUi->mShareTabWidget->setTabText(mUi->mShareTabWidget->indexOf(mUi->mShareToServiceTab),
                                         tr("Share to %1").arg(serviceName));
    } else {
        mUi->mDirectServiceOptionsFrame->hide();
    }
}

// Warns the user and returns false when the title holds no letter.
bool DescriptionPage::checkTitle()
{
    if (hasLetter(mUi->mTitleEdit->text()))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Invalid movie title"),
                    tr("The movie title must contain at least one letter"), QMessageBox::Ok, this);
    VModalResponder::exec(box);
    return false;
}

// A private video never posts, whatever the Facebook box shows, the same rule commitChanges
// applies.
bool DescriptionPage::postsToFacebook() const
{
    return !mUi->mYouTubeVideoPrivacyCheckBox->isChecked() && mUi->mShareToFacebookCheckBox->isChecked();
}

QString DescriptionPage::facebookChoiceText() const
{
    return mUi->mShareToFacebookCheckBox->text();
}

// Only a title without a letter returns false, and then nothing is written. Write failures are
// reported to the user but still return true.
bool DescriptionPage::commitChanges()
{
    if (!checkTitle())
        return false;
    mMovie->setName(mUi->mTitleEdit->text());
    mMovie->setGpsTrackIsShared(!mUi->mLocationPicker->locationIncluded());

    // A chosen picture that cannot be written leaves the movie the
    // thumbnail it has; the box names the file that kept it.
    QStringList keptBy;
    InsetLocationPreviewWidget* picker = mUi->mInsetPositionPreviewFrame;
    // A chosen picture file takes precedence over a chosen frame; a frame time of -1 means no
    // frame was picked. The counters count each attempt, whether or not it succeeded.
    if (picker->mThumbnailChanged) {
        if (!picker->mCustomThumbnailFile.isEmpty()) {
            if (!mMovie->setCustomThumbnail(picker->mCustomThumbnailFile))
                keptBy << VMessageBox::fileThatKeptChange(mMovie);
            VEventTracker::instance()->incrementCounter(QStringLiteral("SharingMovieWithThumbFile"), 1);
        } else if (picker->mThumbnailFrameTime != -1) {
            if (mMovie->setFrameMediaTime(picker->mThumbnailFrameTime, true)) {
                mMovie->loadMetadata(kMetadataType_MovieFrame, kMetadataLocation_Any, QString());
                // A frame thumbnail replaces any custom picture, so the frame metadata is reloaded
                // and the custom flag is cleared.
                mMovie->setHaveCustomThumbnail(false);
            } else {
                keptBy << VMessageBox::fileThatKeptChange(mMovie);
            }
            VEventTracker::instance()->incrementCounter(QStringLiteral("SharingMovieWithThumbFrame"), 1);
        }
        if (!keptBy.isEmpty()) {
            QLOG_WARN() << "DescriptionPage: the thumbnail chosen for" << mMovie->path() << "could not be written.";
        }
    }

    // handleShareMovie reads this flag to send the movie through the export queue instead of
    // uploading the whole file.
    mMovie->setUploadSegmentOnly(mMovie->vivazovSegmentCount() > 0);

    HashTextEdit* editor = mUi->mDescriptionEdit;
    const QString description = editor->text();
    mMovie->setDescriptionWithHashTags(description);
    // An empty editor clears the description and tags; otherwise the tags are joined with commas,
    // the form initialDescription splits back into "#" words.
    mMovie->setDescription(description.isEmpty() ? QString() : editor->textWithoutTagIndicators(description));
    mMovie->setTags(description.isEmpty() ? QString() : editor->hashTags(description).join(QLatin1Char(',')));

    // Inset type 1 when any of the four inset flags is set, 0 when none is.
    mMovie->setInsetPlayerType(mShowInset ? 1 : 0);
    mMovie->setInsetPosition(picker->insetLocation());
    mMovie->showSpeed = mUi->mSpeedCheckBox->isChecked();
    mMovie->showElevation = mUi->mElevationCheckBox->isChecked();
    mMovie->showDistance = mUi->mDistanceCheckBox->isChecked();
    mMovie->videoWithInset = mUi->mIncludeGpsTrackCheckBox->isChecked();

    const bool isPrivate = mUi->mYouTubeVideoPrivacyCheckBox->isChecked();
    mMovie->setYouTubeCategory(mUi->mYouTubeCategoryMenu->currentText());
    mMovie->setYouTubePrivateMovie(isPrivate);

    // A private video turns Facebook off but keeps the full description as the Facebook text; a
    // public one stores the Facebook text only when that box is checked.
    if (isPrivate) {
        mMovie->setShareToFacebook(false);
        mMovie->setFacebookDescription(description);
    } else {
        const bool facebook = mUi->mShareToFacebookCheckBox->isChecked();
        mMovie->setShareToFacebook(facebook);
        mMovie->setFacebookDescription(facebook ? mUi->mShareToFacebookTextEdit->toPlainText() : QString());
    }

    // The share fields live in the side-car XML (the pictures were written
    // above). One box tells what could not be kept.
    if (!mMovie->saveXmp()) {
        QLOG_WARN() << "DescriptionPage: saving the share fields of" << mMovie->path() << "failed.";
        keptBy << VMessageBox::fileThatKeptChange(mMovie);
    }
    if (!keptBy.isEmpty())
        VMessageBox::changesNotSaved(QList<const VObject*>{mMovie}, keptBy);
    return true;
}

bool DescriptionPage::cancelChanges()
{
    return true;
}

bool DescriptionPage::eventFilter(QObject* watched, QEvent* event)
{
    QTabBar* tabs = mUi->mShareTabWidget->tabBar();
    // Acts only on a press that lands on the disabled social tab. The event always goes on to the
    // base filter, so the tab bar still receives it.
    if (watched == tabs && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!tabs->isTabEnabled(kSocialTab) && tabs->tabRect(kSocialTab).contains(press->pos()))
            QTimer::singleShot(kPrivateMessageDelayMs, this, &DescriptionPage::showPrivateSharingMessage);
    }
    return VWizardPage::eventFilter(watched, event);
}

void DescriptionPage::showPrivateSharingMessage()
{
    QMessageBox box(QMessageBox::Information, mUi->mShareTabWidget->tabText(kSocialTab),
                    tr("Your video upload is private.  To enable social sharing, it must be made public by "
                       "unchecking \"%1\".")
                        .arg(mUi->mYouTubeVideoPrivacyCheckBox->text()),
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}

void DescriptionPage::updateShowInset()
{
    // The inset is shown when any of the four data flags is set.
    mShowInset = mShowGpsTrack || mShowDistance || mShowSpeed || mShowElevation;
}

// Renders only when the track has at least two points; with 100 points the renderer is given
// position 25. Otherwise the image loaded last is shown again.
void DescriptionPage::updatePreviewPixmaps()
{
    loadMarkedGpsTrack(mMovie);
    const bool metric = VAppSettings::userPreferenceValue(QStringLiteral("metricUnits"), false).toBool();
    const VGpsTrack* track = mMovie->gpsTrack();
    if (track && track->count() >= 2) {
        ExportSvg renderer(track, metric, kInsetTrackWidth, kInsetTrackHeight, kInsetPictureWidth,
                           kInsetPictureHeight);
        // The empty folder is the renderer's private per-user folder.
        const QString picture = renderer.renderSvgTrackAsImage(track->count() / 4, mShowSpeed, mShowElevation,
                                                               mShowDistance, mShowGpsTrack, 1.0,
                                                               QLatin1String(kInsetPreviewName), QString(),
                                                               QStringLiteral("png"));
        if (picture.isEmpty() || !mInsetImage.load(picture))
            QLOG_WARN() << "DescriptionPage: the inset preview could not be rendered.";
    }
    mUi->mInsetPositionPreviewFrame->setInsetImage(mInsetImage);
    mUi->mInsetPositionPreviewFrame->setShowInsetImage(mShowInset);
}

void DescriptionPage::handleVideoWithInsetClicked()
{
    // Each checkbox slot follows the same order: copy the box into its flag, recompute mShowInset,
    // then render the preview, which reads those flags.
    mShowGpsTrack = mUi->mIncludeGpsTrackCheckBox->isChecked();
    updateShowInset();
    updatePreviewPixmaps();
}

void DescriptionPage::handleDistanceCheckBoxClicked()
{
    mShowDistance = mUi->mDistanceCheckBox->isChecked();
    updateShowInset();
    updatePreviewPixmaps();
}

void DescriptionPage::handleSpeedCheckBoxClicked()
{
    mShowSpeed = mUi->mSpeedCheckBox->isChecked();
    updateShowInset();
    updatePreviewPixmaps();
}

void DescriptionPage::handleElevationCheckBoxClicked()
{
    mShowElevation = mUi->mElevationCheckBox->isChecked();
    updateShowInset();
    updatePreviewPixmaps();
}

void DescriptionPage::handleYoutubePrivateMovieCheckBoxClicked()
{
    // Ticking privacy disables the social tab at once; a later click on that tab brings up the
    // explanation.
    mUi->mShareTabWidget->setTabEnabled(kSocialTab, !mUi->mYouTubeVideoPrivacyCheckBox->isChecked());
}

void DescriptionPage::onMapInitialized()
{
    // When either coordinate equals -9999, the map is left untouched.
    const float latitude = float(mMovie->latitude());
    const float longitude = float(mMovie->longitude());
    if (latitude == -9999.0f || longitude == -9999.0f)
        return;
    const VGpsTrack* track = mMovie->gpsTrack();
    // A track is drawn only when the movie reports one and the pointer is set; otherwise a single
    // marker is placed at the movie's position.
    if (mMovie->haveGpsTrack() == BoolTrue && track)
        mUi->mLocationPicker->mapAddTrack(latitude, longitude, track);
    else
        mUi->mLocationPicker->mapAddMovieMarker(latitude, longitude, false);
}
