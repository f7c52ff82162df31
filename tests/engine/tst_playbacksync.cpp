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

#include <QAudioDeviceInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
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
    void pulseAudioPlayStartsWithoutAJump_data();
    void pulseAudioPlayStartsWithoutAJump();

private:
    // Plays `seconds` of the movie from its start at the rate; the core's
    // record of every picture it showed after the clock started.
    std::vector<PlaybackCore::Presented> play(PlaybackCore& core, double rate, double seconds);
    // A sound server of the test's own with a null sink, kept awake by a
    // stream of silence; false with the reason when there can be none.
    bool startPulseAudio(QString* why);
    // Ends the stream of silence: the null sink goes to sleep in blocks of
    // up to two seconds, as a device that wakes slowly.
    bool letNullSinkSleep(QString* why);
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
        int heard = 0;
        int measured = 0;
        for (const PlaybackCore::Presented& p : log) {
            if (p.wall < s.wall + 1.0 || p.wall > s.wall + 1.4)
                continue;
            double sound = 0.0;
            if (!core.trueHeardAt(p.wall, &sound))
                continue;
            ++heard;
            // As in judge(): a picture shown late because the presenter or
            // the decoder did not run in time says nothing of the clock.
            if (p.passGap > kOnTimeLook || p.arrivedLate > 0.002)
                continue;
            ++measured;
            QVERIFY2(std::fabs(sound - p.media) <= 0.040,
                     qPrintable(QString("rate %1: picture %2, sound %3").arg(s.rate).arg(p.media).arg(sound)));
        }
        // As in judge(): most pictures come after a timely look, and only
        // a run that measured some says that the sound went with them.
        QVERIFY2(heard > 0 && measured * 3 >= heard,
                 qPrintable(QString("rate %1: %2 of %3 pictures measured").arg(s.rate).arg(measured).arg(heard)));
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

namespace
{
// The state and the latency in microseconds of the test's null sink, from
// "pactl list sinks"; an empty state when it cannot be read.
QString nullSinkState(qint64* latency = nullptr)
{
    bool ok = false;
    const QString text = QString::fromLocal8Bit(MovieFixtures::run(QStringLiteral("pactl"), {"list", "sinks"}, &ok));
    if (!ok)
        return QString();
    const QRegularExpression state(QStringLiteral("State: (\\w+)"));
    const QRegularExpression delay(QStringLiteral("Latency: (\\d+) usec"));
    const QRegularExpressionMatch stateMatch = state.match(text);
    const QRegularExpressionMatch delayMatch = delay.match(text);
    if (latency)
        *latency = delayMatch.hasMatch() ? delayMatch.captured(1).toLongLong() : -1;
    return stateMatch.hasMatch() ? stateMatch.captured(1) : QString();
}
} // namespace

bool TestPlaybackSync::startPulseAudio(QString* why)
{
    if (mPulse == 0) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            *why = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        // Its own server in the test's private runtime folder, with a null
        // sink that plays in real time into nothing.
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
                                     {"--daemonize=no", "--exit-idle-time=2", "--use-pid-file=no", "--system=no",
                                      "-n", "-F", "/dev/null", "-L", "module-null-sink sink_name=mwtest", "-L",
                                      "module-native-protocol-unix", "--log-target=file:" + runtime + "/pulse.log"},
                                     QString(), &mPulse)) {
            *why = QStringLiteral("pulseaudio did not start");
            return false;
        }
        const QString socket = runtime + QStringLiteral("/pulse/native");
        if (!QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) {
            QFile log(runtime + "/pulse.log");
            log.open(QIODevice::ReadOnly);
            *why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromLocal8Bit(log.readAll());
            return false;
        }
    }
    if (mKeepAwake.state() == QProcess::Running)
        return true;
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
    // Awake once the sink plays that stream and has ended the long block it
    // was sleeping in: its latency is that of short periods.
    qint64 latency = -1;
    if (QTest::qWaitFor([&] { return nullSinkState(&latency) == QLatin1String("RUNNING") && latency >= 0
                                     && latency < 100000; },
                        10000))
        return true;
    *why = QStringLiteral("the null sink does not play (latency %1 us)").arg(latency);
    return false;
}

