#include "VUpdater.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QStandardPaths>

VUpdater::VUpdater(QSettings* settings, QString* title, QString* urlSuffix, QString* language, QWidget* parent)
    : mSettings(settings), mParentWidget(parent)
{
    mTitle = title ? *title : QCoreApplication::translate("VUpdater", "Update", "default update windows title");
    if (urlSuffix)
        mUrlSuffix = *urlSuffix;
    if (language)
        mLanguage = *language;
    QString programDir = QCoreApplication::applicationDirPath();
    VUpdater::setUpdateDataDirectory(&programDir);
}

QString VUpdater::updateName() const
{
    return QStringLiteral("Generic Updater");
}

void VUpdater::setUpdateDataDirectory(QString* path)
{
    mDataDirectory = path ? *path : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void VUpdater::startUpdateAvailableCheck(bool automatic)
{
    Q_UNUSED(automatic);
    QLOG_INFO() << updateName() << ": nothing to check yet.";
    emit updateComplete(false);
}
