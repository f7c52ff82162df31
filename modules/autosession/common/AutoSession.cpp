/*
 * Base behaviour shared by session types. It keeps the path and reads three root flags. Parameter
 * lookups answer not found with the caller's default, and the class keeps and logs the latest
 * error. Loading through this class makes no session.
 */
#include "AutoSession.h"

#include <QsLog.h>
#include <VStringUtils.h>

#include <QDomElement>

AutoSession::AutoSession(const QString& type, AutoSessionModule* module, QObject* parent)
    : QObject(parent), mType(type), mModule(module)
{
}

AutoSession* AutoSession::instantiateFromFile(const QString& path, QObject* parent)
{
    Q_UNUSED(parent);
    // The path is kept on this object, so caption() and subclasses can use it.
    mPath = path;
    return nullptr;
}

bool AutoSession::loadFromXml(const QDomElement& root)
{
    // An absent attribute leaves the member's initial value: askToRun false, enabled true,
    // quitAppAfterFinished false.
    if (root.hasAttribute(QStringLiteral("askToRun")))
        mAskToRun = VStringUtils::parseBoolean(root.attribute(QStringLiteral("askToRun")), false);
    if (root.hasAttribute(QStringLiteral("enabled")))
        mEnabled = VStringUtils::parseBoolean(root.attribute(QStringLiteral("enabled")), true);
    if (root.hasAttribute(QStringLiteral("quitAppAfterFinished")))
        mQuitAppAfterFinished = VStringUtils::parseBoolean(root.attribute(QStringLiteral("quitAppAfterFinished")), true);
    return true;
}

QString AutoSession::currentTaskParameterValue(const QString&, bool* found) const
{
    if (found)
        *found = false;
    return QString();
}

QString AutoSession::currentTaskParameterPath(const QString&, bool* found) const
{
    if (found)
        *found = false;
    return QString();
}

bool AutoSession::currentTaskParameterValueBoolean(const QString&, bool defaultValue, bool* found) const
{
    if (found)
        *found = false;
    return defaultValue;
}

int AutoSession::currentTaskParameterValueInteger(const QString&, int defaultValue, bool* found) const
{
    if (found)
        *found = false;
    return defaultValue;
}

qint64 AutoSession::currentTaskParameterValueLong(const QString&, qint64 defaultValue, bool* found) const
{
    if (found)
        *found = false;
    return defaultValue;
}

QString AutoSession::caption() const
{
    if (!mCaption.isEmpty())
        return mCaption;
    // With no caption, the path "/s/a.xml" gives the translatable text ending in "/s/a.xml".
    return tr("Generic Auto Session loaded from <br>\n%1").arg(mPath);
}

void AutoSession::setLatestError(const QString& text)
{
    mLatestError = text;
    // The error is kept for latestError(), which the module copies into its own error text after a
    // load.
    QLOG_ERROR() << qPrintable(text);
}
