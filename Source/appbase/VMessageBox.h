#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;
class VObject;
class QWidget;

// The program's modal message boxes: a notice with OK (and Cancel), Yes/No,
// All/Yes/No and a standard warning. Every box is a child of the shared
// parent widget (the main window, once it has set itself) and is titled with
// the application's display name. Each runs through VModalResponder, so that
// tests answer it with the standard button code it stands for.
class VMessageBox : public QObject
{
    Q_OBJECT

public:
    // The picture of a box: it says what kind of message the box carries.
    enum MessageIcon_t
    {
        NoIcon,
        InformationIcon, // a notice or a success
        QuestionIcon,    // a question for the user to answer
        WarningIcon,     // something the user should look at
        StopIcon         // an error: the stop picture
    };
    Q_ENUM(MessageIcon_t)

    // A new box, not yet shown: parented to mParentWidget, titled, with the
    // picture of its kind and the message-box style sheet when asked, the
    // text in white; no buttons. The caller owns it.
    static QMessageBox* initMessageBox(const QString& text, MessageIcon_t icon, bool styleSheet);

    // OK, with Cancel before it when asked; true when OK closed the box.
    static bool showMessageBox(const QString& text, MessageIcon_t icon, bool extraButton, bool styleSheet);
    // A question: QMessageBox::Yes when Yes was clicked, else
    // QMessageBox::No. Empty button texts keep the defaults "Yes" and "No".
    static int showYesNoMessageBox(const QString& text, const QString& yesText = QString(),
                                   const QString& noText = QString());
    // A question: QMessageBox::Yes for Yes, QMessageBox::YesToAll for All,
    // else QMessageBox::No.
    static int showAllYesNoMessageBox(const QString& text, const QString& allText = QString(),
                                      const QString& yesText = QString(), const QString& noText = QString());
    // Qt's standard warning box with an OK button.
    static void warning(const QString& text);
    // One warning for the library objects (named by their titles) whose
    // changes could not be written, with what kept them: the sentences of
    // keptBy that name a file, and the library folder for the others (an
    // empty sentence, or none given).
    static void changesNotSaved(const QStringList& titles, const QStringList& keptBy = QStringList());
    // The same, named by the objects' names (their file names when unnamed),
    // each with the file that kept its latest change.
    static void changesNotSaved(const QList<const VObject*>& objects);
    // The same, where what kept the changes is not the objects' own latest
    // change (an event made of them, a picture written before): the
    // sentences of keptBy tell it for all of them, an empty one (or none)
    // the library folder.
    static void changesNotSaved(const QList<const VObject*>& objects, const QStringList& keptBy);
    // The sentence naming the file that kept the object's latest change,
    // empty when no file of its own did.
    static QString fileThatKeptChange(const VObject* object);
    // One warning naming the movies in the trash whose files could not be
    // deleted (or not be reached): they stay in the trash.
    static void moviesNotDeleted(const QList<const VObject*>& objects);
    // The title of every box: the application's display name.
    static QString title();

    // The parent of every box; the main window sets itself here.
    static QPointer<QWidget> mParentWidget;
    // The message-box style sheet, read on the first request for it (again
    // while it is still empty).
    static QString mMessageBoxQss;
};
