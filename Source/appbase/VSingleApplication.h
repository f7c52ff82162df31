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
    bool sendMessage(const QString& message, int timeoutMs = 5000);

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
    bool startServer();
    static QString runtimeFolder();

    enum class Role { Undecided, Primary, Secondary };

    QString mInstanceId;
    Role mRole = Role::Undecided;
    std::unique_ptr<QLockFile> mLock;
    QLocalServer* mServer = nullptr;
    QHash<QLocalSocket*, QByteArray> mPending;
    QPointer<QWidget> mActivationWindow;
    bool mActivateOnMessage = false;
};
