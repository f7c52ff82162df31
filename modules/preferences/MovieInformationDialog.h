#pragma once

#include "InformationDialog.h"

#include <VLibraryTypes.h>

#include <QList>
#include <QPointer>

class HashHighlighterEx;
class QCompleter;
class VMovie;
class VObject;

// Edits the information of library movies: the title, a description with
// hashtags (the movie's tags come from them), the location as text and as a
// place on the map, and the thumbnail. Pages through its list with Previous
// and Next, which save the movie left, as OK does; Cancel and Escape save
// nothing.
//
// Calling order: construct, setMovies, optionally showMovieInformation and
// readSettings, then exec(): 1 after OK, else 0.
class MovieInformationDialog : public InformationDialog
{
    Q_OBJECT

public:
    // The group and key of the editor's last position in the user settings.
    static const char* const kPositionGroup; // "PLAYERDLGINFOVIEW"
    static const char* const kPositionKey;   // "POS"
    // The hashtag pattern the description's highlighter colours.
    static const char* const kHashTagPattern;

    // The flag has no effect.
    MovieInformationDialog(bool flag, QWidget* parent = nullptr);
    ~MovieInformationDialog() override;

    // The list paged through (at least one movie); shows the first.
    void setMovies(QList<VObject*> objects);
    // Fills the editor from the object at the current index.
    void showMovieInformation();
    // Places the editor at its stored position, else beside the main window.
    void readSettings();
    void writeSettings();
    // Writes the fields into the current movie and saves it; a changed
    // location is looked up on the map first (the editor busy meanwhile),
    // and a Cancel during that wait saves nothing.
    void saveMovieInfo();

    QList<VObject*> movies() const { return mObjects; }
    VMovie* currentMovie() const;
    QCompleter* completer() const { return mCompleter; }

public slots:
    void onDoneClicked() override;
    void onNextClicked() override;
    void onPreviousClicked() override;
    void onMapInitialized() override;
    void onFieldEditingFinished(QWidget* fieldWidget);
    void onMovieUpdated(VObject* object, ObjectListUpdateType_t updateType);
    void onMapUpdated(QString address, qreal latitude, qreal longitude) override;

private:
    void setupDescriptionEditor();
    void setMovieName();
    // The description shown for a movie: its text with hashtags, or one made
    // of its older description and tags.
    static QString descriptionText(const VMovie* movie);
    // Waits for the map's answer to the look-up of the location being saved,
    // at most the application's bound.
    void waitForMap();
    // Writes the picture chosen for the movie, if any; false when it could
    // not be written (the movie's latest error says why).
    bool saveThumbnail(VMovie* movie);
    // Saves the shown movie before OK, Previous or Next; false when they must
    // stop (a save is still waiting, the user cancelled it, or the editor
    // went away meanwhile).
    bool leaveShownMovie();
    void moveBy(int step);

    QPointer<VMovie> mCurrentMovie;
    QList<VObject*> mObjects;
    bool mWaitingForMap = false;
    QString mLastLocation;
    HashHighlighterEx* mHashHighlighter = nullptr;
    QCompleter* mCompleter = nullptr;
};
