/*
 * Exercises the application localizer against real compiled translation files, copied into a user
 * folder and an application folder inside a temporary directory. Each test provides the .qm files
 * it needs, optionally rewrites the application settings ini, sets the stored language choice,
 * then calls initLocalizer so the localizer rescans both folders and installs a translator.
 * Looking up known source texts through QCoreApplication::translate then shows which translation
 * is active. init builds fresh folders, default settings and no stored choice before every test,
 * and cleanup resets the settings, while the localizer singleton is simply re-initialised. The
 * language dialog and the shared UI strings are checked through the same installed translator.
 */
#include <MwTestSupport.h>
#include <SelectLanguageDlg.h>
#include <UiStrings.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VFileUtils.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// The translations compiled for these tests: "de" and the mock language.
QString compiledTranslation(const QString& key)
{
    // The folder comes from the MW_TEST_QM_DIR environment variable, so "de" gives
    // "<dir>/mirrowscape.de.qm"; if the variable is unset, initTestCase fails on the missing
    // files.
    return QString::fromLocal8Bit(qgetenv("MW_TEST_QM_DIR")) + QStringLiteral("/mirrowscape.") + key
           + QStringLiteral(".qm");
}

// Reads a text the way a translated widget would, through whatever translators are installed on
// the application at that moment, so the result shows the active language.
QString tr_(const char* context, const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(context, text, comment);
}

// The dialog's "Next" and "Exit" texts are translated under this context, and both the German and
// the mock translations are checked through it.
const char* const kNextContext = "SelectLanguageDlg";
} // namespace

// QVERIFY inside a private helper returns only from the helper, so a failed helper records the
// failure while the calling test keeps running.
class TestVAppLocalizer : public QObject
{
    Q_OBJECT

private slots:
    // Stops the run early when the compiled translations were not built, instead of every test
    // failing on a missing copy.
    void initTestCase();
    void init();
    void cleanup();

    void noTranslationsMeansEnglishOnly();
    void availableLanguagesFromTranslationFiles();
    void ignoredLanguagesAreHidden_data();
    void ignoredLanguagesAreHidden();
    void storedPreferenceChoosesLanguage();
    void switchingLanguages();
    void userFolderWinsOverApplicationFolder();
    void regionalPreferenceFallsBackToLanguage();
    void forcedLocale();
    void commandLineTranslationsAreInstalled();
    void externalTranslationFile();
    void sharedStrings();
    void languageTableNames();
    void languageDialog();

private:
    // Puts compiled translation `source` into folder under the name of `key`.
    void provide(const QString& folder, const QString& key, const QString& source);
    // Replaces the application settings with the given ini text; it must run before initLocalizer
    // for the values to be seen.
    void useApplicationValues(const QByteArray& ini);
    void initLocalizer();

    // Recreated in init, so the previous test's folders, translation files and settings file are
    // deleted when the next test starts.
    QScopedPointer<QTemporaryDir> mDir;
    // Passed to init before mAppFolder; for the same key a file here takes precedence over one in
    // the application folder.
    QString mUserFolder;
    QString mAppFolder;
};

void TestVAppLocalizer::initTestCase()
{
    QVERIFY2(QFileInfo::exists(compiledTranslation("de")), "compiled test translations missing");
    QVERIFY(QFileInfo::exists(compiledTranslation("mock")));
}

void TestVAppLocalizer::init()
{
    // Resetting the pointer deletes the previous temporary directory together with everything that
    // test provided.
    mDir.reset(new QTemporaryDir);
    mUserFolder = mDir->filePath("user/Translations");
    mAppFolder = mDir->filePath("app/Translations");
    // mkpath also creates the "user" and "app" parent folders.
    QVERIFY(QDir().mkpath(mUserFolder));
    QVERIFY(QDir().mkpath(mAppFolder));
    // Defaults for every test: an empty ignore list and a forced locale of "default", which
    // systemLanguageKey treats like no forced name and answers with the system locale.
    useApplicationValues("[General]\nIgnoredLanguagesList=\"\"\nForcedLocaleName=default\n");
    // Clears the stored choice, so a language picked by one test cannot decide the next one.
    VAppSettings::userCommonSettings()->remove(QStringLiteral("PREFERENCES/UserSelectedLocale"));
}

void TestVAppLocalizer::cleanup()
{
    // Drops the settings loaded by useApplicationValues, so the next init starts from a freshly
    // written file.
    VAppSettings::resetForTesting();
}

