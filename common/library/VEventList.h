#pragma once

#include "VEvent.h"
#include "VObjectList.h"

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
    // Null when the library cannot keep the new event: nothing changes then.
    // keptBy (when given) gets, for an event the library could not keep,
    // the sentence naming the file or folder that kept it (empty when none
    // of its own did).
    VEvent* createEventFromMovies(const QList<VObject*>& movies, EventOriginType_t origin,
                                  QString* keptBy = nullptr);
    // False when the library cannot keep the merge: the merge stops there, and
    // the target and the events not yet merged stay as they are kept.
    // keptBy (when given) gets the sentence naming the file or folder that
    // kept it (empty when none of the events' own did).
    bool mergeEvents(const QString& targetUid, const QStringList& uids, QString* keptBy = nullptr);
    void removeMovieFromAllEvents(const QString& uid);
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
