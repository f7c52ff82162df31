#include "TagListUpdater.h"

TagListUpdater* TagListUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    return new TagListUpdater(settings, &appName, nullptr, nullptr, parent);
}

QString TagListUpdater::updateName() const
{
    return QStringLiteral("Tag List Updater");
}
