#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

// A user account of its own below a temporary folder, for runs of the
// program as a child process: private home, settings, data and cache folders.
class ProgramAccount
{
public:
    ProgramAccount()
    {
        for (const char* folder : {"home", "config", "data/TRAVLEN/Mirrowscape", "cache", "runtime"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeSharedSettings(QByteArray());
    }

    bool isValid() const { return mDir.isValid(); }
    QString path(const QString& relative) const { return mDir.path() + QLatin1Char('/') + relative; }
    QString dataFolder() const { return path(QStringLiteral("data/TRAVLEN/Mirrowscape")); }

    // The shared settings file's [General] lines. The statistics go to a
    // closed loopback port unless the lines say otherwise.
    bool writeSharedSettings(const QByteArray& lines) const
    {
        QFile file(dataFolder() + QStringLiteral("/travlenSettings.ini"));
        return file.open(QIODevice::WriteOnly)
            && file.write("[General]\nCheckServerUrl=http://127.0.0.1:9/check/\n"
                          "EventTrackerServerUrl=http://127.0.0.1:9/feedback/\n" + lines) > 0;
    }

    // The program's own per-user store and the organisation-wide one.
    QString programStorePath() const { return path(QStringLiteral("config/TRAVLEN/Mirrowscape.conf")); }
    QString commonStorePath() const { return path(QStringLiteral("config/TRAVLEN.conf")); }
    QVariant programValue(const QString& key) const
    {
        return QSettings(programStorePath(), QSettings::IniFormat).value(key);
    }
    void setProgramValue(const QString& key, const QVariant& value) const
    {
        QSettings(programStorePath(), QSettings::IniFormat).setValue(key, value);
    }
    void setCommonValue(const QString& key, const QVariant& value) const
    {
        QSettings(commonStorePath(), QSettings::IniFormat).setValue(key, value);
    }

    // A session script that ends the program as soon as its event loop runs.
    QString quittingSession() const
    {
        const QString session = path(QStringLiteral("quit.xml"));
        QFile file(session);
        if (file.open(QIODevice::WriteOnly))
            file.write("<autosession version=\"1.0\" quitAppAfterFinished=\"true\"/>\n");
        return session;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        return env;
    }

private:
    QTemporaryDir mDir;
};

struct ProgramRun
{
    bool finished = false;  // ended by itself within the time allowed
    int exitCode = -1;
    QByteArray output;      // standard output and error, merged

    // Starts the program in the account, with the extra environment and its
    // output channels merged.
    static void start(QProcess& process, const QString& program, const ProgramAccount& account,
                      const QStringList& args, const QProcessEnvironment& extra = QProcessEnvironment())
    {
        QProcessEnvironment env = account.environment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
    }

    // Runs the program in the account and waits at most timeoutMs for its end
    // (it is killed after that).
    static ProgramRun run(const QString& program, const ProgramAccount& account, const QStringList& args,
                          const QProcessEnvironment& extra = QProcessEnvironment(), int timeoutMs = 20000)
    {
        ProgramRun result;
        QProcess process;
        start(process, program, account, args, extra);
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        result.output = process.readAll();
        if (result.finished && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        return result;
    }

    // The output before the auto session starts: a session changes the level
    // of logging, so this part shows the level the launch chose.
    QByteArray beforeAutoSession() const
    {
        // The first line of the start (a session without tasks first says it
        // is not enabled).
        const int at = output.indexOf("VApplication::startAutoSession(): ");
        return at < 0 ? output : output.left(output.lastIndexOf('\n', at) + 1);
    }

    // The level names of the log lines in the text ("TRACE", "INFO" ...), once each.
    static QSet<QByteArray> levelsIn(const QByteArray& text)
    {
        QSet<QByteArray> levels;
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray level = line.left(5).trimmed();
            for (const char* name : {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"}) {
                if (level == name && line.size() > 6 && line.at(5) == ' ')
                    levels.insert(level);
            }
        }
        return levels;
    }

    // The log lines that hold the text, in order, each cut to the part from the text on.
    QList<QByteArray> linesWith(const QByteArray& text) const
    {
        QList<QByteArray> found;
        for (const QByteArray& line : output.split('\n')) {
            const int at = line.indexOf(text);
            if (at >= 0)
                found << line.mid(at).trimmed();
        }
        return found;
    }
};
