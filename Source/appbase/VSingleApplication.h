#pragma once

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QElapsedTimer;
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
// quitting, and that start waits for it to end and then runs itself. A
// start whose message is not answered (the instance's end keeps it from its
// event loop) waits the same way for the answer or the end. The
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
    // Sends the message to the running instance; true when it acknowledged
    // it. An instance that is quitting takes no message, and one that is
    // ending may not answer at all while it waits for its work to end: this
    // start then waits for its answer or its end, at most the longer of
    // timeoutMs and quitWaitMs, and takes the place of an instance that has
    // ended (isRunning() turns false, and this instance listens from then
    // on); false then, and false when no instance took the message or ended
    // in time. timeoutMs bounds the connection to an instance that does not
    // listen.
    bool sendMessage(const QString& message, int timeoutMs = 5000, int quitWaitMs = 0);
    // What the waits of sendMessage() look at between their steps: once it
    // is true, the wait ends at once (false, the instance still counted as
    // running) and waitInterrupted() tells it. Called on the thread that
    // sends.
    void setWaitInterruption(std::function<bool()> interrupted);
    bool waitInterrupted() const { return mWaitInterrupted; }
    // Gives up the lock of the instance that runs, for an end of the process
    // that does not return from main().
    void releaseInstanceLock();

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
    enum class Delivery { Sent, Acknowledged, NotAnswered, Closed, TookOver, Interrupted };

    bool startServer();
    static QString runtimeFolder();
    // Connects and writes the message, the socket left connected: Sent, or
    // NotAnswered when no instance listened within timeoutMs, or TookOver.
    Delivery send(QLocalSocket& socket, const QString& message, int timeoutMs);
    // Waits for the answer to a message sent, or for the end of the
    // instance, until timer passes boundMs: Acknowledged, TookOver, Closed
    // (the connection closed without an answer while the lock is held) or
    // NotAnswered (the bound passed).
    Delivery awaitAnswer(QLocalSocket& socket, const QElapsedTimer& timer, int timeoutMs, int boundMs);
    // Takes the lock when its holder has ended; this instance then runs.
    bool takeOverEndedInstance();
    // The wait interruption holds (and is remembered).
    bool interrupted();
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
    std::function<bool()> mWaitInterruption;
    bool mWaitInterrupted = false;

    static VSingleApplication* sInstance;
};
