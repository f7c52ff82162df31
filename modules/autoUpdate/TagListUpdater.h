#pragma once

#include "VUpdater.h"

// Stand-in for the hashtag list updater: created and queued like the real one, its
// check ends at once.
class TagListUpdater : public VUpdater
{
    Q_OBJECT

public:
    static TagListUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);

    QString updateName() const override;

private:
    using VUpdater::VUpdater;
};
