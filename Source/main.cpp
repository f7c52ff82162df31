#include "ApplicationWindow.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VQsLogger.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TRAVLEN"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirrowscape"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MW_VERSION));

    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &application);

    VQsLogger logger;
    logger.init(VAppSettings::applicationValue(QStringLiteral("logFilePath")).toString(), QsLogging::TraceLevel,
                102400, VAppSettings::applicationValue(QStringLiteral("logExcludeFilters")).toString());
    QLOG_INFO() << "Travlen Mirrowscape" << QCoreApplication::applicationVersion() << "starting";

    ApplicationWindow window;
    window.init();
    window.show();
    const int result = application.exec();
    QLOG_INFO() << "Event loop ended with" << result;
    return result;
}
