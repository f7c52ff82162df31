#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class VDesktopOpener;

// Opens an address with the desktop's program for it: a web page in the web
// browser, a local file or folder in the program the desktop chooses. Where
// nothing can be started, or the program that should open it tells that it
// could not, the user is told so in a box that shows the address (or path)
// as selectable text, to be copied and opened by hand; nothing fails in
// silence. GUI thread.
class VUrlOpener
{
    Q_DECLARE_TR_FUNCTIONS(VUrlOpener)

public:
    // Opens a web page whose address a server or a settings file names. Only
    // an http or https address leaves for the browser; anything else (a
    // local file, a bare path, another scheme) is refused with a box that
    // says so, and never opened. False, after a box, when nothing was
    // opened. The boxes are children of parent, else of the message boxes'
    // shared parent.
    static bool open(const QUrl& url, QWidget* parent = nullptr);
    // An address the program may hand to the browser: a valid http or https
    // address with a host.
    static bool isWebAddress(const QUrl& url);
    // The box of a failed opening, for callers that open in their own way.
    static void showOpenFailed(const QUrl& url, QWidget* parent = nullptr);

    // From here on the desktop's opening of web pages and files
    // (QDesktopServices::openUrl, for http, https and file addresses) goes
    // to the desktop's opener program, "xdg-open" on the search path, run
    // with the address as its one argument and never waited for. When it
    // ends with a failure (it exits 3 where no program is set for the
    // address), the box of showOpenFailed tells the user. Without that
    // program Qt's own way is taken. At start-up; a later call routes the
    // schemes to it again. Returns the handler.
    static VDesktopOpener* useDesktopOpener();

    // While one lives, an opening that fails after its request has returned
    // is told in a box of this parent naming this address (the file the
    // user asked for, where the desktop is asked to open its folder).
    class Context
    {
    public:
        Context(QWidget* parent, const QUrl& shown);
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

    private:
        QPointer<QWidget> mOuterParent;
        QUrl mOuterShown;
        bool mOuterActive;
    };

private:
    VUrlOpener() = delete;
    // The box that tells of an address refused.
    static void showRefused(const QUrl& url, QWidget* parent);
    static void showBox(const QString& text, QWidget* parent);
};
