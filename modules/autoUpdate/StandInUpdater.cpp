/*
 * Ends each automatic or user check at once, without any request.
 */
#include "StandInUpdater.h"

#include <QsLog.h>

void StandInUpdater::startUpdateAvailableCheck(bool automatic)
{
    Q_UNUSED(automatic);
    QLOG_INFO() << updateName() << ": nothing to check yet.";
    emit updateComplete(false);
}
