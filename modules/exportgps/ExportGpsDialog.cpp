/*
 * Lets the user export a movie's GPS track to a file in one of four formats. The constructor fills
 * the format menu, the thumbnail and title, a suggested folder and file name, and the remembered
 * "only valid points" choice. Changing the format rewrites the file name's extension. Export
 * checks the name and folder, adds the format's extension, refuses any file the movie or the
 * library holds, asks before replacing an existing file, and then writes the file through the
 * movie. It reports success, or a failure with its likely cause, and closes the dialog either way.
 */
#include "ExportGpsDialog.h"
#include "ui_ExportGpsDialog.h"

#include <UiStrings.h>
#include <VApplication.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VGeoUtils.h>
#include <VGpsTrack.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VObjectStoreModule.h>

#include <QsLog.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

namespace {
// Stored as a user preference so the checkbox keeps the last choice across dialogs. It reads as
// true until an export first saves it.
const char kOnlyValidKey[] = "gpsExportOnlyIncludeValid";
// Only read here. When it is unset, distances are not metric.
const char kMetricKey[] = "metricUnits";
} // namespace

ExportGpsDialog::ExportGpsDialog(const QString& text, const VMovie* movie, QWidget* parent)
    : QDialog(parent)
    , mUi(new Ui::ExportGpsDialog)
    , mMovie(movie)
    , mText(text)
{
    // The widgets exist only after setupUi, so it must come before the connects below.
    mUi->setupUi(this);
    connect(mUi->mBrowseButton, &QPushButton::released, this, &ExportGpsDialog::onBrowseButtonClicked);
    connect(mUi->mFormatComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportGpsDialog::onFormatComboCurrentIndexChanged);
    connect(mUi->mExportButton, &QPushButton::released, this, &ExportGpsDialog::onExportButtonClicked);
    connect(mUi->mGpsExportCancelButton, &QPushButton::released, this, &ExportGpsDialog::onCancelButtonClicked);

    // Each item's data is the untranslated format key that currentFormat returns and that
    // VGeoUtils maps to an extension. Adding the first item to the empty menu already fires the
    // connected index signal on a still-empty name field; the real name is set further down.
    mUi->mFormatComboBox->addItem(tr("GPX (GPS Exchange Format)"), QStringLiteral("gpx"));
    mUi->mFormatComboBox->addItem(tr("CSV (comma delimited, plain text)"), QStringLiteral("csv"));
    mUi->mFormatComboBox->addItem(tr("NMEA (raw GPS track)"), QStringLiteral("nmea-raw"));
    mUi->mFormatComboBox->addItem(tr("Text (human readable text format)"), QStringLiteral("txt"));
    mUi->mFormatComboBox->setCurrentIndex(0);

    // With no movie or an empty frame, this stays a null pixmap, so the label is fixed to zero
    // size. A 1920x1080 frame is scaled to fit 185x90 as 160x90.
    QPixmap thumbnail;
    if (mMovie) {
        const QImage frame = mMovie->frame();
        if (!frame.isNull())
            thumbnail = QPixmap::fromImage(frame).scaled(185, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        mUi->mMovieTitleLabel->setText(mMovie->name());
    }
    mUi->mMovieThumbnailLabel->setPixmap(thumbnail);
    mUi->mMovieThumbnailLabel->setFixedSize(thumbnail.size());

    // The suggested name reads currentFormat, so it has to come after the menu's index is set to
    // its first format.
    mUi->mPathEdit->setText(suggestTargetPath());
    mUi->mFileNameEdit->setText(suggestTargetFileName());
    mUi->mOnlyExportValidGpsDataCheckBox->setChecked(
        VAppSettings::userPreferenceValue(QString::fromLatin1(kOnlyValidKey), true).toBool());
}

ExportGpsDialog::~ExportGpsDialog() = default;

QString ExportGpsDialog::currentFormat() const
{
    return mUi->mFormatComboBox->currentData().toString();
}

QString ExportGpsDialog::suggestTargetFileName() const
{
    // A movie with base name "Trip" gives "Trip-GPS-Data" plus the format's extension. Without a
    // movie, the name starts with "-GPS-Data".
    QString name = (mMovie ? mMovie->baseName() : QString()) + tr("-GPS-Data");
    const QString extension = VGeoUtils::fileExtensionForGpsFormat(currentFormat());
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

QString ExportGpsDialog::suggestTargetPath() const
{
    // A desktop folder that is not there would make the export fail: the
    // home folder is suggested instead.
    return VFileUtils::desktopOrHomePath();
}

// Tries the causes in order and returns the first that fits: no track, no usable point, a missing
// folder, and otherwise a generic write failure.
QString ExportGpsDialog::exportFailureCause(const VMovie* movie, const QString& target, const QString& format,
                                            bool onlyValid)
{
    if (!movie || !movie->gpsTrack() || movie->gpsTrack()->isEmpty())
        return tr("The movie has no GPS data.");
    // GPX needs a time and a position for each point, while the other formats need only a
    // position, so the message follows the format.
    if (!movie->gpsTrack()->hasRecordsFor(format, onlyValid))
        return format == QLatin1String("gpx")
            ? tr("No point of the movie's GPS track has both a time and a position, which GPX needs.")
            : tr("No point of the movie's GPS track has a position.");
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return tr("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(folder));
    return tr("The file \"%1\" could not be written. Please check that you may write into its folder and that the "
              "disk is not full.")
        .arg(QDir::toNativeSeparators(target));
}

void ExportGpsDialog::onBrowseButtonClicked()
{
    // The chooser starts in the typed folder or, when that is not there, in
    // the nearest folder above it that is (else it would offer the missing
    // folder's name as a choice).
    const QString typed = mUi->mPathEdit->text().trimmed();
    // Walks up to the nearest folder that exists. For example, "/home/u/a/b", where only /home/u
    // exists, becomes /home/u. At the root, the parent equals the path, which ends the loop.
    QString startPath = QDir(typed).absolutePath();
    while (!QFileInfo(startPath).isDir()) {
        const QString above = QFileInfo(startPath).absolutePath();
        if (above == startPath)
            break;
        startPath = above;
    }
    // An empty field would resolve to the working folder, which does exist, so emptiness is tested
    // on its own.
    if (typed.isEmpty() || !QFileInfo(startPath).isDir())
        startPath = VFileUtils::desktopOrHomePath();
    const QString folder =
        VModalResponder::getExistingDirectory(this, tr("Export movie GPS"), startPath, QFileDialog::ShowDirsOnly);
    // An empty result means the chooser was cancelled, and the typed path is kept.
    if (!folder.isEmpty())
        mUi->mPathEdit->setText(folder);
}

void ExportGpsDialog::onFormatComboCurrentIndexChanged(int newCurrentIndex)
{
    const QString format = mUi->mFormatComboBox->itemData(newCurrentIndex).toString();
    mUi->mFileNameEdit->setText(VFileUtils::replaceFileExtension(
        mUi->mFileNameEdit->text(), VGeoUtils::fileExtensionForGpsFormat(format), false));
}

QString ExportGpsDialog::emptyFileNameMessage()
{
    return tr("Please enter a file name for the GPS data.");
}

QString ExportGpsDialog::movieFileMessage(const QString& target)
{
    return tr("\"%1\" is a file of the movie in the library. Please choose another name or folder for the GPS "
              "data.")
        .arg(QDir::toNativeSeparators(target));
}

QString ExportGpsDialog::libraryFileMessage(const QString& target)
{
    return tr("\"%1\" is a file of the movie library. Please choose another name or folder for the GPS data.")
        .arg(QDir::toNativeSeparators(target));
}

// Returns true when the target is refused, after warning the user and focusing the name field. The
// movie's own files are checked first, without an object store, so that the more specific message
// wins. The library's files are checked second.
bool ExportGpsDialog::refuseHeldFile(const QString& target)
{
    QString refusal;
    if (mMovie) {
        QStringList files = mMovie->resourcePaths();
        files << mMovie->path();
        if (VObjectStoreModule::isHeldFile(nullptr, target, files))
            refusal = movieFileMessage(target);
    }
    // When there is no app object, the library check gets a null store.
    if (refusal.isEmpty() && VObjectStoreModule::isHeldFile(app ? app->objectStoreModule() : nullptr, target))
        refusal = libraryFileMessage(target);
    if (refusal.isEmpty())
        return false;
    QLOG_WARN() << "ExportGpsDialog: export onto a file of the library refused:" << target;
    VMessageBox::warning(refusal);
    mUi->mFileNameEdit->setFocus();
    return true;
}

QString ExportGpsDialog::noFolderMessage()
{
    return tr("Please choose the folder for the GPS data.");
}

void ExportGpsDialog::onExportButtonClicked()
{
    const QString name = mUi->mFileNameEdit->text();
    // Without a name nothing can be written: the user is told, and the
    // dialog stays open for a name. Nothing is counted as saved.
    if (name.trimmed().isEmpty()) {
        QLOG_INFO() << "ExportGpsDialog: export without a file name refused.";
        VMessageBox::warning(emptyFileNameMessage());
        mUi->mFileNameEdit->setFocus();
        return;
    }
    // No folder, or one not named from the root, would put the file in
    // whatever folder the program runs in: refused as an empty name is.
    const QString folder = mUi->mPathEdit->text().trimmed();
    // Separators are normalised first, so native paths such as "C:\data" count as absolute.
    if (folder.isEmpty() || QDir::isRelativePath(QDir::fromNativeSeparators(folder))) {
        QLOG_INFO() << "ExportGpsDialog: export without a full folder path refused:" << folder;
        VMessageBox::warning(noFolderMessage());
        mUi->mPathEdit->setFocus();
        return;
    }
    // A name that is already an absolute path is returned as it stands, and the folder is ignored.
    QString target = QDir(folder).absoluteFilePath(name);
    const QString format = currentFormat();

    // The suffix is added only when it is missing. In GPX mode, "trip.gpx" stays as it is, while
    // "trip.csv" becomes "trip.csv.gpx".
    const QString suffix = QLatin1Char('.') + VGeoUtils::fileExtensionForGpsFormat(format);
    if (!target.endsWith(suffix))
        target += suffix;

    // The movie's own file or one of its files in the library (its GPS
    // track), or a file the library holds for another movie, however the
    // path reaches it: replacing it would lose a movie or its details.
    if (refuseHeldFile(target))
        return;

    if (QFileInfo::exists(target)) {
        const QString question = tr("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(target).fileName());
        if (VMessageBox::showYesNoMessageBox(question, tr("Replace"), tr("Cancel")) != QMessageBox::Yes)
            return;
        // Looked at again when it is written: the library may have put a
        // file there while the question was open.
        if (refuseHeldFile(target))
            return;
    }

    // Units come from the app-wide preference, not from this dialog.
    const bool metric = VAppSettings::userPreferenceValue(QString::fromLatin1(kMetricKey), false).toBool();
    const bool onlyValid = mUi->mOnlyExportValidGpsDataCheckBox->isChecked();
    // Saved before writing, so the choice is kept even if the export fails.
    VAppSettings::setUserPreferenceValue(QString::fromLatin1(kOnlyValidKey), onlyValid);

    // With no movie, nothing is written, and the failure cause reports that the movie has no GPS
    // data.
    const bool exported = mMovie && mMovie->exportGps(target, format, true, onlyValid, metric, true, true, true, true,
                                                      QStringLiteral("png"));
    if (exported) {
        // The counter's name carries the format key, so each format is counted separately. It is
        // counted only on success.
        VEventTracker::instance()->incrementCounter(QStringLiteral("GpsExportSaved_") + format);
        VMessageBox::showMessageBox(TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded),
                                    VMessageBox::InformationIcon, false, false);
    } else {
        // The failure says what went wrong, not only that it did.
        const QString cause = exportFailureCause(mMovie, target, format, onlyValid);
        QLOG_WARN() << "ExportGpsDialog: the GPS export to" << target << "failed:" << cause;
        VMessageBox::showMessageBox(
            TravlenUiStrings::string(TravlenUiStrings::GpsExportFailed) + QStringLiteral("\n\n") + cause,
            VMessageBox::StopIcon, false, false);
    }
    // The dialog closes after both outcomes. Only a missing name, a missing folder, a refused file
    // or a declined replacement keeps it open.
    accept();
}

void ExportGpsDialog::onCancelButtonClicked()
{
    // Cancels are counted, while failed exports are not counted anywhere.
    VEventTracker::instance()->incrementCounter(QStringLiteral("GpsExportCanceled"));
    reject();
}
