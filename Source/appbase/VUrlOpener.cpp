#include "VUrlOpener.h"

#include "VDesktopOpener.h"
#include "VMessageBox.h"
#include "VSecretMask.h"

#include <VModalResponder.h>

#include <QsLog.h>

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace
{
// The request being made: whom a later failure is told to, and as what.
struct Request
{
    QPointer<QWidget> parent;
    QUrl shown;
    bool active = false;
};
Request gRequest;

QString shownAddress(const QUrl& url)
{
    // A login in the address is never shown nor logged.
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString(QUrl::RemoveUserInfo);
}

// The address as the log and the boxes may show it: its secrets (a sign-in
// token in the query) hidden. The opener still gets the whole address.
QString maskedAddress(const QUrl& url)
{
    return VSecretMask::maskedUrl(shownAddress(url));
}
} // namespace

const char* const VDesktopOpener::kOpenerProgram = "xdg-open";

VDesktopOpener::VDesktopOpener(QObject* parent) : QObject(parent) {}

void VDesktopOpener::open(const QUrl& url)
{
    const QPointer<QWidget> parent = gRequest.active ? gRequest.parent : QPointer<QWidget>();
    const QUrl shown = gRequest.active && !gRequest.shown.isEmpty() ? gRequest.shown : url;
    const QString opener = QStandardPaths::findExecutable(QString::fromLatin1(kOpenerProgram));
    if (opener.isEmpty()) {
        // No opener program: Qt's own way (from inside this handler it goes
        // to the platform), which may still find a browser. The box comes
        // once the request has returned.
        const bool opened = QDesktopServices::openUrl(url);
        QTimer::singleShot(0, this, [this, url, opened, shown, parent] {
            if (!opened)
                VUrlOpener::showOpenFailed(shown, parent);
            emit ended(url, opened);
        });
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(opener);
    // One argument, no shell: a local path, or the whole encoded address.
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto* listening = new QTimer(process);
    listening->setSingleShot(true);
    listening->start(kListenMs);
    const QString address = maskedAddress(url);
    // Told once: the opener's end while it still tells about the opening.
    const auto end = [this, listening, url, parent, shown, address](bool opened, const QString& why) {
        if (!listening->isActive())
            return;
        listening->stop();
        if (!opened)
            QLOG_WARN() << "VDesktopOpener: the opener did not open" << address << ":" << why;
        // Out of the process's signal: the box runs a loop of its own.
        QTimer::singleShot(0, this, [this, url, opened, shown, parent] {
            if (!opened)
                VUrlOpener::showOpenFailed(shown, parent);
            emit ended(url, opened);
        });
    };
    connect(listening, &QTimer::timeout, this, [this, url] { emit ended(url, true); });
    connect(process, &QProcess::errorOccurred, this, [process, end](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        end(false, process->errorString());
        process->deleteLater();
    });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [process, end](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit)
                    end(false, QStringLiteral("it crashed"));
                else
                    end(code == 0, QStringLiteral("it ended with exit code %1").arg(code));
                process->deleteLater();
            });
    QLOG_INFO() << "VDesktopOpener: opening" << address;
    process->start();
}

VUrlOpener::Context::Context(QWidget* parent, const QUrl& shown)
    : mOuterParent(gRequest.parent), mOuterShown(gRequest.shown), mOuterActive(gRequest.active)
{
    gRequest.parent = parent;
    gRequest.shown = shown;
    gRequest.active = true;
}

VUrlOpener::Context::~Context()
{
    gRequest.parent = mOuterParent;
    gRequest.shown = mOuterShown;
    gRequest.active = mOuterActive;
}

VDesktopOpener* VUrlOpener::useDesktopOpener()
{
    static QPointer<VDesktopOpener> handler;
    if (!handler)
        handler = new VDesktopOpener(QCoreApplication::instance());
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), handler, "open");
    return handler;
}

bool VUrlOpener::isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool VUrlOpener::open(const QUrl& url, QWidget* parent)
{
    if (url.isEmpty() || !url.isValid()) {
        showOpenFailed(url, parent);
        return false;
    }
    if (!isWebAddress(url)) {
        showRefused(url, parent);
        return false;
    }
    const Context context(parent, url);
    if (QDesktopServices::openUrl(url))
        return true;
    showOpenFailed(url, parent);
    return false;
}

void VUrlOpener::showRefused(const QUrl& url, QWidget* parent)
{
    const QString address = VSecretMask::maskedUrl(url.toDisplayString(QUrl::RemoveUserInfo));
    QLOG_WARN() << "VUrlOpener: not a web address, not opened:" << address;
    showBox(tr("This address is not a web page, so it was not opened:\n\n%1").arg(address), parent);
}

void VUrlOpener::showOpenFailed(const QUrl& url, QWidget* parent)
{
    QString text;
    if (url.isEmpty() || !url.isValid()) {
        QLOG_WARN() << "VUrlOpener: no address to open:" << VSecretMask::maskedUrl(url.toString(QUrl::RemoveUserInfo));
        text = tr("The address of this page is not set up, so it cannot be opened.");
    } else if (url.isLocalFile()) {
        const QString path = shownAddress(url);
        QLOG_WARN() << "VUrlOpener: no program could be started to open" << maskedAddress(url);
        text = tr("No program could be started to open this file. You can copy its location and open it "
                  "yourself:\n\n%1")
                   .arg(path);
    } else {
        const QString address = maskedAddress(url);
        QLOG_WARN() << "VUrlOpener: no web browser could be started to open" << address;
        text = tr("No web browser could be started to open this page. You can copy its address and open it "
                  "yourself:\n\n%1")
                   .arg(address);
    }
    showBox(text, parent);
}

void VUrlOpener::showBox(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, VMessageBox::title(), text, QMessageBox::Ok,
                    parent ? parent : VMessageBox::mParentWidget.data());
    // Shown as written, and the address can be selected and copied.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    VModalResponder::exec(box);
}
