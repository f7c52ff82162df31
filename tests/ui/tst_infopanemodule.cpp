/*
 * Checks the style sheet that InfoPaneModule supplies. With no external file it equals the
 * built-in resource text; a file placed where the application looks for external files replaces
 * it; once that file is removed, the built-in text returns. privateExternalPath picks the look-up
 * location that lies inside the test's writable data folder, so the test writes only there.
 */
#include "../app/AppTestMain.h"

#include <InfoPaneModule.h>
#include <VAppSettings.h>
#include <VModuleManager.h>
#include <VStringUtils.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

// The information pane's module: its style sheet, built in or from the
// external file that the application finds, whether or not a pane is shown.
class TestInfoPaneModule : public QObject
{
    Q_OBJECT

private:
    // A place of the application's external-file look-up inside this test's
    // private data folder.
    static QString privateExternalPath()
    {
        // Cleaned so the prefix test below compares paths in the same form.
        const QString data = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        for (const VAppSettings::Location_t& location :
             VAppSettings::programFileLocations(QLatin1String(InfoPaneModule::kExternalStyleSheetName))) {
            const QString path = QDir::cleanPath(location.resolvedPath());
            // The trailing slash keeps a sibling folder whose name merely starts with the same
            // text from matching.
            if (path.startsWith(data + QLatin1Char('/')))
                return path;
        }
        // An empty result means no look-up location lies under the data folder, which
        // externalStyleSheetWins treats as a failure.
        return QString();
    }

private slots:
    void builtInStyleSheet()
    {
        // The pane setting is off, so the style sheet must be available even though no pane is
        // shown.
        QVERIFY(!VAppSettings::applicationValue("ShowInfoPane", false).toBool());
        InfoPaneModule module(nullptr, nullptr);
        QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("InfoPaneModule"));
        QCOMPARE(module.type(), InfoPaneModule::kModuleType);
        const QString sheet = module.styleSheet();
        QCOMPARE(sheet, VStringUtils::readStringFromFile(QStringLiteral(":/module_infopane/stylesheets/infopane.qss")));
        // The built-in sheet must contain these literal colours, sizes and the object names of the
        // pane's caption label and form frame.
        for (const char* part : {"#999999", "#c7c4c4", "#494949", "#CBDB2A", "12px", "16px", "mInfoPaneCaption",
                                 "mInfoPaneFormFrame"})
            QVERIFY2(sheet.contains(QLatin1String(part)), part);
    }

    void externalStyleSheetWins()
    {
        const QString path = privateExternalPath();
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QLabel#mInfoPaneCaption { color: red; }\n");
        file.close();
        // Confirms the application's look-up resolves to the file just written before the module
        // reads it.
        QCOMPARE(app->findExternalFile(QLatin1String(InfoPaneModule::kExternalStyleSheetName)), path);
        InfoPaneModule module(nullptr, nullptr);
        QCOMPARE(module.styleSheet(), QStringLiteral("QLabel#mInfoPaneCaption { color: red; }\n"));
        QVERIFY(QFile::remove(path));
        // After removal the next call falls back to the built-in sheet, so the text is read on
        // each call rather than fixed at construction.
        QVERIFY(module.styleSheet().contains(QLatin1String("#CBDB2A")));
    }
};

MW_APP_TEST_MAIN(TestInfoPaneModule)
#include "tst_infopanemodule.moc"
