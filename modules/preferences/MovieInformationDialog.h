#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class VObject;

// Stand-in for the movie information editor: a modal dialog over the listed
// movies that only names how many it holds; it edits nothing.
class MovieInformationDialog : public QDialog
{
    Q_OBJECT

public:
    MovieInformationDialog(bool standalone, QWidget* parent = nullptr);

    void setMovies(const QList<VObject*>& movies);
    // Fills the dialog from the current movie: here its name as the title.
    void showMovieInformation();
    // Restores the dialog's position (user settings "PLAYERDLGINFOVIEW", "POS").
    void readSettings();
    QList<VObject*> movies() const { return mMovies; }

private:
    QLabel* mSummary = nullptr;
    QList<VObject*> mMovies;
};
