#pragma once

#include "AutoSessionTask.h"

#include <JsonObject.h>
#include <VWebConnectTypes.h>

class JsonCall;
class WebConnectModule;

// The task types "GetObject", "SetMovieThumbnail", "SetAutoShareFlag",
// "RemoveLinkedAccount" and "loadAuthToken": synchronous calls of the maker's
// web API for the signed-in user, through the web-connect module. Each type
// finishes the task inside exec(); failures show in the ERROR lines and the
// result. The task removes the calls it made from the module once it has
// read them.
class AutoSessionTaskWebConnect : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;

private:
    bool getObject();
    bool setMovieThumbnail();
    bool setAutoShareFlags();
    bool removeLinkedAccount();
    bool loadAuthToken();

    // The application's web-connect module; null (with an ERROR line) when
    // it has none.
    static WebConnectModule* module();
    JsonObjectType_t objectType() const;
    QString objectId() const;
    // Fetches the object named by "object-type" and "object-id" and returns
    // use(module, type, id, reply or null); the fetch is released afterwards.
    // False without a module.
    template <class Use>
    bool withFetchedObject(Use use) const;
};
