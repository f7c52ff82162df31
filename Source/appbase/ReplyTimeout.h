#pragma once

#include <QObject>

class QNetworkReply;
class QTimer;

// Aborts a network reply that has not finished within an interval. A child
// of the reply, so it dies with it.
class ReplyTimeout : public QObject
{
    Q_OBJECT

public:
    ReplyTimeout(QNetworkReply* reply, int intervalMs);

private slots:
    void timeout();

private:
    QTimer* mTimer = nullptr;
};
