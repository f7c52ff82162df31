/*
 * Checks that the GPS editor dialog module reports its class name as its type, equal to
 * kModuleType. It also checks that the module takes its style sheet from an override file in the
 * writable app data folder while that file exists, and from the built-in sheet otherwise. Asking
 * one module three times (built-in, override, built-in) shows that it keeps no earlier result.
 */
#include <GPSEditorDialogModule.h>
#include <MwTestSupport.h>
#include <VApplication.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

class TestGpsEditorDialogModule : public QObject
{
    Q_OBJECT

private slots:
    void typeIsItsOwn();
    void styleSheetFromOverrideElseBuiltIn();
};

void TestGpsEditorDialogModule::typeIsItsOwn()
{
    GPSEditorDialogModule module(nullptr, nullptr);
    QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("GPSEditorDialogModule"));
    QCOMPARE(module.type(), GPSEditorDialogModule::kModuleType);
}

void TestGpsEditorDialogModule::styleSheetFromOverrideElseBuiltIn()
{
    GPSEditorDialogModule module(nullptr, nullptr);
    const QString builtIn = module.styleSheet();
    QVERIFY(builtIn.contains(QStringLiteral("QLabel#mGpsEditorMovieNameLabel")));
    QVERIFY(builtIn.contains(QStringLiteral("color: #C6DB00")));

    // mkpath creates the folder on a fresh profile, so opening the override for writing can
    // succeed.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(dataDir));
    const QString overridePath = dataDir + QStringLiteral("/GpsEditorDialogModuleStyleSheet.qss");
    QFile file(overridePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("QLabel#mGpsEditorMovieNameLabel { color: red; }\n");
    file.close();
    // Proves that the application's lookup resolves to this very file; if it found another copy
    // first, the next comparison would test the wrong file.
    QCOMPARE(app->findExternalFile(QStringLiteral("GpsEditorDialogModuleStyleSheet.qss")), overridePath);
    QCOMPARE(module.styleSheet(), QStringLiteral("QLabel#mGpsEditorMovieNameLabel { color: red; }\n"));

    QVERIFY(QFile::remove(overridePath));
    QCOMPARE(module.styleSheet(), builtIn);
}

int main(int argc, char* argv[])
{
    // The application object must exist before qExec, since the tests use the app pointer and the
    // standard paths.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestGpsEditorDialogModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gpseditormodule.moc"
