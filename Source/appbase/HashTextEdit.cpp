/*
 * Ties a completer, a placeholder and hashtag parsing to a text editor. Each key press reaches the
 * editor first; then keyPressEvent takes the word under the cursor as the completion prefix and
 * opens the popup only when a "#" stands right before it, and an activated entry comes back
 * through insertCompletion. The placeholder is ordinary document text kept apart by two flags:
 * mSettingPlaceHolder marks changes the editor makes itself, so onContentsChanged drops the
 * placeholder state only for the user's edits, and focus in or out clears or restores it.
 */
#include "HashTextEdit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegExp>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>

// Example: in "go #New York now" the match is "#New York now", since each single blank and the
// word after it join the tag; a double blank ends it.
const char HashTextEdit::kHashTagPattern[] = "#[\\w\\+]+([ ]{1}[\\w\\+]+){0,99}";

namespace
{
// The characters that end a word being completed.
const QString kEndOfWord = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");
const int kMinimumCompletionPrefix = 3;

QRegExp tagPattern()
{
    return QRegExp(QLatin1String(HashTextEdit::kHashTagPattern), Qt::CaseSensitive, QRegExp::RegExp);
}
} // namespace

HashTextEdit::HashTextEdit(QWidget* parent) : QTextEdit(parent), mItemDelegate(new QStyledItemDelegate(this))
{
    setCurrentFont(QFont(QStringLiteral("Helvetica"), 11));
    // Every change of the document, typed or set, passes through onContentsChanged.
    connect(document(), &QTextDocument::contentsChanged, this, &HashTextEdit::onContentsChanged);
}

void HashTextEdit::setCompleter(QCompleter* completer)
{
    // Only the old completer's links to this editor are cut, so a replaced completer no longer
    // inserts here.
    if (mCompleter)
        QObject::disconnect(mCompleter, nullptr, this, nullptr);
    mCompleter = completer;
    if (!mCompleter)
        return;
    mCompleter->popup()->setObjectName(QStringLiteral("hashCompleterPopup"));
    mCompleter->popup()->setItemDelegate(mItemDelegate);
    mCompleter->setWidget(this);
    mCompleter->setCompletionMode(QCompleter::PopupCompletion);
    mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    connect(mCompleter, QOverload<const QString&>::of(&QCompleter::activated), this,
            &HashTextEdit::insertCompletion);
}

void HashTextEdit::setPlaceHolderText(const QString& text)
{
    mPlaceHolderText = text;
    // The user's own text stays; only an empty editor or one already showing a placeholder takes
    // the new text.
    if (!mShowingPlaceHolder && !document()->isEmpty())
        return;
    mSettingPlaceHolder = true;
    setPlainText(mPlaceHolderText);
    mSettingPlaceHolder = false;
    mShowingPlaceHolder = !mPlaceHolderText.isEmpty();
    setStyleSheet(QStringLiteral("color: gray"));
}

void HashTextEdit::onContentsChanged()
{
    // Text put in by a caller (or typed without a focus change) replaces the
    // placeholder: it is the user's text and is not drawn grey.
    if (mSettingPlaceHolder || !mShowingPlaceHolder)
        return;
    // A highlighter colouring the placeholder changes its formats, not its
    // text: it still shows.
    if (toPlainText() == mPlaceHolderText)
        return;
    mShowingPlaceHolder = false;
    setStyleSheet(QString());
}

QString HashTextEdit::text() const
{
    return mShowingPlaceHolder ? QString() : toPlainText();
}

QStringList HashTextEdit::hashTags(const QString& text) const
{
    const QString source = text.isEmpty() ? this->text() : text;
    QStringList tags;
    QRegExp pattern = tagPattern();
    int index = pattern.indexIn(source);
    while (index >= 0) {
        const int length = pattern.matchedLength();
        // The "#" at index is skipped: for "#New York" found at 3 the tag is mid(4, 8), "New
        // York".
        tags.append(source.mid(index + 1, length - 1));
        index = pattern.indexIn(source, index + length);
    }
    return tags;
}

