/*
 * Builds and runs the program's modal message boxes and composes the warnings about unsaved
 * changes and undeleted movies. initMessageBox makes a styled, titled box under the shared parent
 * widget; the show functions add buttons, run it through runBox and turn the closing button into a
 * bool or a standard code, freeing the box on return. The changesNotSaved and moviesNotDeleted
 * functions gather object titles and the reasons the objects report, join them into one paragraph
 * of sentences and hand it to warning, which shows a plain box.
 */
#include "VMessageBox.h"

#include <VEvent.h>
#include <VMovie.h>

#include "VApplication.h"

#include <UiStrings.h>
#include <VModalResponder.h>
#include <VFileUtils.h>
#include <VStringUtils.h>

#include <QDir>
#include <QLayout>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <memory>

// A guarded pointer: once the parent widget is deleted, boxes are made without a parent rather
// than with a dangling one.
QPointer<QWidget> VMessageBox::mParentWidget;
// The style sheet text, read from the resources by the first styled box and reused by later ones.
QString VMessageBox::mMessageBoxQss;

// Outside any namespace, as the resource initialiser requires.
static void initAppBaseResources()
{
    Q_INIT_RESOURCE(appbase_resources);
}

namespace
{
const char kStyleSheetPath[] = ":/StyleSheets/messagebox.qss";
const char kStopPicturePath[] = ":/uploadmodule/images/ic_stop_upload.png";

void initResources()
{
    // A function-local static is initialised only once, so the resources are registered by the
    // first box alone.
    static const bool done = (initAppBaseResources(), true);
    Q_UNUSED(done);
}

// Runs the box and gives the button that closed it. A responder answers
// with the standard code the button stands for.
QAbstractButton* runBox(QMessageBox& box, const QList<QPair<int, QAbstractButton*>>& buttonsByCode)
{
    const int code = VModalResponder::exec(box);
    // A button the user clicked wins; the code is looked up only when no button was clicked, and a
    // code matching no pair gives null, which every caller here reads as the negative answer.
    if (QAbstractButton* clicked = box.clickedButton())
        return clicked;
    for (const auto& entry : buttonsByCode) {
        if (entry.first == code)
            return entry.second;
    }
    return nullptr;
}
} // namespace

QString VMessageBox::title()
{
    // Falls back to the UI strings' app name when there is no application object or it has no
    // display name.
    if (app && !app->appDisplayName().isEmpty())
        return app->appDisplayName();
    return UiStrings::getUiStrings()->appName;
}

