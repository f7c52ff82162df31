// The preferences dialog offscreen, with the program's application object and
// its library store: the values it shows and saves, its pages and the keys
// that reveal them, the library change over fixture folders, and the Debug
// page's settings-file buttons.

#include <MirrowscapeApplication.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <PreferencesDialog.h>
#include <ProgramModules.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VModalResponder.h>
#include <VNetworkAccessManager.h>
#include <VNetworkUtils.h>
#include <VObjectStoreModule.h>
#include <VStringUtils.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace
{
// Drives the real preferences dialog through its own exec path, with every modal request answered
// in-process instead of shown. A Responder installs itself as the VModalResponder handler:
// requests for a PreferencesDialog go to a test lambda that acts on the live widgets and presses
// Save or Cancel, and any other box is recorded and answered Ok. runDialog wraps that construct,
// initialize and exec sequence, and the tests then read the outcome from VAppSettings, the object
// store module, the localizer, the logger and the application proxy. The fixture's mModifiers is
// the keyboard state the dialog sees through the hook installed in initTestCase. init clears both
// user stores and reopens the default library, and cleanup undoes the test hooks, the shared
// settings file and the proxy, so each test starts from the same state.
const char* const kStoreModule[] = {VObjectStoreModule::kModuleType};

// Finds a descendant by object name and type. A missing or renamed widget ends the whole run with
// qFatal and names it, rather than letting a null pointer be used further on.
template <typename T>
T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Reads a key from the user preference group, the same group hasPreference looks in under the
// "PREFERENCES/" prefix.
QVariant preference(const char* key)
{
    return VAppSettings::userPreferenceValue(QLatin1String(key));
}

void setPreference(const char* key, const QVariant& value)
{
    VAppSettings::setUserPreferenceValue(QLatin1String(key), value);
}

// Checks that the key is present in the raw user store. This tells a key that was never written
// apart from one written as false or zero, which a value read alone cannot do.
bool hasPreference(const char* key)
{
    return VAppSettings::userApplicationSettings()->contains(QStringLiteral("PREFERENCES/") + QLatin1String(key));
}

// Returns the object name of the stacked widget's visible page, for example "mGeneralPage". It is
// compared by name, so it works whatever order the pages have in the stack.
QString currentPage(QWidget* dialog)
{
    return child<QStackedWidget>(dialog, "mPrefsStackedWidget")->currentWidget()->objectName();
}

// Joins the names of all checked tab buttons with commas. With only General checked the result is
// "mGeneralButton". Two checked tabs give "a,b" and none gives an empty string, so any extra or
// missing check makes the comparison fail.
QString checkedTab(QWidget* dialog)
{
    QStringList checked;
    for (const char* name : {"mGeneralButton", "mPrivacyButton", "mDebugButton"})
        if (child<QToolButton>(dialog, name)->isChecked())
            checked << QLatin1String(name);
    return checked.join(QLatin1Char(','));
}

// A file that cannot be opened reads as "<missing>". A comparison against the expected text then
// fails with a readable value rather than an empty string.
QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Answers every modal box and dialog, recording what it was asked; the
// dialog's own run is handed to a function of the test.
struct Responder
{
    // Every request that is not for a PreferencesDialog, in the order it arrived: message boxes
    // and similar prompts raised during the run.
    QList<VModalResponder::Request> boxes;
    // When no function is set, the dialog's exec is answered Rejected without any of its widgets
    // being touched.
    std::function<int(PreferencesDialog*)> onDialog;
    Responder()
    {
        // The handler's return value becomes the result of the modal call. Dialog requests return
        // whatever the test function returns; all other requests are recorded and answered with
        // QMessageBox::Ok.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            if (auto* dialog = qobject_cast<PreferencesDialog*>(request.dialog))
                return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
            boxes.append(request);
            return int(QMessageBox::Ok);
        });
    }
    // Clears the file responder as well as the box responder. A file chooser answer that a test
    // sets before runDialog therefore lasts only until the Responder inside runDialog goes away.
    ~Responder()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
    }
    // Gives the titles in request order, so one QCOMPARE checks both how many boxes appeared and
    // which ones.
    QStringList titles() const
    {
        QStringList list;
        for (const auto& box : boxes)
            list << box.title;
        return list;
    }
    // Same as titles, but for the message texts.
    QStringList texts() const
    {
        QStringList list;
        for (const auto& box : boxes)
            list << box.text;
        return list;
    }
};

// Opens a dialog as the main window does and lets the test act in it; the
// test's function returns whether to press Save (else Cancel).
void runDialog(const QString& page, const std::function<bool(PreferencesDialog*)>& act)
{
    // This Responder lives for the whole exec, so boxes raised while the dialog runs are answered
    // Ok but are not returned to the caller. Tests that inspect boxes or the exec result build
    // their own Responder instead.
    Responder responder;
    // act runs inside exec while the dialog's widgets are alive. Clicking Ok or Cancel then sets
    // the result that is handed back as exec's return value.
    responder.onDialog = [&](PreferencesDialog* dialog) {
        const bool save = act(dialog);
        child<QPushButton>(dialog, save ? "mPrefsOkButton" : "mPrefsCancelButton")->click();
        return dialog->result();
    };
    // initialize must come before exec, because it fills the widgets from the stored values that
    // the tests then change or check.
    PreferencesDialog dialog(page, nullptr);
    dialog.initialize();
    dialog.exec(page);
}
} // namespace

// One test object for the whole run. Its temporary folders last until the process ends, while the
// settings, the library and the hooks are reset around each test by init and cleanup.
class TestPreferencesDialog : public QObject
{
    Q_OBJECT

