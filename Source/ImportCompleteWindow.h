#pragma once

#include "DeviceMovie.h"

#include <QDialog>
#include <QList>
#include <QStringList>

// Follows an import from a camera card: says whether every movie was
// imported, names the files that were not, with the reason, and offers to
// keep or delete the originals of the imported movies on the card. Only
// originals still as they were imported are deleted: another card put in at
// the same path keeps its movies, and the user is told. Deletes itself
// (deferred) once closed.
class ImportCompleteWindow : public QDialog
{
    Q_OBJECT

public:
    // importedOriginals: the files on the card as they were imported.
    // failures: one line for each file that was not imported, with the reason.
    // notes: one line for each imported movie that cannot be shown whole
    // (its GPS track is not read), with the reason.
    ImportCompleteWindow(QWidget* parent, const QList<DeviceMovieFile>& importedOriginals, bool allImported,
                         const QStringList& failures = QStringList(), const QStringList& notes = QStringList());

public slots:
    void onKeepOriginalClicked();
    void onDeleteOriginalClicked();

signals:
    // The paths the deletion handled, also those whose files could not be
    // removed (the user has been told); none of a camera that is no longer
    // connected, nor of movies that are not the ones imported.
    void deleteOriginals(QStringList outDeletedPaths);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<DeviceMovieFile> mOriginals;
};