void TestVAppLocalizer::provide(const QString& folder, const QString& key, const QString& source)
{
    // The content comes from the compiled file of `source`, but the copy is named after `key`:
    // provide(mAppFolder, "pt", "de") writes "<app>/mirrowscape.pt.qm" holding the German texts.
    QVERIFY(VFileUtils::copyFile(compiledTranslation(source), folder + QStringLiteral("/mirrowscape.") + key + ".qm"));
}

void TestVAppLocalizer::useApplicationValues(const QByteArray& ini)
{
    // Reset first, so initApplicationSettings reads the new file instead of keeping values already
    // loaded.
    VAppSettings::resetForTesting();
    const QString path = mDir->filePath("travlenSettings.ini");
    QVERIFY(MwTest::rewriteFile(path, ini));
    VAppSettings::initApplicationSettings(QString(), path, nullptr);
}

void TestVAppLocalizer::initLocalizer()
{
    // init rescans both folders on each call, which is why tests call it again after adding,
    // removing or choosing a translation.
    QVERIFY(VAppLocalizer::appLocalizer()->init(qApp, "mirrowscape", mUserFolder, mAppFolder));
}

void TestVAppLocalizer::noTranslationsMeansEnglishOnly()
{
    // The stored "de" choice has no file to back it, so the localizer falls back to English, which
    // is always listed because it needs no file.
    VAppLocalizer::setUserLanguageKeyPreference("de");
    initLocalizer();
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    QCOMPARE(localizer->availableLanguages().keys(), QStringList({"en"}));
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("en"));
    QCOMPARE(tr_(kNextContext, "Next"), QStringLiteral("Next"));
    // Loading fails for a key without a file, while "en" succeeds with none.
    QVERIFY(!localizer->loadTranslator("de"));
    QVERIFY(localizer->loadTranslator("en"));
}

void TestVAppLocalizer::availableLanguagesFromTranslationFiles()
{
    provide(mAppFolder, "de", "de");
    provide(mUserFolder, "mock", "mock");
    initLocalizer();
    const QMap<QString, QString>& available = VAppLocalizer::appLocalizer()->availableLanguages();
    // Keys come from the file names in both folders combined, plus "en"; QMap keeps them sorted,
    // hence "de", "en", "mock".
    QCOMPARE(available.keys(), QStringList({"de", "en", "mock"}));
    QCOMPARE(available.value("de"), QStringLiteral("Deutsch"));
    QCOMPARE(available.value("mock"), QStringLiteral("Mocklandish"));
    // No choice stored and the test's C locale: English.
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("en"));
    // False because init removed any stored choice and none was set here.
    QVERIFY(!VAppLocalizer::isLanguageKeyPreference());
}

void TestVAppLocalizer::ignoredLanguagesAreHidden_data()
{
    // The raw ini value written after "IgnoredLanguagesList=".
    QTest::addColumn<QByteArray>("ignored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one") << QByteArray("mock") << QStringList({"de", "en"});
    // Quoted, QSettings hands over one string, yet "mock" after ", " is still hidden, so the value
    // is split and the space trimmed.
    QTest::newRow("list") << QByteArray("\"ru, mock\"") << QStringList({"de", "en"});
    // Unquoted, QSettings reads the commas as a list, and both entries are hidden.
    QTest::newRow("comma list") << QByteArray("de,mock") << QStringList({"en"});
    // Matching is case-sensitive: "Mock" hides nothing.
    QTest::newRow("case counts") << QByteArray("Mock") << QStringList({"de", "en", "mock"});
    // English is never hidden, even when it is listed.
    QTest::newRow("english stays") << QByteArray("en") << QStringList({"de", "en", "mock"});
}

void TestVAppLocalizer::ignoredLanguagesAreHidden()
{
    QFETCH(QByteArray, ignored);
    QFETCH(QStringList, expected);
    provide(mAppFolder, "de", "de");
    provide(mAppFolder, "mock", "mock");
    useApplicationValues("[General]\nIgnoredLanguagesList=" + ignored + "\n");
    // The preferred language is the one that may be hidden; when it is, the localizer falls back
    // to English instead of loading it.
    VAppLocalizer::setUserLanguageKeyPreference("mock");
    initLocalizer();
    QCOMPARE(VAppLocalizer::appLocalizer()->availableLanguages().keys(), expected);
    const bool mockShown = expected.contains("mock");
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), mockShown ? QString("mock") : QString("en"));
}