QString HashTextEdit::textWithoutTagIndicators(const QString& text) const
{
    const QString source = text.isEmpty() ? this->text() : text;
    QString result;
    result.reserve(source.size());
    QRegExp pattern = tagPattern();
    int copied = 0;
    int index = pattern.indexIn(source);
    while (index >= 0) {
        const int length = pattern.matchedLength();
        // The text before the match, then the match without its "#"; e.g. "a #b c" becomes "a b
        // c".
        result += source.midRef(copied, index - copied);
        result += source.midRef(index + 1, length - 1);
        copied = index + length;
        index = pattern.indexIn(source, copied);
    }
    result += source.midRef(copied);
    return result;
}

QString HashTextEdit::textUnderCursor() const
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::WordUnderCursor);
    return cursor.selectedText();
}

void HashTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (mCompleter && mCompleter->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The popup picks or closes.
            event->ignore();
            return;
        default:
            mCompleter->popup()->hide();
            break;
        }
    }

    // Ctrl+A is not passed to the editor, so it does not select all; it skips the prefix checks
    // below but still needs a "#" before the word.
    const bool isShortcut = mCompleter && (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A;
    if (!isShortcut)
        QTextEdit::keyPressEvent(event);
    if (!mCompleter)
        return;

    const bool ctrlOrShift = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (ctrlOrShift && event->text().isEmpty())
        return;

    const bool otherModifier = (event->modifiers() & ~(Qt::ControlModifier | Qt::ShiftModifier)) != Qt::NoModifier;
    const QString prefix = textUnderCursor();
    if (!isShortcut
        && (otherModifier || event->text().isEmpty() || prefix.length() < kMinimumCompletionPrefix
            || kEndOfWord.contains(event->text().right(1)))) {
        mCompleter->popup()->hide();
        return;
    }

    // A new prefix restarts the popup at its first row.
    if (prefix != mCompleter->completionPrefix()) {
        mCompleter->setCompletionPrefix(prefix);
        mCompleter->popup()->setCurrentIndex(mCompleter->completionModel()->index(0, 0));
    }

    // Only a word that follows a "#" is a tag being typed.
    const QString plain = toPlainText();
    const int position = textCursor().position();
    const int length = prefix.length();
    const int hashPosition = position - length - 1;
    // Example: "hi #tra" with the cursor at 7 gives prefix "tra" and hashPosition 3, the "#";
    // length < position keeps hashPosition at 0 or above.
    if (length < position && hashPosition < plain.length() && plain.at(hashPosition) == QLatin1Char('#')) {
        QAbstractItemView* popup = mCompleter->popup();
        QRect rect = cursorRect();
        rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width()
                      + (popup->width() - popup->viewport()->width()));
        mCompleter->complete(rect);
    } else {
        mCompleter->popup()->hide();
    }
}

void HashTextEdit::focusInEvent(QFocusEvent* event)
{
    // The completer is pointed back at this editor so that its popup serves the one that has the
    // focus.
    if (mCompleter)
        mCompleter->setWidget(this);
    if (mShowingPlaceHolder) {
        mSettingPlaceHolder = true;
        clear();
        mSettingPlaceHolder = false;
        mShowingPlaceHolder = false;
        setStyleSheet(QString());
    }
    QTextEdit::focusInEvent(event);
}

void HashTextEdit::focusOutEvent(QFocusEvent* event)
{
    // Restores the placeholder when the editor is left empty.
    setPlaceHolderText(mPlaceHolderText);
    QTextEdit::focusOutEvent(event);
}

void HashTextEdit::insertCompletion(const QString& completion)
{
    // An activation meant for another widget of the same completer is ignored.
    if (!mCompleter || mCompleter->widget() != this)
        return;
    // Only the part not yet typed is inserted: prefix "tra" and completion "travel" give extra 3,
    // so "vel" plus two blanks.
    const int extra = qMax(0, completion.length() - mCompleter->completionPrefix().length());
    QTextCursor cursor = textCursor();
    // Left then EndOfWord puts the cursor at the end of the word it is in or just after.
    cursor.movePosition(QTextCursor::Left);
    cursor.movePosition(QTextCursor::EndOfWord);
    cursor.insertText(completion.right(extra) + QStringLiteral("  "));
    setTextCursor(cursor);
}
