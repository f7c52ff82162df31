/*
 * Runs the support dialog. It checks the description and the email, writes the system report on a
 * worker thread, packs the report and the log into a zip archive, posts the archive with the form
 * fields, and shows the ticket that comes back. Each long step runs a nested event loop under a
 * wait window whose cancel is checked after the step, and QPointer guards notice if the dialog is
 * deleted meanwhile. mWaitWindow is set only while a send runs, so the report step and the packing
 * loop share that window's cancel. postFinished accepts an answer only when its digest matches the
 * MD5 of the local archive.
 */
#include "SupportInfoDlg.h"

#include "CreateSysInfoThread.h"
#include "SupportInfoWaitDlg.h"

#include <VAppSettings.h>
#include <VApplication.h>
#include <VBusyWait.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VModalResponder.h>
#include <VNetworkUtils.h>
#include <VSystemInfo.h>
#include <VUrlOpener.h>

#include <QsLog.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QRegExpValidator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>


namespace
{
// Both files live in the user's documents folder; onClose removes the report and leaves the
// archive.
const char kSystemInfoFileName[] = "travlen_sysinfo.spx";
const char kZipFileName[] = "travlen_support.zip";
// Size of each read while copying into the archive. Events run between chunks, so a cancel acts
// quickly.
const qint64 kCopyChunkBytes = 8192;
// An MD5 digest in hex is 32 characters, so answers of any other length are rejected.
const int kDigestCompareLength = 32;
// Each busy wait runs the event loop at most this long before the thread is checked again.
const int kThreadPollMs = 250;

// Ends at the first NUL byte, as the service's fields are C strings.
QString asciiField(const QByteArray& field)
{
    // Example: "AB\0xyz" gives "AB". Without a NUL the whole field is used, read as Latin-1.
    const int nul = field.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? field : field.left(nul));
}
} // namespace

SupportInfoDlg::SupportInfoDlg(const QString& uploadUrl, const QString& logFilePath, const QString& privacyPolicyUrl,
                               QWidget* parent)
    : QDialog(parent),
      mUploadUrl(uploadUrl),
      mPrivacyPolicyUrl(privacyPolicyUrl),
      mLogFilePath(logFilePath.isEmpty() ? QString() : VFileUtils::cleanPath(logFilePath))
{
    mUi.setupUi(this);
    // The pattern is case-sensitive but lists both cases; the final part takes 2 to 20 letters.
    mEmailValidator = new QRegExpValidator(
        QRegExp(QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,20}\\b"), Qt::CaseSensitive));

    connect(mUi.viewSystemInfoBtn, &QPushButton::clicked, this, &SupportInfoDlg::onViewSystemInfo);
    // Buttons and links call the same slots, and the connection drops the link's string argument.
    connect(mUi.simViewSystemInfoLabel, &QLabel::linkActivated, this, &SupportInfoDlg::onViewSystemInfo);
    connect(mUi.viewAppLogBtn, &QPushButton::clicked, this, &SupportInfoDlg::onViewLogInfo);
    connect(mUi.simViewAppLogLabel, &QLabel::linkActivated, this, &SupportInfoDlg::onViewLogInfo);
    connect(mUi.simPrivacyPolicyLabel, &QLabel::linkActivated, this, &SupportInfoDlg::onViewPrivacyPolicy);
    connect(mUi.sendInfoBtn, &QPushButton::clicked, this, &SupportInfoDlg::onSendInfo);
    connect(mUi.closeBtn, &QPushButton::clicked, this, &SupportInfoDlg::onClose);
}

SupportInfoDlg::~SupportInfoDlg()
{
    // The validator has no parent, so the dialog has to delete it.
    delete mEmailValidator;
}

QString SupportInfoDlg::documentsFilePath(const QString& name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Example: a documents folder of /home/u/Documents and the name a.zip give
    // /home/u/Documents/a.zip after cleaning.
    return VFileUtils::cleanPath(folder + QDir::separator() + name);
}

QString SupportInfoDlg::systemInfoFilePath()
{
    return documentsFilePath(QLatin1String(kSystemInfoFileName));
}

QString SupportInfoDlg::zipFilePath()
{
    return documentsFilePath(QLatin1String(kZipFileName));
}

bool SupportInfoDlg::emailIsValid(const QString& email) const
{
    QString text = email;
    int position = 0;
    // validate needs non-const copies. Only a full match counts, so an Intermediate answer, such
    // as a half-typed address, is rejected.
    return mEmailValidator->validate(text, position) == QValidator::Acceptable;
}

void SupportInfoDlg::enableDialogButtons(bool enable)
{
    mUi.sendInfoBtn->setEnabled(enable);
    // Both buttons are disabled while a step runs, so a second send or a close cannot start inside
    // the nested loops.
    mUi.closeBtn->setEnabled(enable);
}

void SupportInfoDlg::showMessage(bool warning, const QString& text)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, windowTitle(), text, QMessageBox::Ok,
                    this);
    // A path in a message can be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    VModalResponder::exec(box);
}

