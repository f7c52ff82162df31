#pragma once

#include <QObject>
#include <QString>

// Translated texts shared by many windows, translated once when the single
// instance is first used (after the language has been chosen).
class UiStrings : public QObject
{
    Q_OBJECT

public:
    static UiStrings* getUiStrings();

    // The application's display name: the title of windows and message boxes.
    QString appName;
    QString chooseMovieFiles;
    QString flagSelectedMovies;
    QString unflagSelectedMovies;

private:
    explicit UiStrings(QObject* parent);
};

// Shared messages by number.
class TravlenUiStrings
{
public:
    enum StringId_t
    {
        QuitWithUploadsPending = 0,
        MovieAlreadyInUploadList = 1,
        GpsExportSucceeded = 2,
        GpsExportFailed = 3,
        ServerConnectionFailed = 4
    };

    // The translated message, empty for an unknown id. The argument is unused.
    static QString string(int id, const QString& argument = QString());
};
