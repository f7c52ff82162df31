/*
 * Declares a thin client whose putObject passes id, connection and an encoded body on to one
 * GraphAPI made from the token.
 */
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class GraphAPI;
class QFacebookReply;

// The Graph client of one access token.
class QFacebook : public QObject
{
    Q_OBJECT

public:
    QFacebook(const QString& token, QObject* parent = nullptr);

    QFacebookReply* putObject(const QString& id, const QString& connection, const QByteArray& body);

private:
    GraphAPI* mGraph;
};
