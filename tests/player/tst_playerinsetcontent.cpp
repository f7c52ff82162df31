// The inset's content: which widget it shows, its copy of the track and the
// media times it passes to the track map and the graphs.
#include "../gpsview/GpsViewFixtures.h"
#include <MapTestSupport.h>
#include <MovieFixtures.h>

#include <GpsGraphStack.h>
#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MoviePlayerView.h>
#include <PlayerFloatingWidget.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VUiUtils.h>

#include <QFrame>
#include <QLayout>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// Twenty fixes a second apart.
void fillTrack(VGpsTrack& track)
{
    QVector<GpsViewFixtures::Fix> fixes;
    for (int i = 0; i < 20; ++i)
        fixes.append({double(i), 3.0 + i, 300.0 + i, 10.0 * i, 1.5});
    GpsViewFixtures::fillTrack(track, fixes);
}

// The widgets the player page owns, the content over them, and a main area
// where the page puts the widget that is not in the inset.
struct Content
{
    // Members are built in declaration order, so the page exists before the content and the main
    // area take it as parent, and the log is built after the track map it records. The facade and
    // both maps start without a parent.
    Content()
        : facade(new MoviePlayerView), trackMap(new MapGPSWidget), locationMap(new MapLocationWidget),
          content(new PlayerFloatingWidget(&page, facade, trackMap, locationMap)), mainArea(new QWidget(&page)),
          log(trackMap)
    {
        page.resize(800, 600);
        mainArea->setGeometry(0, 0, 400, 300);
        content->setGeometry(400, 0, 310, 500);
        // The movie starts in the main area, as on the player page, so a swap test can check that
        // it is there before the map goes into the inset.
        VUiUtils::insertWidget(mainArea, facade, 0);
        // Both maps are given to the page so that the page owns them and deletes them even when
        // the content never holds them.
        locationMap->setParent(&page);
        trackMap->setParent(&page);
        // Shown here so that later isVisible checks can be true.
        page.show();
    }

    // The widgets in the content's holder frame.
    QList<QWidget*> held() const
    {
        // Reads the holder frame's layout: a missing layout gives an empty list, and items that
        // are not widgets are skipped.
        QList<QWidget*> found;
        QLayout* layout = content->holderFrame()->layout();
        for (int i = 0; layout && i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                found << w;
        return found;
    }

    // Counts the scripts queued to the track map that set its marker; each map time that goes
    // through adds one.
    int markerCalls() const { return log.queued.filter(QStringLiteral("setMarker(")).size(); }

    QWidget page;
    MoviePlayerView* facade;
    MapGPSWidget* trackMap;
    MapLocationWidget* locationMap;
    PlayerFloatingWidget* content;
    QWidget* mainArea;
    MapTest::ScriptLog log;
};
} // namespace

class TestPlayerInsetContent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void currentWidgetIsPutIntoHolder_data();
    void currentWidgetIsPutIntoHolder();
    void swapRoundTrip();
    void trackIsCopiedAndHandedOn();
    void trackIsCompletedToOpenMovie();
    void mediaTimesReachMapAndGraphs();
    void mediaTimesWithoutTrackDoNothing();
    void nmeaTraceFollowsSettingAndLevel_data();
    void nmeaTraceFollowsSettingAndLevel();

private:
    std::unique_ptr<QTemporaryDir> mSettingsDir;
};

void TestPlayerInsetContent::init()
{
    // Each test function gets a new settings directory and reset settings, so an ini file written
    // for one data row cannot reach the next.
    mSettingsDir.reset(new QTemporaryDir);
    VAppSettings::resetForTesting();
}

void TestPlayerInsetContent::cleanup()
{
    VAppSettings::resetForTesting();
    // The NMEA test changes the global logging level, so it is put back here for the tests that
    // follow.
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
}

void TestPlayerInsetContent::currentWidgetIsPutIntoHolder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("showGraphs");
    // The numbers follow the order of the expected array below: 0 none, 1 movie, 2 track map, 3
    // location map.
    QTest::newRow("nothing") << 0 << false;
    QTest::newRow("movie") << 1 << true;
    QTest::newRow("track map") << 2 << true;
    QTest::newRow("location map, no graphs") << 3 << false;
}

