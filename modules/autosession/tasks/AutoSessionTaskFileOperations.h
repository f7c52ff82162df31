#pragma once

#include "AutoSessionTask.h"

// The task type "FileCopy": copies the file "src" to "dest" (both relative to
// the session's data folder unless absolute). A failed copy leaves an earlier
// target as it was. The task finishes inside exec(); failures show in the
// ERROR lines and the result, not in the finish line.
class AutoSessionTaskFileOperations : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;
};
