/*
 * Keeps a task's type and caption; the given parent deletes it.
 */
#include "AutoSessionTask.h"

AutoSessionTask::AutoSessionTask(const QString& type, const QString& caption, QObject* parent)
    : QObject(parent), mType(type), mCaption(caption)
{
}
