/*
 * Checks that ExportGpsModule reports its own type name, equal to kModuleType, and that
 * styleSheet() uses a sheet file named ExportGpsModuleStyleSheet.qss in the application's writable
 * data folder when one exists. Without that file it falls back to the sheet built into its
 * resources.
 */
#include <ExportGpsModule.h>
#include <MwTestSupport.h>
#include <VApplication.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

class TestExportGpsModule : public QObject
{
    Q_OBJECT

private slots:
    void typeIsItsOwn();
    void styleSheetFromOverrideElseBuiltIn();
};

void TestExportGpsModule::typeIsItsOwn()
{
    // Both constructor arguments are null, so neither case depends on a parent or host.
    ExportGpsModule module(nullptr, nullptr);
    QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("ExportGpsModule"));
    QCOMPARE(module.type(), ExportGpsModule::kModuleType);
}

void TestExportGpsModule::styleSheetFromOverrideElseBuiltIn()
{
    ExportGpsModule module(nullptr, nullptr);
    // The built-in sheet is read from the module's resources.
    const QString builtIn = module.styleSheet();
    QVERIFY(builtIn.contains(QStringLiteral("GPS export dialog")));

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(dataDir));
    const QString overridePath = dataDir + QStringLiteral("/ExportGpsModuleStyleSheet.qss");
    QFile file(overridePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("QPushButton#mExportButton { color: red; }\n");
    file.close();
    // The override only counts if the application's external-file lookup resolves this name to the
    // file just written; otherwise the next comparison would be checking some other path.
    QCOMPARE(app->findExternalFile(QStringLiteral("ExportGpsModuleStyleSheet.qss")), overridePath);
    QCOMPARE(module.styleSheet(), QStringLiteral("QPushButton#mExportButton { color: red; }\n"));

    QVERIFY(QFile::remove(overridePath));
    // The same module gives the built-in sheet again once the file is gone, so styleSheet() looks
    // for the override on each call.
    QCOMPARE(module.styleSheet(), builtIn);
}

int main(int argc, char* argv[])
{
    // The application object must exist before qExec, since the cases use the global app and its
    // data location.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestExportGpsModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_exportgpsmodule.moc"