// --- the system report ---

bool SupportInfoDlg::sendCancelled() const
{
    // True only while a send has set mWaitWindow and its wait has been cancelled; outside a send
    // it is always false.
    return mWaitWindow && mWaitWindow->busyWait()->isCancelled();
}

bool SupportInfoDlg::createSystemInfoFile(bool quiet)
{
    const QString path = systemInfoFilePath();
    // A report already written during this dialog's life is reused while its file exists; deleting
    // the file forces a new one.
    if (mSystemInfoReady && QFileInfo::exists(path))
        return true;
    // A new account may have no documents folder yet.
    QDir().mkpath(QFileInfo(path).absolutePath());

    QPointer<SupportInfoDlg> self(this);
    // The wait window of a send that runs, else one of its own (a child of
    // the dialog: gone with it should a nested loop delete it).
    QPointer<SupportInfoWaitDlg> own;
    if (!mWaitWindow) {
        own = new SupportInfoWaitDlg(this);
        own->setText(tr("Collecting system information..."));
        if (!quiet)
            own->show();
    }
    // Deletes the dialog's own wait window on every return path. For a borrowed window own is
    // null, and nothing is deleted.
    const auto dropOwn = qScopeGuard([&own]() { delete own.data(); });
    SupportInfoWaitDlg* wait = own ? own.data() : mWaitWindow.data();
    VBusyWait* waiter = wait->busyWait();
    // A Scope is entered only for the dialog's own window; during a send, onSendInfo's Scope
    // already covers the borrowed one.
    std::unique_ptr<VBusyWait::Scope> busy(own ? new VBusyWait::Scope(waiter) : nullptr);

    // The report is written on its own thread; the window stays live while
    // the wait runs the event loop, a quarter second at a time, until the
    // thread has ended or the user cancels.
    CreateSysInfoThread thread(path);
    // The thread's end wakes the wait at once, instead of after the next quarter second.
    const QMetaObject::Connection ends = connect(&thread, &QThread::finished, waiter, &VBusyWait::finish);
    VWorkerThreads::start(&thread, QThread::InheritPriority);
    VBusyWait::Outcome_t outcome = VBusyWait::Finished;
    // Any outcome other than Cancelled or Gone loops back to check the thread again.
    while (!thread.isFinished()) {
        outcome = waiter->exec(kThreadPollMs);
        if (outcome == VBusyWait::Cancelled || outcome == VBusyWait::Gone)
            break;
    }
    // After this, the thread's finished signal can no longer reach the waiter.
    QObject::disconnect(ends);
    // The report takes moments to write: the thread is joined even after a
    // cancel.
    thread.wait();
    // If the wait is Gone or the dialog was deleted, no member may be touched.
    if (!self || outcome == VBusyWait::Gone)
        return false;
    if (own && own->isVisible())
        own->hide();

    // The result is kept even after a cancel, so a report that was finished is reused next time.
    mSystemInfoReady = thread.result();
    if (outcome == VBusyWait::Cancelled)
        return false;
    if (!mSystemInfoReady)
        showMessage(true, tr("System information for your computer could not be collected."));
    return mSystemInfoReady;
}