void TestVAppLocalizer::storedPreferenceChoosesLanguage()
{
    provide(mAppFolder, "de", "de");
    provide(mAppFolder, "mock", "mock");
    // The spy is attached before the choice is stored, so the single settingChanged emission is
    // caught.
    QSignalSpy announced(VAppSettings::preferenceChangeNotifier(), &VPreferenceChangeNotifier::settingChanged);
    VAppLocalizer::setUserLanguageKeyPreference("de");
    // Storing the choice emits once, naming the key without the "PREFERENCES/" group that init
    // removes it from.
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.first().at(0).toString(), QStringLiteral("UserSelectedLocale"));
    // Shared by every program of the organisation.
    QCOMPARE(VAppSettings::userCommonPreferenceValue("UserSelectedLocale").toString(), QStringLiteral("de"));
    // True now that a choice is stored, unlike the case without one.
    QVERIFY(VAppLocalizer::isLanguageKeyPreference());

    initLocalizer();
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("de"));
    QCOMPARE(tr_(kNextContext, "Next"), QStringLiteral("Weiter"));
    // The German file also covers the "QObject" context, not only the dialog's.
    QCOMPARE(tr_("QObject", "This movie is already in the upload list."),
             QStringLiteral("Dieser Film ist bereits in der Upload-Liste."));

    // Changing the stored choice and re-initialising replaces the installed translator.
    VAppLocalizer::setUserLanguageKeyPreference("mock");
    initLocalizer();
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("mock"));
    QCOMPARE(tr_(kNextContext, "Next"), QStringLiteral("[Ñéxť]"));
}

void TestVAppLocalizer::switchingLanguages()
{
    provide(mAppFolder, "de", "de");
    provide(mAppFolder, "mock", "mock");
    initLocalizer();
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    // loadTranslator switches languages at run time without another init.
    QVERIFY(localizer->loadTranslator("mock"));
    QCOMPARE(tr_(kNextContext, "Exit"), QStringLiteral("[Éxîť]"));
    QVERIFY(localizer->loadTranslator("de"));
    QCOMPARE(tr_(kNextContext, "Exit"), QStringLiteral("Beenden"));
    // A language without a file changes nothing.
    QVERIFY(!localizer->loadTranslator("fr"));
    // An empty key fails the same way as a key without a file.
    QVERIFY(!localizer->loadTranslator(""));
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("de"));
    QCOMPARE(tr_(kNextContext, "Exit"), QStringLiteral("Beenden"));
    // English needs no file and shows the source texts.
    QVERIFY(localizer->loadTranslator("en_GB"));
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("en"));
    QCOMPARE(tr_(kNextContext, "Exit"), QStringLiteral("Exit"));
    // The file's name decides, not a stale translator: a file removed after
    // start-up cannot be switched to.
    QVERIFY(QFile::remove(mAppFolder + "/mirrowscape.mock.qm"));
    QVERIFY(!localizer->loadTranslator("mock"));
    // The failed load keeps English as the current language.
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("en"));
}

void TestVAppLocalizer::userFolderWinsOverApplicationFolder()
{
    provide(mAppFolder, "de", "de");
    // A "German" file in the user folder (an update) with other texts.
    provide(mUserFolder, "de", "mock");
    VAppLocalizer::setUserLanguageKeyPreference("de");
    initLocalizer();
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("de"));
    // The mock texts appear under "de", so the user folder's file was loaded.
    QCOMPARE(tr_(kNextContext, "Next"), QStringLiteral("[Ñéxť]"));
}

void TestVAppLocalizer::regionalPreferenceFallsBackToLanguage()
{
    // German content under "pt" makes the fallback visible as a successful load.
    provide(mAppFolder, "pt", "de");
    VAppLocalizer::setUserLanguageKeyPreference("pt_PT");
    initLocalizer();
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    // The regional key "pt_PT" is reduced to its language "pt" when no "pt_PT" file exists.
    QCOMPARE(localizer->findAvailableLanguageKey("pt_PT"), QStringLiteral("pt"));
    // An upper-case key still finds the lower-case file key.
    QCOMPARE(localizer->findAvailableLanguageKey("PT"), QStringLiteral("pt"));
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("pt"));

    QVERIFY(QFile::remove(mAppFolder + "/mirrowscape.pt.qm"));
    initLocalizer();
    // With the file gone, the stored "pt_PT" finds nothing and English is used.
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("en"));
    QVERIFY(localizer->findAvailableLanguageKey("pt_PT").isEmpty());
}

