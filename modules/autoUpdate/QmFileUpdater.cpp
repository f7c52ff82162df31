#include "QmFileUpdater.h"

QmFileUpdater* QmFileUpdater::createUpdater(QSettings* settings, bool firstStage, QString& appName, QWidget* parent)
{
    Q_UNUSED(firstStage);
    return new QmFileUpdater(settings, &appName, nullptr, nullptr, parent);
}

QString QmFileUpdater::updateName() const
{
    return QStringLiteral("QM File Updater");
}
