// The wizard dialog's module: its type and its style sheet, an external
// file when the application finds one, else the built-in sheet.

#include <MwTestSupport.h>
#include <VApplication.h>
#include <VStringUtils.h>
#include <WizardDialogModule.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

class TestWizardDialogModule : public QObject
{
    Q_OBJECT

private slots:
    void typeIsItsOwn()
    {
        WizardDialogModule module(nullptr, nullptr);
        QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("WizardDialogModule"));
        QCOMPARE(module.type(), WizardDialogModule::kModuleType);
    }

    void styleSheetFromOverrideElseBuiltIn()
    {
        WizardDialogModule module(nullptr, nullptr);
        const QString builtIn = module.styleSheet();
        QCOMPARE(builtIn, VStringUtils::readStringFromFile(QStringLiteral(":/module_wizarddialog/wizardDialog.qss")));
        QVERIFY(builtIn.contains(QStringLiteral("QFrame#mWizardDlgBottomFrame")));
        QVERIFY(builtIn.contains(QStringLiteral("color: #d0de00")));
        QVERIFY(builtIn.contains(QStringLiteral("button_sm_cancel_hover.png")));

        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(dataDir));
        const QString overridePath = dataDir + QStringLiteral("/WizardDialogModuleStyleSheet.qss");
        QFile file(overridePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QPushButton#mWizardNextButton { color: red; }\n");
        file.close();
        QCOMPARE(app->findExternalFile(QStringLiteral("WizardDialogModuleStyleSheet.qss")), overridePath);
        QCOMPARE(module.styleSheet(), QStringLiteral("QPushButton#mWizardNextButton { color: red; }\n"));

        QVERIFY(QFile::remove(overridePath));
        QCOMPARE(module.styleSheet(), builtIn);
    }

    // Every picture the built-in sheet names is in the resources.
    void styleSheetPicturesExist()
    {
        const QString sheet = WizardDialogModule(nullptr, nullptr).styleSheet();
        QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        int found = 0;
        for (auto it = url.globalMatch(sheet); it.hasNext(); ++found) {
            const QString path = it.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        QVERIFY(found >= 4);
    }
};

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestWizardDialogModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_wizarddialogmodule.moc"
