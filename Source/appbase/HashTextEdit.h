#pragma once

#include <QCompleter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextEdit>

class QFocusEvent;
class QKeyEvent;
class QStyledItemDelegate;

// A text editor for descriptions with hashtags: it completes a tag from the
// completer's list while the user types it after a "#" (Ctrl+A asks for
// completion at once), shows a grey placeholder while it is empty, and
// extracts the tags of a text or removes their "#" marks.
//
// A tag is a "#" followed by up to 100 words of letters, digits, marks, "_"
// or "+", separated by single blanks (kHashTagPattern).
class HashTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    // The hashtag pattern (a case-sensitive QRegExp).
    static const char kHashTagPattern[];

    explicit HashTextEdit(QWidget* parent = nullptr);

    // Completes tags from completer (not owned); null turns completion off.
    void setCompleter(QCompleter* completer);
    QCompleter* completer() const { return mCompleter; }

    // The grey text shown while the editor is empty and not focused.
    void setPlaceHolderText(const QString& text);
    QString placeHolderText() const { return mPlaceHolderText; }
    // Whether the editor shows its placeholder rather than the user's text.
    bool isShowingPlaceHolder() const { return mShowingPlaceHolder; }

    // The plain text; empty while the placeholder shows.
    QString text() const;
    // The tags of text (of the editor's text when text is empty), without
    // their "#", in order, duplicates kept.
    QStringList hashTags(const QString& text = QString()) const;
    // text (the editor's text when text is empty) with the "#" of every tag
    // removed.
    QString textWithoutTagIndicators(const QString& text = QString()) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void insertCompletion(const QString& completion);

private:
    QString textUnderCursor() const;
    void onContentsChanged();

    // The completer belongs to someone else and may go first; its popup,
    // deleted with it, hands the focus back here.
    QPointer<QCompleter> mCompleter;
    QStyledItemDelegate* mItemDelegate = nullptr;
    QString mPlaceHolderText;
    bool mShowingPlaceHolder = false;
    bool mSettingPlaceHolder = false;
};
