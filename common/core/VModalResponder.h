#pragma once

#include <QEventLoop>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

// The seam through which every modal dialog, message box and file dialog of
// the program runs. Without a responder a dialog is executed as usual; a test
// installs a responder that answers in its place (with the button or dialog
// code it would have returned) and sees the title and text it was asked. A
// file responder answers the file dialogs with the chosen paths, or with
// none for Cancel.
//
// A box or dialog never outlives the widget it belongs to (its parent): when
// that widget goes while the box is open (a camera's view removed as the
// camera is unplugged), the box is taken from it before Qt would delete it,
// closed, and answered as refused (No, Cancel, or Rejected), whatever a
// responder or the user answered after that. The caller's own code after
// the box still checks that its object lives (a QPointer).
//
// While the program runs unattended (an auto session without its user
// interface), nobody is there to answer: no dialog, box or file dialog is
// shown. Each is written to the log and refused: a box is answered with its
// No or Cancel button (OK where that is its only one), a dialog is rejected
// and a file dialog chooses nothing. This holds over any responder.
//
// A piece of work can be unattended on its own (a session's task without its
// user interface, in a window the user works in): then only the boxes of that
// work are refused. Such a scope covers the code that runs on its own stack,
// not what a nested event loop runs while the work waits there (for a web
// reply, a copy thread, an export that lets events run): those are the
// user's commands and others' work, which are asked as usual. Once the
// nested loop has returned, the scope covers the work again.
class VModalResponder
{
public:
    struct Request
    {
        QString kind;   // the dialog's class name
        QString title;
        QString text;  // a box's message (see kMessageTextProperty)
        QWidget* dialog = nullptr;  // the dialog itself, for a closer look
    };
    // A box whose shown text decorates its message names the plain message
    // in this property; the responder is asked with that message.
    static constexpr const char* kMessageTextProperty = "messageText";
    using Responder = std::function<int(const Request&)>;

    // The kinds of file dialog.
    enum FileDialogKind_t
    {
        OpenFile = 0,
        OpenFiles = 1,
        SaveFile = 2,
        ExistingDirectory = 3
    };
    struct FileRequest
    {
        FileDialogKind_t kind = OpenFile;
        QString caption;
        QString directory;
        QString filter;
    };
    // The chosen paths; empty for Cancel.
    using FileResponder = std::function<QStringList(const FileRequest&)>;

    // The whole program is unattended (nobody is there) while at least one
    // of these lives (any thread, any order).
    class Unattended
    {
    public:
        explicit Unattended(bool on = true);
        ~Unattended();
        Unattended(const Unattended&) = delete;
        Unattended& operator=(const Unattended&) = delete;

    private:
        bool mOn;
    };
    // Unattended for the work on this thread's stack (see above): at the
    // event-loop level it was made at, not inside a nested loop that work
    // runs. Made and destroyed on one thread, in stack order.
    class UnattendedWork
    {
    public:
        explicit UnattendedWork(bool on = true);
        ~UnattendedWork();
        UnattendedWork(const UnattendedWork&) = delete;
        UnattendedWork& operator=(const UnattendedWork&) = delete;

    private:
        bool mOn;
    };
    static bool isUnattended();

    // QCoreApplication::processEvents for code that lets events run while
    // it works: what runs here counts as run by a nested event loop (an
    // UnattendedWork of the caller does not cover it).
    static void processEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents, int maxTimeMs = -1);

    static void setResponder(Responder responder);
    static void clearResponder();
    static bool hasResponder();
    static void setFileResponder(FileResponder responder);
    static void clearFileResponder();

    // The texts of boxes go to the log through this mask (the program
    // installs the one that hides its secrets, such as the sign-in token of
    // an address a box shows); without one they stand as they are.
    using LogMask = std::function<QString(const QString&)>;
    static void setLogMask(LogMask mask);

    // QMessageBox::exec() unless a responder answers.
    static int exec(QMessageBox& box);
    // QDialog::exec() unless a responder answers.
    static int exec(QDialog& dialog);

    // The QFileDialog functions of the same names unless a file responder
    // answers. While only a dialog responder is set, a file dialog is
    // cancelled rather than shown.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter, QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                        const QString& filter, QString* selectedFilter = nullptr,
                                        QFileDialog::Options options = QFileDialog::Options());
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter, QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory,
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);

private:
    // Asks the file responder; false when the dialog is to be shown.
    static bool answerFileDialog(const FileRequest& request, QStringList* paths);
};