    QWidget mMainWindow;
    // Given to VAppSettings as the program folder. Because it starts empty, no settings file sits
    // beside the program and the built-in resource is used.
    QTemporaryDir mProgramDir;
    // Parent folder for the library folders that makeFolder creates. QTemporaryDir removes it when
    // the test object is destroyed.
    QTemporaryDir mLibraries;
    // Read by the dialog through the hook set in initTestCase whenever it checks the keyboard
    // modifiers. Tests may change it while their act is running.
    Qt::KeyboardModifiers mModifiers = Qt::NoModifier;

    QString defaultLibraryPath() const { return app->appSpecificPath(ApplicationPathDefaultLibrary); }
    // mkpath also succeeds when the folder already exists. The path is returned uncleaned, so
    // callers that compare it with what the store reports pass it through VFileUtils::cleanPath
    // first.
    QString makeFolder(const QString& name) const
    {
        const QString path = mLibraries.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Starts each test with the library at folder open.
    void openLibrary(const QString& folder)
    {
        // Answers Ok to any box raised while the store opens, so no real modal window blocks the
        // run. A failed QVERIFY here returns from this helper only, with the failure already
        // recorded for the calling test.
        Responder quiet;
        QVERIFY(app->openObjectStore(folder));
        // The store module reports open locations in cleaned form, so the folder is cleaned before
        // the check.
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(VFileUtils::cleanPath(folder)));
    }

private slots:
    // The order matters: reset first, then set the program folder, then initialise the settings.
    // The shared settings path is worked out from the program folder, so with an empty folder it
    // resolves to the built-in resource, whose path starts with ':'.
    void initTestCase()
    {
        // No shared settings file beside the "program".
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        QVERIFY(VAppSettings::sharedSettingsFilePath().startsWith(QLatin1Char(':')));
        // The translation files come from the folder named by MW_TEST_QM_DIR. German must be among
        // them, or the language tests would have only one entry to choose from.
        QVERIFY(VAppLocalizer::appLocalizer()->init(qApp, QStringLiteral("mirrowscape"), QString(),
                                                    qEnvironmentVariable("MW_TEST_QM_DIR")));
        QVERIFY(VAppLocalizer::appLocalizer()->availableLanguages().contains(QStringLiteral("de")));
        // Starts the application object with the fixture main window and the one store module type
        // listed in kStoreModule. The 1 is that array's length.
        QVERIFY(app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), &mMainWindow, QString(),
                                           kStoreModule, 1));
        // From here on the dialog reads the keyboard modifiers from mModifiers, not from the real
        // keyboard.
        PreferencesDialog::setModifierSourceForTesting([this]() { return mModifiers; });
    }

    // Each test starts with no modifiers and with empty user stores. English is loaded because a
    // previous test may have switched to German. Tracking counters start at zero and tracking is
    // on, and the default library is reopened because some tests leave another one open.
    void init()
    {
        mModifiers = Qt::NoModifier;
        VAppSettings::userApplicationSettings()->clear();
        VAppSettings::userCommonSettings()->clear();
        VAppLocalizer::appLocalizer()->loadTranslator(QStringLiteral("en"));
        VEventTracker::instance()->mTrackingEnabled = true;
        VEventTracker::instance()->clearForTesting();
        openLibrary(defaultLibraryPath());
    }

    // Undoes the hooks that some tests set, and removes any shared settings file a test wrote, so
    // no later test finds it.
    void cleanup()
    {
        VFileUtils::setUnwritableDirectoriesForTesting({});
        PreferencesDialog::setSettingsFileWriteFaultForTesting(false);
        QFile::remove(QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath()));
        // A settings file saved with a proxy made it the application's.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // --- opening ---

    void initializeShowsTheValues_data()
    {
        // The stored values are all the opposite of what the widgets show with nothing stored, so
        // every widget check below flips with this flag.
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored values") << true;
        QTest::newRow("nothing stored") << false;
    }
    void initializeShowsTheValues()
    {
        QFETCH(bool, stored);
        if (stored) {
            setPreference("metricUnits", true);
            setPreference("enableMirrowscapeUpdates", false);
            setPreference("enableFirmwareUpdates", false);
            setPreference("showMovieDuration", true);
            // A count of 0 switches logging off.
            setPreference("enableMirrowscapeLoggingCount", 0);
            setPreference("enableMirrowscapeEventTracking", false);
            // The test menu flag is a plain user value, written outside the preference group that
            // setPreference uses.
            VAppSettings::setUserValue(QStringLiteral("showTestMenu"), true);
            VAppLocalizer::setUserLanguageKeyPreference(QStringLiteral("de"));
        }
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        QCOMPARE(child<QRadioButton>(&dialog, "mUseMetersButton")->isChecked(), stored);
        QCOMPARE(child<QRadioButton>(&dialog, "mUseFeetButton")->isChecked(), !stored);
        QCOMPARE(child<QCheckBox>(&dialog, "mEnableMirrowscapeUpdatesCheckBox")->isChecked(), !stored);
        QCOMPARE(child<QCheckBox>(&dialog, "mEnableFirmwareUpdatesCheckBox")->isChecked(), !stored);
        QCOMPARE(child<QCheckBox>(&dialog, "mShowMovieDurationCheckbox")->isChecked(), stored);
        // The count defaults to "LoggingLaunches" (5): logging on.
        QCOMPARE(child<QCheckBox>(&dialog, "mEnableMirrowscapeLoggingCheckBox")->isChecked(), !stored);
        QCOMPARE(child<QCheckBox>(&dialog, "mEnableMirrowscapeEventTrackingCheckBox")->isChecked(), !stored);
        QCOMPARE(child<QCheckBox>(&dialog, "mShowTestMenuCheckBox")->isChecked(), stored);
        QCOMPARE(child<QLabel>(&dialog, "mActiveLibraryLocationLabel")->text(), defaultLibraryPath());
        auto* languages = child<QComboBox>(&dialog, "mLanguageSeletionComboBox");
        // Two entries, English and German, which are the languages the localizer found in
        // initTestCase.
        QCOMPARE(languages->count(), 2);
        // Sorted by the shown name; the data is the key.
        QCOMPARE(languages->itemText(0), QStringLiteral("Deutsch"));
        QCOMPARE(languages->itemData(1).toString(), QStringLiteral("en"));
        QCOMPARE(languages->currentData().toString(), stored ? QStringLiteral("de") : QStringLiteral("en"));
        // With no choice stored, opening stores the language in effect.
        QCOMPARE(VAppLocalizer::userLanguageKeyPreference(), stored ? QStringLiteral("de") : QStringLiteral("en"));
        // The dialog opens on General with its tab checked, and the Debug tab is hidden when no
        // modifier keys are held.
        QCOMPARE(currentPage(&dialog), QStringLiteral("mGeneralPage"));
        QCOMPARE(checkedTab(&dialog), QStringLiteral("mGeneralButton"));
        QVERIFY(child<QToolButton>(&dialog, "mDebugButton")->isHidden());
    }

    void pageNames_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tab");
        // Page names are accepted here in more than one letter case. "debug" and "sharing" do not
        // open a page of their own and fall back to General, as the empty name does.
        QTest::newRow("Privacy") << "Privacy" << "mPrivacyPage" << "mPrivacyButton";
        // Reachable by name while the "more..." link is hidden.
        QTest::newRow("EXTENDED") << "EXTENDED" << "mExtendedFeaturesPage" << "mGeneralButton";
        QTest::newRow("general") << "general" << "mGeneralPage" << "mGeneralButton";
        QTest::newRow("empty") << "" << "mGeneralPage" << "mGeneralButton";
        QTest::newRow("debug") << "debug" << "mGeneralPage" << "mGeneralButton";
        QTest::newRow("sharing") << "sharing" << "mGeneralPage" << "mGeneralButton";
    }
    void pageNames()
    {
        QFETCH(QString, page);
        QFETCH(QString, shown);
        QFETCH(QString, tab);
        QString seenPage, seenTab;
        // Starts as true so that the check below fails if act never ran.
        bool linkShown = true;
        runDialog(page, [&](PreferencesDialog* dialog) {
            // show comes first because isVisible is false for any widget whose window has not been
            // shown.
            dialog->show();
            seenPage = currentPage(dialog);
            seenTab = checkedTab(dialog);
            linkShown = child<QLabel>(dialog, "mShowExtendedFeaturesPageLink")->isVisible();
            return false;
        });
        QCOMPARE(seenPage, shown);
        QCOMPARE(seenTab, tab);
        QVERIFY(!linkShown);
    }

    void debugButtonNeedsShiftAndControl_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shown");
        // Only Shift and Control together, with nothing else held, reveal the Debug tab. Adding
        // Alt hides it again.
        QTest::newRow("Shift+Ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << true;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << false;
        QTest::newRow("Shift+Ctrl+Alt") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("none") << int(Qt::NoModifier) << false;
    }
    void debugButtonNeedsShiftAndControl()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, shown);
        mModifiers = Qt::KeyboardModifiers(modifiers);
        // Starts opposite to the expected value, so the comparison fails if act never ran.
        bool visible = !shown;
        runDialog(QStringLiteral("privacy"), [&](PreferencesDialog* dialog) {
            dialog->show();
            visible = child<QToolButton>(dialog, "mDebugButton")->isVisible();
            return false;
        });
        QCOMPARE(visible, shown);
    }

    void shiftOnGeneralUnlocksExtendedForGood()
    {
        // Shift alone while General is clicked.
        runDialog(QStringLiteral("privacy"), [&](PreferencesDialog* dialog) {
            dialog->show();
            auto* link = child<QLabel>(dialog, "mShowExtendedFeaturesPageLink");
            child<QToolButton>(dialog, "mGeneralButton")->click();
            // QVERIFY returns void when it fails, which cannot compile inside act because act
            // returns bool. Each check is therefore wrapped in its own void lambda, and a failure
            // ends only that lambda.
            [&]() { QVERIFY(!link->isVisible()); }();
            // Shift with Control, the Debug combination, does not unlock the extended page. Only
            // Shift alone does, as the next click shows.
            mModifiers = Qt::ShiftModifier | Qt::ControlModifier;
            child<QToolButton>(dialog, "mGeneralButton")->click();
            [&]() { QVERIFY(!link->isVisible()); }();
            mModifiers = Qt::ShiftModifier;
            child<QToolButton>(dialog, "mGeneralButton")->click();
            [&]() { QVERIFY(link->isVisible()); }();
            return false;
        });
        // Cancel keeps it: every later opening shows the link.
        QCOMPARE(preference("showExtendedFeatures").toBool(), true);
        mModifiers = Qt::NoModifier;
        bool shown = false;
        QString afterMore, afterBack;
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            dialog->show();
            auto* link = child<QLabel>(dialog, "mShowExtendedFeaturesPageLink");
            shown = link->isVisible();
            // Emits the label's signal directly, the same as clicking its link text.
            emit link->linkActivated(QStringLiteral("more"));
            afterMore = currentPage(dialog) + QLatin1Char('/') + checkedTab(dialog);
            emit child<QLabel>(dialog, "mOpenGeneralPageLinkLabel")->linkActivated(QStringLiteral("back"));
            afterBack = currentPage(dialog);
            return false;
        });
        QVERIFY(shown);
        // The extended page is shown while the General tab stays checked, and the "back" link
        // returns to the General page.
        QCOMPARE(afterMore, QStringLiteral("mExtendedFeaturesPage/mGeneralButton"));
        QCOMPARE(afterBack, QStringLiteral("mGeneralPage"));
        // Exactly one ShowExtendedFeatures event is counted over the whole test, which opened the
        // dialog twice.
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("ShowExtendedFeatures")), 1u);
    }

    void shiftWhileOpeningOnGeneralUnlocks()
    {
        // The dialog opens on General because the page name is empty. Shift held at that moment
        // unlocks the extended page without any click.
        mModifiers = Qt::ShiftModifier;
        runDialog(QString(), [](PreferencesDialog*) { return false; });
        QCOMPARE(preference("showExtendedFeatures").toBool(), true);
    }

    // --- saving ---

    void saveWritesTheKeys_data()
    {
        QTest::addColumn<QVariant>("uploadBefore");
        QTest::addColumn<int>("uploadAfter");
        QTest::addColumn<QVariant>("testMenuBefore");
        QTest::addColumn<bool>("testMenuChecked");
        QTest::addColumn<QVariant>("testMenuAfter");
        // Saving keeps an upload index of 1 and writes 0 for any other value: 3 becomes 0, a
        // missing key becomes 0 and 0 stays 0. The test menu key is written when its box is
        // checked or when the key already existed. Otherwise it stays absent.
        QTest::newRow("config 3, menu absent") << QVariant(3) << 0 << QVariant() << false << QVariant();
        QTest::newRow("config 1, menu checked") << QVariant(1) << 1 << QVariant() << true << QVariant(true);
        QTest::newRow("config absent, menu unchecked") << QVariant() << 0 << QVariant(true) << false << QVariant(false);
        QTest::newRow("config 0, menu kept false") << QVariant(0) << 0 << QVariant(false) << false << QVariant(false);
    }
    void saveWritesTheKeys()
    {
        QFETCH(QVariant, uploadBefore);
        QFETCH(int, uploadAfter);
        QFETCH(QVariant, testMenuBefore);
        QFETCH(bool, testMenuChecked);
        QFETCH(QVariant, testMenuAfter);
        if (uploadBefore.isValid())
            setPreference("UploadConfigIndex", uploadBefore);
        if (testMenuBefore.isValid())
            VAppSettings::setUserValue(QStringLiteral("showTestMenu"), testMenuBefore);
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QRadioButton>(dialog, "mUseMetersButton")->setChecked(true);
            child<QCheckBox>(dialog, "mEnableMirrowscapeUpdatesCheckBox")->setChecked(false);
            child<QCheckBox>(dialog, "mEnableFirmwareUpdatesCheckBox")->setChecked(false);
            child<QCheckBox>(dialog, "mShowMovieDurationCheckbox")->setChecked(true);
            child<QCheckBox>(dialog, "mEnableMirrowscapeEventTrackingCheckBox")->setChecked(false);
            child<QCheckBox>(dialog, "mShowTestMenuCheckBox")->setChecked(testMenuChecked);
            return true;
        });
        QCOMPARE(preference("UploadConfigIndex").toInt(), uploadAfter);
        // The upload key is present after Save even in the row where it was missing before.
        QVERIFY(hasPreference("UploadConfigIndex"));
        QSettings* user = VAppSettings::userApplicationSettings();
        QCOMPARE(user->contains(QStringLiteral("showTestMenu")), testMenuAfter.isValid());
        if (testMenuAfter.isValid())
            QCOMPARE(VAppSettings::userValue(QStringLiteral("showTestMenu")).toBool(), testMenuAfter.toBool());
        QCOMPARE(preference("metricUnits").toBool(), true);
        QCOMPARE(preference("enableMirrowscapeUpdates").toBool(), false);
        QCOMPARE(preference("enableFirmwareUpdates").toBool(), false);
        QCOMPARE(preference("showMovieDuration").toBool(), true);
        QCOMPARE(preference("enableMirrowscapeEventTracking").toBool(), false);
        // Save turns the tracker's flag off at once, not only the stored preference.
        QCOMPARE(VEventTracker::instance()->mTrackingEnabled, false);
        // The logging box was not clicked: the count is not written.
        QVERIFY(!hasPreference("enableMirrowscapeLoggingCount"));
    }

    void loggingCountFollowsClicks_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QVariant>("after");
        // An untouched box keeps the stored count, here 3. Once clicked, Save writes 5 if the box
        // ends up checked and 0 if it ends up unchecked. So two clicks starting from 3 end at 5,
        // not 3.
        QTest::newRow("untouched") << 3 << 0 << QVariant(3);
        QTest::newRow("clicked twice while on") << 3 << 2 << QVariant(5);
        QTest::newRow("clicked twice while off") << 0 << 2 << QVariant(0);
        QTest::newRow("switched off") << 3 << 1 << QVariant(0);
        QTest::newRow("switched on") << 0 << 1 << QVariant(5);
    }
    void loggingCountFollowsClicks()
    {
        QFETCH(int, before);
        QFETCH(int, clicks);
        QFETCH(QVariant, after);
        setPreference("enableMirrowscapeLoggingCount", before);
        runDialog(QStringLiteral("privacy"), [&](PreferencesDialog* dialog) {
            dialog->show();
            for (int i = 0; i < clicks; ++i)
                child<QCheckBox>(dialog, "mEnableMirrowscapeLoggingCheckBox")->click();
            return true;
        });
        QCOMPARE(preference("enableMirrowscapeLoggingCount"), after);
        // The logger level changes only when the box was clicked: Trace for a non-zero count,
        // Error for 0.
        if (clicks > 0)
            QCOMPARE(app->logger().loggingLevel(), after.toInt() ? QsLogging::TraceLevel : QsLogging::ErrorLevel);
    }

    void newLanguageIsStoredAndLoaded()
    {
        // This test builds its own Responder rather than using runDialog, because it needs exec's
        // return value and the boxes that were raised.
        Responder boxes;
        boxes.onDialog = [](PreferencesDialog* dialog) {
            auto* languages = child<QComboBox>(dialog, "mLanguageSeletionComboBox");
            languages->setCurrentIndex(languages->findData(QStringLiteral("de")));
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        QCOMPARE(dialog.exec(QString()), int(QDialog::Accepted));
        // The choice goes to the common store shared by the organisation's programs, not to this
        // program's own group.
        QCOMPARE(VAppSettings::userCommonPreferenceValue(QStringLiteral("UserSelectedLocale")).toString(),
                 QStringLiteral("de"));
        // The German translator is loaded straight away, even though the box says the change fully
        // takes effect after a restart.
        QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("de"));
        QCOMPARE(boxes.titles(), QStringList{"Language Change"});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("The language will be changed when the application restarts.  Some parts of the "
                                "application may show the new language before a restart."));
    }

    // Saving with the language unchanged raises no box at all.
    void sameLanguageShowsNoBox()
    {
        Responder boxes;
        boxes.onDialog = [](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void cancelWritesOnlyTheLanguageKey()
    {
        // With the library location already stored, the key list taken next is the baseline that
        // Cancel must leave as it was.
        setPreference("libraryLocation", defaultLibraryPath());
        QSettings* user = VAppSettings::userApplicationSettings();
        const QStringList keysBefore = user->allKeys();
        // No language is stored yet, so opening the dialog writes one. That one key is allowed to
        // be new below.
        QVERIFY(VAppLocalizer::userLanguageKeyPreference().isEmpty());
        const QString other = makeFolder(QStringLiteral("Cancelled"));
        // Every chooser request returns the "Cancelled" folder. This answer is cleared when
        // runDialog's Responder goes away.
        VModalResponder::setFileResponder([other](const VModalResponder::FileRequest&) { return QStringList{other}; });
        runDialog(QString(), [](PreferencesDialog* dialog) {
            child<QRadioButton>(dialog, "mUseMetersButton")->setChecked(true);
            child<QCheckBox>(dialog, "mShowTestMenuCheckBox")->setChecked(true);
            child<QCheckBox>(dialog, "mEnableMirrowscapeLoggingCheckBox")->click();
            auto* languages = child<QComboBox>(dialog, "mLanguageSeletionComboBox");
            languages->setCurrentIndex(languages->findData(QStringLiteral("de")));
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            return false;
        });
        // The organisation-wide language key shows through this program's
        // store; it is the one key opening writes.
        QStringList keysAfter = user->allKeys();
        // removeOne lets exactly one extra key through. Any other key written by the dialog makes
        // the lists differ.
        keysAfter.removeOne(QStringLiteral("PREFERENCES/UserSelectedLocale"));
        QCOMPARE(keysAfter, keysBefore);
        QCOMPARE(VAppLocalizer::userLanguageKeyPreference(), QStringLiteral("en"));
        QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("en"));
        // Choosing a folder and then pressing Cancel leaves the default library open.
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
    }

    // --- the library folder ---

    void saveSwitchesTheLibrary_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("another folder") << "First" << "Second";
        // Two folders on Linux: the choice is not dropped.
        QTest::newRow("another letter case") << "Movies" << "MOVIES";
    }
    void saveSwitchesTheLibrary()
    {
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        const QString from = VFileUtils::cleanPath(makeFolder(current));
        const QString to = VFileUtils::cleanPath(makeFolder(chosen));
        openLibrary(from);
        // Only requests for an existing directory get the folder. Any other kind of chooser gets
        // an empty answer, which counts as cancelled.
        VModalResponder::setFileResponder([to](const VModalResponder::FileRequest& request) {
            return request.kind == VModalResponder::ExistingDirectory ? QStringList{to} : QStringList();
        });
        QString shownBeforeSave, shownAfterSave, caption, startFolder;
        Responder boxes;
        boxes.onDialog = [&](PreferencesDialog* dialog) {
            auto* label = child<QLabel>(dialog, "mActiveLibraryLocationLabel");
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            // The label shows the chosen folder as soon as Browse returns, before anything is
            // saved. After Save it still shows that folder, now open.
            shownBeforeSave = label->text();
            child<QRadioButton>(dialog, "mUseMetersButton")->setChecked(true);
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            shownAfterSave = label->text();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(shownBeforeSave, to);
        QCOMPARE(shownAfterSave, to);
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(to));
        // The switch closes the old library rather than keeping both open.
        QVERIFY(!app->objectStoreModule()->isObjectStoreOpen(from));
        QCOMPARE(preference("libraryLocation").toString(), to);
        QCOMPARE(preference("metricUnits").toBool(), true);
        // Closed here so the library opened by the next test's init is the only one open.
        app->closeObjectStore(to);
    }

    void sameFolderChangesNothing()
    {
        const QString from = VFileUtils::cleanPath(makeFolder(QStringLiteral("Same")));
        openLibrary(from);
        // The chooser returns the folder that is already open. After Save that library is still
        // open and recorded as the location.
        VModalResponder::setFileResponder([from](const VModalResponder::FileRequest&) { return QStringList{from}; });
        runDialog(QString(), [](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            return true;
        });
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(from));
        QCOMPARE(preference("libraryLocation").toString(), from);
        app->closeObjectStore(from);
    }

    void unopenableFolderKeepsTheDefault()
    {
        // The chosen folder is gone by the time Save opens it (a drive
        // unplugged meanwhile); the default library opens instead.
        const QString gone = makeFolder(QStringLiteral("Unplugged"));
        VModalResponder::setFileResponder([gone](const VModalResponder::FileRequest&) { return QStringList{gone}; });
        QString shown;
        Responder boxes;
        boxes.onDialog = [&](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            // The folder is removed after Browse has accepted it and before Save tries to open it.
            QDir(gone).removeRecursively();
            child<QCheckBox>(dialog, "mShowMovieDurationCheckbox")->setChecked(true);
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            shown = child<QLabel>(dialog, "mActiveLibraryLocationLabel")->text();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        // One box reports the failure. The default library then opens, the label and the stored
        // location follow it, and the other preferences from the same Save are still written.
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().text.startsWith(QStringLiteral("Your last selected movie library could not be opened.")));
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
        QCOMPARE(preference("libraryLocation").toString(), defaultLibraryPath());
        QCOMPARE(shown, defaultLibraryPath());
        QCOMPARE(preference("showMovieDuration").toBool(), true);
    }

    void unopenableFolderWithoutADefaultKeepsTheOpenLibrary()
    {
        // The default library cannot be made (a file stands where its folder
        // belongs) and the chosen folder is gone by the time Save opens it:
        // the library that was open stays open, never none.
        app->closeObjectStore(defaultLibraryPath());
        QVERIFY(QDir(defaultLibraryPath()).removeRecursively());
        QFile blocker(defaultLibraryPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString from = VFileUtils::cleanPath(makeFolder(QStringLiteral("Kept")));
        openLibrary(from);
        const QString gone = makeFolder(QStringLiteral("Unplugged too"));
        VModalResponder::setFileResponder([gone](const VModalResponder::FileRequest&) { return QStringList{gone}; });
        QString shown;
        Responder boxes;
        boxes.onDialog = [&](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            QDir(gone).removeRecursively();
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            shown = child<QLabel>(dialog, "mActiveLibraryLocationLabel")->text();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        // The blocking file is removed right after exec, before any comparison can end the test
        // early, so the next test's init can create the default library again.
        QFile::remove(defaultLibraryPath());
        // The only box raised is the storage failure message. The library that was open before
        // Save stays active, and the label and the stored location point to it.
        QCOMPARE(boxes.texts(), QStringList{"The application's library storage system could not be opened."});
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(from));
        QCOMPARE(app->objectStoreModule()->activeObjectStoreLocation(), from);
        QCOMPARE(preference("libraryLocation").toString(), from);
        QCOMPARE(shown, from);
        app->closeObjectStore(from);
    }

    void unwritableFolderIsRefused()
    {
        const QString locked = makeFolder(QStringLiteral("ReadOnlyVolume"));
        // The hook makes the folder report as unwritable. Browse then refuses it with a box, the
        // label keeps showing the default, and the Save that follows changes no library.
        VFileUtils::setUnwritableDirectoriesForTesting({locked});
        VModalResponder::setFileResponder([locked](const VModalResponder::FileRequest&) { return QStringList{locked}; });
        QString shown;
        Responder boxes;
        boxes.onDialog = [&](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            shown = child<QLabel>(dialog, "mActiveLibraryLocationLabel")->text();
            child<QPushButton>(dialog, "mPrefsOkButton")->click();
            return dialog->result();
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        QCOMPARE(boxes.titles(), QStringList{"Library Location Unavailable"});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("The selected library location appears to be set as read-only and cannot be used."));
        QCOMPARE(shown, defaultLibraryPath());
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
        QCOMPARE(preference("libraryLocation").toString(), defaultLibraryPath());
    }

    void cancelledChooserChangesNothing()
    {
        // An empty list is how a cancelled chooser is answered. The label and the open library
        // stay as they were.
        VModalResponder::setFileResponder([](const VModalResponder::FileRequest&) { return QStringList(); });
        QString shown;
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QPushButton>(dialog, "mBrowseLibraryLocationButton")->click();
            shown = child<QLabel>(dialog, "mActiveLibraryLocationLabel")->text();
            return true;
        });
        QCOMPARE(shown, defaultLibraryPath());
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
    }

    // --- the Debug page ---

    // The built-in settings are in use (no settings file yet): a proxy added
    // on the settings page holds from the Save on, the program's values
    // with it, without a restart; clearing the file ends it again.
    void aProxyAddedOnTheSettingsPageIsUsedAtOnce()
    {
        // Resets the application proxy when the test ends, including when a check fails partway
        // through.
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The first save of the run: the program reads the built-in file.
        QVERIFY(VAppSettings::sharedSettingsFilePath().startsWith(QLatin1Char(':')));
        QVERIFY(VAppSettings::applicationSettings()->fileName().startsWith(QLatin1Char(':')));
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            child<QPlainTextEdit>(dialog, "mIniTextEdit")
                ->setPlainText(QStringLiteral("[General]\nServerPort=9443\nproxy_on=yes\nproxy_host=127.0.0.1\n"
                                              "proxy_port=3128\nproxy_username=ann\nproxy_password=Proxy-Pw-8812\n"));
            // The file is written on this click and applied straight away. Returning false
            // afterwards presses Cancel, which does not take the file back.
            child<QPushButton>(dialog, "mSaveIniButton")->click();
            return false;
        });
        // The new value can be read at once, and the application proxy is an HTTP proxy with the
        // saved host, port and credentials.
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerPort")).toString(), QStringLiteral("9443"));
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy.hostName(), QStringLiteral("127.0.0.1"));
        QCOMPARE(int(proxy.port()), 3128);
        QCOMPARE(proxy.user(), QStringLiteral("ann"));
        QCOMPARE(proxy.password(), QStringLiteral("Proxy-Pw-8812"));

        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            // Clearing removes the file. The settings fall back to the built-in resource, which
            // has no proxy host, and the application proxy loses its host.
            child<QPushButton>(dialog, "mClearExternalIniButton")->click();
            return false;
        });
        QVERIFY(VAppSettings::sharedSettingsFilePath().startsWith(QLatin1Char(':')));
        QVERIFY(VAppSettings::applicationValue(QStringLiteral("proxy_host")).toString().isEmpty());
        QVERIFY(QNetworkProxy::applicationProxy().hostName().isEmpty());
    }

    // A download and an upload (the program's request object sending a
    // file) run while the user saves or clears the settings file: with the
    // proxy as it was (none, the built-in settings' way) both go on to their
    // ends; with a proxy set by the Save both end at once, each told.
    void requestsUnderWayAndTheSettingsPage_data()
    {
        // An empty "before" means the program starts on the built-in settings. Otherwise that text
        // is written to the shared file first and loaded.
        QTest::addColumn<QString>("before"); // the settings file before, empty: the built-in one
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");   // saved
        QTest::addColumn<bool>("proxyChanges");
        QTest::newRow("Save, no proxy") << QString() << "mSaveIniButton"
                                        << "[General]\nServerPort=9443\n" << false;
        QTest::newRow("Clear, no proxy") << "[General]\nServerPort=9443\n" << "mClearExternalIniButton"
                                         << QString() << false;
        // The %1 in the proxy port is filled in with MwTest::closedLoopbackPort() when the text is
        // placed in the editor.
        QTest::newRow("Save, a proxy set") << QString() << "mSaveIniButton"
                                           << "[General]\nproxy_on=yes\nproxy_host=127.0.0.1\nproxy_port=%1\n"
                                           << true;
    }
    void requestsUnderWayAndTheSettingsPage()
    {
        QFETCH(QString, before);
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(bool, proxyChanges);
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        MwTest::TestServer server;
        QVERIFY(server.start());
        // The body is 23 bytes repeated 8000 times, 184,000 bytes in all. It is sent through a
        // trickled route so the download is still running when the dialog opens.
        const QByteArray body = QByteArray("A stretch of the tour. ").repeated(8000);
        server.setRoute(QStringLiteral("/tour"), MwTest::HttpRoute::trickled(MwTest::HttpRoute::text(200, body), 1500, 20));
        // The server stops reading the upload after 256 KiB (262,144 bytes). The file is 3 MiB, so
        // the upload stalls partway through.
        server.setRoute(QStringLiteral("/upload"), MwTest::HttpRoute::stopReadingAfterBytes(256 * 1024, false));
        if (!before.isEmpty()) {
            const QString file = QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath());
            QDir().mkpath(QFileInfo(file).absolutePath());
            QVERIFY(MwTest::rewriteFile(file, before.toLatin1()));
            // Reloading makes the written file the settings in use before the proxy is applied
            // below.
            VAppSettings::reloadApplicationSettings(file);
        }
        // As the program starts: the proxy of the settings, before any request.
        VNetworkUtils::applyProxySettings();

        VNetworkAccessManager manager;
        QNetworkReply* download = manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/tour")))));
        QByteArray received;
        // Data is collected as it arrives. At the end, the collected bytes plus anything still
        // unread must equal the whole body.
        connect(download, &QNetworkReply::readyRead, this, [&]() { received += download->readAll(); });
        QTemporaryDir files;
        QVERIFY(MwTest::rewriteFile(files.filePath(QStringLiteral("log.zip")), QByteArray(3 * 1024 * 1024, 'z')));
        auto* upload = new VHttp();
        // Deletes the upload object when the test ends, by whatever path it ends.
        const auto uploadGoes = qScopeGuard([upload] { upload->deleteLater(); });
        upload->addField(QStringLiteral("uid"), QStringLiteral("7317"));
        upload->addFile(QStringLiteral("file"), files.filePath(QStringLiteral("log.zip")),
                        QStringLiteral("application/zip"));
        QNetworkReply* uploadReply = upload->sendPost(server.url(QStringLiteral("/upload")));
        // Waits up to 20 seconds until the first download bytes have arrived and the server has
        // counted both requests. Only then are both requests shown to be still under way.
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() && server.requestCount() == 2, 20000);
        QVERIFY(!download->isFinished());
        QVERIFY(!uploadReply->isFinished());

        // The server holds the upload until the settings page is done.
        server.setRoute(QStringLiteral("/upload"), MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(200, "ok")));
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            if (!text.isEmpty())
                child<QPlainTextEdit>(dialog, "mIniTextEdit")->setPlainText(text.arg(MwTest::closedLoopbackPort()));
            child<QPushButton>(dialog, qPrintable(button))->click();
            return false;
        });
        // Lets the stalled upload go on, now that the settings file has been saved or cleared.
        server.resumeReading();

        QSignalSpy downloadEnds(download, &QNetworkReply::finished);
        QSignalSpy uploadEnds(uploadReply, &QNetworkReply::finished);
        // The finished signal may already have fired before the spies were connected, so
        // isFinished is checked before waiting up to 20 seconds.
        QVERIFY(download->isFinished() || downloadEnds.wait(20000));
        QVERIFY(uploadReply->isFinished() || uploadEnds.wait(20000));
        // With the Save that set a proxy, both requests end with OperationCanceledError, and the
        // upload object reports itself failed with that error. In the other rows the full body
        // arrives and the upload receives "ok".
        if (proxyChanges) {
            QCOMPARE(download->error(), QNetworkReply::OperationCanceledError);
            QCOMPARE(upload->status(), int(VHttp::StatusFailed));
            QCOMPARE(upload->networkError(), int(QNetworkReply::OperationCanceledError));
        } else {
            QCOMPARE(download->error(), QNetworkReply::NoError);
            QCOMPARE(received + download->readAll(), body);
            QCOMPARE(upload->status(), int(VHttp::StatusFinished));
            QCOMPARE(upload->responseData(), QByteArray("ok"));
        }
    }

    void saveAndClearTheSharedSettingsFile()
    {
        const QString target = QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath());
        QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("travlenSettings.ini"));
        // QFileInfo::absolutePath of the data folder is that folder's parent. So the settings file
        // sits in the parent of the per-application data folder, not inside it.
        QCOMPARE(QFileInfo(target).absolutePath(),
                 QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absolutePath());
        QVERIFY(target.startsWith(QDir::homePath()) || target.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        // No settings file exists yet, so the Debug page starts from the built-in resource.
        QVERIFY(!QFileInfo::exists(target));
        QString pathLabel, shownText;
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            // Set before show so the Debug tab is revealed when the dialog appears.
            mModifiers = Qt::ShiftModifier | Qt::ControlModifier;
            dialog->show();
            child<QToolButton>(dialog, "mDebugButton")->click();
            pathLabel = child<QLabel>(dialog, "mIniFilePathLabel")->text();
            auto* editor = child<QPlainTextEdit>(dialog, "mIniTextEdit");
            shownText = editor->toPlainText();
            editor->setPlainText(QStringLiteral("[General]\nServerPort=9999\n"));
            child<QPushButton>(dialog, "mSaveIniButton")->click();
            return false;
        });
        // The path label and the editor show the built-in resource, because no external file
        // existed when the dialog opened.
        QCOMPARE(pathLabel, QStringLiteral("Ini File Path: :/settings/defaultAppSettings.ini"));
        QCOMPARE(shownText, VStringUtils::readStringFromFile(QStringLiteral(":/settings/defaultAppSettings.ini")));
        // Cancel does not undo it.
        QCOMPARE(readFile(target), QStringLiteral("[General]\nServerPort=9999\n"));
        // After the save, the shared settings path points to the file just written.
        QCOMPARE(QDir::cleanPath(VAppSettings::sharedSettingsFilePath()), target);

        QString editorAfterClear = QStringLiteral("not cleared");
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            // A void lambda again, so that QCOMPARE can be used inside an act that returns bool.
            // The label now shows the path of the written file.
            [&]() { QCOMPARE(child<QLabel>(dialog, "mIniFilePathLabel")->text(), QStringLiteral("Ini File Path: ") + VAppSettings::sharedSettingsFilePath()); }();
            child<QPushButton>(dialog, "mClearExternalIniButton")->click();
            // Clearing empties the editor as well as deleting the file.
            editorAfterClear = child<QPlainTextEdit>(dialog, "mIniTextEdit")->toPlainText();
            // With only the built-in file left, clearing does nothing.
            child<QPushButton>(dialog, "mClearExternalIniButton")->click();
            return false;
        });
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(editorAfterClear.isEmpty());
        // Clearing deletes only the external file. The built-in resource still exists.
        QVERIFY(QFileInfo::exists(QStringLiteral(":/settings/defaultAppSettings.ini")));
    }

    // The settings file may hold the proxy password: it is the user's alone
    // (mode 0600), also when it replaces a file that others could read.
    void savedSettingsFileIsTheUsersAlone()
    {
        const QString target = QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath());
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nServerPort=8080\n");
            // The old file is readable by the group and by others (0644). The Save must not keep
            // those bits when it replaces the file.
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther));
        }
        const QString text = QStringLiteral("[General]\nproxy_on=yes\nproxy_host=proxy.example\nproxy_port=3128\n"
                                            "proxy_username=ann\nproxy_password=Proxy-Pw-8812\n");
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            child<QPlainTextEdit>(dialog, "mIniTextEdit")->setPlainText(text);
            child<QPushButton>(dialog, "mSaveIniButton")->click();
            return false;
        });
        QCOMPARE(readFile(target), text);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
        // Only the owner's read and write bits remain after the Save: 0600.
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QFile::remove(target);
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString target = QDir::cleanPath(VAppSettings::preferredSharedSettingsFilePath());
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nServerPort=8080\n");
        }
        // The hook makes the settings file write fail. cleanup switches it off again.
        PreferencesDialog::setSettingsFileWriteFaultForTesting(true);
        Responder boxes;
        boxes.onDialog = [](PreferencesDialog* dialog) {
            child<QToolButton>(dialog, "mDebugButton")->click();
            child<QPlainTextEdit>(dialog, "mIniTextEdit")->setPlainText(QStringLiteral("replaced"));
            child<QPushButton>(dialog, "mSaveIniButton")->click();
            // The dialog is answered Rejected directly, with no Cancel click, after the failed
            // save.
            return int(QDialog::Rejected);
        };
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        dialog.exec(QString());
        QCOMPARE(boxes.boxes.size(), 1);
        // Exactly one box is raised, a QMessageBox saying the file could not be written, and the
        // old contents stay in place.
        QCOMPARE(boxes.boxes.first().kind, QStringLiteral("QMessageBox"));
        QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("could not be written")));
        QCOMPARE(readFile(target), QStringLiteral("[General]\nServerPort=8080\n"));
        // No stray temporary file beside it.
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList({"travlenSettings.ini*"}, QDir::Files),
                 QStringList{"travlenSettings.ini"});
    }

    void builtInFilesLoad_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("resource");
        QTest::newRow("Debug INI") << "mLoadDebugIniButton" << ":/settings/debugAppSettings.ini";
        QTest::newRow("Default INI") << "mLoadDefaultIniButton" << ":/settings/defaultAppSettings.ini";
    }
    void builtInFilesLoad()
    {
        QFETCH(QString, button);
        QFETCH(QString, resource);
        QString text;
        runDialog(QString(), [&](PreferencesDialog* dialog) {
            // Each Load button fills the editor with the text of its built-in resource. Nothing is
            // saved, because the act returns false.
            dialog->findChild<QPushButton*>(button)->click();
            text = child<QPlainTextEdit>(dialog, "mIniTextEdit")->toPlainText();
            return false;
        });
        // Checking that the text is not empty keeps the test from passing when both the editor and
        // the resource read back as empty.
        QVERIFY(!text.isEmpty());
        QCOMPARE(text, VStringUtils::readStringFromFile(resource));
    }
};

int main(int argc, char* argv[])
{
    // The real application object with its organisation name, application name and version,
    // created before any widget.
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    // Fixes the DPI at 96, so dialog layout does not depend on the screen the tests run on.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Registers the program's modules before any test runs. initTestCase then asks
    // initializeApplication for the store module type listed in kStoreModule.
    ProgramModules::registerWith(&application);
    TestPreferencesDialog tc;
    // Records this file's folder as the source path that QtTest uses to look up test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_preferencesdialog.moc"
