/*
 * Checks that the graph module's type string is its class name and equals kModuleType. It also
 * checks that its style sheet comes from the override file in the writable app data folder while
 * that file exists, and from the built-in sheet otherwise.
 */
#include <GpsGraphModule.h>
#include <MwTestSupport.h>
#include <VApplication.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

class TestGpsGraphModule : public QObject
{
    Q_OBJECT

private slots:
    void typeIsItsOwn();
    void styleSheetFromOverrideElseBuiltIn();
};

void TestGpsGraphModule::typeIsItsOwn()
{
    GpsGraphModule module(nullptr, nullptr);
    QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("GpsGraphModule"));
    QCOMPARE(module.type(), GpsGraphModule::kModuleType);
}

void TestGpsGraphModule::styleSheetFromOverrideElseBuiltIn()
{
    GpsGraphModule module(nullptr, nullptr);
    const QString builtIn = module.styleSheet();
    QVERIFY(builtIn.contains(QStringLiteral("QWidget#mGraphStackOverlay")));
    QVERIFY(builtIn.contains(QStringLiteral("color: #058DC7")));

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(dataDir));
    const QString overridePath = dataDir + QStringLiteral("/GpsGraphModuleStyleSheet.qss");
    QFile file(overridePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The override names a selector the built-in check does not, and the exact comparison below
    // shows that the file replaces the built-in sheet whole rather than adding to it.
    file.write("QLabel#mSpeedTitleLabel { color: red; }\n");
    file.close();
    QCOMPARE(app->findExternalFile(QStringLiteral("GpsGraphModuleStyleSheet.qss")), overridePath);
    QCOMPARE(module.styleSheet(), QStringLiteral("QLabel#mSpeedTitleLabel { color: red; }\n"));

    // After removal the same module returns to the built-in text, so the override is not kept once
    // read.
    QVERIFY(QFile::remove(overridePath));
    QCOMPARE(module.styleSheet(), builtIn);
}

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestGpsGraphModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gpsgraphmodule.moc"