void TestPlayerInsetContent::currentWidgetIsPutIntoHolder()
{
    QFETCH(int, type);
    QFETCH(bool, showGraphs);
    Content c;
    QCOMPARE(c.content->currentWidget(), PlayerFloatingWidget::WidgetNone);
    QSignalSpy changed(c.content, &PlayerFloatingWidget::signalContentsChanged);

    c.content->setCurrentWidget(PlayerFloatingWidget::CurrentWidgetType(type), showGraphs);

    // Indexed by type. Entry 0 is never read, because that case is guarded below.
    QWidget* const expected[] = {nullptr, c.facade, c.trackMap, c.locationMap};
    QCOMPARE(c.held().size(), type == 0 ? 0 : 1);
    if (type != 0) {
        QCOMPARE(c.held().first(), expected[type]);
        QVERIFY(expected[type]->isVisible());
        QVERIFY(c.content->isAncestorOf(expected[type]));
    }
    // The graphs are checked through their parent's visibility inside the content, and this
    // follows the showGraphs flag.
    QCOMPARE(c.content->graphStack()->parentWidget()->isVisibleTo(c.content), showGraphs);
    QCOMPARE(int(c.content->currentWidget()), type);
    // The size change is announced from the event loop, once.
    QCOMPARE(changed.count(), 0);
    // wait runs the event loop for up to 2 s, and in that time the queued announcement arrives.
    QVERIFY(changed.wait(2000));
    QCOMPARE(changed.count(), 1);
}

void TestPlayerInsetContent::swapRoundTrip()
{
    Content c;
    c.content->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, true);
    QCOMPARE(c.held(), QList<QWidget*>{c.trackMap});
    QVERIFY(c.mainArea->isAncestorOf(c.facade));

    // Swap: the movie goes into the inset, the map into the main area.
    c.content->setCurrentWidget(PlayerFloatingWidget::WidgetMovie, true);
    // The content changes only what it holds. The page's part, which puts the other widget into
    // the main area and shows it, is done by hand here.
    VUiUtils::insertWidget(c.mainArea, c.trackMap, 0);
    c.trackMap->show();
    QCOMPARE(c.held(), QList<QWidget*>{c.facade});
    QVERIFY(c.mainArea->isAncestorOf(c.trackMap));
    QVERIFY(c.trackMap->isVisible());
    QVERIFY(c.facade->isVisible());

    // And back.
    c.content->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, true);
    VUiUtils::insertWidget(c.mainArea, c.facade, 0);
    c.facade->show();
    QCOMPARE(c.held(), QList<QWidget*>{c.trackMap});
    QVERIFY(c.mainArea->isAncestorOf(c.facade));
    QVERIFY(c.trackMap->isVisible());
    QVERIFY(c.facade->isVisible());
    QCOMPARE(c.content->currentWidget(), PlayerFloatingWidget::WidgetTrackMap);
}

void TestPlayerInsetContent::trackIsCopiedAndHandedOn()
{
    Content c;
    // A null track gives an empty copy, no graph track and no setTrack script to the map.
    c.content->setTrack(nullptr);
    QVERIFY(c.content->track().isEmpty());
    QVERIFY(!c.content->graphStack()->track());
    QVERIFY(c.log.queued.filter(QStringLiteral("setTrack(")).isEmpty());

    VGpsTrack track;
    fillTrack(track);
    c.content->setTrack(&track);
    // The copy holds all 20 fixes, and the graph stack points at that copy, not at the caller's
    // track.
    QCOMPARE(c.content->track().count(), 20);
    QCOMPARE(c.content->graphStack()->track(), &c.content->track());
    QCOMPARE(c.log.queued.filter(QStringLiteral("setTrack(")).size(), 1);

    // The copy is the content's own: the caller's track may change or go.
    track.clear();
    QCOMPARE(c.content->track().count(), 20);
    // A null track after a real one keeps the last copy instead of emptying it.
    c.content->setTrack(nullptr);
    QCOMPARE(c.content->track().count(), 20);

    // Clearing the map's track keeps the copy and the graphs.
    c.content->clearTrack();
    // clearTrack queues exactly one script to the map and leaves the copy alone.
    QCOMPARE(c.log.queued.filter(QStringLiteral("clearTrack(")).size(), 1);
    QCOMPARE(c.content->track().count(), 20);
    QCOMPARE(c.content->graphStack()->track(), &c.content->track());
}

