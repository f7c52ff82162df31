#pragma once

// A fake of the Graph API's wall post on the loopback test server:
// POST /me/feed with a form body ("message=...&access_token=..."). It
// records each post's raw body and its decoded fields, and answers
// {"id":"<user>_<n>"} unless a test scripts another answer.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <memory>

#include "MwTestServer.h"

namespace MwTest
{
struct GraphPost
{
    QByteArray body;
    QByteArray contentType;
    // The form fields in order, decoded (UTF-8).
    QList<QPair<QString, QString>> fields;

    QString field(const QString& name) const;
};

class FakeGraphService
{
public:
    // Installs the route on the server; again after the server's routes
    // were cleared. The server must outlive the fake.
    explicit FakeGraphService(TestServer* server);

    void install();
    QList<GraphPost> posts() const;
    void clearPosts();
    // The answer to the next posts (the post is recorded all the same).
    void setAnswer(const HttpRoute& route);
    void clearAnswer();

    struct State;

private:
    TestServer* mServer;
    std::shared_ptr<State> mState;
};

// A Graph API of its own loopback server (plain http) that takes each wall
// post whole and holds its answer until the test lets it go, then answers
// {"id":"me_<n>"}. Only its own server waits meanwhile. A test that ends
// early lets the answers go with the object; none waits longer than 60 s.
class HeldGraphService
{
public:
    HeldGraphService();
    ~HeldGraphService();
    HeldGraphService(const HeldGraphService&) = delete;
    HeldGraphService& operator=(const HeldGraphService&) = delete;

    bool ok() const { return mOk; }
    // The Graph API's address ("FacebookGraphUrl").
    QString url() const { return mServer.baseUrl(); }
    void release();
    // The posts taken so far, answered or not.
    QList<GraphPost> posts() const;

    struct State;

private:
    TestServer mServer;
    std::shared_ptr<State> mState;
    bool mOk = false;
    bool mReleased = false;
};
} // namespace MwTest
