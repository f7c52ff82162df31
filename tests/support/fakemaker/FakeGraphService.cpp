/*
 * Fakes a wall-post endpoint: each POST to /me/feed is split into a GraphPost (raw body, content
 * type, form fields decoded in order) and appended to state shared under a mutex. The route's
 * handler holds its own shared_ptr to that state, so the handler and the test's posts(),
 * clearPosts() and answer calls always meet on the same list, each behind the lock.
 * FakeGraphService answers either the scripted route or a numbered id. HeldGraphService runs its
 * own server and holds each answer on a semaphore until release() or a 60 s wait.
 */
#include "FakeGraphService.h"

#include <QMutexLocker>
#include <QUrl>

namespace MwTest
{
struct FakeGraphService::State
{
    mutable QMutex mutex;
    QList<GraphPost> posts;
    bool scripted = false;
    HttpRoute answer;
};

// Returns the first field with that name; an absent field and one sent empty both give an empty
// string.
QString GraphPost::field(const QString& name) const
{
    for (const auto& pair : fields) {
        if (pair.first == name)
            return pair.second;
    }
    return QString();
}

namespace
{
// '+' must become a space before percent-decoding, so that "a+b%2B" gives "a b+"; done the other
// way round, the encoded plus would turn into a space too.
QString formDecoded(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

GraphPost graphPost(const RecordedRequest& request)
{
    GraphPost post;
    post.body = request.body;
    post.contentType = request.header("Content-Type");
    for (const QByteArray& item : request.body.split('&')) {
        const int eq = item.indexOf('=');
        // An item with no '=' gets an empty value; names and values are decoded separately, so an
        // encoded '=' or '&' stays inside its field.
        post.fields.append(qMakePair(formDecoded(item.left(eq)), eq < 0 ? QString() : formDecoded(item.mid(eq + 1))));
    }
    return post;
}
} // namespace

FakeGraphService::FakeGraphService(TestServer* server) : mServer(server), mState(std::make_shared<State>())
{
    install();
}

void FakeGraphService::install()
{
    // The lambda keeps its own copy of the pointer, so the state outlives this object for as long
    // as the server keeps the route.
    const std::shared_ptr<State> state = mState;
    mServer->setRoute("POST", QStringLiteral("/me/feed"), HttpRoute::handledBy([state](const RecordedRequest& request) {
        // Parsing happens before the lock is taken, so the lock covers only the list and the
        // answer.
        const GraphPost post = graphPost(request);
        QMutexLocker lock(&state->mutex);
        state->posts.append(post);
        // A scripted answer replaces only the reply; the post was already recorded above.
        if (state->scripted)
            return state->answer;
        // The number is the post count including this one: the first post answers "me_1", and
        // after clearPosts() the numbering starts again at 1.
        return HttpRoute::text(200, QStringLiteral("{\"id\":\"me_%1\"}").arg(state->posts.size()).toUtf8(),
                               QByteArrayLiteral("application/json; charset=UTF-8"));
    }));
}

QList<GraphPost> FakeGraphService::posts() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->posts;
}

void FakeGraphService::clearPosts()
{
    QMutexLocker lock(&mState->mutex);
    mState->posts.clear();
}

void FakeGraphService::setAnswer(const HttpRoute& route)
{
    QMutexLocker lock(&mState->mutex);
    mState->scripted = true;
    mState->answer = route;
}

void FakeGraphService::clearAnswer()
{
    QMutexLocker lock(&mState->mutex);
    mState->scripted = false;
    mState->answer = HttpRoute();
}

struct HeldGraphService::State
{
    mutable QMutex mutex;
    QList<GraphPost> posts;
    // Starts with no permits, so every handler waits until release() adds one.
    QSemaphore gate;
};

HeldGraphService::HeldGraphService() : mState(std::make_shared<State>())
{
    mOk = mServer.start(600000);
    const std::shared_ptr<State> state = mState;
    mServer.setRoute("POST", QStringLiteral("/me/feed"), HttpRoute::handledBy([state](const RecordedRequest& request) {
        int count = 0;
        {
            // The count is taken under the lock and the lock is dropped before the wait, so
            // posts() still works while answers are held.
            QMutexLocker lock(&state->mutex);
            state->posts.append(graphPost(request));
            count = state->posts.size();
        }
        // Bounded: a test that fails never holds the server for long.
        if (state->gate.tryAcquire(1, 60000))
            state->gate.release();
        // After one release() each waiting handler takes the permit and gives it straight back, so
        // all held posts and any later ones are answered; without it, a handler answers anyway
        // after 60 s.
        return HttpRoute::text(200, QStringLiteral("{\"id\":\"me_%1\"}").arg(count).toUtf8(),
                               QByteArrayLiteral("application/json; charset=UTF-8"));
    }));
}

HeldGraphService::~HeldGraphService()
{
    release();
}

void HeldGraphService::release()
{
    // The flag keeps the gate at one permit, whether or not the test released before the
    // destructor runs.
    if (!mReleased)
        mState->gate.release();
    mReleased = true;
}

QList<GraphPost> HeldGraphService::posts() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->posts;
}

} // namespace MwTest