void SupportInfoDlg::onViewSystemInfo()
{
    QPointer<SupportInfoDlg> self(this);
    enableDialogButtons(false);
    const VUrlOpener::Context context(this, QUrl::fromLocalFile(systemInfoFilePath()));
    // The viewer starts only when the report exists and the dialog survived the wait; a cancel
    // ends without a message.
    if (createSystemInfoFile(false) && self && !VSystemInfo::showSystemInfoFile(systemInfoFilePath(), true))
        showMessage(true, tr("A problem was encountered while trying to open the system information viewer application."));
    // The buttons are restored only if the dialog still exists.
    if (self)
        enableDialogButtons(true);
}

// --- the log and the privacy policy ---

void SupportInfoDlg::onViewLogInfo()
{
    // An unset path and a missing file give the same notice.
    if (mLogFilePath.isEmpty() || !QFileInfo::exists(mLogFilePath)) {
        showMessage(false, tr("The application doesn't have a log file to view."));
        return;
    }
    // The desktop's text viewer opens the file; the path is never given to
    // a shell.
    const VUrlOpener::Context context(this, QUrl::fromLocalFile(mLogFilePath));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(mLogFilePath)))
        showMessage(false, tr("Your system's default text editor could not be found.  If you wish to open the log "
                              "file yourself it can be found at \"%1\".")
                               .arg(mLogFilePath));
}

void SupportInfoDlg::onViewPrivacyPolicy()
{
    VUrlOpener::open(QUrl(mPrivacyPolicyUrl), this);
}

// --- sending ---

void SupportInfoDlg::onSendInfo()
{
    // These checks run before any wait window exists, so a rejected form starts nothing.
    if (mUi.descriptionTxt->toPlainText().isEmpty()) {
        showMessage(true, tr("Please describe your problem to help us understand how to help you."));
        return;
    }
    if (!emailIsValid(mUi.emailTxt->text())) {
        showMessage(true, tr("Please enter a valid email address."));
        return;
    }

    // Nested event loops run below; the dialog may be gone when they return.
    QPointer<SupportInfoDlg> self(this);
    // A child of the dialog; dropWait deletes it on every return.
    QPointer<SupportInfoWaitDlg> wait = new SupportInfoWaitDlg(this);
    const auto dropWait = qScopeGuard([&wait]() { delete wait.data(); });
    wait->setWindowTitle(tr("Send Information"));
    enableDialogButtons(false);
    wait->setText(tr("Collecting information..."));
    wait->show();
    // The wait window's Cancel ends the send wherever it is.
    VBusyWait::Scope busy(wait->busyWait());
    mWaitWindow = wait;
    // Guards are destroyed in reverse order: this one first, then the busy scope, then the
    // deletion of the wait window.
    const auto endSend = qScopeGuard([this, &self]() {
        if (self) {
            mWaitWindow = nullptr;
            enableDialogButtons(true);
        }
    });

    // Quiet, because the send's own window already shows progress, so no second window appears.
    const bool collected = createSystemInfoFile(true);
    // A cancel returns without any message.
    if (!self || busy.cancelled())
        return;
    // createSystemInfoFile has already shown its failure message.
    if (!collected) {
        wait->hide();
        return;
    }

    wait->setText(tr("Sending information..."));
    wait->show();
    const bool zipped = createZipFile();
    if (!self || busy.cancelled())
        return;
    // createZipFile shows its own failure messages.
    if (!zipped) {
        wait->hide();
        return;
    }

    const bool sent = uploadToServer();
    if (!self || busy.cancelled())
        return;
    wait->hide();

    // postFinished sets mTicketId even on a digest mismatch, but the ticket is shown only on
    // success.
    if (sent) {
        mUi.ticketIDTxt->setText(mTicketId);
        showMessage(false, tr("The information was successfully sent to Travlen Support.  Please save and refer to the "
                              "generated Support Ticket ID when contacting Travlen Support in the future."));
    } else {
        showMessage(true, tr("A problem was encountered while sending the information to Travlen Support.  Please "
                             "verify that your Internet connection is working."));
    }
}

