/*
 * Chooses the user-interface language and installs the Qt translators for it. A single lazily
 * created localizer holds a fixed key-to-native-name table. init records the translation folders,
 * copies any .qm or .ini files named on the command line into the user folder, and then probes
 * each table key for a catalogue to build the available set, which always includes English.
 * loadTranslator(key) resolves keys against that set and swaps in the program's and Qt's
 * translators, so it depends on init having run first. The preference helpers read and write the
 * user's chosen key.
 */
#include "VAppLocalizer.h"

#include "VAppSettings.h"
#include "VFileUtils.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>

namespace
{
// The QPointer becomes null if the localizer is destroyed, so appLocalizer then creates a new one.
QPointer<VAppLocalizer> gLocalizer;

const char* const kUserSelectedLocaleKey = "UserSelectedLocale";

// Returns the keys to leave out of the available set; a setting of "fr, de;ja" yields fr, de and
// ja.
QStringList ignoredLanguages()
{
    const QVariant value = VAppSettings::applicationValue(QStringLiteral("IgnoredLanguagesList"));
    QStringList keys;
    // The INI layer hands a comma-separated value over as a list.
    const QStringList parts = value.type() == QVariant::StringList ? value.toStringList()
                                                                  : QStringList{value.toString()};
    for (const QString& part : parts)
        keys << part.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    return keys;
}
} // namespace

VAppLocalizer::VAppLocalizer(QObject* parent) : QObject(parent)
{
    // Because the table is filled here already, the later call in init does nothing.
    fillLanguageTable();
}

VAppLocalizer* VAppLocalizer::appLocalizer()
{
    if (!gLocalizer)
        gLocalizer = new VAppLocalizer(QCoreApplication::instance());
    return gLocalizer;
}

