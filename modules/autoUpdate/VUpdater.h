#pragma once

#include <QObject>
#include <QString>

class QSettings;
class QWidget;

// Stand-in for the updater base: it keeps what it is created with and its
// check ends at once without looking for anything.
class VUpdater : public QObject
{
    Q_OBJECT

public:
    VUpdater(QSettings* settings, QString* title, QString* urlSuffix, QString* language, QWidget* parent);

    virtual QString updateName() const;
    virtual void setUpdateDataDirectory(QString* path);
    virtual void startUpdateAvailableCheck(bool automatic);

    QSettings* settings() const { return mSettings; }
    QString title() const { return mTitle; }
    QString urlSuffix() const { return mUrlSuffix; }
    QString language() const { return mLanguage; }
    QString dataDirectory() const { return mDataDirectory; }

    // The queue starts only updaters with this flag set.
    bool mEnabled = false;

signals:
    void restartAppForUpdate();
    void updateCheckComplete(bool cancelQueue, bool nextUpdaterCanBegin);
    void updateDownloadComplete(bool cancelQueue, bool nextUpdaterCanBegin);
    void updateComplete(bool cancelQueue);

protected:
    QSettings* mSettings;
    QWidget* mParentWidget;
    QString mTitle;
    QString mUrlSuffix;
    QString mLanguage;
    QString mDataDirectory;
};
