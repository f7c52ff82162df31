#include "VEventList.h"

#include <QDate>
#include <QDir>

#include <QsLog.h>

#include <algorithm>

#include <VAppLocalizer.h>

#include "VFileUtils.h"
#include "VMovie.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"
#include "VObjectStoreModule.h"
#include "VObjectStore.h"

VEventList::VEventList(QObject* parent) : VObjectList(parent) {}

VMovieList* VEventList::movieList() const
{
    if (mMovieList)
        return mMovieList;
    if (auto* module = qobject_cast<VObjectStoreModule*>(parent()))
        return module->movies();
    return nullptr;
}

QList<VObject*> VEventList::snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return objects();
}

VObject* VEventList::instantiateObject() const
{
    return new VEvent();
}

int VEventList::load(const QString& path, bool clearFirst)
{
    VEvent probe;
    probe.setMetadataDir(QDir(path).absoluteFilePath(VObjectStore::dataFolderName()));
    VObjectMetadata* xmp = probe.metadata(kMetadataType_Xmp, true, true);
    const QString folder = xmp ? xmp->dirPath(kMetadataPathType_Resource) : QString();
    if (folder.isEmpty())
        return 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QStringList() << QStringLiteral("*.xmp"), QDir::Files, QDir::NoSort);
    return loadFromFileInfoList(entries, clearFirst, false, nullptr);
}

VEvent* VEventList::eventByName(const QString& name) const
{
    for (VObject* object : objects()) {
        auto* event = static_cast<VEvent*>(object);
        if (event->name().compare(name, Qt::CaseInsensitive) == 0)
            return event;
    }
    return nullptr;
}

VEvent* VEventList::todaysImportEvent() const
{
    const QDate today = QDate::currentDate();
    for (VObject* object : objects()) {
        auto* event = static_cast<VEvent*>(object);
        if (event->originType() == kEventOrigin_Import && event->createdOn().date() == today)
            return event;
    }
    return nullptr;
}

QString VEventList::nextAvailableName(const QString& name) const
{
    QString base = name;
    if (base.isEmpty())
        base = QDate::currentDate().toString(VAppLocalizer::dateFormat(QLocale::ShortFormat));
    if (!eventByName(base))
        return base;
    for (int number = 2; number <= 99; ++number) {
        const QString candidate = QStringLiteral("%1-%2").arg(base).arg(number);
        if (!eventByName(candidate))
            return candidate;
    }
    return QString();
}

VEvent* VEventList::createEventFromMovies(const QList<VObject*>& movies, EventOriginType_t origin, QString* keptBy)
{
    if (keptBy)
        keptBy->clear();
    if (movies.isEmpty() || !movies.first())
        return nullptr;
    // The events the movies leave are written too: one that cannot be keeps
    // the new event from being made (else a movie would stay in it on disk,
    // and be in two events after a restart).
    if (!canReleaseMovies(movies, keptBy))
        return nullptr;
    auto* event = new VEvent(this);
    event->setStoragePath(movies.first()->storagePath());
    event->setMetadataDir(movies.first()->metadataDir());
    event->setOriginType(origin);
    event->setCreatedOn(QDateTime::currentDateTime());
    event->setName(nextAvailableName(QString()));
    for (VObject* object : movies) {
        if (auto* movie = qobject_cast<VMovie*>(object))
            event->addMovie(movie, false);
    }
    // An event the library cannot keep is not made, and the movies stay in
    // the events they are kept in.
    if (!event->save()) {
        if (keptBy && !event->fileThatKeptChange().isEmpty())
            *keptBy = event->latestError();
        // Nor is anything of it left: the picture taken from a movie goes.
        if (!event->deleteAllObjectFiles()) {
            QLOG_WARN() << "VEventList::createEventFromMovies(): the files of an event not kept stay:"
                        << event->filesToDelete();
        }
        delete event;
        return nullptr;
    }
    // The events that held the movies let them go; one that cannot be
    // written after all (a full disk) keeps them, and the new event goes.
    QStringList uids;
    for (VObject* member : event->movies())
        uids << member->uid();
    Release release;
    if (!releaseMovies(uids, &release, keptBy)) {
        // The new event goes first: on a full disk its files make room for
        // the events that let their movies go to list them again.
        if (!event->deleteAllObjectFiles()) {
            QLOG_WARN() << "VEventList::createEventFromMovies(): the files of an event not kept stay:"
                        << event->filesToDelete();
        }
        delete event;
        const QList<VEvent*> notBack = takeBack(release);
        if (keptBy && !notBack.isEmpty())
            *keptBy = notTakenBack(notBack);
        return nullptr;
    }
    append(event, true);
    finishRelease(release);
    return event;
}