QString VAppLocalizer::defaultApplicationTranslationsFolder()
{
    // Installed beside the program's data, or the same layout in the build tree.
    const QString programDir = VAppSettings::programDirPath();
    // The first candidate that exists as a directory wins, in this order.
    const QStringList candidates = {
        QDir::cleanPath(programDir + QStringLiteral("/../share/mirrowscape/Translations")),
        QDir::cleanPath(programDir + QStringLiteral("/Translations")),
        QStandardPaths::locate(QStandardPaths::AppDataLocation, QStringLiteral("Translations"),
                               QStandardPaths::LocateDirectory),
    };
    for (const QString& candidate : candidates) {
        // locate returns an empty string when nothing is found, which the isEmpty check skips.
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    // When none exists, the first path is returned even though it is missing.
    return candidates.first();
}

bool VAppLocalizer::init(QCoreApplication* application, const QString& baseName,
                         const QString& userTranslationsFolder, const QString& applicationTranslationsFolder)
{
    mApplication = application ? application : QCoreApplication::instance();
    setParent(mApplication);
    mTranslationBaseName = baseName;
    if (mTranslationBaseName.isEmpty())
        mTranslationBaseName = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    mUserTranslationsFolder = userTranslationsFolder.isEmpty() ? QString() : QDir::cleanPath(userTranslationsFolder);
    mApplicationTranslationsFolder = applicationTranslationsFolder.isEmpty()
                                         ? defaultApplicationTranslationsFolder()
                                         : QDir::cleanPath(applicationTranslationsFolder);
    // Drops the translators from any earlier init, so the texts revert to their source language
    // until a new one loads.
    removeTranslators();
    mCurrentLanguageKey = QStringLiteral("en");

    // Command-line catalogues are copied before probing, so they already count as available in
    // this run.
    checkForAndInstallTranslatorsFromCommandLine(QCoreApplication::arguments());
    fillLanguageTable();
    findAvailableLanguages();

    const QString systemKey = QLocale::system().name().left(2);
    // This is a fallback current key, e.g. system "pt_BR" gives "pt" if available; loadTranslator
    // overwrites it on success.
    mCurrentLanguageKey = mAvailableLanguages.contains(systemKey) ? systemKey : QStringLiteral("en");

    const QString forced = VAppSettings::applicationValue(QStringLiteral("ForcedLocaleName")).toString();
    // The stored preference wins; without one, the forced locale name is used, or else the full
    // system locale name, and loadTranslator may reduce either to its two-letter form.
    const QString key = VAppSettings::userCommonPreferenceValue(QString::fromLatin1(kUserSelectedLocaleKey),
                                                                systemLanguageKey(forced))
                            .toString();
    loadTranslator(key);
    QLOG_INFO() << "Languages available:" << mAvailableLanguages.keys() << "current:" << mCurrentLanguageKey;
    // The result is true even when no translation loaded, in which case the fallback key from the
    // system locale remains current.
    return true;
}

void VAppLocalizer::fillLanguageTable()
{
    if (!mLanguageTable.isEmpty())
        return;
    static const char* const kTable[][2] = {
        {"de", "Deutsch"},
        {"en", "English"},
        {"fi", "Suomi"},
        {"fr_ca", "Français canadien"},
        {"ja", "日本語"},
        {"no", "Norsk"},
        {"nl", "Nederlands"},
        {"hr", "Hrvatski"},
        {"id", "Bahasa indonesia"},
        {"ms", "Bahasa melayu"},
        {"tl", "Tagalog"},
        {"lt", "Lietuviškai"},
        {"pt_BR", "Português brasileiro"},
        {"ro", "Română"},
        {"ko", "한국어"},
        {"fa", "فارسى"},
        {"ka", "ქართული"},
        {"el", "ελληνικά"},
        {"cs", "čeština"},
        {"bo", "བོད་སྐད"},
        {"zh_TW", "繁體中文"},
        {"zh", "简体中文"},
        {"hi", "हिन्दी"},
        {"ku", "Kurdí"},
        {"it", "Italiano"},
        {"sv", "Svenska"},
        {"fr", "Français"},
        {"es", "Español"},
        {"ru", "Русский"},
        {"pl", "Polski"},
        {"sr", "Srpski"},
        {"hu", "Magyar"},
        {"da", "Dansk"},
        {"sl", "Slovenski jezik"},
        {"mock", "Mocklandish"},
        {"pt", "Português"},
        {"sk", "Slovenský jazyk"},
        {"tr", "Türkçe"},
        {"ar", "العربية"},
        {"uk", "Українська"},
        {"th", "ภาษาไทย"},
        {"he", "עברית / עִבְרִית"},
        {"vi", "Tiếng việt"},
        {"bg", "български"},
        {"my", "ဗမာစကား (bama saka)"},
        {"pa", "ਪੰਜਾਬੀ"},
    };
    for (const auto& row : kTable)
        mLanguageTable.insert(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
}

void VAppLocalizer::findAvailableLanguages()
{
    mAvailableLanguages.clear();
    const QStringList ignored = ignoredLanguages();
    for (auto it = mLanguageTable.cbegin(); it != mLanguageTable.cend(); ++it) {
        if (ignored.contains(it.key()))
            continue;
        // A throwaway translator per key only tests that the file loads; it is never installed.
        QTranslator probe;
        // With base name "viewer" and key "de", this probes "viewer.de.qm".
        if (loadTranslator(&probe, mTranslationBaseName + QLatin1Char('.') + it.key() + QStringLiteral(".qm")))
            mAvailableLanguages.insert(it.key(), it.value());
    }
    // English is offered even without a catalogue, matching loadTranslator, which accepts English
    // keys without one.
    if (!mAvailableLanguages.contains(QStringLiteral("en")))
        mAvailableLanguages.insert(QStringLiteral("en"), QStringLiteral("English"));
}

bool VAppLocalizer::loadTranslator(QTranslator* translator, const QString& fileName)
{
    // The user folder is tried first, so a catalogue there overrides an installed file of the same
    // name.
    for (const QString& folder : {mUserTranslationsFolder, mApplicationTranslationsFolder}) {
        if (!folder.isEmpty() && translator->load(fileName, folder))
            return true;
    }
    return false;
}

bool VAppLocalizer::loadQtTranslator(QTranslator* translator, const QString& key)
{
    // Tries "qt.<key>.qm" in the program's folders first, then the system's Qt translation folder.
    if (loadTranslator(translator, QStringLiteral("qt.%1.qm").arg(key)))
        return true;
    // Debian ships Qt's own catalogues as qt_<key>.qm and qtbase_<key>.qm.
    const QString systemFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    for (const QString& name : {QStringLiteral("qt_") + key, QStringLiteral("qtbase_") + key}) {
        if (translator->load(name, systemFolder))
            return true;
    }
    return false;
}

void VAppLocalizer::removeTranslators()
{
    // Each member pointer is removed from the application, deleted and nulled, so a second call
    // does nothing.
    for (QTranslator** translator : {&mAppTranslator, &mQtTranslator}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete *translator;
            *translator = nullptr;
        }
    }
}

bool VAppLocalizer::loadTranslator(const QString& requestedKey)
{
    // The key must be in the available set, either exactly or by its lowercase two-letter prefix.
    const QString key = findAvailableLanguageKey(requestedKey);
    if (key.isEmpty()) {
        QLOG_WARN() << "No translation for the language" << requestedKey;
        return false;
    }

    QTranslator* appTranslator = new QTranslator(this);
    const bool appLoaded = loadTranslator(appTranslator, mTranslationBaseName + QLatin1Char('.') + key);
    // English keys go on without a catalogue; any other key that fails to load returns here and
    // leaves the current translators untouched.
    if (!appLoaded && key.left(2).toLower() != QLatin1String("en")) {
        delete appTranslator;
        QLOG_WARN() << "The translation of" << key << "could not be loaded";
        return false;
    }
    // The old program translator is removed even when no new one loaded, so English texts fall
    // back to the source strings.
    if (mAppTranslator) {
        QCoreApplication::removeTranslator(mAppTranslator);
        delete mAppTranslator;
        mAppTranslator = nullptr;
    }

    QTranslator* qtTranslator = new QTranslator(this);
    // A missing Qt catalogue is not an error; the program's translation is still switched.
    if (!loadQtTranslator(qtTranslator, key)) {
        delete qtTranslator;
        qtTranslator = nullptr;
    }
    if (mQtTranslator) {
        QCoreApplication::removeTranslator(mQtTranslator);
        delete mQtTranslator;
        mQtTranslator = nullptr;
    }

    mCurrentLanguageKey = key;
    // Installed last, the program's translations take precedence over Qt's.
    if (qtTranslator) {
        QCoreApplication::installTranslator(qtTranslator);
        mQtTranslator = qtTranslator;
    }
    if (appLoaded) {
        QCoreApplication::installTranslator(appTranslator);
        mAppTranslator = appTranslator;
    } else {
        // An English translator that loaded nothing is discarded rather than installed.
        delete appTranslator;
    }
    QLOG_INFO() << "Language switched to" << key;
    return true;
}

QString VAppLocalizer::findAvailableLanguageKey(const QString& key) const
{
    // "pt_BR" matches exactly, "de_AT" falls back to "de", and "fr_CA" misses the "fr_ca" key and
    // yields "fr".
    if (mAvailableLanguages.contains(key))
        return key;
    const QString shortKey = key.left(2).toLower();
    if (mAvailableLanguages.contains(shortKey))
        return shortKey;
    // An unavailable key such as "xx" yields an empty string, which loadTranslator treats as
    // failure.
    return QString();
}

QString VAppLocalizer::userLanguageKeyPreference()
{
    // Empty when no preference is stored, which isLanguageKeyPreference relies on.
    return VAppSettings::userCommonPreferenceValue(QString::fromLatin1(kUserSelectedLocaleKey)).toString();
}

void VAppLocalizer::setUserLanguageKeyPreference(const QString& key)
{
    VAppSettings::setUserCommonPreferenceValue(QString::fromLatin1(kUserSelectedLocaleKey), key);
}

bool VAppLocalizer::isLanguageKeyPreference()
{
    return !userLanguageKeyPreference().isEmpty();
}

QString VAppLocalizer::systemLanguageKey(const QString& forcedLocaleName)
{
    // An empty name or "default" means the system locale's full name, such as "de_DE".
    if (!forcedLocaleName.isEmpty() && forcedLocaleName != QLatin1String("default"))
        return forcedLocaleName;
    return QLocale::system().name();
}

QString VAppLocalizer::externalTranslationFilePath(const QString& fileName) const
{
    // Empty when there is no user folder, when it is not a directory, or when it holds nothing.
    if (mUserTranslationsFolder.isEmpty() || !QFileInfo(mUserTranslationsFolder).isDir()
        || VFileUtils::directoryIsEmpty(mUserTranslationsFolder))
        return QString();
    const QString path = mUserTranslationsFolder + QLatin1Char('/') + fileName;
    return QFileInfo::exists(path) ? path : QString();
}

QString VAppLocalizer::toString(double number, char format, int precision)
{
    // This uses QLocale's default locale, which loadTranslator does not change, so numbers and
    // dates need not follow the chosen language.
    return QLocale().toString(number, format, precision);
}

QString VAppLocalizer::dateFormat(QLocale::FormatType formatType)
{
    return QLocale().dateFormat(formatType);
}

QString VAppLocalizer::dateTimeFormat(QLocale::FormatType formatType)
{
    return QLocale().dateTimeFormat(formatType);
}

void VAppLocalizer::checkForAndInstallTranslatorsFromCommandLine(const QStringList& arguments)
{
    // Without a user folder, translation files on the command line are ignored.
    if (mUserTranslationsFolder.isEmpty())
        return;
    // The first argument, the program path, is skipped.
    const QStringList candidates = arguments.mid(1);
    bool anyTranslation = false;
    // The copy pass runs only if at least one .qm file is named; .ini files alone are not copied.
    for (const QString& argument : candidates)
        anyTranslation = anyTranslation || argument.endsWith(QLatin1String(".qm"));
    if (!anyTranslation)
        return;

    QDir().mkpath(mUserTranslationsFolder);
    for (const QString& argument : candidates) {
        if (!argument.endsWith(QLatin1String(".qm")) && !argument.endsWith(QLatin1String(".ini")))
            continue;
        // Only the file name is kept, so "a/b/x.de.qm" lands as "x.de.qm" in the user folder,
        // replacing any file of that name.
        const QString target = mUserTranslationsFolder + QLatin1Char('/') + QFileInfo(argument).fileName();
        // Replaced in one step, so a file named from the folder itself survives.
        if (!VFileUtils::copyFile(argument, target)) {
            QLOG_WARN() << "Could not install the translation file" << argument;
        } else {
            QLOG_INFO() << "Installed the translation file" << argument;
        }
    }
}