QMessageBox* VMessageBox::initMessageBox(const QString& text, MessageIcon_t icon, bool styleSheet)
{
    initResources();
    // The caller owns the returned box; every caller here holds it in a unique_ptr.
    auto* box = new QMessageBox(mParentWidget.data());
    if (styleSheet) {
        // An empty read leaves the cache empty, so the file is read again for the next styled box.
        if (mMessageBoxQss.isEmpty())
            mMessageBoxQss = VStringUtils::readStringFromFile(QString::fromLatin1(kStyleSheetPath));
        box->setStyleSheet(mMessageBoxQss);
    } else {
        // The text below is white; without the box's own background picture
        // the platform's light window colour would make it unreadable.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::WindowText, Qt::white);
        box->setPalette(palette);
        box->setAutoFillBackground(true);
    }
    box->setWindowTitle(title());
    switch (icon) {
    case StopIcon: {
        QPixmap picture;
        // If the picture fails to load, the box gets no icon. KeepAspectRatioByExpanding covers
        // the whole 50 by 50, so a 100 by 80 picture becomes about 63 by 50.
        if (picture.load(QString::fromLatin1(kStopPicturePath)))
            box->setIconPixmap(
                picture.scaled(50, 50, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        break;
    }
    case InformationIcon:
        box->setIcon(QMessageBox::Information);
        break;
    case QuestionIcon:
        box->setIcon(QMessageBox::Question);
        break;
    case WarningIcon:
        box->setIcon(QMessageBox::Warning);
        break;
    case NoIcon:
        break;
    }
    // The shown text is wrapped in white font markup; the unwrapped text is kept in a property
    // under VModalResponder's name for it.
    box->setText(QStringLiteral("<font color=#ffffff face=\"Helvetica\" color=white  >%1<br></font>").arg(text));
    box->setProperty(VModalResponder::kMessageTextProperty, text);
    // Room below the buttons for the background picture's bottom edge. Set
    // last: a new icon picture rebuilds the box's layout.
    if (styleSheet) {
        if (QLayout* layout = box->layout()) {
            QMargins margins = layout->contentsMargins();
            margins.setBottom(margins.bottom() + 4);
            layout->setContentsMargins(margins);
        }
    }
    return box;
}

bool VMessageBox::showMessageBox(const QString& text, MessageIcon_t icon, bool extraButton, bool styleSheet)
{
    std::unique_ptr<QMessageBox> box(initMessageBox(text, icon, styleSheet));
    QList<QPair<int, QAbstractButton*>> buttons;
    if (extraButton)
        buttons.append({QMessageBox::Cancel, box->addButton(QMessageBox::Cancel)});
    QPushButton* ok = box->addButton(tr("OK"), QMessageBox::AcceptRole);
    buttons.append({QMessageBox::Ok, ok});
    // Cancel exists only with extraButton; any close other than OK, including Cancel or a
    // responder's Cancel code, returns false.
    return runBox(*box, buttons) == ok;
}

int VMessageBox::showYesNoMessageBox(const QString& text, const QString& yesText, const QString& noText)
{
    std::unique_ptr<QMessageBox> box(initMessageBox(text, QuestionIcon, false));
    // Empty button texts fall back to the translated No and Yes.
    QPushButton* no = box->addButton(noText.isEmpty() ? tr("No") : noText, QMessageBox::NoRole);
    QPushButton* yes = box->addButton(yesText.isEmpty() ? tr("Yes") : yesText, QMessageBox::YesRole);
    QAbstractButton* clicked = runBox(*box, {{QMessageBox::No, no}, {QMessageBox::Yes, yes}});
    // Anything but the Yes button, including closing the box, gives No.
    return clicked == yes ? QMessageBox::Yes : QMessageBox::No;
}

int VMessageBox::showAllYesNoMessageBox(const QString& text, const QString& allText, const QString& yesText,
                                        const QString& noText)
{
    std::unique_ptr<QMessageBox> box(initMessageBox(text, QuestionIcon, false));
    QPushButton* no = box->addButton(noText.isEmpty() ? tr("No") : noText, QMessageBox::NoRole);
    QPushButton* yes = box->addButton(yesText.isEmpty() ? tr("Yes") : yesText, QMessageBox::YesRole);
    // All shares the Yes role with Yes, so only the pointer comparison below tells them apart.
    QPushButton* all = box->addButton(allText.isEmpty() ? tr("All") : allText, QMessageBox::YesRole);
    QAbstractButton* clicked =
        runBox(*box, {{QMessageBox::No, no}, {QMessageBox::Yes, yes}, {QMessageBox::YesToAll, all}});
    if (clicked == all)
        return QMessageBox::YesToAll;
    return clicked == yes ? QMessageBox::Yes : QMessageBox::No;
}

void VMessageBox::warning(const QString& text)
{
    // A plain QMessageBox rather than initMessageBox: no style sheet, palette, icon picture or
    // font markup, and the text is shown as given.
    QMessageBox box(QMessageBox::Warning, title(), text, QMessageBox::Ok, mParentWidget.data());
    // No button is marked as the default one.
    box.setDefaultButton(QMessageBox::NoButton);
    VModalResponder::exec(box);
}

void VMessageBox::changesNotSaved(const QStringList& titles, const QStringList& keptBy)
{
    // No titles, no box.
    if (titles.isEmpty())
        return;
    const QString what = titles.size() == 1 ? tr("The changes to \"%1\" could not be saved.").arg(titles.first())
                                            : tr("The changes to %1 movies could not be saved.").arg(titles.size());
    // What kept the changes: the files named, else the library folder.
    QStringList parts{what};
    // Fewer reasons than titles means some object gave none, which counts like an empty reason
    // toward the folder sentence.
    bool folder = keptBy.size() < titles.size();
    for (const QString& why : keptBy) {
        if (why.isEmpty()) {
            folder = true;
            continue;
        }
        // A sentence told within another's (the file that kept an event that
        // let a movie go) is told once.
        if (std::any_of(parts.cbegin() + 1, parts.cend(), [&why](const QString& told) { return told.contains(why); }))
            continue;
        parts.erase(std::remove_if(parts.begin() + 1, parts.end(),
                                   [&why](const QString& told) { return why.contains(told); }),
                    parts.end());
        parts << why;
    }
    if (folder)
        parts << tr("Please check that the library folder can be written to.");
    warning(parts.join(QLatin1Char(' ')));
}

namespace
{
// The objects as the user knows them: their names, or their file names when
// unnamed.
QStringList objectTitles(const QList<const VObject*>& objects)
{
    QStringList titles;
    for (const VObject* object : objects) {
        if (!object)
            continue;
        QString name;
        if (const auto* movie = qobject_cast<const VMovie*>(object))
            name = movie->name();
        else if (const auto* event = qobject_cast<const VEvent*>(object))
            name = event->name();
        // Unnamed objects, and those that are neither movies nor events, show their file name.
        titles << (name.isEmpty() ? object->fileName() : name);
    }
    return titles;
}
} // namespace

void VMessageBox::changesNotSaved(const QList<const VObject*>& objects)
{
    // An object whose latest change a file of its own kept names that file
    // (its latest error says which and why).
    QStringList keptBy;
    for (const VObject* object : objects) {
        // Null objects are skipped here as in objectTitles, so the counts of reasons and titles
        // match and the folder check compares like with like.
        if (object)
            keptBy << fileThatKeptChange(object);
    }
    changesNotSaved(objectTitles(objects), keptBy);
}

void VMessageBox::changesNotSaved(const QList<const VObject*>& objects, const QStringList& keptBy)
{
    const QStringList titles = objectTitles(objects);
    // No reasons become one empty reason, which gives the folder sentence; a shorter list is
    // padded with its last reason: three titles and ["a"] give ["a", "a", "a"], told once.
    QStringList reasons = keptBy.isEmpty() ? QStringList{QString()} : keptBy;
    while (reasons.size() < titles.size())
        reasons << reasons.last();
    changesNotSaved(titles, reasons);
}

QString VMessageBox::fileThatKeptChange(const VObject* object)
{
    // Gives the object's latest error, not the file's name, and only when the object reports a
    // file that kept the change.
    return object && !object->fileThatKeptChange().isEmpty() ? object->latestError() : QString();
}

void VMessageBox::moviesNotDeleted(const QList<const VObject*>& objects)
{
    const QStringList titles = objectTitles(objects);
    // Null objects yield no title; nothing is shown when none is left.
    if (titles.isEmpty())
        return;
    QString what;
    if (titles.size() == 1) {
        what = tr("The movie \"%1\" could not be deleted and stays in the Trash.").arg(titles.first());
    } else {
        QStringList quoted;
        for (const QString& title : titles)
            quoted << QStringLiteral("\"%1\"").arg(title);
        what = tr("%1 movies could not be deleted and stay in the Trash: %2.")
                   .arg(titles.size())
                   .arg(quoted.join(QStringLiteral(", ")));
    }
    // Files that cannot be reached wait for their folder to come back. A
    // file that cannot be deleted itself (immutable, mounted on its own, in
    // a folder of another user's) is named: the folder may well be writable.
    bool away = false;
    bool folderHeld = false;
    QStringList heldFiles;
    QStringList heldFolders;
    for (const VObject* object : objects) {
        if (!object)
            continue;
        // An object with unreachable files names no file or folder; it only marks the box as away.
        if (!object->filesReachable()) {
            away = true;
            continue;
        }
        VFileUtils::FileRefusal_t why = VFileUtils::FileChangeAllowed;
        QString folder;
        const QString held = object->undeletableFile(&why, &folder);
        // A file refused because its folder is not writable is reported by its folder instead;
        // with no folder given, the object counts toward the general writable-folder sentence, as
        // does one naming neither file nor folder.
        if (!held.isEmpty() && why != VFileUtils::FileFolderNotWritable) {
            heldFiles << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(held));
        } else if (folder.isEmpty()) {
            folderHeld = true;
        } else {
            const QString quoted = QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(folder));
            // Each folder is listed once; file names are not deduplicated.
            if (!heldFolders.contains(quoted))
                heldFolders << quoted;
        }
    }
    QStringList parts{what};
    if (heldFiles.size() == 1)
        parts << tr("The file %1 cannot be deleted.").arg(heldFiles.first());
    else if (heldFiles.size() > 1)
        parts << tr("The files %1 cannot be deleted.").arg(heldFiles.join(QStringLiteral(", ")));
    // A folder that keeps a file is named as the file would be.
    if (!away && heldFolders.size() == 1)
        parts << tr("The folder %1 cannot be written.").arg(heldFolders.first());
    else if (!away && heldFolders.size() > 1)
        parts << tr("The folders %1 cannot be written.").arg(heldFolders.join(QStringLiteral(", ")));
    // Away wins over the writable-folder sentence, so at most one of the two closes the text.
    if (away)
        parts << tr("Please check that the library folder is available.");
    else if (folderHeld)
        parts << tr("Please check that the library folder can be written to.");
    warning(parts.join(QLatin1Char(' ')));
}
