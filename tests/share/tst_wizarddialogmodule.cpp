// The wizard dialog's module: its type and its style sheet, an external
// file when the application finds one, else the built-in sheet.

#include <MwContrast.h>
#include <MwTestSupport.h>
#include <VWizardDialog.h>
#include <VApplication.h>
#include <VStringUtils.h>
#include <WizardDialogModule.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>

// Qt Test runs these private slots in declaration order, each on its own objects except the
// application and its global style sheet; qExec in main drives it.
class TestWizardDialogModule : public QObject
{
    Q_OBJECT

private slots:
    void typeIsItsOwn()
    {
        // The module is built with two null pointers, and its type is checked both as readable
        // text and as the very constant the class publishes.
        WizardDialogModule module(nullptr, nullptr);
        QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("WizardDialogModule"));
        QCOMPARE(module.type(), WizardDialogModule::kModuleType);
    }

    void styleSheetFromOverrideElseBuiltIn()
    {
        WizardDialogModule module(nullptr, nullptr);
        // This is read before any override file is written, so the comparison with the resource
        // assumes none is left in the data folder from an earlier run.
        const QString builtIn = module.styleSheet();
        QCOMPARE(builtIn, VStringUtils::readStringFromFile(QStringLiteral(":/module_wizarddialog/wizardDialog.qss")));
        QVERIFY(builtIn.contains(QStringLiteral("QFrame#mWizardDlgBottomFrame")));
        QVERIFY(builtIn.contains(QStringLiteral("color: #d0de00")));
        QVERIFY(builtIn.contains(QStringLiteral("button_sm_cancel_hover.png")));

        // The writable app-data folder follows the organisation and application names given to the
        // application in main; mkpath also succeeds when the folder already exists.
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(dataDir));
        const QString overridePath = dataDir + QStringLiteral("/WizardDialogModuleStyleSheet.qss");
        QFile file(overridePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QPushButton#mWizardNextButton { color: red; }\n");
        file.close();
        // The application must resolve the bare file name to the app-data copy before the module's
        // answer means anything.
        QCOMPARE(app->findExternalFile(QStringLiteral("WizardDialogModuleStyleSheet.qss")), overridePath);
        // The same module object now returns the file's text, so styleSheet() reads anew on each
        // call rather than keeping its first result.
        QCOMPARE(module.styleSheet(), QStringLiteral("QPushButton#mWizardNextButton { color: red; }\n"));

        // Removing the file both restores the built-in answer and keeps later runs from starting
        // with an override.
        QVERIFY(QFile::remove(overridePath));
        QCOMPARE(module.styleSheet(), builtIn);
    }

    // With the sheet, the button band reaches the dialog's bottom edge (no
    // light strip below it) and Next and Finish wear the face and text colour
    // of Exit.
    void buttonRowLooksAsOne()
    {
        // The sheet is set application-wide before the dialog exists, so its widgets are polished
        // with it.
        qApp->setStyleSheet(WizardDialogModule(nullptr, nullptr).styleSheet());
        VWizardDialog wizard(SubViewFirstTimeExperienceWizard);
        wizard.setWizardWindowSize(698, 520);
        wizard.setUseExitButton();
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("mWizardNextButton"));
        auto* finish = wizard.findChild<QPushButton*>(QStringLiteral("mWizardOkButton"));
        auto* exit = wizard.findChild<QPushButton*>(QStringLiteral("mWizardExitButton"));
        QVERIFY(next && finish && exit);
        // Next and Finish are forced visible so all three buttons are painted, and processEvents
        // lets layout and painting settle before the grab.
        next->show();
        finish->show();
        QCoreApplication::processEvents();
        const QImage picture = wizard.grab().toImage();
        MwTest::saveLook(&wizard, QStringLiteral("wizard-button-row"));
        // The global sheet is cleared before any check, since a failing QVERIFY returns early and
        // would leave it set for later slots.
        qApp->setStyleSheet(QString());
        // Every 50th pixel of the bottom row must be dark: at 698 wide that is x = 0, 50 … 650,
        // fourteen samples below lightness 60.
        for (int x = 0; x < picture.width(); x += 50)
            QVERIFY2(picture.pixelColor(x, picture.height() - 1).lightness() < 60,
                     qPrintable(picture.pixelColor(x, picture.height() - 1).name()));
        // Samples 4 px in from the button's left edge at mid-height, mapped into the dialog's
        // picture coordinates.
        const auto face = [&picture, &wizard](QPushButton* button) {
            const QPoint inside = button->mapTo(&wizard, QPoint(4, button->height() / 2));
            return picture.pixelColor(inside);
        };
        // The same dark face (a plain button would be light grey).
        for (QPushButton* button : {next, finish}) {
            QVERIFY2(qAbs(face(button).lightness() - face(exit).lightness()) <= 24,
                     qPrintable(face(button).name() + QLatin1Char(' ') + face(exit).name()));
        }
        QCOMPARE(next->palette().color(QPalette::ButtonText), exit->palette().color(QPalette::ButtonText));
    }

    // Every picture the built-in sheet names is in the resources.
    void styleSheetPicturesExist()
    {
        const QString sheet = WizardDialogModule(nullptr, nullptr).styleSheet();
        QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        int found = 0;
        // found is incremented only after each match's body, so it ends equal to the number of
        // url(...) entries.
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
