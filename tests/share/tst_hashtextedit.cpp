// The hashtag editor: tag extraction and removal of the "#" marks, the
// highlighter's ranges, completion while a tag is typed, and the
// placeholder.

#include <HashHighlighterEx.h>
#include <HashTextEdit.h>
#include <MwTestSupport.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
const QString kPlaceHolder = QStringLiteral("Add a description and tags...");

// Builds blank-separated words numbered from first to last, so words(1, 3) gives "w1 w2 w3"; if
// first exceeds last the loop adds nothing and the result is empty.
QString words(int first, int last)
{
    QStringList list;
    for (int i = first; i <= last; ++i)
        list << QStringLiteral("w%1").arg(i);
    return list.join(QLatin1Char(' '));
}

// An editor in a window of its own with a second field to take the focus,
// completing from a small tag list.
struct EditorWindow
{
    // Declared first so it exists before the two child widgets below are created with it as
    // parent.
    QWidget window;
    HashTextEdit* editor = new HashTextEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    // Declared before the completer because the completer is built with a pointer to this model.
    QStringListModel model{QStringList{QStringLiteral("mountain"), QStringLiteral("mountain bike"),
                                       QStringLiteral("river")}};
    QCompleter completer{&model};

    // Passing false leaves the editor with no completer, which the Ctrl+A test uses to compare
    // both behaviours.
    explicit EditorWindow(bool withCompleter = true)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        if (withCompleter)
            editor->setCompleter(&completer);
        window.resize(400, 300);
    }
    // The editor can only hold focus once its window is active, so this returns false if
    // activation times out; callers wrap it in QVERIFY.
    bool showFocused()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        editor->setFocus();
        return editor->hasFocus();
    }
    bool popupShown() const { return completer.popup()->isVisible(); }
};
} // namespace

class TestHashTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void tagsAndPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("withoutMarks");

        // A tag runs on over single blanks up to the end of the text, and only the mark is removed
        // from the plain text.
        QTest::newRow("tag runs on over single blanks") << "a #mountain here" << QStringList{"mountain here"} << "a mountain here";
        QTest::newRow("one word alone") << "#mountain" << QStringList{"mountain"} << "mountain";
        QTest::newRow("two words, one blank") << "see #big mountain." << QStringList{"big mountain"}
                                              << "see big mountain.";
        // Two blanks end the tag, so "#big  mountain" yields only "big" while the text keeps both
        // blanks.
        QTest::newRow("two words, two blanks") << "#big  mountain" << QStringList{"big"} << "big  mountain";
        // Only the mark directly before the word is removed: "##word" keeps one "#" in the plain
        // text.
        QTest::newRow("double mark") << "##word" << QStringList{"word"} << "#word";
        // A blank straight after the mark gives no tag, and the mark then stays in the text.
        QTest::newRow("mark and blank") << "# word" << QStringList() << "# word";
        QTest::newRow("mark at the end") << "the end #" << QStringList() << "the end #";
        QTest::newRow("plus inside") << "#a+b" << QStringList{"a+b"} << "a+b";
        // A plus stays inside a tag but a minus ends it, so "#a-b" yields "a".
        QTest::newRow("minus ends") << "#a-b" << QStringList{"a"} << "a-b";
        QTest::newRow("accents") << QString::fromUtf8("#café crème, bon") << QStringList{QString::fromUtf8("café crème")}
                                 << QString::fromUtf8("café crème, bon");
        QTest::newRow("combining mark") << QString::fromUtf8("#cafe\u0301!") << QStringList{QString::fromUtf8("cafe\u0301")}
                                        << QString::fromUtf8("cafe\u0301!");
        // The ideographic full stop ends the first tag, so the second mark starts a new one.
        QTest::newRow("CJK") << QString::fromUtf8("#東京 タワー。#山") << QStringList{QString::fromUtf8("東京 タワー"), QString::fromUtf8("山")}
                             << QString::fromUtf8("東京 タワー。山");
        QTest::newRow("digits and underscore") << "#top_10 2012" << QStringList{"top_10 2012"} << "top_10 2012";
        // Tags are listed in text order and repeats are not merged.
        QTest::newRow("several, duplicates kept") << "#x, #y z and #x." << QStringList{"x", "y z and", "x"}
                                                  << "x, y z and x.";
        QTest::newRow("line break ends a tag") << "#one\ntwo" << QStringList{"one"} << "one\ntwo";
        QTest::newRow("tab ends a tag") << "#one\ttwo" << QStringList{"one"} << "one\ttwo";
        QTest::newRow("letter case kept") << "#MixedCase" << QStringList{"MixedCase"} << "MixedCase";
        QTest::newRow("no tags") << "plain text" << QStringList() << "plain text";
        // A tag holds at most 100 words: with 101 the 101st is dropped from the tag, yet all 101
        // stay in the plain text.
        QTest::newRow("101 words") << "#" + words(1, 101) << QStringList{words(1, 100)} << words(1, 101);
        // Exactly 100 words still form one whole tag, and the later "#next" is found as a second
        // tag.
        QTest::newRow("100 words") << "#" + words(1, 100) + " #next" << QStringList{words(1, 100), "next"}
                                   << words(1, 100) + " next";
    }
    void tagsAndPlainText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QFETCH(QString, withoutMarks);

        HashTextEdit editor;
        // The forms that take a string work on that string and not on the editor's contents, which
        // is still empty here.
        QCOMPARE(editor.hashTags(text), tags);
        QCOMPARE(editor.textWithoutTagIndicators(text), withoutMarks);
        // An empty argument stands for the editor's own text.
        editor.setPlainText(text);
        // With no placeholder set, text() returns exactly what was put in.
        QCOMPARE(editor.text(), text);
        QCOMPARE(editor.hashTags(), tags);
        QCOMPARE(editor.textWithoutTagIndicators(), withoutMarks);
    }

    void highlighterColoursExactlyTheTags_data()
    {
        QTest::addColumn<QString>("text");
        // Each range is given as its block number, start offset and length within the block, with
        // the mark counted in the range.
        QTest::addColumn<QStringList>("ranges");  // "block:start:length"
        QTest::newRow("two paragraphs") << "#one two\nthree #four" << QStringList{"0:0:8", "1:6:5"};
        QTest::newRow("no spanning") << "#one\ntwo three" << QStringList{"0:0:4"};
        // "##word" is coloured from offset 1, the second mark, for 5 characters; "#a-b" gives only
        // "#a" at 7 with length 2, and "# x" is not a tag.
        QTest::newRow("marks and minus") << "##word #a-b # x" << QStringList{"0:1:5", "0:7:2"};
        // "#a  b" stops at the two blanks, giving "#a" with length 2, while "#c d" from offset 6
        // is 4 long.
        QTest::newRow("two blanks") << "#a  b #c d" << QStringList{"0:0:2", "0:6:4"};
        QTest::newRow("nothing") << "no tags #\nhere" << QStringList();
    }
    void highlighterColoursExactlyTheTags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ranges);

        HashTextEdit editor;
        auto* highlighter = new HashHighlighterEx(QLatin1String(HashTextEdit::kHashTagPattern), editor.document());
        // The highlighter is parented to the document, so it is deleted along with the editor at
        // the end of the test.
        QCOMPARE(highlighter->parent(), static_cast<QObject*>(editor.document()));
        editor.setPlainText(text);
        // The first pass otherwise runs from the event loop; rehighlighting here puts the formats
        // on the blocks before they are read.
        highlighter->rehighlight();

        QStringList found;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
            // The highlighter's formats appear as the layout's format ranges, collected in block
            // order and then range order to match the expected list.
            for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
                found << QStringLiteral("%1:%2:%3").arg(block.blockNumber()).arg(range.start).arg(range.length);
                // Each range must carry exactly this foreground colour and no background.
                QCOMPARE(range.format.foreground().color(), QColor(109, 120, 0, 255));
                QVERIFY(!range.format.hasProperty(QTextFormat::BackgroundBrush));
            }
        }
        QCOMPARE(found, ranges);
    }

    void popupWhileATagIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("mark and three letters") << "#mou" << true;
        // Two letters after the mark are not enough to show the popup; three are.
        QTest::newRow("mark and two letters") << "#mo" << false;
        QTest::newRow("three letters, no mark") << "mou" << false;
        QTest::newRow("later word with mark") << "the #riv" << true;
        // Matching ignores case, so "#MOU" still finds "mountain".
        QTest::newRow("upper case") << "#MOU" << true;
        QTest::newRow("no such tag") << "#xyz" << false;
    }
    void popupWhileATagIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        EditorWindow w;
        QVERIFY(w.showFocused());
        QTest::keyClicks(w.editor, typed);
        QCOMPARE(w.popupShown(), shown);
        if (shown) {
            // The prefix is what follows the last mark: for "the #riv" the mark is at 4, so the
            // prefix is "riv".
            QCOMPARE(w.completer.completionPrefix(), typed.mid(typed.lastIndexOf(QLatin1Char('#')) + 1));
            QCOMPARE(w.completer.popup()->objectName(), QStringLiteral("hashCompleterPopup"));
            // The first entry is already current, so Return alone picks it.
            QCOMPARE(w.completer.popup()->currentIndex().row(), 0);
        }
    }

    void wordEndingCharactersHideThePopup_data()
    {
        QTest::addColumn<QChar>("character");
        const QString endings = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");
        // Guards the list against losing a character, since each character becomes one data row.
        QCOMPARE(endings.size(), 31);
        for (const QChar c : endings)
            QTest::newRow(qPrintable(QString(c))) << c;
    }
    void wordEndingCharactersHideThePopup()
    {
        QFETCH(QChar, character);
        EditorWindow w;
        QVERIFY(w.showFocused());
        QTest::keyClicks(w.editor, QStringLiteral("#mou"));
        QVERIFY(w.popupShown());
        QTest::keyClicks(w.editor, QString(character));
        QVERIFY(!w.popupShown());
        // The ending character still goes into the text after hiding the popup.
        QCOMPARE(w.editor->toPlainText(), QStringLiteral("#mou") + character);
    }

    void controlAIsTheCompletionShortcut()
    {
        {
            EditorWindow w;
            QVERIFY(w.showFocused());
            QTest::keyClicks(w.editor, QStringLiteral("walk #m"));
            QVERIFY(!w.popupShown());
            // With a completer set, Ctrl+A opens completion at the cursor instead of selecting
            // all, even after only "#m".
            QTest::keyClick(w.editor, Qt::Key_A, Qt::ControlModifier);
            QVERIFY(!w.editor->textCursor().hasSelection());
            QCOMPARE(w.editor->toPlainText(), QStringLiteral("walk #m"));
            // Completion is offered at once, even for a short prefix.
            QVERIFY(w.popupShown());
        }
        {
            EditorWindow w(false);
            QVERIFY(w.showFocused());
            QTest::keyClicks(w.editor, QStringLiteral("walk #m"));
            QTest::keyClick(w.editor, Qt::Key_A, Qt::ControlModifier);
            // Without a completer, Ctrl+A keeps its usual select-all meaning.
            QCOMPARE(w.editor->textCursor().selectedText(), QStringLiteral("walk #m"));
        }
    }

    void choosingAnEntryCompletesTheTag_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first entry") << "#mou" << 0 << "#mountain  ";
        // "mou" matches "mountain" and "mountain bike"; one Down moves to the second entry.
        QTest::newRow("second entry") << "up the #mou" << 1 << "up the #mountain bike  ";
        // The completed tag begins with a capital R as typed, although the model entry is lower
        // case.
        QTest::newRow("other case") << "#Riv" << 0 << "#River  ";
    }
    void choosingAnEntryCompletesTheTag()
    {
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, expected);
        EditorWindow w;
        QVERIFY(w.showFocused());
        QTest::keyClicks(w.editor, typed);
        QVERIFY(w.popupShown());
        QAbstractItemView* popup = w.completer.popup();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!w.popupShown());
        QCOMPARE(w.editor->toPlainText(), expected);
        // The cursor ends after the two blanks added behind the completion.
        QCOMPARE(w.editor->textCursor().position(), expected.size());
        // The two blanks end the tag: what follows is ordinary text.
        QTest::keyClicks(w.editor, QStringLiteral("ok"));
        // For "up the #mountain bike  ", trimming drops the blanks and the mark is at 7, so the
        // expected last tag is "mountain bike", showing "ok" was not joined to it.
        QCOMPARE(w.editor->hashTags().last(), expected.trimmed().mid(expected.indexOf(QLatin1Char('#')) + 1));
    }

    void replacedCompleterLetsGo()
    {
        EditorWindow w;
        QStringListModel otherModel{QStringList{QStringLiteral("lake")}};
        QCompleter other(&otherModel);
        // Setting a new completer replaces the one given by EditorWindow.
        w.editor->setCompleter(&other);
        QCOMPARE(w.editor->completer(), &other);
        QVERIFY(w.showFocused());
        // The old completer's entry no longer reaches the editor.
        emit w.completer.activated(QStringLiteral("mountain"));
        QCOMPARE(w.editor->toPlainText(), QString());
        QTest::keyClicks(w.editor, QStringLiteral("#lak"));
        QVERIFY(other.popup()->isVisible());
        // A null completer removes completion altogether.
        w.editor->setCompleter(nullptr);
        QVERIFY(!w.editor->completer());
    }

    void placeHolder()
    {
        EditorWindow w;
        w.editor->setPlaceHolderText(kPlaceHolder);
        // The placeholder is written into the document itself and greyed by the style sheet.
        QCOMPARE(w.editor->toPlainText(), kPlaceHolder);
        QCOMPARE(w.editor->styleSheet(), QStringLiteral("color: gray"));
        QVERIFY(w.editor->isShowingPlaceHolder());
        // An untouched editor reports no text and no tags.
        QCOMPARE(w.editor->text(), QString());
        // An explicit empty string behaves like the editor's own text, which counts as empty while
        // the placeholder shows.
        QCOMPARE(w.editor->hashTags(QString()), QStringList());
        QCOMPARE(w.editor->textWithoutTagIndicators(QString()), QString());

        QVERIFY(w.showFocused());
        // Taking focus clears the placeholder and its grey style.
        QCOMPARE(w.editor->toPlainText(), QString());
        QCOMPARE(w.editor->styleSheet(), QString());

        w.other->setFocus();
        QVERIFY(w.other->hasFocus());
        // Losing focus while empty brings the placeholder back.
        QCOMPARE(w.editor->toPlainText(), kPlaceHolder);
        QCOMPARE(w.editor->styleSheet(), QStringLiteral("color: gray"));
        QCOMPARE(w.editor->text(), QString());

        w.editor->setFocus();
        QTest::keyClicks(w.editor, QStringLiteral("Hi #there"));
        w.other->setFocus();
        // Typed text survives losing focus and is reported as the user's, in normal colour.
        QCOMPARE(w.editor->text(), QStringLiteral("Hi #there"));
        QCOMPARE(w.editor->styleSheet(), QString());
        QCOMPARE(w.editor->hashTags(), QStringList{QStringLiteral("there")});
    }

    // Text the user typed that reads like the placeholder is still the user's.
    void textEqualToThePlaceHolderIsKept()
    {
        EditorWindow w;
        w.editor->setPlaceHolderText(kPlaceHolder);
        QVERIFY(w.showFocused());
        QTest::keyClicks(w.editor, kPlaceHolder);
        w.other->setFocus();
        // Focus out and in again must not treat the typed text as the placeholder, even though the
        // strings are equal.
        w.editor->setFocus();
        QCOMPARE(w.editor->toPlainText(), kPlaceHolder);
        QCOMPARE(w.editor->text(), kPlaceHolder);
    }

    // A highlighter on the document re-colours the placeholder later (its
    // first pass runs from the event loop): the placeholder still shows and
    // is no text of the user's.
    void placeHolderOutlivesTheHighlighter()
    {
        HashTextEdit editor;
        editor.setPlaceHolderText(kPlaceHolder);
        new HashHighlighterEx(QLatin1String(HashTextEdit::kHashTagPattern), editor.document());
        // Lets the highlighter's deferred first pass run, so the checks below see the placeholder
        // after it has been re-coloured.
        QCoreApplication::processEvents();
        QVERIFY(editor.isShowingPlaceHolder());
        QCOMPARE(editor.text(), QString());
        QCOMPARE(editor.styleSheet(), QStringLiteral("color: gray"));
        // Setting text replaces the placeholder and it is then reported as the user's text.
        editor.setPlainText(QStringLiteral("Now #mine"));
        QVERIFY(!editor.isShowingPlaceHolder());
        QCOMPARE(editor.text(), QStringLiteral("Now #mine"));
    }

    // A caller that fills the editor after setting the placeholder shows
    // its text in the normal colour.
    void textSetAfterThePlaceHolder()
    {
        HashTextEdit editor;
        editor.setPlaceHolderText(kPlaceHolder);
        editor.setPlainText(QStringLiteral("A ride #coast"));
        QVERIFY(!editor.isShowingPlaceHolder());
        QCOMPARE(editor.styleSheet(), QString());
        QCOMPARE(editor.text(), QStringLiteral("A ride #coast"));
        // Not empty: a new placeholder leaves the text alone.
        editor.setPlaceHolderText(QStringLiteral("Other"));
        QCOMPARE(editor.text(), QStringLiteral("A ride #coast"));
    }

    void font()
    {
        HashTextEdit editor;
        // The default font is expected to be Helvetica at 11 points.
        QCOMPARE(editor.currentFont().family(), QStringLiteral("Helvetica"));
        QCOMPARE(editor.currentFont().pointSize(), 11);
    }
};

MW_TEST_MAIN(TestHashTextEdit)

#include "tst_hashtextedit.moc"