bool TestPlaybackSync::letNullSinkSleep(QString* why)
{
    mKeepAwake.terminate();
    if (!mKeepAwake.waitForFinished(5000)) {
        mKeepAwake.kill();
        mKeepAwake.waitForFinished(5000);
    }
    if (QTest::qWaitFor([] { return nullSinkState() == QLatin1String("IDLE"); }, 10000))
        return true;
    *why = QStringLiteral("the null sink does not go idle");
    return false;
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

namespace
{
// A start of playing judged from Play on: the step of the position when the
// clock started, and the core's record of every picture put on show after.
struct StartRun
{
    double from = 0.0;      // the position at Play
    double play = 0.0;      // the time of Play
    double startStep = 0.0; // the position's step when the clock started, beyond the time since the last look
    double startAfter = 0.0; // seconds from Play until the clock moved
    double until = 0.0;     // the position when the run ended
    std::vector<PlaybackCore::Presented> log;
};

// The first bound a start breaks (an empty text when it keeps them all):
// no step of the clock over 20 ms beyond what steering makes up, every
// picture from the start to the end shown or counted as dropped, and sound
// and picture within 40 ms from 200 ms after Play on.
QString startBreach(const StartRun& run, double rate, QString* summary)
{
    constexpr double kJump = 0.020;
    constexpr double kSteering = 0.1; // share of the rate the clock is steered by at most
    QString broken;
    auto fail = [&](const QString& text) {
        if (broken.isEmpty())
            broken = text;
    };
    if (std::fabs(run.startStep) > kJump)
        fail(QString("the clock started with a step of %1 ms").arg(run.startStep * 1000.0));
    double worstJump = 0.0;
    int64_t accounted = 0;
    double media = run.from;
    for (size_t i = 0; i < run.log.size(); ++i) {
        const PlaybackCore::Presented& p = run.log[i];
        const int64_t pictures = std::llround((p.media - media) / kPicturePeriod);
        if (pictures != p.skipped + 1)
            fail(QString("picture %1 came %2 pictures after the one before, %3 of them counted as dropped")
                     .arg(p.media)
                     .arg(pictures)
                     .arg(p.skipped));
        accounted += p.skipped + 1;
        media = p.media;
        if (i > 0) {
            const PlaybackCore::Presented& q = run.log[i - 1];
            const double ran = p.wall - q.wall;
            const double jump = std::fabs((p.clock - q.clock) - ran * rate);
            worstJump = std::max(worstJump, jump);
            if (jump - kSteering * rate * ran > kJump)
                fail(QString("the clock jumped by %1 ms at %2 s").arg(jump * 1000.0).arg(p.clock));
        }
    }
    if (run.log.empty() || media < run.until - kPicturePeriod - 1e-3)
        fail(QString("the pictures reach %1 s, the position %2 s").arg(media).arg(run.until));
    int measured = 0;
    int withSound = 0;
    double worstApart = 0.0;
    double worstAt = 0.0;
    for (const PlaybackCore::Presented& p : run.log) {
        if (p.audioHeard < 0.0 || p.wall < run.play + 0.200)
            continue;
        ++withSound;
        // A picture shown late because the presenter or the decoder did not
        // run in time says nothing of the clock.
        if (p.passGap > kOnTimeLook || p.arrivedLate > 0.002)
            continue;
        ++measured;
        if (std::fabs(p.audioHeard - p.media) > worstApart) {
            worstApart = std::fabs(p.audioHeard - p.media);
            worstAt = p.media;
        }
    }
    if (withSound == 0)
        fail(QStringLiteral("no sound was heard"));
    else if (measured < withSound / 3 || measured == 0)
        fail(QString("only %1 of %2 pictures with sound shown on time").arg(measured).arg(withSound));
    if (worstApart > 0.040)
        fail(QString("sound and picture %1 ms apart at %2 s").arg(worstApart * 1000.0).arg(worstAt));
    *summary = QString("clock moved %1 s after Play with a step of %2 ms, %3 pictures from %4 s to %5 s (%6 shown), "
                       "worst clock jump %7 ms, sound and picture worst %8 ms apart (%9 pictures measured)")
                   .arg(run.startAfter, 0, 'f', 3)
                   .arg(run.startStep * 1000.0, 0, 'f', 1)
                   .arg(accounted)
                   .arg(run.from, 0, 'f', 3)
                   .arg(media, 0, 'f', 3)
                   .arg(run.log.size())
                   .arg(worstJump * 1000.0, 0, 'f', 1)
                   .arg(worstApart * 1000.0, 0, 'f', 1)
                   .arg(measured);
    return broken;
}
} // namespace

void TestPlaybackSync::pulseAudioPlayStartsWithoutAJump_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("sleeping");
    QTest::newRow("awake sink, full speed") << 1.0 << false;
    QTest::newRow("awake sink, half speed") << 0.5 << false;
    QTest::newRow("sleeping sink, full speed") << 1.0 << true;
    QTest::newRow("sleeping sink, half speed") << 0.5 << true;
}

