#pragma once

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

// A QApplication that knows whether another instance of the same
// installation already runs for this user, and passes text messages to it.
//
// The first instance holds a QLockFile in the user's runtime folder and
// listens on a local socket beside it; a later instance finds the lock taken,
// connects to the socket and sends its message, which the first acknowledges.
// A socket left behind by a crashed instance is removed by the next instance
// that takes the lock.
//
// An instance that is quitting (its event loop has ended, or its quit was
// decided) takes no message any more: it answers a later start that it is
// quitting, and that start waits for it to end and then runs itself. The
// lock is given up when the process ends normally, so a start that waits
// never depends on the ended process being reaped.
class VSingleApplication : public QApplication
{
    Q_OBJECT

public:
    VSingleApplication(int& argc, char** argv);
    ~VSingleApplication() override;

    // True when another instance holds the lock. The first call decides: when
    // the lock is free, this instance takes it and starts listening.
    bool isRunning();
    // Sends the message to the running instance and waits at most timeoutMs
    // for its acknowledgement; false when no instance answered in time.
    // An instance that is quitting takes no message: this start then waits
    // for it to end, at most quitWaitMs, and takes its place (isRunning()
    // turns false, and this instance listens from then on); false too.
    bool sendMessage(const QString& message, int timeoutMs = 5000, int quitWaitMs = 0);

    // Whether this instance still takes the messages of later starts; false
    // from the moment its quit is decided (and when its event loop ends), so
    // that such a start waits and comes up instead of being handed over to
    // a program that is going. setQuitting(false) takes back a quit that did
    // not happen.
    void setQuitting(bool quitting);
    bool isQuitting() const { return mQuitting; }

    // The window raised and activated when a message arrives (when
    // activateOnMessage is set).
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;

    // The identity shared by the instances of one installation of one user.
    QString instanceId() const { return mInstanceId; }
    QString lockFilePath() const;
    QString serverName() const;

public slots:
    // Takes the activation window out of the minimised state, raises and activates it.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private slots:
    void onNewConnection();
    void onSocketReadyRead();

private:
    // What became of a message sent to the instance that holds the lock.
    enum class Delivery { Acknowledged, Quitting, NotAnswered, TookOver };

    bool startServer();
    static QString runtimeFolder();
    // One attempt to hand the message over, the socket left connected.
    Delivery deliver(QLocalSocket& socket, const QString& message, int timeoutMs);
    // Takes the lock when its holder has ended; this instance then runs.
    bool takeOverEndedInstance();
    static void releaseAtExit();

    enum class Role { Undecided, Primary, Secondary };

    QString mInstanceId;
    Role mRole = Role::Undecided;
    std::unique_ptr<QLockFile> mLock;
    QLocalServer* mServer = nullptr;
    QHash<QLocalSocket*, QByteArray> mPending;
    // Connections of starts that were told this instance quits.
    QList<QPointer<QLocalSocket>> mToldQuitting;
    QPointer<QWidget> mActivationWindow;
    bool mActivateOnMessage = false;
    bool mQuitting = false;

    static VSingleApplication* sInstance;
};
