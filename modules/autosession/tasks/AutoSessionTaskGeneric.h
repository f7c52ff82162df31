#pragma once

#include "AutoSessionTask.h"

// The task type "Generic": it does nothing and does not finish by itself; the
// session waits at it until the outside finishes the running task.
class AutoSessionTaskGeneric : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override { return false; }
};
