#pragma once

#include "ObjectTypes.h"

#include <QList>
#include <QObject>

class VObject;

// Stand-in for a global list of library objects: always empty.
class VObjectList : public QObject
{
    Q_OBJECT

public:
    explicit VObjectList(QObject* parent = nullptr);

    QList<VObject*> objects() const { return mObjects; }

signals:
    void updated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

private:
    QList<VObject*> mObjects;
};