void TestPlaybackSync::pulseAudioPlayStartsWithoutAJump()
{
    QFETCH(double, rate);
    QFETCH(bool, sleeping);
    // Three seconds of playing from the clock's start.
    const double seconds = 3.0 * rate;
    QString broken;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QString why;
        if (!startPulseAudio(&why))
            QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink here: ") + why));
        auto time = std::make_shared<reelvane::SteadyTimeSource>();
        PlaybackCore::Options options;
        options.time = time;
        options.sound = SoundSink::System;
        PlaybackCore core(options);
        std::mutex lock;
        std::condition_variable shown;
        double lastShown = -1.0;
        core.setFrameListener([&] {
            double media = 0.0;
            core.currentImage(&media);
            std::lock_guard<std::mutex> guard(lock);
            lastShown = media;
            shown.notify_all();
        });
        // Waits (bounded) until a picture at or past the media time is on show.
        auto waitShown = [&](double media, double bound) {
            std::unique_lock<std::mutex> guard(lock);
            return shown.wait_for(guard, std::chrono::duration<double>(bound),
                                  [&] { return lastShown >= media - 1e-6; });
        };
        // A sleeping sink wakes for a stream that comes to it: the movie is
        // opened (and the sound device with it) while it sleeps. (The sound
        // layer of Qt, connected now, keeps the server running.)
        if (sleeping && (QAudioDeviceInfo::defaultOutputDevice().isNull() || !letNullSinkSleep(&why)))
            QSKIP(qPrintable(QStringLiteral("no sleeping null sink: ") + why));
        QVERIFY(core.open(mMovie.toStdString()));
        QVERIFY(core.setRate(rate));
        QVERIFY(waitShown(0.0, 20.0));
        if (core.audioIsNullSink())
            QSKIP("Qt Multimedia found no sound device");

        StartRun run;
        core.setKeepPresentationLog(true);
        run.from = core.position();
        run.play = time->now();
        core.play();
        // The moment the clock moves, looked at as closely as this thread
        // runs: its step is what it moved beyond the time since the last
        // look that found it standing.
        double stood = time->now();
        for (;;) {
            const double look = time->now();
            const double at = core.position();
            if (at != run.from) {
                const double after = time->now();
                run.startAfter = after - run.play;
                run.startStep = at < run.from ? at - run.from
                                              : std::max(0.0, at - run.from - (after - stood) * rate * 1.1);
                break;
            }
            stood = look;
            QVERIFY2(look - run.play < 6.0, "the clock did not start");
            std::this_thread::yield();
        }
        QVERIFY(waitShown(run.from + seconds, 30.0));
        run.until = core.position();
        QVERIFY(waitShown(run.until - kPicturePeriod, 5.0));
        core.pause();
        run.log = core.presentationLog();

        QString summary;
        broken = startBreach(run, rate, &summary);
        qInfo("%s sink, rate %.1f, run %d: %s", sleeping ? "sleeping" : "awake", rate, attempt, qPrintable(summary));
        if (broken.isEmpty())
            return;
        // A machine running many programs at once may not have run the
        // sound server or the sink's thread in time: one more run.
    }
    QFAIL(qPrintable(broken));
}

QTEST_GUILESS_MAIN(TestPlaybackSync)
#include "tst_playbacksync.moc"
