#pragma once

#include "VEvent.h"
#include "VObjectList.h"

#include <QPointer>
#include <QStringList>

class VMovieList;

// The global list of the library's events.
class VEventList : public VObjectList
{
    Q_OBJECT

public:
    explicit VEventList(QObject* parent = nullptr);

    ObjectType_t type() const override { return kObjectType_Event; }
    int load(const QString& path, bool clearFirst) override;
    bool dataCleanup(bool reload) override;
    VObject* instantiateObject() const override;

    VEvent* eventByName(const QString& name) const;
    VEvent* todaysImportEvent() const;
    // The name, or the name with "-2" ... "-99", that no event has yet;
    // empty when all are taken. An empty name stands for today's date.
    QString nextAvailableName(const QString& name) const;
    // Null for an empty list of movies.
    // Null when the library cannot keep the new event: nothing changes then,
    // but for an event that let its movies go and could not take them back
    // (its disk filled meanwhile; keptBy then says so). keptBy (when given)
    // gets, for an event the library could not keep, the sentence naming the
    // file or folder that kept it (empty when none of its own did).
    VEvent* createEventFromMovies(const QList<VObject*>& movies, EventOriginType_t origin,
                                  QString* keptBy = nullptr);
    // False when the library cannot keep the merge: the merge stops there, and
    // the target and the events not yet merged stay as they are kept.
    // keptBy (when given) gets the sentence naming the file or folder that
    // kept it (empty when none of the events' own did).
    bool mergeEvents(const QString& targetUid, const QStringList& uids, QString* keptBy = nullptr);
    // Takes the movie out of every event that holds it, each saved. False
    // when one cannot be saved: every event then holds it as before (but one
    // that let it go and could not take it back, as keptBy then says), and
    // keptBy (when given) gets the sentence naming the file that kept it.
    bool removeMovieFromAllEvents(const QString& uid, QString* keptBy = nullptr);

    // The events that let movies go, as they were, until the change that
    // made them do so is kept (takeBack) or finished (finishRelease).
    struct Release
    {
        struct Held
        {
            QPointer<VEvent> event;
            QList<VObject*> members;
            QString frameMovieUid;
        };
        QStringList uids;
        QList<Held> events;
    };
    // Whether every event that holds one of the movies can let it go: its
    // files can be written as the user meets them, and reached. Otherwise
    // false; keptBy (when given) gets the sentence naming the file.
    bool canReleaseMovies(const QList<VObject*>& movies, QString* keptBy = nullptr);
    // Takes the movies out of the events that hold them, each event saved
    // once. False when one cannot be saved: it keeps them, keptBy names the
    // file, and release holds the events that did let them go, for the
    // caller to take back (once it has undone what it wrote itself).
    bool releaseMovies(const QStringList& uids, Release* release, QString* keptBy = nullptr);
    // The events of a release take their movies back. Returns those that
    // could not (their file full or gone since): each stays without them, in
    // memory as on disk, and its latest error tells that state. Empty when
    // every event took its movies back.
    QList<VEvent*> takeBack(const Release& release);
    // What the events that could not take their movies back say, each once.
    static QString notTakenBack(const QList<VEvent*>& events);
    // The events of a release that showed a movie that left get a picture
    // of another member; those left without a member go to the trash.
    void finishRelease(const Release& release);
    QList<VEvent*> eventListToMovie(const QString& uid) const;
    void physicallyRemoveDeletedEvents();

    // The movie list the events' members belong to: the one of the store
    // module that owns this list, unless another was set.
    VMovieList* movieList() const;
    void setMovieList(VMovieList* movies) { mMovieList = movies; }

private:
    QList<VObject*> snapshot() const;

    VMovieList* mMovieList = nullptr;
};