bool SupportInfoDlg::createZipFile()
{
    const QString path = zipFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The archive is packed under a passing name beside its place and takes
    // the place only when it is whole: a cancel, a failure or the dialog's
    // end meanwhile leave no cut archive behind (the passing file goes with
    // this function), and the archive of an earlier send stays until a new
    // one replaces it (where the system allows, the passing file even has
    // no name until then). It holds the private log: the passing file is
    // private to its owner from its first byte.
    QTemporaryFile archive(path + QStringLiteral(".XXXXXX"));
    // QuaZip writes through the temporary file, which is opened just before it.
    QuaZip zip(&archive);
    if (!archive.open() || !zip.open(QuaZip::mdCreate)) {
        QLOG_ERROR() << "SupportInfoDlg: the archive could not be created:" << archive.errorString();
        showMessage(true, tr("A problem was encountered while collecting the files to send to Travlen Support. (1)"));
        return false;
    }

    const QStringList files{systemInfoFilePath(), mLogFilePath};
    // The step gives up only when neither file exists; one of the two is enough.
    if (!QFileInfo::exists(files.at(0)) && (files.at(1).isEmpty() || !QFileInfo::exists(files.at(1)))) {
        showMessage(true, tr("No files could be found to send to Travlen Support."));
        return false;
    }

    QPointer<SupportInfoDlg> self(this);
    int added = 0;
    for (const QString& filePath : files) {
        // Events run before each file, so a cancel or a close is seen even between files.
        QCoreApplication::processEvents();
        if (!self || sendCancelled())
            return false;
        if (filePath.isEmpty())
            continue;
        QFile source(filePath);
        // An unreadable file is skipped and does not fail the archive.
        if (!source.open(QIODevice::ReadOnly))
            continue;
        QuaZipFile entry(&zip);
        const QuaZipNewInfo info(QFileInfo(filePath).fileName(), filePath);
        // Deflate at the default level with no password, and QuaZip compresses the data itself. An
        // entry that will not open is skipped.
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, false, -MAX_WBITS,
                        DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY))
            continue;
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kCopyChunkBytes);
            // An empty read or a short write stops copying this file.
            if (chunk.isEmpty() || entry.write(chunk) != chunk.size())
                break;
            // The user's cancel ends the packing at the next chunk.
            QCoreApplication::processEvents();
            if (!self || sendCancelled()) {
                QLOG_INFO() << "SupportInfoDlg: the packing of the archive was cancelled.";
                return false;
            }
        }
        // A file counts in added only when its entry was written and closed without a zip error.
        if (entry.getZipError() != UNZ_OK)
            continue;
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            continue;
        source.close();
        ++added;
    }

    // Closing writes the archive's central directory, so an error here spoils the whole archive.
    zip.close();
    if (zip.getZipError() != UNZ_OK) {
        showMessage(true, tr("A problem was encountered while collecting the files to send to Travlen Support. (2)"));
        return false;
    }
    // Both files were skipped.
    if (added == 0) {
        showMessage(true, tr("A problem was encountered while collecting the files to send to Travlen Support. (3)"));
        return false;
    }
    // One step replaces an earlier archive.
    archive.close();
    if (::rename(QFile::encodeName(archive.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        QLOG_ERROR() << "SupportInfoDlg: the archive could not be put in place:" << path << std::strerror(errno);
        showMessage(true, tr("A problem was encountered while collecting the files to send to Travlen Support. (2)"));
        return false;
    }
    // Once renamed into place, the file must not be removed when archive is destroyed.
    archive.setAutoRemove(false);
    return true;
}

bool SupportInfoDlg::uploadToServer()
{
    QPointer<SupportInfoDlg> self(this);
    // The dialog is the request's parent, so the request is deleted with the dialog if a nested
    // loop ends it.
    mHttp = new VHttp();
    mHttp->setParent(this);
    // app may be null, and then the application name serves as the user agent.
    mHttp->setUserAgent(app ? app->httpUserAgentString() : QCoreApplication::applicationName());
    mHttp->setTimeout(VNetworkUtils::serverResponseTimeoutMs());

    mHttp->addField(QStringLiteral("email"), mUi.emailTxt->text());
    mHttp->addField(QStringLiteral("username"), mUi.userNameTxt->text());
    mHttp->addField(QStringLiteral("comments"), mUi.descriptionTxt->toPlainText());
    // The ticket field's current text is sent as well; after a successful send it holds the
    // returned ticket.
    mHttp->addField(QStringLiteral("support_ticket"), mUi.ticketIDTxt->text());
    // Read from the application settings; an unset value sends an empty string.
    mHttp->addField(QStringLiteral("token"), VAppSettings::applicationValue(QStringLiteral("SupportInfoFormToken")).toString());
    if (app && app->isTestRun())
        mHttp->addField(QStringLiteral("internal"), QStringLiteral("1"));
    mHttp->addFile(QStringLiteral("file"), zipFilePath(), QStringLiteral("application/zip"));

    // Reset before sending; postFinished sets both.
    mSuccess = false;
    mDone = false;
    // A cancel before the post means nothing is sent.
    if (sendCancelled()) {
        delete mHttp;
        mHttp = nullptr;
        return false;
    }
    QNetworkReply* reply = mHttp->sendPost(mUploadUrl);
    if (reply) {
        // The reply ends the wait: answered, failed, aborted by the
        // request's time-out, or by the user's cancel.
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, this, &SupportInfoDlg::postFinished);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (mWaitWindow)
            connect(mWaitWindow->busyWait(), &VBusyWait::cancelRequested, reply, &QNetworkReply::abort);
        // If finished has already fired, the loop is never entered, so it cannot wait for nothing.
        if (!mDone)
            loop.exec();
    } else {
        QLOG_ERROR() << "SupportInfoDlg::uploadToServer(): the request could not be sent.";
    }
    // The dialog was deleted during the loop, and mHttp went with it as its child.
    if (!self)
        return false;
    delete mHttp;
    mHttp = nullptr;
    return mSuccess;
}

