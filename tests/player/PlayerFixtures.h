#pragma once

#include <MapTestSupport.h>
#include <MediaFixtures.h>

#include <MoviePlayerView.h>
#include <VApplication.h>
#include <VApplicationWindow.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

// The library movies of the player tests, made with the ffmpeg program and
// the box layer's editor, and a main window that records what it is asked.
namespace PlayerTest
{
const QDateTime kStart(QDate(2012, 6, 1), QTime(10, 0, 0), Qt::UTC);
// Media times of the fixes of the GPS movie, in milliseconds: one a second,
// except one at 12.9 s between 12 and 14.
inline QVector<int> fixTimes()
{
    QVector<int> times;
    for (int s = 0; s <= 12; ++s)
        times << s * 1000;
    times << 12900;
    for (int s = 14; s <= 31; ++s)
        times << s * 1000;
    return times;
}

// Northwards at about 11 m/s (21.6 knots), as the sentences say.
inline double fixLatitude(int i)
{
    return 47.60 + 0.0001 * i;
}

inline double fixLongitude(int)
{
    return -122.33;
}

// A main window that records the calls it receives; a trash is answered
// with trashAnswer.
class RecordingWindow : public VApplicationWindow
{
    Q_OBJECT

public:
    void openMainView(MainViewType_t type, VObject*, VMainView*) override
    {
        log << QStringLiteral("openMainView %1").arg(int(type));
    }
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation, const QMap<QString, QVariant>*,
                       const QString&) override
    {
        log << QStringLiteral("handleObjects %1 %2").arg(int(operation)).arg(objects.size());
        return operation == HandleObjectTrash ? trashAnswer : true;
    }
    void onObjectSelectionChanged(ObjectType_t, int, int, int) override {}
    void onOpenedMainView(MainViewType_t) override {}

    QStringList log;
    bool trashAnswer = true;

public slots:
    void openPreviousView() { log << QStringLiteral("openPreviousView"); }
    void setSplitterLeftPaneVisible(bool) {}
};

// The fixture movies, made once per test program in a private folder: each
// library movie gets a file of its own (a copy), so that side-cars do not mix.
class Library
{
public:
    bool make()
    {
        if (!dir.isValid() || !MediaFixtures::ffmpegAvailable())
            return false;
        // 32 s at 10 frames a second, 64 x 48, with a frame counter.
        mPlain = dir.filePath(QStringLiteral("plain.mp4"));
        if (!MediaFixtures::makeVideo(mPlain, 320))
            return false;
        mGps = dir.filePath(QStringLiteral("gps.mp4"));
        if (!QFile::copy(mPlain, mGps))
            return false;
        QVector<MediaFixtures::Sample> samples;
        const QVector<int> times = fixTimes();
        for (int i = 0; i < times.size(); ++i) {
            const int next = i + 1 < times.size() ? times.at(i + 1) : times.at(i) + 1000;
            const QByteArray text = MediaFixtures::rmc(kStart.addMSecs(times.at(i)), fixLatitude(i), fixLongitude(i), 21.6) + "\n";
            samples.append({text, quint32(next - times.at(i))});
        }
        return MediaFixtures::addTextTrack(mGps, samples, 1000);
    }

    // A library movie over a copy of the GPS movie or of the plain one, in a
    // folder of its own.
    VMovie* movie(QObject* owner, bool withTrack, const QString& name)
    {
        return movieFrom(owner, withTrack ? mGps : mPlain, name);
    }

    // A library movie over a copy of the given movie file, in a folder of
    // its own.
    VMovie* movieFrom(QObject* owner, const QString& source, const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        const QString path = dir.filePath(name + QStringLiteral("/") + name + QStringLiteral(".mp4"));
        if (!QFile::exists(path) && !QFile::copy(source, path))
            return nullptr;
        auto* movie = new VMovie(owner);
        if (!movie->load(path)) {
            delete movie;
            return nullptr;
        }
        return movie;
    }

    // The contents of every file in the movie's folder but the movie file,
    // as one digest: the side-cars.
    static QByteArray sideCarDigest(const VMovie* movie)
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const QString folder = QFileInfo(movie->path()).absolutePath();
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& file : files) {
            if (file == movie->path())
                continue;
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                hash.addData(file.toUtf8());
                hash.addData(f.readAll());
            }
        }
        return hash.result();
    }

    QTemporaryDir dir;
    QString mPlain;
    QString mGps;
};

// The engine's picture view inside a movie widget: counts the pictures
// that reach it (each comes as a queued call to the view) and reads the
// picture it paints.
class PictureWatch : public QObject
{
public:
    explicit PictureWatch(QWidget* movieWidget)
        : mView(movieWidget ? movieWidget->findChild<QWidget*>(QStringLiteral("ReelvaneMovieView")) : nullptr)
    {
        if (mView)
            mView->installEventFilter(this);
    }
    bool valid() const { return mView != nullptr; }
    int arrived() const { return mArrived; }
    // True once a picture arrived after `seen` of them, within the bound.
    bool waitBeyond(int seen, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return mArrived > seen; }, timeoutMs);
    }
    // The grey level of the upper half of the picture painted (a movie of
    // 16:9 fitted into the view), -1 without a view.
    int upperLevel() const
    {
        if (!mView)
            return -1;
        const QImage painted = mView->grab().toImage();
        const int shownHeight = qMin(painted.height(), painted.width() * 9 / 16);
        return qGray(painted.pixel(painted.width() / 2, painted.height() / 2 - shownHeight / 4));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == mView && event->type() == QEvent::MetaCall)
            ++mArrived;
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> mView;
    int mArrived = 0;
};

// The recording window as the program's main window, with the map services
// on the loopback server, and every modal dialog answered, for the life of
// the scope.
struct WindowScope
{
    WindowScope() : previous(mainWidget)
    {
        mainWidget = &window;
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked << request.kind;
            return int(QMessageBox::Ok);
        });
    }
    ~WindowScope()
    {
        VModalResponder::clearResponder();
        mainWidget = previous;
    }

    MapTest::Services services;
    RecordingWindow window;
    QWidget* previous;
    QStringList asked;
};
} // namespace PlayerTest
