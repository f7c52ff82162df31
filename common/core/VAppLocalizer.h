#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// The process-wide owner of the user-interface language: finds which known
// languages have a translation, chooses one (the user's stored choice, else a
// forced or the system's language) and installs the program's and Qt's own
// translators for it. GUI thread only.
class VAppLocalizer : public QObject
{
    Q_OBJECT

public:
    static VAppLocalizer* appLocalizer();

    // Sets up the folders, installs translations named on the command line,
    // builds the available languages and loads the chosen one. An empty
    // baseName means the executable's name; an empty application folder is
    // derived from the program's location.
    bool init(QCoreApplication* application, const QString& baseName, const QString& userTranslationsFolder,
              const QString& applicationTranslationsFolder);

    // Switches to the language of key (or of its first two letters); false,
    // with nothing changed, when that language has no translation. English
    // needs none.
    virtual bool loadTranslator(const QString& key);
    // Loads fileName from the user translations folder, else from the
    // application's.
    bool loadTranslator(QTranslator* translator, const QString& fileName);

    QString findAvailableLanguageKey(const QString& key) const;

    // The organisation-wide "UserSelectedLocale" preference.
    static QString userLanguageKeyPreference();
    static void setUserLanguageKeyPreference(const QString& key);
    static bool isLanguageKeyPreference();
    static QString systemLanguageKey(const QString& forcedLocaleName);

    QString externalTranslationFilePath(const QString& fileName) const;

    // Formatting by the default (system) locale.
    static QString toString(double number, char format = 'g', int precision = 6);
    static QString dateFormat(QLocale::FormatType formatType = QLocale::LongFormat);
    static QString dateTimeFormat(QLocale::FormatType formatType = QLocale::LongFormat);

    // Copies the ".qm" and ".ini" files named in arguments (after the first)
    // into the user translations folder when at least one ".qm" is among them.
    void checkForAndInstallTranslatorsFromCommandLine(const QStringList& arguments);

    QString currentLanguageKey() const { return mCurrentLanguageKey; }
    // Key -> native name, ordered by key.
    const QMap<QString, QString>& availableLanguages() const { return mAvailableLanguages; }
    const QMap<QString, QString>& languageTable() const { return mLanguageTable; }
    QString userTranslationsFolder() const { return mUserTranslationsFolder; }
    QString applicationTranslationsFolder() const { return mApplicationTranslationsFolder; }
    QString translationBaseName() const { return mTranslationBaseName; }

    static QString defaultApplicationTranslationsFolder();

private:
    explicit VAppLocalizer(QObject* parent = nullptr);
    void fillLanguageTable();
    void findAvailableLanguages();
    bool loadQtTranslator(QTranslator* translator, const QString& key);
    void removeTranslators();

    QTranslator* mQtTranslator = nullptr;
    QTranslator* mAppTranslator = nullptr;
    QString mUserTranslationsFolder;
    QString mApplicationTranslationsFolder;
    QString mTranslationBaseName;
    QCoreApplication* mApplication = nullptr;
    QString mCurrentLanguageKey = QStringLiteral("en");
    QMap<QString, QString> mLanguageTable;
    QMap<QString, QString> mAvailableLanguages;
};
