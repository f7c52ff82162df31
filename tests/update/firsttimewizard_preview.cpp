// Shows the first-time camera wizard for a camera card on a fake volume, for
// a look under a virtual screen:
//   firsttimewizard_preview [ridi|vyra2] [page 0..1] [quit after ms]

#include <CameraCards.h>
#include <FirstTimeExperienceDialog.h>
#include <MirrowscapeApplication.h>
#include <VAppSettings.h>
#include <VStringUtils.h>
#include <VUiUtils.h>
#include <WizardDialogModule.h>

#include <QPushButton>
#include <QTimer>

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    // Any first argument other than "vyra2", or none, selects the other card.
    const bool vyra = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("vyra2");
    // toInt gives 0 for text that is not a number, so such a page argument shows the first page.
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    // 0 or no argument means no timer is set and the wizard runs until it is closed.
    const int quitAfter = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;

    mwInitCoreResources();
    mwInitCoreUiResources();
    // The wizard module's sheet is appended after the application's, so its rules come later in
    // the combined sheet.
    application.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                              + WizardDialogModule(nullptr, nullptr).styleSheet());

    CameraCards::Volumes volumes;
    Camera* camera = volumes.mountSettings(
        vyra ? CameraCards::kVyra2 : CameraCards::kRidi,
        vyra ? CameraCards::Volumes::templateSettings(CameraCards::kVyra2)
             : CameraCards::Volumes::withLine(CameraCards::Volumes::templateSettings(CameraCards::kRidi), "1RES:",
                                              "P/10"));
    // No camera from the mounted settings ends the run with exit code 1.
    if (!camera)
        return 1;
    FirstTimeExperienceDialog wizard(camera);
    wizard.init();
    // A zero timer fires once the event loop inside startWizard runs, when the wizard's buttons
    // exist; it clicks Next once, so every page above 0 ends on the second page.
    QTimer::singleShot(0, [&] {
        if (page > 0)
            wizard.findChild<QPushButton*>(QStringLiteral("mWizardNextButton"))->click();
    });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &application, &QApplication::quit);
    // A negative result from startWizard gives exit code 1, any other 0.
    return wizard.startWizard() >= 0 ? 0 : 1;
}
