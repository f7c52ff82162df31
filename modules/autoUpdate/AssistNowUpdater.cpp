#include "AssistNowUpdater.h"

AssistNowUpdater* AssistNowUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    return new AssistNowUpdater(settings, &appName, nullptr, nullptr, parent);
}

QString AssistNowUpdater::updateName() const
{
    return QStringLiteral("Assist Now Updater");
}
