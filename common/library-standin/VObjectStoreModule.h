#pragma once

#include <VModule.h>

#include <QString>
#include <QStringList>

// Stand-in for the module that opens library locations. A location "opens"
// when its folder exists (or, with create set, could be made); nothing is
// loaded from it yet.
class VObjectStoreModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    VObjectStoreModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }

    virtual bool init();
    virtual bool openObjectStore(const QString& path, bool create, bool loadMetadata);
    virtual bool closeObjectStore(const QString& path);
    bool isObjectStoreOpen(const QString& path) const;
    QStringList openObjectStorePaths() const { return mOpenPaths; }

signals:
    void objectStoreOpened(QString path);
    void objectStoreClosed(QString path);
    void storageLocationUnavailable(QString path);

protected:
    // True when the folder exists or, with create set, has been made.
    static bool prepareFolder(const QString& path, bool create);

    QStringList mOpenPaths;
};
