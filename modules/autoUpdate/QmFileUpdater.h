#pragma once

#include "VUpdater.h"

#include <QStringList>

class QuaZip;

// Keeps the user's translation files current. The description stage (made
// at start-up, queued last) fetches the description of the newest
// translation set for this build; when it is newer than the installed one,
// it queues an archive stage directly behind itself, which fetches the zip
// archive and unpacks it into the user's translations folder. Neither stage
// shows anything; the localizer reads the files at the next start.
//
// The archive is unpacked into a staging folder first: the translations
// folder is replaced only when every entry was written, so a failed update
// leaves the installed translations as they were.
class QmFileUpdater : public VUpdater
{
    Q_OBJECT

public:
    // State store, stage (true: description, false: archive), title, parent.
    QmFileUpdater(QSettings* settings, bool descriptionStage, QString* title, QWidget* parent);
    ~QmFileUpdater() override;

    static QmFileUpdater* createUpdater(QSettings* settings, bool descriptionStage, QString& title, QWidget* parent);
    // The description stage made by createUpdater, if any.
    static QmFileUpdater* getUpdater() { return gQmFileUpdater; }
    // The user's translations folder, created when missing.
    static QString getDownloadedQmFilesPath();
    // The server folder of the translation files ("/mirrowscape/locUpdates/",
    // or "/mirrowscape/locUpdatesTest/" with "UseTestQmFilesUpdateUrl").
    static QString serverFolderUrl();

    QString updateName() const override;
    void notifyUserAndStartUpdateInstall() override {}
    void startUpdateDownload() override {}
    void startUpdateInstall() override;

    bool isDescriptionStage() const { return mDescriptionStage; }
    QString baseName() const { return mBaseName; }
    QString archiveName() const { return mArchiveName; }
    void setArchiveName(const QString& name);

    // Unpacks every entry of the zip archive below target; returns the
    // written files' full paths in archive order, or an empty list (with
    // every file it wrote removed again) when an entry cannot be written or
    // its name is absolute or leads out of target, and when the archive
    // holds more than 1000 entries or unpacks to more than 64 MiB.
    static QStringList extractDir(const QString& archivePath, const QString& target);
    // The entry names of the archive in order; empty when it cannot be read.
    // It stops one entry past the bound of extractDir.
    static QStringList getFileList(const QString& archivePath);
    // Writes the named entry of the open archive to target; with a budget,
    // the bytes written come off it and an entry that would take it below
    // zero is not written.
    static bool extractFile(QuaZip* zip, const QString& name, const QString& target, qint64* budget = nullptr);
    // Removes the files in order, stopping at the first that cannot be removed.
    static bool removeFile(const QStringList& paths);
    // Unpacks the archive into a staging folder beside translationsFolder
    // and, when every entry was written, replaces its content (hidden
    // entries kept) with the unpacked files; their paths in the folder, or
    // an empty list with the folder unchanged.
    static QStringList installArchive(const QString& archivePath, const QString& translationsFolder);

public slots:
    void updateFilesDownloadComplete(bool error) override;

private:
    void installDescription();
    void installArchive();

    quint32 mLastUpdateTime = 0;
    bool mDescriptionStage;
    QString mBaseName;
    QString mArchiveName;

    static QmFileUpdater* gQmFileUpdater;
};