void TestPlayerInsetContent::trackIsCompletedToOpenMovie()
{
    // Five seconds of fixes at 10 Hz, their positions following their speed.
    VGpsTrack track;
    QVector<GpsViewFixtures::Fix> fixes;
    for (int i = 0; i < 50; ++i)
        fixes.append({i / 10.0, 10.0, 300.0, 1.0 * i, 1.5});
    GpsViewFixtures::fillTrack(track, fixes);
    for (int i = 0; i < track.count(); ++i)
        track.dataList()[i].setLatitude(47.0 + i / 111000.0);
    // Returns the media time of the last fix in milliseconds.
    auto lastMs = [](const VGpsTrack& t) { return t.at(t.count() - 1).mediaTime().timeInMilliSeconds(); };
    QCOMPARE(lastMs(track), qint64(4900));

    // Without a movie the track keeps its own length.
    Content c;
    c.content->setTrack(&track);
    QCOMPARE(lastMs(c.content->track()), qint64(4900));

    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("drive.mp4"));
    // A 6.75 s movie, well past the track's 4.9 s, so the content has fixes to add.
    QVERIFY(MovieFixtures::makeSecondsMovie(movie, 6.75));
    // The facade is initialised before a movie is opened in it.
    QCOMPARE(c.facade->init(MoviePlayerView::PlayerTypeQTKit), MoviePlayerView::NoError);
    QVERIFY(c.facade->open(movie));
    // For example, a length of 6.75 s gives 6750 ms.
    const qint64 lengthMs = qint64(double(c.facade->movieTimeInSeconds()) * 1000.0);
    QVERIFY2(lengthMs > 6000 && lengthMs < 7500, qPrintable(QString::number(lengthMs)));

    // With one, it is completed at its own rate until its last fix covers
    // the movie's end.
    c.content->setTrack(&track);
    const qint64 last = lastMs(c.content->track());
    // Fixes are added in 100 ms steps from 4900 ms. For 6750 ms, the last fix is 6700 ms: it is
    // below 6750, and 6700 + 100 ≥ 6750.
    QVERIFY2(last < lengthMs && last + 100 >= lengthMs,
             qPrintable(QStringLiteral("last fix %1 ms, movie %2 ms").arg(last).arg(lengthMs)));
    QCOMPARE(c.content->graphStack()->track(), &c.content->track());
    // The caller's track is left as it was.
    QCOMPARE(lastMs(track), qint64(4900));
    // The movie is closed before the Content and its facade are destroyed.
    c.facade->close();
}

void TestPlayerInsetContent::mediaTimesReachMapAndGraphs()
{
    Content c;
    VGpsTrack track;
    fillTrack(track);
    c.content->setTrack(&track);
    GpsGraphStack* stack = c.content->graphStack();

    // 0 always goes through, even when it is the current time.
    QCOMPARE(c.trackMap->mediaTime(), 0.0f);
    // The map starts at 0, yet both calls at 0 go through and give two markers.
    c.content->setMapMediaTime(0.0f);
    c.content->setMapMediaTime(0.0f);
    QCOMPARE(c.markerCalls(), 2);

    c.content->setMapMediaTime(5.0f);
    QCOMPARE(c.markerCalls(), 3);
    QCOMPARE(c.trackMap->mediaTime(), 5.0f);
    QCOMPARE(c.content->mediaTime(), 5.0f);
    // Any other time equal to the current one is skipped.
    c.content->setMapMediaTime(5.0f);
    QCOMPARE(c.markerCalls(), 3);
    c.content->setMapMediaTime(7.5f);
    QCOMPARE(c.markerCalls(), 4);
    QCOMPARE(c.trackMap->mediaTime(), 7.5f);

    // Graph times go only to the graph stack. Setting them to 6 and then 0 leaves the map at 7.5.
    c.content->setGraphMediaTime(6.0f);
    QCOMPARE(stack->mediaTime(), 6.0f);
    c.content->setGraphMediaTime(0.0f);
    QCOMPARE(stack->mediaTime(), 0.0f);
    // The graphs are independent of the map.
    QCOMPARE(c.trackMap->mediaTime(), 7.5f);
}

