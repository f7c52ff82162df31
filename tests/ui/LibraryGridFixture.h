#pragma once

#include "RecordingWindow.h"

#include <VApplication.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VMainView.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectListModel.h>
#include <VObjectListView.h>

#include <QDateTime>
#include <QList>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace GridTest
{
// A main view of a given kind that hosts a grid.
class HostView : public VMainView
{
public:
    explicit HostView(MainViewType_t type, QWidget* parent = nullptr) : VMainView(type, parent) {}
    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    void load(bool) override {}
};

// A grid with the plain object list model.
class PlainGrid : public VObjectListView
{
public:
    PlainGrid(VMainView* view, VObjectList* list) : VObjectListView(view, list)
    {
        setObjectModel(new VObjectListModel(list, this, true));
    }
    using VObjectListView::mousePressEvent;
};

// A recording window that also keeps the objects of the last handleObjects.
class ObjectRecordingWindow : public RecordingWindow
{
    Q_OBJECT

public:
    using RecordingWindow::RecordingWindow;
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation, const QMap<QString, QVariant>* options,
                       const QString& name) override
    {
        lastObjects = objects;
        return RecordingWindow::handleObjects(objects, operation, options, name);
    }
    QList<VObject*> lastObjects;

public slots:
    void onEmptyTrashTriggered() { log()->append(QStringLiteral("onEmptyTrashTriggered")); }
    void openPreviousView() { log()->append(QStringLiteral("openPreviousView")); }
};

// Thirty movies M00..M29 and three events, without movie files:
//  M00..M09 imported today (one time stamp), M10..M19 a month ago, M20..M29
//  two years ago; M01 M04 M12 M21 M28 flagged; M07 M15 M28 in the trash.
class Library
{
public:
    Library()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Today, a little before now, yet never before midnight.
        const qint64 sinceMidnight = QTime(0, 0).msecsTo(now.time());
        today = now.addMSecs(-qMin<qint64>(60000, sinceMidnight));
        const QSet<int> flagged{1, 4, 12, 21, 28};
        const QSet<int> trashed{7, 15, 28};
        // Their details are written as in a library, so that a flag is kept.
        const QString data = dir.filePath(QStringLiteral("Mirrowscape-Data"));
        QDir().mkpath(data);
        for (int i = 0; i < 30; ++i) {
            auto* movie = new VMovie;
            movie->setUid(QStringLiteral("uid-%1").arg(i));
            movie->setPath(dir.filePath(QStringLiteral("M%1.mp4").arg(i, 2, 10, QLatin1Char('0'))), false);
            movie->setMetadataDir(data);
            movie->setName(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')));
            const QDateTime imported = i < 10 ? today : (i < 20 ? now.addMonths(-1) : now.addYears(-2));
            movie->setTimeStamp(imported, kTimestampField_Imported);
            movie->setFlagged(flagged.contains(i), false);
            if (trashed.contains(i))
                movie->setTimeStamp(now, kTimestampField_Deleted);
            movies.append(movie, false);
        }
        for (int i = 0; i < 3; ++i) {
            auto* event = new VEvent;
            event->setUid(QStringLiteral("event-%1").arg(i));
            event->setName(QStringLiteral("E%1").arg(i));
            event->setPath(dir.filePath(QStringLiteral("E%1").arg(i)), false);
            event->setMetadataDir(data);
            events.append(event, false);
        }
    }

    VMovie* movie(int i) const { return qobject_cast<VMovie*>(movies.at(i)); }

    // The numbers of the model's rows, in row order.
    static QList<int> rowNumbers(const VObjectListModel* model)
    {
        QList<int> numbers;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString uid = model->objectAt(row)->uid();
            numbers << uid.mid(uid.lastIndexOf(QLatin1Char('-')) + 1).toInt();
        }
        return numbers;
    }

    QTemporaryDir dir;
    QDateTime today;
    VMovieList movies;
    VEventList events;
};

// A main view of a kind with a plain grid over the library's movies (or
// events for the Events view).
struct Grid
{
    Grid(Library& library, MainViewType_t type)
        : view(type), grid(&view, type == MainViewEvents ? static_cast<VObjectList*>(&library.events)
                                                         : static_cast<VObjectList*>(&library.movies))
    {
        view.resize(800, 600);
        grid.resize(800, 600);
    }
    VObjectListModel* model() { return grid.objectModel(); }

    HostView view;
    PlainGrid grid;
};

// Installs a recording main window for the life of the scope.
class MainWindowScope
{
public:
    MainWindowScope() : mPrevious(mainWidget) { mainWidget = &window; }
    ~MainWindowScope() { mainWidget = mPrevious; }
    ObjectRecordingWindow window;

private:
    QWidget* mPrevious;
};
} // namespace GridTest
