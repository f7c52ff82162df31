#pragma once

#include <QObject>
#include <QString>

// Stand-in for one task of an auto session: its type and caption only.
class AutoSessionTask : public QObject
{
    Q_OBJECT

public:
    AutoSessionTask(const QString& type, const QString& caption, QObject* parent);

    QString type() const { return mType; }
    QString caption() const { return mCaption; }

private:
    QString mType;
    QString mCaption;
};
