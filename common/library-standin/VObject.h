#pragma once

#include "ObjectTypes.h"

#include <QImage>
#include <QObject>
#include <QString>

// Stand-in for a library object (a movie or an event): no metadata and no
// picture yet.
class VObject : public QObject
{
    Q_OBJECT

public:
    explicit VObject(QObject* parent = nullptr);

    virtual bool loadMetadata(MetadataType_t type, MetadataLocation_t location, const QString& path);
    virtual QImage frame(bool keep);
};
