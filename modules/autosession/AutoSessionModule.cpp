/*
 * Loads an auto-session XML file into an AutoSession. It opens and parses the file, checks the
 * root element, version and session type, reads the root flags and caption, then adds one task for
 * each "task" child. Each failure goes through fail(), which records the code and text for the
 * caller, logs the text and returns null, so a check can end with return fail(...).
 */
#include "AutoSessionModule.h"

#include "AutoSession.h"
#include "AutoSessionTask.h"

#include <QsLog.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

const char AutoSessionModule::kModuleType[] = "AutoSessionModule";

namespace
{
// Accepts "true" or "yes" in any letter case, or exactly "1"; " true" or "on" count as false.
bool isTrueWord(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}
} // namespace

AutoSessionModule::AutoSessionModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

AutoSession* AutoSessionModule::fail(int code, const QString& text)
{
    setLatestError(code);
    mLatestErrorText = text;
    QLOG_ERROR() << text;
    return nullptr;
}

AutoSession* AutoSessionModule::autoSessionFromFile(const QString& path, QObject* parent)
{
    // Reset first, so a successful load does not report the previous load's error.
    setLatestError(NoError);
    mLatestErrorText.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(OpenError, QStringLiteral("Error opening the XML file"));
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off; on failure the parser fills message, line and column for the
    // error text.
    if (!document.setContent(&file, false, &message, &line, &column)) {
        return fail(ParseError, QStringLiteral("Unable to read configuration file. Error:%1, line=%2, column=%3")
                                    .arg(message)
                                    .arg(line)
                                    .arg(column));
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("autosession"))
        return fail(RootError, QStringLiteral("The file is not a valid autosession configuration file."));
    // The version must equal "1.0" exactly; "1" or "1.00" fail.
    if (!root.hasAttribute(QStringLiteral("version")) || root.attribute(QStringLiteral("version")) != QLatin1String("1.0"))
        return fail(VersionError, QStringLiteral("The file doesn't have the right version."));
    const QString sessionType = root.attribute(QStringLiteral("type"));
    if (!sessionType.isEmpty() && sessionType.compare(QLatin1String("Generic"), Qt::CaseInsensitive) != 0)
        return fail(TypeError, QStringLiteral("Unknown auto session type: %1").arg(sessionType));

    // An absent "enabled" means enabled; a present one needs a true word, so "no" or an empty
    // value disables the session.
    const bool enabled = !root.hasAttribute(QStringLiteral("enabled")) || isTrueWord(root.attribute(QStringLiteral("enabled")));
    // An absent attribute reads as empty, so by default the session does not ask to quit.
    const bool quitAfter = isTrueWord(root.attribute(QStringLiteral("quitAppAfterFinished")));
    QString caption = root.attribute(QStringLiteral("caption"));
    if (caption.isEmpty())
        caption = QFileInfo(path).completeBaseName();

    auto* session = new AutoSession(caption, enabled, quitAfter, parent);
    // Only direct children named "task" are read, in document order. A task without a type is
    // logged and skipped, and a task without a caption uses its type as its caption.
    for (QDomElement element = root.firstChildElement(QStringLiteral("task")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("task"))) {
        const QString taskType = element.attribute(QStringLiteral("type"));
        if (taskType.isEmpty()) {
            QLOG_ERROR() << "Auto session task failed to load.";
            continue;
        }
        QString taskCaption = element.attribute(QStringLiteral("caption"));
        if (taskCaption.isEmpty())
            taskCaption = taskType;
        session->addTask(new AutoSessionTask(taskType, taskCaption, session),
                         element.attribute(QStringLiteral("logLevel")));
    }
    return session;
}
