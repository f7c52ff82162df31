// Playback in real time with a sound device that plays at its own pace: the
// engine's playback core (built into this test from its sources) plays a
// 720p movie with sound through a simulated device that takes sound in
// coarse periods, and through a PulseAudio null sink when one can be
// started. Everything is judged from the core's own record of each picture
// it put on show (the time source's time, the picture's time, the clock),
// so a busy machine that lets a thread sleep too long is told apart from a
// clock that jumps.

#include "AudioOutput.h"
#include "MovieFixtures.h"
#include "PlaybackCore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using reelvane::PlaybackCore;
using reelvane::SoundSink;

namespace
{
constexpr double kPicturePeriod = 1.0 / 30.0;
// A look of the presenter this much later than the one before is the
// machine's doing (a thread that did not run), not the clock's.
constexpr double kOnTimeLook = 0.015;
// How long the clock may take to follow a device that ran dry.
constexpr double kAfterDry = 1.5;

void waitFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// What a stretch of playing looked like, from the core's record.
struct Judgement
{
    int shown = 0;
    int dropped = 0;          // every picture passed over
    int droppedByClock = 0;   // passed over although the presenter looked on time and it was ready
    double worstJump = 0.0;   // clock steps beyond the time source x rate
    double worstPosition = 0.0; // clock against its start + time x rate
    int avMeasured = 0;
    int avLateLooks = 0;
    double avWorst = 0.0;
    std::vector<double> av;
    double avMedian() const
    {
        if (av.empty())
            return 0.0;
        std::vector<double> sorted = av;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double starved = 0.0;
    double settled = -1.0; // seconds until the sound was heard with the clock
    int afterDry = 0;       // pictures not measured: the device had run dry just before
    QString text() const
    {
        return QString("%1 shown, %2 dropped (%3 by the clock), worst clock jump %4 ms, worst position error "
                       "%5 ms (the device ran dry %10 ms), sound and picture apart median %6 ms, worst %7 ms (%8 pictures measured, %9 shown late "
                       "by the machine)")
            .arg(shown)
            .arg(dropped)
            .arg(droppedByClock)
            .arg(worstJump * 1000.0, 0, 'f', 1)
            .arg(worstPosition * 1000.0, 0, 'f', 1)
            .arg(avMedian() * 1000.0, 0, 'f', 1)
            .arg(avWorst * 1000.0, 0, 'f', 1)
            .arg(avMeasured)
            .arg(avLateLooks)
            .arg(starved * 1000.0, 0, 'f', 1)
            + QString(", sound with the clock after %1 s, %2 pictures after the device ran dry")
                  .arg(settled)
                  .arg(afterDry);
    }
};

// heard(presented, media) gives the media time of the sound heard when the
// picture was put on show. A device may take a while to start; from the
// first time its sound is heard with the clock on, the clock runs with the
// time source. Where the device ran dry (starved(time): seconds so far) the
// sound stood still and the clock follows it by steering, not at once: the
// pictures of the next second and a half are not measured, as those of a
// late look are not, and the position is measured anew from there.
template <typename Heard>
Judgement judge(const std::vector<PlaybackCore::Presented>& log, double rate, Heard heard,
                const std::function<double(double)>& starved)
{
    Judgement j;
    const double period = kPicturePeriod / rate;
    const PlaybackCore::Presented* first = nullptr;
    for (size_t i = 0; i < log.size(); ++i) {
        const PlaybackCore::Presented& p = log[i];
        ++j.shown;
        j.dropped += p.skipped;
        const bool afterDry = starved(p.wall) > starved(p.wall - kAfterDry);
        if (p.passGap < period && !afterDry)
            j.droppedByClock += p.skippedWaiting;
        if (i > 0) {
            const PlaybackCore::Presented& q = log[i - 1];
            j.worstJump = std::max(j.worstJump, std::fabs((p.clock - q.clock) - (p.wall - q.wall) * rate));
        }
        double sound = 0.0;
        if (!heard(p, &sound))
            continue;
        if (!first) {
            if (std::fabs(sound - p.clock) > kPicturePeriod)
                continue;
            first = &p;
            j.settled = p.wall - log[0].wall;
        }
        if (afterDry) {
            ++j.afterDry;
            continue;
        }
        // Measured from the last stand of the sound on.
        if (starved(p.wall) > starved(first->wall))
            first = &p;
        const double ran = p.wall - first->wall;
        j.worstPosition = std::max(j.worstPosition, std::fabs(p.clock - (first->clock + ran * rate)));
        // A picture shown late because the presenter or the decoder did not
        // run in time says nothing of the clock.
        if (p.passGap > kOnTimeLook || p.arrivedLate > 0.002) {
            ++j.avLateLooks;
            continue;
        }
        ++j.avMeasured;
        j.av.push_back(std::fabs(sound - p.media));
        j.avWorst = std::max(j.avWorst, j.av.back());
    }
    if (!log.empty())
        j.starved = starved(log.back().wall) - starved(log.front().wall);
    return j;
}

// The rates each real-time case plays at.
void addRates()
{
    QTest::addColumn<double>("rate");
    QTest::newRow("full speed") << 1.0;
    QTest::newRow("half speed") << 0.5;
}

// The bounds a run must keep; the first one it breaks, or an empty text.
QString breach(const Judgement& j, int expectedPictures)
{
    if (j.shown + j.dropped < expectedPictures * 9 / 10)
        return QStringLiteral("too few pictures");
    if (j.settled < 0.0 || j.settled > 1.0)
        return QStringLiteral("the sound was not heard with the clock within a second");
    if (j.droppedByClock * 100 > j.shown + j.dropped)
        return QStringLiteral("more than 1 % of the pictures dropped by the clock");
    if (j.worstJump > 0.020)
        return QStringLiteral("a clock jump over 20 ms");
    if (j.worstPosition > 0.040)
        return QStringLiteral("the position more than 40 ms off");
    // Most pictures come after a timely look; only those are measured.
    if (j.avMeasured < j.shown / 3)
        return QStringLiteral("too few pictures measured");
    if (j.avWorst > 0.040)
        return QStringLiteral("sound and picture more than 40 ms apart");
    return QString();
}
} // namespace

class TestPlaybackSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void coarseDeviceKeepsEveryPictureInStep_data();
    void coarseDeviceKeepsEveryPictureInStep();
    void rateChangesWhilePlayingKeepPicturesFlowing();
    void pulseAudioNullSinkKeepsEveryPictureInStep_data();
    void pulseAudioNullSinkKeepsEveryPictureInStep();

private:
    // Plays `seconds` of the movie from its start at the rate; the core's
    // record of every picture it showed after the clock started.
    std::vector<PlaybackCore::Presented> play(PlaybackCore& core, double rate, double seconds);
    bool startPulseAudio(QString* why);
    // Plays and judges a run; a second run when the first broke a bound,
    // since a machine running many programs at once may not have run the
    // sound server or the sink's thread in time.
    void playJudged(SoundSink sink, double rate, double seconds);