bool VEventList::mergeEvents(const QString& targetUid, const QStringList& uids, QString* keptBy)
{
    if (keptBy)
        keptBy->clear();
    auto* target = qobject_cast<VEvent*>(objectByUid(targetUid));
    if (!target)
        return true;
    // A target kept in a library folder that is away is not written: nothing
    // is made where the folder was, and its movies stay where they are.
    if (!target->filesReachable()) {
        QLOG_ERROR() << "VEventList::mergeEvents(): the event" << target->name() << "cannot be reached.";
        return false;
    }
    bool kept = true;
    for (const QString& uid : uids) {
        // The target itself is never merged into itself (nor removed).
        if (uid == targetUid)
            continue;
        auto* merged = qobject_cast<VEvent*>(objectByUid(uid));
        if (!merged)
            break;
        // The merged event goes for good: one whose files cannot all be
        // deleted (or reached) would keep its movies beside the target's.
        if (!merged->canDeleteAllObjectFiles()) {
            QLOG_ERROR() << "VEventList::mergeEvents(): the event" << merged->name() << "cannot be deleted:"
                         << merged->latestError();
            if (keptBy && !merged->fileThatKeptChange().isEmpty())
                *keptBy = merged->latestError();
            kept = false;
            break;
        }
        const QList<VObject*> members = target->movies();
        const QString frameMovieUid = target->frameMovieUid();
        for (VObject* member : merged->movies()) {
            if (auto* movie = qobject_cast<VMovie*>(member))
                target->addMovie(movie, false);
        }
        if (!target->save()) {
            if (keptBy && !target->fileThatKeptChange().isEmpty())
                *keptBy = target->latestError();
            // The library cannot keep the merge: both events stay as kept.
            target->movies() = members;
            target->setFrameMovieUid(frameMovieUid);
            kept = false;
            break;
        }
        if (!markObjectDeleted(merged, true, false)) {
            // Its files stayed after all (changed since they were judged):
            // the target is put back, so the movies stay in one event.
            QLOG_ERROR() << "VEventList::mergeEvents(): the merged event" << merged->name() << "stays:"
                         << merged->latestError();
            if (keptBy && !merged->fileThatKeptChange().isEmpty())
                *keptBy = merged->latestError();
            if (!target->takeMoviesBack(members, frameMovieUid)) {
                // The target's side-car lists the merged movies, and the
                // merged event stays: both hold them, as a restart finds.
                QLOG_ERROR() << "VEventList::mergeEvents(): the target" << target->name() << "was not put back:"
                             << target->latestError();
                if (keptBy) {
                    *keptBy = tr("The event \"%1\" holds the movies of \"%2\" too: neither could be changed back.")
                                  .arg(target->name(), merged->name());
                    const QString why = merged->latestError();
                    if (!why.isEmpty())
                        *keptBy += QLatin1Char(' ') + why;
                }
            }
            kept = false;
            break;
        }
    }
    fireUpdatedSignal(kObjectListUpdate_Contents);
    return kept;
}

bool VEventList::removeMovieFromAllEvents(const QString& uid, QString* keptBy)
{
    Release release;
    if (!releaseMovies(QStringList{uid}, &release, keptBy)) {
        const QList<VEvent*> notBack = takeBack(release);
        if (keptBy && !notBack.isEmpty())
            *keptBy = notTakenBack(notBack);
        return false;
    }
    finishRelease(release);
    return true;
}

bool VEventList::canReleaseMovies(const QList<VObject*>& movies, QString* keptBy)
{
    if (keptBy)
        keptBy->clear();
    for (VObject* object : snapshot()) {
        auto* holder = static_cast<VEvent*>(object);
        const bool holds = std::any_of(movies.cbegin(), movies.cend(), [holder](const VObject* movie) {
            return qobject_cast<const VMovie*>(movie) && holder->containsMovie(movie->uid());
        });
        if (!holds)
            continue;
        const auto writes = VObject::fileChanges(holder->filesWrittenBySideCarSave(kMetadataType_NotSet, QString()),
                                                 VFileUtils::FileReplaced);
        if (!holder->canChangeFiles(writes)) {
            QLOG_ERROR() << "VEventList::canReleaseMovies(): the event" << holder->name()
                         << "that holds the movies cannot be written:" << holder->latestError();
            if (keptBy && !holder->fileThatKeptChange().isEmpty())
                *keptBy = holder->latestError();
            return false;
        }
        // One kept in a library folder that is away (a drive unplugged)
        // cannot be written either: it would still hold the movies once its
        // folder is back.
        if (!holder->filesReachable()) {
            QLOG_ERROR() << "VEventList::canReleaseMovies(): the event" << holder->name()
                         << "that holds the movies cannot be reached.";
            return false;
        }
    }
    return true;
}

