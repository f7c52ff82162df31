#pragma once

#include <QDialog>
#include <QStringList>

// Follows an import from a camera card: says whether every movie was
// imported and offers to keep or delete the originals on the card. Deletes
// itself (deferred) once closed.
class ImportCompleteWindow : public QDialog
{
    Q_OBJECT

public:
    ImportCompleteWindow(QWidget* parent, const QStringList& importedPaths, bool allImported);

public slots:
    void onKeepOriginalClicked();
    void onDeleteOriginalClicked();

signals:
    // The paths the deletion handled, also those whose files could not be
    // removed (the user has been told).
    void deleteOriginals(QStringList outDeletedPaths);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList mPaths;
};