    QTemporaryDir mDir;
    QString mMovie;
    qint64 mPulse = 0;
    QProcess mKeepAwake;
};

void TestPlaybackSync::initTestCase()
{
    QVERIFY(mDir.isValid());
    // 720p at 30 pictures a second with a beep every second.
    mMovie = mDir.filePath("beeps720.mp4");
    QVERIFY(MovieFixtures::makeBeepMovie(mMovie, 11.0, QStringLiteral("1280x720"), 30, 1));
}

void TestPlaybackSync::cleanupTestCase()
{
    // The sound server ends by itself once this program, its last client,
    // has gone (the sound layer of Qt holds its connection to the end).
    if (mKeepAwake.state() != QProcess::NotRunning) {
        mKeepAwake.terminate();
        if (!mKeepAwake.waitForFinished(5000)) {
            mKeepAwake.kill();
            mKeepAwake.waitForFinished(5000);
        }
    }
}

std::vector<PlaybackCore::Presented> TestPlaybackSync::play(PlaybackCore& core, double rate, double seconds)
{
    if (!core.open(mMovie.toStdString()) || !core.setRate(rate))
        return {};
    QElapsedTimer watch;
    watch.start();
    while (core.shownSerial() == 0 && watch.elapsed() < 20000)
        waitFor(0.005);
    core.setKeepPresentationLog(true);
    core.play();
    // The clock starts once the device plays: from then on the record counts.
    while (core.position() == 0.0 && watch.elapsed() < 20000)
        waitFor(0.001);
    const double from = core.position();
    while (core.position() < from + seconds && core.isPlaying() && watch.elapsed() < 60000)
        waitFor(0.02);
    core.pause();
    std::vector<PlaybackCore::Presented> log = core.presentationLog();
    if (qEnvironmentVariableIsSet("MW_PLAYBACK_DUMP")) {
        for (const PlaybackCore::Presented& p : log)
            qInfo("%.4f picture %.4f sound %.4f clock %.4f look %.1f ms skipped %d late %.1f ms", p.wall, p.media,
                  p.audioHeard, p.clock, p.passGap * 1000.0, p.skipped, p.arrivedLate * 1000.0);
    }
    // The first picture (on show before playing) is not part of the run.
    if (!log.empty() && log.front().clock <= 0.0)
        log.erase(log.begin());
    return log;
}