void TestPlayerInsetContent::mediaTimesWithoutTrackDoNothing()
{
    Content c;
    // With no track set, neither call reaches the map or the graphs, and the content's time stays
    // 0.
    c.content->setMapMediaTime(3.0f);
    c.content->setGraphMediaTime(3.0f);
    QCOMPARE(c.markerCalls(), 0);
    QCOMPARE(c.content->graphStack()->mediaTime(), 0.0f);
    QCOMPARE(c.content->mediaTime(), 0.0f);

    // A content without a track map still drives its graphs.
    MoviePlayerView facade;
    MapLocationWidget locationMap;
    // A content with no parent and no track map, built from stack objects.
    PlayerFloatingWidget noMap(nullptr, &facade, nullptr, &locationMap);
    VGpsTrack track;
    fillTrack(track);
    noMap.setTrack(&track);
    // Without a map, the map time is dropped and the content's time stays 0.
    noMap.setMapMediaTime(4.0f);
    QCOMPARE(noMap.mediaTime(), 0.0f);
    noMap.setGraphMediaTime(4.0f);
    QCOMPARE(noMap.graphStack()->mediaTime(), 4.0f);
    noMap.setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, true);
    // There is no track map to hold, so the holder's layout is missing or empty.
    QVERIFY(noMap.holderFrame()->layout() == nullptr || noMap.holderFrame()->layout()->count() == 0);
}

void TestPlayerInsetContent::nmeaTraceFollowsSettingAndLevel_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("lines");
    // A line is written only when the setting is true and the level is trace. Debug level, false
    // and a missing key each write nothing.
    QTest::newRow("on, trace") << QVariant(true) << int(QsLogging::TraceLevel) << 1;
    QTest::newRow("on, debug") << QVariant(true) << int(QsLogging::DebugLevel) << 0;
    QTest::newRow("off, trace") << QVariant(false) << int(QsLogging::TraceLevel) << 0;
    QTest::newRow("unset, trace") << QVariant() << int(QsLogging::TraceLevel) << 0;
}

void TestPlayerInsetContent::nmeaTraceFollowsSettingAndLevel()
{
    QFETCH(QVariant, setting);
    QFETCH(int, level);
    QFETCH(int, lines);
    const QString ini = mSettingsDir->filePath(QStringLiteral("travlenSettings.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        if (setting.isValid())
            settings.setValue(QStringLiteral("LogNmeaWhilePlaying"), setting);
        settings.setValue(QStringLiteral("Unrelated"), 1);
    }
    VAppSettings::initApplicationSettings(QString(), ini, nullptr);

    Content c;
    VGpsTrack track;
    fillTrack(track);
    c.content->setTrack(&track);
    // Capture starts after the track is set, so only the lines from the two time calls are
    // counted.
    MwTest::LogCapture capture;
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::Level(level));

    c.content->setMapMediaTime(4.0f);
    c.content->setGraphMediaTime(4.0f);

    // Lines are filtered by class name so that other log output does not change the count.
    const QStringList written = capture.lines().filter(QStringLiteral("PlayerFloatingWidget"));
    QCOMPARE(written.size(), lines);
    if (lines) {
        // The written line carries an NMEA sentence for the fix at that time.
        QVERIFY2(written.first().contains(QLatin1String("$GP")), qPrintable(written.first()));
        QVERIFY(written.first().contains(QLatin1String("TRACE")));
    }
}

MW_TEST_MAIN(TestPlayerInsetContent)
#include "tst_playerinsetcontent.moc"
