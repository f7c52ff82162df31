// Shows the preferences dialog on each of its pages (General, Extended,
// Privacy, Debug), then the support-information dialog and its wait window,
// with the program's style sheet. Given a folder, saves a picture of each
// there ("prefs-general.png" ... "support.png", "support-wait.png") and
// quits; without one, runs the preferences dialog for a look.
#include <MirrowscapeApplication.h>
#include <PreferencesDialog.h>
#include <SupportInfoDlg.h>
#include <SupportInfoWaitDlg.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VStringUtils.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>

namespace
{
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

void save(QWidget* widget, const QDir& folder, const QString& name)
{
    settle();
    widget->grab().save(folder.filePath(name));
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &application);
    VAppLocalizer::appLocalizer()->init(&application, QStringLiteral("mirrowscape"), QString(), QString());
    application.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss")));
    // The Debug button shows as if Shift and Ctrl were held.
    PreferencesDialog::setModifierSourceForTesting([]() { return Qt::ShiftModifier | Qt::ControlModifier; });

    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        PreferencesDialog dialog(QString(), nullptr);
        dialog.initialize();
        return dialog.exec(QString());
    }
    const QDir folder(args.at(1));
    QDir().mkpath(folder.path());

    for (const char* page : {"general", "extended", "privacy", "debug"}) {
        PreferencesDialog dialog(QLatin1String(page), nullptr);
        dialog.initialize();
        dialog.showPage(QLatin1String(page));
        dialog.show();
        if (QLatin1String(page) == QLatin1String("debug"))
            dialog.findChild<QToolButton*>(QStringLiteral("mDebugButton"))->click();
        save(&dialog, folder, QStringLiteral("prefs-%1.png").arg(QLatin1String(page)));
    }

    SupportInfoDlg support(VAppSettings::applicationValue(QStringLiteral("SystemInfoServerUrl")).toString(),
                          QDir::home().filePath(QStringLiteral("mirrowscape_log.txt")),
                          VAppSettings::applicationValue(QStringLiteral("TravlenPrivacyPolicyUrl")).toString());
    support.show();
    save(&support, folder, QStringLiteral("support.png"));
    SupportInfoWaitDlg wait(&support);
    wait.setWindowTitle(QObject::tr("Send Information"));
    wait.setText(QObject::tr("Collecting information..."));
    wait.show();
    save(&wait, folder, QStringLiteral("support-wait.png"));
    return 0;
}
