#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The facts of the system report, grouped in sections, and their two written
// forms. gather() reads only files and system calls of this process.
class VSystemReport
{
public:
    struct Section
    {
        QString name;
        QList<QPair<QString, QString>> items;
    };

    static VSystemReport gather();

    QByteArray toXml() const;
    QByteArray toText() const;

    QList<Section> sections;
};
