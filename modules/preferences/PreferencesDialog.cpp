/*
 * Shows and applies the application's preferences over the General, Privacy and hidden Debug
 * pages, plus an Extended page reached by a link. initialize reads the stored values into the
 * controls. OK runs saveSettings, which switches the library folder first and writes nothing more
 * when that fails. The Debug page edits the shared settings file as text, and after each write or
 * removal the settings and the proxy are reloaded. The keyboard modifiers come through a
 * replaceable source, and a file-write fault can be forced, both for tests.
 */
#include "PreferencesDialog.h"

#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VObjectStore.h>
#include <VModalResponder.h>
#include <VNetworkUtils.h>
#include <VQsLogger.h>
#include <VStringUtils.h>

#include <QsLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QShowEvent>

namespace
{
// Keys of the user preferences and application values read and written below.
const char kMetricUnits[] = "metricUnits";
const char kLibraryLocation[] = "libraryLocation";
const char kEnableMirrowscapeUpdates[] = "enableMirrowscapeUpdates";
const char kEnableFirmwareUpdates[] = "enableFirmwareUpdates";
const char kShowMovieDuration[] = "showMovieDuration";
const char kLoggingCount[] = "enableMirrowscapeLoggingCount";
const char kEventTracking[] = "enableMirrowscapeEventTracking";
const char kUploadConfigIndex[] = "UploadConfigIndex";
const char kShowExtendedFeatures[] = "showExtendedFeatures";
const char kShowTestMenu[] = "showTestMenu";
const char kEnableExtendedFeatures[] = "EnableExtendedFeatures";

// A function-local static, created on first use. An empty source means the real keyboard is
// queried.
PreferencesDialog::ModifierSource& modifierSource()
{
    static PreferencesDialog::ModifierSource source;
    return source;
}

// Set only through setSettingsFileWriteFaultForTesting; when true, writeSettingsFile discards what
// it wrote and reports failure.
bool gSettingsFileWriteFault = false;

QVariant preference(const char* key, const QVariant& defaultValue)
{
    return VAppSettings::userPreferenceValue(QLatin1String(key), defaultValue);
}

void setPreference(const char* key, const QVariant& value)
{
    VAppSettings::setUserPreferenceValue(QLatin1String(key), value);
}

int loggingLaunches()
{
    return VQsLogger::verboseLaunchCount();
}

// Qt resource paths begin with ':'; such a settings file is built into the program and cannot be
// written or removed.
bool isBuiltIn(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}
} // namespace