void SupportInfoDlg::postFinished()
{
    mSuccess = false;
    // The answer is expected as two comma-separated fields, the ticket id and then the archive's
    // digest. For example, "ABC," followed by a 32-character digest gives the ticket ABC.
    const QByteArray body = mHttp ? mHttp->responseData() : QByteArray();
    const QList<QByteArray> fields = body.split(',');
    // An empty body, a body without a comma or one with more than one comma is not a usable
    // answer.
    if (!body.isEmpty() && fields.size() == 2) {
        mTicketId = asciiField(fields.at(0));
        const QString digest = asciiField(fields.at(1));
        // The digest of the archive as it is on disk now, which is the file that was posted.
        const QString expected = VFileUtils::createMD5Signature(zipFilePath(), true, -1);
        // The answer counts only when its 32-character digest equals a non-empty local one,
        // ignoring case.
        mSuccess = !expected.isEmpty() && digest.size() == kDigestCompareLength
                   && digest.compare(expected, Qt::CaseInsensitive) == 0;
        if (!mSuccess) {
            QLOG_WARN() << "SupportInfoDlg: the service's digest of the archive differs from ours.";
        }
    } else {
        QLOG_WARN() << "SupportInfoDlg: the support service gave no usable answer.";
    }
    // Set in every case, so uploadToServer knows not to enter its loop.
    mDone = true;
}

void SupportInfoDlg::onClose()
{
    // The report is deleted on close; the archive stays.
    QFile::remove(systemInfoFilePath());
    accept();
}
