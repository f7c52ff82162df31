#include "VUrlOpener.h"

#include "VMessageBox.h"

#include <VModalResponder.h>

#include <QsLog.h>

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>

bool VUrlOpener::open(const QUrl& url, QWidget* parent)
{
    if (url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url))
        return true;
    showOpenFailed(url, parent);
    return false;
}

void VUrlOpener::showOpenFailed(const QUrl& url, QWidget* parent)
{
    QString text;
    if (url.isEmpty() || !url.isValid()) {
        QLOG_WARN() << "VUrlOpener: no address to open:" << url.toString(QUrl::RemoveUserInfo);
        text = tr("The address of this page is not set up, so it cannot be opened.");
    } else if (url.isLocalFile()) {
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        QLOG_WARN() << "VUrlOpener: no program could be started to open" << path;
        text = tr("No program could be started to open this file. You can copy its location and open it "
                  "yourself:\n\n%1")
                   .arg(path);
    } else {
        // A login in the address is never shown nor logged.
        const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
        QLOG_WARN() << "VUrlOpener: no web browser could be started to open" << address;
        text = tr("No web browser could be started to open this page. You can copy its address and open it "
                  "yourself:\n\n%1")
                   .arg(address);
    }
    QMessageBox box(QMessageBox::Warning, VMessageBox::title(), text, QMessageBox::Ok,
                    parent ? parent : VMessageBox::mParentWidget.data());
    // Shown as written, and the address can be selected and copied.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    VModalResponder::exec(box);
}