void TestVAppLocalizer::forcedLocale()
{
    provide(mAppFolder, "ja", "mock");
    // Only the forced locale is set, so nothing is ignored.
    useApplicationValues("[General]\nForcedLocaleName=ja\n");
    initLocalizer();
    // With no stored choice, the forced locale picks the language when a file for it exists.
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("ja"));
    // A stored choice wins over the forced language.
    VAppLocalizer::setUserLanguageKeyPreference("en");
    initLocalizer();
    QCOMPARE(VAppLocalizer::appLocalizer()->currentLanguageKey(), QStringLiteral("en"));

    // A named forced locale comes back unchanged; "default" or an empty name gives the system
    // locale's name, for example "en_US".
    QCOMPARE(VAppLocalizer::systemLanguageKey("ja"), QStringLiteral("ja"));
    QCOMPARE(VAppLocalizer::systemLanguageKey("default"), QLocale::system().name());
    QCOMPARE(VAppLocalizer::systemLanguageKey(QString()), QLocale::system().name());
}

void TestVAppLocalizer::commandLineTranslationsAreInstalled()
{
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    initLocalizer();
    const QString incoming = mDir->filePath("incoming");
    QVERIFY(QDir().mkpath(incoming));
    provide(incoming, "mock", "mock");
    QFile ini(incoming + "/lighting presets.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("presets");
    ini.close();
    // Removing the user folder shows that installing creates it again.
    QVERIFY(QDir(mUserFolder).removeRecursively());

    // An .ini alone installs nothing.
    localizer->checkForAndInstallTranslatorsFromCommandLine({"mirrowscape", ini.fileName()});
    QVERIFY(!QFileInfo::exists(mUserFolder));

    // With a .qm among them, both are copied (the folder is created).
    localizer->checkForAndInstallTranslatorsFromCommandLine(
        {"mirrowscape", incoming + "/mirrowscape.mock.qm", "--other", ini.fileName()});
    QVERIFY(QFileInfo::exists(mUserFolder + "/mirrowscape.mock.qm"));
    QVERIFY(QFileInfo::exists(mUserFolder + "/lighting presets.ini"));

    // Naming a file already in the folder keeps it.
    localizer->checkForAndInstallTranslatorsFromCommandLine({"mirrowscape", mUserFolder + "/mirrowscape.mock.qm"});
    QCOMPARE(QFileInfo(mUserFolder + "/mirrowscape.mock.qm").size(),
             QFileInfo(compiledTranslation("mock")).size());

    // After a rescan, the installed file is offered as a language.
    initLocalizer();
    QVERIFY(localizer->availableLanguages().contains("mock"));
}

void TestVAppLocalizer::externalTranslationFile()
{
    initLocalizer();
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    // A file name not present in the user folder gives an empty path.
    QVERIFY(localizer->externalTranslationFilePath("fw_de.txt").isEmpty());
    QFile text(mUserFolder + "/fw_de.txt");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QCOMPARE(localizer->externalTranslationFilePath("fw_de.txt"), mUserFolder + "/fw_de.txt");
    QVERIFY(localizer->externalTranslationFilePath("fw_fr.txt").isEmpty());

    // Re-initialised with an empty user folder, the lookup finds nothing even though the file
    // still exists.
    QVERIFY(VAppLocalizer::appLocalizer()->init(qApp, "mirrowscape", QString(), mAppFolder));
    QVERIFY(localizer->externalTranslationFilePath("fw_de.txt").isEmpty());
}

void TestVAppLocalizer::sharedStrings()
{
    provide(mAppFolder, "mock", "mock");
    VAppLocalizer::setUserLanguageKeyPreference("mock");
    initLocalizer();
    // Translated at first use, after the language was chosen.
    UiStrings* strings = UiStrings::getUiStrings();
    QCOMPARE(strings, UiStrings::getUiStrings());
    QCOMPARE(strings->appName, QStringLiteral("[Ťřåvłéñ Mîřřöwšçåpé]"));
    QCOMPARE(strings->chooseMovieFiles, QStringLiteral("[Çĥööšé Mövîé Fîłéš]"));
    QCOMPARE(strings->unflagSelectedMovies, QStringLiteral("[Úñfłåĝ Šéłéçťéð Mövîéš]"));

    QCOMPARE(TravlenUiStrings::string(1), QStringLiteral("[Ťĥîš mövîé îš åłřéåðý îñ ťĥé ûþłöåð łîšť.]"));
    // Indexes 0, 2 and 4 come back in English even under the mock language, and the second
    // argument does not change index 2's text.
    QCOMPARE(TravlenUiStrings::string(2, "ignored"), QStringLiteral("The GPS data was exported successfully."));
    QVERIFY(TravlenUiStrings::string(0).startsWith("There are currently movies in the upload list.  Are"));
    QVERIFY(TravlenUiStrings::string(4).contains("failed to connect to the Travlen server"));
    // Indexes 7 and -1 give empty strings.
    QVERIFY(TravlenUiStrings::string(7).isEmpty());
    QVERIFY(TravlenUiStrings::string(-1).isEmpty());
}

void TestVAppLocalizer::languageTableNames()
{
    // No translation file is provided in this test, so the table's contents do not depend on the
    // folders.
    const QMap<QString, QString>& table = VAppLocalizer::appLocalizer()->languageTable();
    QCOMPARE(table.size(), 46);
    // QMap lookups are case-sensitive, so keys must match as stored: "fr_ca" is all lower case
    // while "zh_TW" keeps an upper-case region.
    QCOMPARE(table.value("fr_ca"), QStringLiteral("Français canadien"));
    QCOMPARE(table.value("he"), QStringLiteral("עברית / עִבְרִית"));
    // Chinese and Romanian carry their own names.
    QCOMPARE(table.value("zh_TW"), QStringLiteral("繁體中文"));
    QCOMPARE(table.value("zh"), QStringLiteral("简体中文"));
    QCOMPARE(table.value("ro"), QStringLiteral("Română"));
}

void TestVAppLocalizer::languageDialog()
{
    provide(mAppFolder, "de", "de");
    provide(mAppFolder, "mock", "mock");
    initLocalizer();
    // Registers the resources, so the ":/StyleSheets/stylesheet.qss" path below can be loaded and
    // the style sheet is not empty.
    mwInitCoreResources();

    {
        // The second argument is the key preselected in the list.
        SelectLanguageDlg dialog(nullptr, "mock", ":/StyleSheets/stylesheet.qss");
        QCOMPARE(dialog.objectName(), QStringLiteral("SelectLanguageDlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Language"));
        QCOMPARE(dialog.size(), QSize(332, 336));
        QVERIFY(!dialog.styleSheet().isEmpty());
        QListWidget* list = dialog.findChild<QListWidget*>("languageList");
        QVERIFY(list);
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        // Rows show the display names of the available languages, in key order.
        QCOMPARE(names, QStringList({"Deutsch", "English", "Mocklandish"}));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Mocklandish"));
        QCOMPARE(dialog.selectedLangKey(), QStringLiteral("mock"));

        QPushButton* next = dialog.findChild<QPushButton*>("doneBtn");
        QPushButton* exit = dialog.findChild<QPushButton*>("mLanguageCancelButton");
        QVERIFY(next && exit);
        QCOMPARE(next->text(), QStringLiteral("Next"));
        QCOMPARE(exit->text(), QStringLiteral("Exit"));
        QVERIFY(next->isDefault());
        QVERIFY(exit->isFlat() && !exit->autoDefault());
        QVERIFY(dialog.findChild<QLabel*>("label")->wordWrap());

        // selectedLangKey follows the list's row; after the selection is cleared it is empty.
        list->setCurrentRow(0);
        QCOMPARE(dialog.selectedLangKey(), QStringLiteral("de"));
        list->clearSelection();
        QVERIFY(dialog.selectedLangKey().isEmpty());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString shots = QString::fromLocal8Bit(qgetenv("MW_SCREENSHOT_DIR"));
        // Screenshots are taken only when MW_SCREENSHOT_DIR is set; the wait lets the new
        // selection repaint before grabbing.
        if (!shots.isEmpty()) {
            list->setCurrentRow(2);
            QTest::qWait(200);
            dialog.grab().save(shots + "/SelectLanguageDlg.png");
            dialog.screen()->grabWindow(dialog.winId()).save(shots + "/SelectLanguageDlg-window.png");
        }
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    {
        // An unknown current key selects the first row; Exit rejects.
        SelectLanguageDlg dialog(nullptr, "xx", QString());
        // An unknown preselected key falls back to the first row, "de".
        QCOMPARE(dialog.selectedLangKey(), QStringLiteral("de"));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>("mLanguageCancelButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        // Its texts follow the current language.
        QVERIFY(VAppLocalizer::appLocalizer()->loadTranslator("de"));
        SelectLanguageDlg dialog(nullptr, "de", QString());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sprache wählen"));
        QCOMPARE(dialog.findChild<QPushButton*>("doneBtn")->text(), QStringLiteral("Weiter"));
    }
}

MW_TEST_MAIN(TestVAppLocalizer)
#include "tst_vapplocalizer.moc"