PreferencesDialog::PreferencesDialog(const QString& page, QWidget* parent)
    : QDialog(parent), VSubView(SubViewPreferences)
{
    Q_INIT_RESOURCE(preferences_resources);
    setupUi(this);
    mUpdatesFrame->layout()->setSpacing(12);

    connect(mBrowseLibraryLocationButton, &QPushButton::clicked, this, &PreferencesDialog::handleBrowseForLibrary);
    connect(mShowExtendedFeaturesPageLink, &QLabel::linkActivated, this,
            &PreferencesDialog::onShowExtendedFeaturesPageLinkActivated);
    connect(mOpenGeneralPageLinkLabel, &QLabel::linkActivated, this,
            &PreferencesDialog::onShowGeneralPageLinkActivated);
    connect(mEnableMirrowscapeLoggingCheckBox, &QCheckBox::clicked, this, &PreferencesDialog::loggingToggled);
    connect(mLoadDebugIniButton, &QPushButton::clicked, this, &PreferencesDialog::onLoadDebugIniButtonClicked);
    connect(mLoadDefaultIniButton, &QPushButton::clicked, this, &PreferencesDialog::onLoadDefaultIniButtonClicked);
    connect(mSaveIniButton, &QPushButton::clicked, this, &PreferencesDialog::onSaveIniButtonClicked);
    connect(mClearExternalIniButton, &QPushButton::clicked, this, &PreferencesDialog::onClearIniButtonClicked);
    // The dialog closes first, so exec returns once the values are written.
    connect(mPrefsOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(mPrefsOkButton, &QPushButton::clicked, this, &PreferencesDialog::saveSettings);
    connect(mPrefsCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(mGeneralButton, &QToolButton::clicked, this, &PreferencesDialog::onGeneralButtonClicked);
    connect(mPrivacyButton, &QToolButton::clicked, this, &PreferencesDialog::onPrivacyButtonClicked);
    connect(mDebugButton, &QToolButton::clicked, this, &PreferencesDialog::onDebugButtonClicked);

    // An empty name keeps the page the form starts on.
    if (!page.isEmpty())
        showPage(page);
}

void PreferencesDialog::setModifierSourceForTesting(ModifierSource source)
{
    modifierSource() = std::move(source);
}

void PreferencesDialog::setSettingsFileWriteFaultForTesting(bool fail)
{
    gSettingsFileWriteFault = fail;
}

Qt::KeyboardModifiers PreferencesDialog::heldModifiers()
{
    // A set test source replaces the real query, so tests can act as if Shift or Ctrl were held.
    if (modifierSource())
        return modifierSource()();
    return QGuiApplication::queryKeyboardModifiers();
}

void PreferencesDialog::initialize()
{
    // The pair of unit buttons mirrors one bool: metric checks meters, otherwise feet.
    mMetric = preference(kMetricUnits, false).toBool();
    (mMetric ? mUseMetersButton : mUseFeetButton)->setChecked(true);

    // Without an application object the stored preference is shown. The pending folder starts
    // equal, so saving an unchanged folder leaves the library alone.
    mCurrentLibraryFolder = app ? app->appSpecificPath(ApplicationPathLibraryLocation)
                                : preference(kLibraryLocation, QString()).toString();
    mPendingLibraryFolder = mCurrentLibraryFolder;
    showLibraryLocation(mCurrentLibraryFolder);

    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    mInitialLanguageKey = VAppLocalizer::userLanguageKeyPreference();
    // With no language stored yet, the current one is stored, so saveSettings sees a change only
    // when the user picks another.
    if (mInitialLanguageKey.isEmpty()) {
        mInitialLanguageKey = localizer->currentLanguageKey();
        VAppLocalizer::setUserLanguageKeyPreference(mInitialLanguageKey);
    }
    fillLanguages();

    mEnableFirmwareUpdatesCheckBox->setChecked(preference(kEnableFirmwareUpdates, true).toBool());
    mEnableMirrowscapeUpdatesCheckBox->setChecked(preference(kEnableMirrowscapeUpdates, true).toBool());
    mShowMovieDurationCheckbox->setChecked(preference(kShowMovieDuration, false).toBool());
    // The logging box is on when the stored launch count is nonzero; with nothing stored, the
    // logger's current count decides.
    mEnableMirrowscapeLoggingCheckBox->setChecked(preference(kLoggingCount, loggingLaunches()).toInt() != 0);
    mEnableMirrowscapeEventTrackingCheckBox->setChecked(preference(kEventTracking, true).toBool());
    // Only read here; saveSettings writes it back as 0 or 1.
    mInitialUploadConfig = preference(kUploadConfigIndex, 0).toInt();

    QSettings* user = VAppSettings::userApplicationSettings();
    // Checked only when the user settings exist, hold the key, and its value is true.
    mShowTestMenuCheckBox->setChecked(user && user->contains(QLatin1String(kShowTestMenu))
                                      && VAppSettings::userValue(QLatin1String(kShowTestMenu), false).toBool());

    // The Debug tab stays hidden until showEvent finds Shift and Ctrl held.
    mDebugButton->hide();
    mPrefsStackedWidget->setCurrentWidget(mGeneralPage);
    selectPseudoTabButton(mGeneralButton);
}

void PreferencesDialog::fillLanguages()
{
    // Each item shows the language's display name and carries its key as data. After sorting by
    // name, the stored key is found by an exact, case-sensitive match, with the first item chosen
    // when it is absent.
    mLanguageSeletionComboBox->clear();
    const QMap<QString, QString>& languages = VAppLocalizer::appLocalizer()->availableLanguages();
    for (auto it = languages.cbegin(); it != languages.cend(); ++it)
        mLanguageSeletionComboBox->addItem(it.value(), it.key());
    mLanguageSeletionComboBox->model()->sort(0, Qt::AscendingOrder);
    const int selected = mLanguageSeletionComboBox->findData(mInitialLanguageKey, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    mLanguageSeletionComboBox->setCurrentIndex(selected >= 0 ? selected : 0);
}

int PreferencesDialog::exec(const QString& page)
{
    showPage(page);
    // showPage runs before the modal loop, so the dialog opens on the requested page.
    return VModalResponder::exec(*static_cast<QDialog*>(this));
}

void PreferencesDialog::showPage(const QString& page)
{
    // Matching ignores case, and an unknown name leaves the current page. The Extended page has no
    // tab of its own, so General stays selected for it.
    const QString name = page.toLower();
    if (name.isEmpty() || name == QLatin1String("general")) {
        onGeneralButtonClicked();
    } else if (name == QLatin1String("extended")) {
        mPrefsStackedWidget->setCurrentWidget(mExtendedFeaturesPage);
        selectPseudoTabButton(mGeneralButton);
    } else if (name == QLatin1String("privacy")) {
        onPrivacyButtonClicked();
    }
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    // The match must be exact: Shift and Ctrl with nothing else, so Shift+Ctrl+Alt keeps Debug
    // hidden. A true application value turns the user preference on, and it stays on.
    mDebugButton->setVisible(heldModifiers() == (Qt::ShiftModifier | Qt::ControlModifier));
    if (VAppSettings::applicationValue(QLatin1String(kEnableExtendedFeatures), false).toBool())
        setPreference(kShowExtendedFeatures, true);
    updateExtendedFeaturesLink();
    QDialog::showEvent(event);
}

void PreferencesDialog::updateExtendedFeaturesLink()
{
    // The link stays hidden until the preference is set, either by Shift on General or by the
    // application value.
    mShowExtendedFeaturesPageLink->setVisible(preference(kShowExtendedFeatures, false).toBool());
}

void PreferencesDialog::selectPseudoTabButton(QToolButton* button)
{
    // All three tabs are unchecked, Debug included even while hidden, so exactly one ends up
    // checked.
    for (QToolButton* tab : {mGeneralButton, mPrivacyButton, mDebugButton})
        tab->setChecked(false);
    button->setChecked(true);
}

void PreferencesDialog::onGeneralButtonClicked()
{
    // Shift held while General is chosen unlocks the Extended page for good.
    if (heldModifiers() == Qt::ShiftModifier)
        setPreference(kShowExtendedFeatures, true);
    updateExtendedFeaturesLink();
    mPrefsStackedWidget->setCurrentWidget(mGeneralPage);
    selectPseudoTabButton(mGeneralButton);
}

void PreferencesDialog::onPrivacyButtonClicked()
{
    mPrefsStackedWidget->setCurrentWidget(mPrivacyPage);
    selectPseudoTabButton(mPrivacyButton);
}

void PreferencesDialog::onDebugButtonClicked()
{
    const QString path = VAppSettings::sharedSettingsFilePath();
    const QString label = mIniFilePathLabel->text();
    // The label's %1 is filled with the path on the first visit; later visits find no placeholder
    // and keep the text.
    if (label.contains(QLatin1String("%1")))
        mIniFilePathLabel->setText(label.arg(path));
    // The file is read again on each visit, so the editor shows its current contents.
    mIniTextEdit->setPlainText(VStringUtils::readStringFromFile(path));
    mPrefsStackedWidget->setCurrentWidget(mDebugPage);
    selectPseudoTabButton(mDebugButton);
}

void PreferencesDialog::onShowExtendedFeaturesPageLinkActivated(QString url)
{
    Q_UNUSED(url);
    // Each use of the link is counted.
    VEventTracker::instance()->incrementCounter(QStringLiteral("ShowExtendedFeatures"), 1);
    showPage(QStringLiteral("extended"));
}

void PreferencesDialog::onShowGeneralPageLinkActivated(QString url)
{
    Q_UNUSED(url);
    showPage(QStringLiteral("general"));
}

void PreferencesDialog::showLibraryLocation(const QString& folder)
{
    mActiveLibraryLocationLabel->setText(folder);
    mActiveLibraryLocationLabel->setToolTip(folder);
}

void PreferencesDialog::handleBrowseForLibrary()
{
    // An empty result means the folder dialog was cancelled. A choice only becomes pending; the
    // library changes on OK, in processLibrarySetting.
    const QString chosen = VModalResponder::getExistingDirectory(this, tr("Select a library location"),
                                                                 mPendingLibraryFolder, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    // A read-only location is refused with a message, and the pending folder stays as it was.
    if (VObjectStore::isLocationWritable(chosen)) {
        mPendingLibraryFolder = QDir::fromNativeSeparators(chosen);
        showLibraryLocation(mPendingLibraryFolder);
        return;
    }
    QMessageBox box(QMessageBox::Information, tr("Library Location Unavailable"),
                    tr("The selected library location appears to be set as read-only and cannot be used."),
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}

void PreferencesDialog::loggingToggled()
{
    // Marks that the user clicked the box, so saveSettings writes the logging state only then and
    // an untouched box keeps the stored launch count.
    mLoggingClicked = true;
}

bool PreferencesDialog::processLibrarySetting()
{
    // Linux file systems tell letter cases apart: a folder spelled in another
    // case is another folder, as the application's own opening sees it.
    if (VFileUtils::cleanPath(mPendingLibraryFolder) == VFileUtils::cleanPath(mCurrentLibraryFolder))
        return true;
    // Without an application object no library can be switched, and saveSettings then writes
    // nothing.
    if (!app)
        return false;
    // A failed close is only logged; the open below still runs.
    if (!app->closeObjectStore(mCurrentLibraryFolder)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Failed to close library location \"%1\"").arg(mCurrentLibraryFolder));
    }
    // The application has told the user when it failed. The library that
    // was open comes back then: the program never runs on without one.
    if (!app->openObjectStore(mPendingLibraryFolder)) {
        // After a failed open the former library is reopened when there was one, and the state is
        // re-read from the stored preference. Returning false stops saveSettings before any other
        // preference is written.
        if (!mCurrentLibraryFolder.isEmpty() && app->openObjectStore(mCurrentLibraryFolder)) {
            mCurrentLibraryFolder = preference(kLibraryLocation, QString()).toString();
            mPendingLibraryFolder = mCurrentLibraryFolder;
            showLibraryLocation(mCurrentLibraryFolder);
        }
        return false;
    }
    // The folder actually opened: the default one when the chosen one failed.
    mCurrentLibraryFolder = preference(kLibraryLocation, QString()).toString();
    mPendingLibraryFolder = mCurrentLibraryFolder;
    showLibraryLocation(mCurrentLibraryFolder);
    return true;
}

void PreferencesDialog::saveSettings()
{
    if (!processLibrarySetting())
        return;

    setPreference(kMetricUnits, mUseMetersButton->isChecked());
    setPreference(kEnableFirmwareUpdates, mEnableFirmwareUpdatesCheckBox->isChecked());
    setPreference(kEnableMirrowscapeUpdates, mEnableMirrowscapeUpdatesCheckBox->isChecked());

    if (mLoggingClicked) {
        const bool on = mEnableMirrowscapeLoggingCheckBox->isChecked();
        if (app)
            app->enableLogging(on);
        // Enabling stores the logger's launch count and disabling stores 0, which initialize reads
        // back as an unchecked box.
        setPreference(kLoggingCount, on ? loggingLaunches() : 0);
    }

    const bool tracking = mEnableMirrowscapeEventTrackingCheckBox->isChecked();
    setPreference(kEventTracking, tracking);
    // The tracker is switched at once, not just stored.
    VEventTracker::instance()->mTrackingEnabled = tracking;

    const QString language = mLanguageSeletionComboBox->currentData(Qt::UserRole).toString();
    // An empty key or the initial one changes nothing. A new key is stored and its translator
    // loaded now, and the message says a restart completes the change.
    if (!language.isEmpty() && language != mInitialLanguageKey) {
        VAppLocalizer::setUserLanguageKeyPreference(language);
        VAppLocalizer::appLocalizer()->loadTranslator(language);
        QMessageBox box(QMessageBox::Information, tr("Language Change"),
                        tr("The language will be changed when the application restarts.  Some parts of the "
                           "application may show the new language before a restart."),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
    }

    // The stored index is written back as 0 or 1: 1 stays 1, and any other value, such as 2,
    // becomes 0.
    setPreference(kUploadConfigIndex, mInitialUploadConfig == 1 ? 1 : 0);
    setPreference(kShowMovieDuration, mShowMovieDurationCheckbox->isChecked());

    QSettings* user = VAppSettings::userApplicationSettings();
    // The key is written true when checked, but false only when it already exists, so an unchecked
    // box never adds it.
    if (mShowTestMenuCheckBox->isChecked())
        VAppSettings::setUserValue(QLatin1String(kShowTestMenu), true);
    else if (user && user->contains(QLatin1String(kShowTestMenu)))
        VAppSettings::setUserValue(QLatin1String(kShowTestMenu), false);

    accept();
}

// --- the Debug page's settings-file buttons ---

void PreferencesDialog::onLoadDebugIniButtonClicked()
{
    // Replaces the editor's text with the built-in debug settings; nothing is written until Save.
    mIniTextEdit->setPlainText(VStringUtils::readStringFromFile(QLatin1String(VAppSettings::kDebugSettingsResource)));
}

void PreferencesDialog::onLoadDefaultIniButtonClicked()
{
    mIniTextEdit->setPlainText(
        VStringUtils::readStringFromFile(QLatin1String(VAppSettings::kDefaultSettingsResource)));
}

bool PreferencesDialog::writeSettingsFile(const QString& path, const QString& text)
{
    // In a fresh account the folder above the data folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves the old file in place.
    QSaveFile file(path);
    // The file may hold the proxy password: the user's alone (mode 0600)
    // from its first byte on.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    file.write(text.toUtf8());
    // The test fault discards the written bytes, so the commit after cancelWriting does not
    // replace the target.
    if (gSettingsFileWriteFault) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    // The write's result is the result of committing the file.
    return VFileUtils::commitSaveFile(file);
}

void PreferencesDialog::onSaveIniButtonClicked()
{
    QString target = VAppSettings::sharedSettingsFilePath();
    // A built-in settings file cannot be written, so the text goes to the preferred shared
    // settings path instead.
    if (isBuiltIn(target))
        target = QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath());
    if (writeSettingsFile(target, mIniTextEdit->toPlainText())) {
        // Only a written file is applied; after a failure the settings in use stay as they were.
        applySavedSettings(target);
        return;
    }
    QLOG_ERROR() << "PreferencesDialog: the settings file could not be written:" << target;
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("The settings file \"%1\" could not be written. It was left as it was.")
                        .arg(QDir::toNativeSeparators(target)),
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}

void PreferencesDialog::onClearIniButtonClicked()
{
    const QString path = VAppSettings::sharedSettingsFilePath();
    // A built-in file cannot be removed, so the button does nothing for it.
    if (isBuiltIn(path))
        return;
    // The result of the removal is not checked; the editor is emptied and the settings reloaded
    // from the path either way.
    QFile::remove(path);
    mIniTextEdit->clear();
    applySavedSettings(path);
}

void PreferencesDialog::applySavedSettings(const QString& path)
{
    // The values of the file hold from the next request on; the proxy of
    // every connection is set anew from them (the user's, or the system's).
    VAppSettings::reloadApplicationSettings(path);
    VNetworkUtils::applyProxySettings();
}