bool VEventList::releaseMovies(const QStringList& uids, Release* release, QString* keptBy)
{
    if (keptBy)
        keptBy->clear();
    release->uids = uids;
    release->events.clear();
    for (VObject* object : snapshot()) {
        auto* event = static_cast<VEvent*>(object);
        const bool holds =
            std::any_of(uids.cbegin(), uids.cend(), [event](const QString& uid) { return event->containsMovie(uid); });
        if (!holds)
            continue;
        const Release::Held before{event, event->movies(), event->frameMovieUid()};
        if (!event->removeMovies(uids)) {
            QLOG_ERROR() << "VEventList::releaseMovies(): the event" << event->name()
                         << "keeps its movies: it cannot be written:" << event->latestError();
            if (keptBy && !event->fileThatKeptChange().isEmpty())
                *keptBy = event->latestError();
            return false;
        }
        release->events << before;
    }
    return true;
}

QList<VEvent*> VEventList::takeBack(const Release& release)
{
    QList<VEvent*> notBack;
    for (const Release::Held& held : release.events) {
        if (!held.event || held.event->takeMoviesBack(held.members, held.frameMovieUid))
            continue;
        QLOG_ERROR() << "VEventList::takeBack(): the event" << held.event->name()
                     << "could not take its movies back:" << held.event->latestError();
        notBack << held.event;
    }
    if (notBack.isEmpty())
        return notBack;
    // Those left without their movies are finished as far as their disk
    // lets them: a picture from a member still there, the trash once empty.
    Release left;
    left.uids = release.uids;
    for (const Release::Held& held : release.events) {
        if (held.event && notBack.contains(held.event.data()))
            left.events << held;
    }
    finishRelease(left);
    fireUpdatedSignal(kObjectListUpdate_Contents);
    return notBack;
}

QString VEventList::notTakenBack(const QList<VEvent*>& events)
{
    QStringList told;
    for (const VEvent* event : events) {
        if (event && !told.contains(event->latestError()))
            told << event->latestError();
    }
    return told.join(QLatin1Char(' '));
}

void VEventList::finishRelease(const Release& release)
{
    QList<VEvent*> emptied;
    for (const Release::Held& held : release.events) {
        if (!held.event)
            continue;
        if (release.uids.contains(held.frameMovieUid))
            held.event->renewFrame();
        if (!held.event->isDeleted() && held.event->moviesCount(false) == 0)
            emptied << held.event;
    }
    for (VEvent* event : emptied) {
        // One whose side-car cannot be written stays among the events, as
        // a restart finds it.
        if (!markObjectDeleted(event, false, true)) {
            QLOG_WARN() << "VEventList::finishRelease(): the event" << event->name()
                        << "left without movies stays among the events:" << event->latestError();
        }
    }
    if (!emptied.isEmpty())
        fireUpdatedSignal(kObjectListUpdate_Contents);
}

QList<VEvent*> VEventList::eventListToMovie(const QString& uid) const
{
    QList<VEvent*> found;
    for (VObject* object : objects()) {
        auto* event = static_cast<VEvent*>(object);
        if (!event->isDeleted() && event->containsMovie(uid))
            found << event;
    }
    return found;
}

void VEventList::physicallyRemoveDeletedEvents()
{
    for (VObject* object : snapshot()) {
        if (object->isDeleted())
            markObjectDeleted(object, true, false);
    }
}

bool VEventList::dataCleanup(bool)
{
    QList<VEvent*> empty;
    for (VObject* object : snapshot()) {
        auto* event = static_cast<VEvent*>(object);
        event->updateDeletedStateByMovies(false);
        if (event->moviesCount(true) == 0)
            empty << event;
    }
    for (VEvent* event : empty)
        markObjectDeleted(event, true, false);
    if (!empty.isEmpty())
        fireUpdatedSignal(kObjectListUpdate_Contents);
    return true;
}