void TestPlaybackSync::coarseDeviceKeepsEveryPictureInStep_data()
{
    addRates();
}

void TestPlaybackSync::coarseDeviceKeepsEveryPictureInStep()
{
    QFETCH(double, rate);
    // Ten seconds of playing, five of the movie at half speed.
    const double seconds = 10.0 * rate;
    playJudged(SoundSink::CoarseTest, rate, seconds);
}

void TestPlaybackSync::rateChangesWhilePlayingKeepPicturesFlowing()
{
    PlaybackCore::Options options;
    options.sound = SoundSink::CoarseTest;
    PlaybackCore core(options);
    QVERIFY(core.open(mMovie.toStdString()));
    QElapsedTimer watch;
    watch.start();
    while (core.shownSerial() == 0 && watch.elapsed() < 20000)
        waitFor(0.005);
    core.setKeepPresentationLog(true);
    core.play();
    // Full speed, half speed, full speed again: a second and a half each.
    struct Switch
    {
        double wall;
        double rate;
        double starved;
    };
    std::vector<Switch> switches;
    for (const double rate : {0.5, 1.0}) {
        waitFor(1.5);
        double media = 0.0;
        double wall = 0.0;
        core.currentImage(&media);
        {
            const std::vector<PlaybackCore::Presented> sofar = core.presentationLog();
            wall = sofar.empty() ? 0.0 : sofar.back().wall;
        }
        const double starved = core.soundStarvedSeconds();
        QVERIFY(core.setRate(rate));
        switches.push_back(Switch{wall, rate, starved});
    }
    waitFor(1.5);
    const double starvedAtEnd = core.soundStarvedSeconds();
    core.pause();
    const std::vector<PlaybackCore::Presented> log = core.presentationLog();
    QVERIFY(log.size() > 60);

    // The pictures flowed on: no wait between two of them longer than two
    // picture periods of the slower rate, unless the presenter itself did
    // not run in time.
    double worstGap = 0.0;
    for (size_t i = 2; i < log.size(); ++i) {
        const double gap = log[i].wall - log[i - 1].wall;
        if (log[i].passGap > 2.0 * kPicturePeriod)
            continue; // the machine's doing
        worstGap = std::max(worstGap, gap);
    }
    QVERIFY2(worstGap <= 2.0 * kPicturePeriod / 0.5 + 0.005, qPrintable(QString::number(worstGap)));

    // The sound went on: the device ran dry for at most 100 ms after each
    // switch, and after a second it is heard with the picture again.
    const double total = starvedAtEnd - switches.front().starved;
    QVERIFY2(total <= 0.100, qPrintable(QString("the device ran dry %1 s").arg(total)));
    for (const Switch& s : switches) {
        for (const PlaybackCore::Presented& p : log) {
            if (p.wall < s.wall + 1.0 || p.wall > s.wall + 1.4 || p.passGap > kOnTimeLook)
                continue;
            double sound = 0.0;
            if (!core.trueHeardAt(p.wall, &sound))
                continue;
            QVERIFY2(std::fabs(sound - p.media) <= 0.040,
                     qPrintable(QString("rate %1: picture %2, sound %3").arg(s.rate).arg(p.media).arg(sound)));
        }
    }
    QVERIFY2(std::fabs(core.rate() - 1.0) < 1e-9, qPrintable(QString::number(core.rate())));
}

void TestPlaybackSync::playJudged(SoundSink sink, double rate, double seconds)
{
    const char* name = sink == SoundSink::CoarseTest ? "simulated device" : "PulseAudio null sink";
    QString broken;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        PlaybackCore::Options options;
        options.sound = sink;
        PlaybackCore core(options);
        const std::vector<PlaybackCore::Presented> log = play(core, rate, seconds);
        QVERIFY(!log.empty());
        if (core.audioIsNullSink())
            QSKIP("Qt Multimedia found no sound device");
        // The simulated device tells what it truly played; for the null
        // sink the engine's own reading of the device stands for it.
        const Judgement j = judge(
            log, rate,
            [&](const PlaybackCore::Presented& p, double* media) {
                if (sink == SoundSink::CoarseTest)
                    return core.trueHeardAt(p.wall, media);
                *media = p.audioHeard;
                return p.audioHeard >= 0.0;
            },
            [&](double wall) { return core.soundStarvedSeconds(wall); });
        qInfo("%s, rate %.1f, run %d: %s", name, rate, attempt, qPrintable(j.text()));
        broken = breach(j, int(seconds * 30.0));
        if (broken.isEmpty())
            return;
    }
    QFAIL(qPrintable(broken));
}

bool TestPlaybackSync::startPulseAudio(QString* why)
{
    if (mPulse != 0)
        return mKeepAwake.state() == QProcess::Running;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        *why = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    // Its own server in the test's private runtime folder, with a null sink
    // that plays in real time into nothing.
    // (The test runner makes the runtime folder beside the test's private
    // temporary folder; another runtime folder may be the user's own.)
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(runtime).exists()
        || QFileInfo(runtime).absolutePath() != QFileInfo(QDir::tempPath()).absolutePath()) {
        *why = QStringLiteral("no private runtime folder");
        return false;
    }
    // It ends by itself two seconds after its last client.
    if (!QProcess::startDetached(program,
                                 {"--daemonize=no", "--exit-idle-time=2", "--use-pid-file=no", "--system=no", "-n",
                                  "-F", "/dev/null", "-L", "module-null-sink sink_name=mwtest", "-L",
                                  "module-native-protocol-unix", "--log-target=file:" + runtime + "/pulse.log"},
                                 QString(), &mPulse)) {
        *why = QStringLiteral("pulseaudio did not start");
        return false;
    }
    const QString socket = runtime + QStringLiteral("/pulse/native");
    QElapsedTimer watch;
    watch.start();
    while (!QFile::exists(socket) && watch.elapsed() < 10000)
        waitFor(0.05);
    if (!QFile::exists(socket)) {
        QFile log(runtime + "/pulse.log");
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    // An idle null sink sleeps in blocks of up to two seconds and takes a
    // new stream's first sound only when it wakes; a device does not. A
    // stream of silence keeps it awake, playing in periods of 60 ms.
    const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
    if (pacat.isEmpty()) {
        *why = QStringLiteral("pacat is not installed");
        return false;
    }
    mKeepAwake.start(pacat, {"--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                             "--latency-msec=60", "/dev/zero"});
    if (!mKeepAwake.waitForStarted(5000)) {
        *why = QStringLiteral("pacat did not start");
        return false;
    }
    // Awake once the sink plays that stream.
    watch.restart();
    bool running = false;
    while (!running && watch.elapsed() < 10000) {
        bool ok = false;
        running = MovieFixtures::run(QStringLiteral("pactl"), {"list", "short", "sinks"}, &ok).contains("RUNNING");
        if (!running)
            waitFor(0.1);
    }
    if (!running) {
        *why = QStringLiteral("the null sink does not play");
        return false;
    }
    return true;
}

void TestPlaybackSync::pulseAudioNullSinkKeepsEveryPictureInStep_data()
{
    addRates();
}

void TestPlaybackSync::pulseAudioNullSinkKeepsEveryPictureInStep()
{
    QFETCH(double, rate);
    QString why;
    if (!startPulseAudio(&why))
        QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink here: ") + why));
    playJudged(SoundSink::System, rate, 10.0 * rate);
}

QTEST_GUILESS_MAIN(TestPlaybackSync)
#include "tst_playbacksync.moc"
