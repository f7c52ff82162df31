/*
 * Exercises VMessageBox's ready-made boxes and VModalResponder, the hook through which boxes,
 * dialogs and file dialogs are answered without a user. Answering installs a responder for its
 * lifetime that records each request, along with the shown box's buttons, style sheet, picture,
 * parent, margin and rendered lightness, and returns a fixed code. The tests then compare what was
 * asked with what the caller received. Further tests cover the unattended scopes, under which
 * nothing is shown or asked, and a box whose owning window is deleted while it is open.
 * VMessageBox keeps its style sheet cache and parent widget in static members, so tests that
 * change them clear them before returning.
 */
#include <MwLogCapture.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VMessageBox.h>
#include <VModalResponder.h>

#include <QAbstractButton>
#include <QDialog>
#include <QEventLoop>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// Passed to initializeApplication and expected back as every box's title.
const char kDisplayName[] = "Travlen Test Title";

// Answers every box with a fixed code and keeps what it was asked, with the
// box's buttons, style sheet, icon and parent as it was shown.
struct Asked
{
    QString kind;
    QString title;
    QString text;
    // The text the box itself displays, which may differ from the requested text by added markup.
    QString shownText;
    QStringList buttons;
    QString styleSheet;
    // Size of the pixmap the box shows: empty with no icon, and the platform's picture size for a
    // standard icon.
    QSize icon;
    QMessageBox::Icon standardIcon = QMessageBox::NoIcon;
    // Read while the box is open, before any later reparenting.
    QWidget* parent = nullptr;
    // -1 marks a box without a layout, or a request that was not a QMessageBox.
    int bottomMargin = -1;
    bool hasDefaultButton = false;
    // Stays -1 for requests that are not message boxes and for an empty grab.
    int meanLightness = -1;
};

// The mean lightness of a picture, 0 (black) to 255 (white), over every
// fourth pixel.
int meanLightness(const QImage& image)
{
    qint64 sum = 0;
    qint64 count = 0;
    // Sampling every fourth pixel in both directions reads one pixel in sixteen: a 100 by 40
    // picture gives 25 columns times 10 rows, which is 250 samples.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++count;
        }
    }
    // An empty picture has no samples and gives -1, which whiteTextStandsOnADarkGround rejects.
    return count ? int(sum / count) : -1;
}

class Answering
{
public:
    // The responder lambda holds this, so the object must stay where it was built for as long as
    // the responder is installed; the tests keep it on the stack for the test's scope.
    explicit Answering(int code)
    {
        VModalResponder::setResponder([this, code](const VModalResponder::Request& request) {
            Asked asked;
            asked.kind = request.kind;
            asked.title = request.title;
            asked.text = request.text;
            // Only message boxes are inspected; other dialogs record kind, title and text alone.
            if (auto* box = qobject_cast<QMessageBox*>(request.dialog)) {
                asked.shownText = box->text();
                for (QAbstractButton* button : box->buttons())
                    asked.buttons << button->text();
                // Sorted so that comparisons do not depend on the platform's button order.
                asked.buttons.sort();
                asked.styleSheet = box->styleSheet();
                asked.icon = box->iconPixmap().size();
                asked.standardIcon = box->icon();
                asked.parent = box->parentWidget();
                asked.bottomMargin = box->layout() ? box->layout()->contentsMargins().bottom() : -1;
                asked.hasDefaultButton = box->defaultButton() != nullptr;
                // grab renders the box as it would be drawn, so the lightness reflects the style
                // sheet and palette actually applied.
                asked.meanLightness = meanLightness(box->grab().toImage());
            }
            boxes.append(asked);
            // Every request gets the same code, whatever buttons the box has; how a code that
            // matches none of its buttons is read is left to the wrapper under test.
            return code;
        });
    }
    // Clears the responder so that later boxes do not call into a destroyed object.
    ~Answering() { VModalResponder::clearResponder(); }

    QList<Asked> boxes;
};

// Builds the markup that showYesNoMessageBox is expected to put around its text, so the comparison
// is exact character for character.
QString whiteText(const QString& text)
{
    return QStringLiteral("<font color=#ffffff face=\"Helvetica\" color=white  >%1<br></font>").arg(text);
}
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The application must be initialized with kDisplayName, because
    // every box title is compared with it.
    void initTestCase()
    {
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        QVERIFY(app);
        QVERIFY(app->initializeApplication(QString::fromLatin1(kDisplayName), nullptr, QString(), nullptr, 0));
        QCOMPARE(app->appDisplayName(), QString::fromLatin1(kDisplayName));
    }

    void yesNoAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No) << int(QMessageBox::No);
        // A code that matches no button, here 0 for a closed box, is read as No.
        QTest::newRow("closed") << 0 << int(QMessageBox::No);
    }

    void yesNoAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        Answering responder(answer);
        QCOMPARE(VMessageBox::showYesNoMessageBox(QStringLiteral("Replace?")), result);
        // Pins the numeric values returned: Yes is 16384 and No is 65536, as QMessageBox defines
        // them, so stored or compared codes keep their meaning.
        QCOMPARE(result == QMessageBox::Yes ? 16384 : 65536, result);
        QCOMPARE(responder.boxes.size(), 1);
        const Asked& asked = responder.boxes.first();
        QCOMPARE(asked.kind, QStringLiteral("QMessageBox"));
        QCOMPARE(asked.title, QString::fromLatin1(kDisplayName));
        QCOMPARE(asked.text, QStringLiteral("Replace?"));
        // The yes-or-no box shows its text wrapped in white font markup, unlike warning, which
        // shows it unchanged.
        QCOMPARE(asked.shownText, whiteText(QStringLiteral("Replace?")));
        QCOMPARE(asked.buttons, (QStringList{"No", "Yes"}));
        // A question, not an error: the question picture, not the stop one.
        QCOMPARE(asked.standardIcon, QMessageBox::Question);
        // No style sheet is set unless a caller asks for the styled look.
        QVERIFY(asked.styleSheet.isEmpty());
    }

    void buttonTexts_data()
    {
        QTest::addColumn<int>("kind");  // 0 Yes/No, 1 All/Yes/No
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("shown");
        // An empty given text keeps the default. Shown lists are sorted, so "own both" lists Drop
        // (the No button) before Keep (the Yes button).
        QTest::newRow("defaults") << 0 << QStringList{"", ""} << QStringList{"No", "Yes"};
        QTest::newRow("own Yes only") << 0 << QStringList{"Replace", ""} << QStringList{"No", "Replace"};
        QTest::newRow("own both") << 0 << QStringList{"Keep", "Drop"} << QStringList{"Drop", "Keep"};
        QTest::newRow("all defaults") << 1 << QStringList{"", "", ""} << QStringList{"All", "No", "Yes"};
        // For the three-button box, the given order is All, Yes, No.
        QTest::newRow("own All") << 1 << QStringList{"Every one", "", ""} << QStringList{"Every one", "No", "Yes"};
    }

    void buttonTexts()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, given);
        QFETCH(QStringList, shown);
        Answering responder(QMessageBox::No);
        if (kind == 0)
            VMessageBox::showYesNoMessageBox(QStringLiteral("t"), given.at(0), given.at(1));
        else
            VMessageBox::showAllYesNoMessageBox(QStringLiteral("t"), given.at(0), given.at(1), given.at(2));
        QCOMPARE(responder.boxes.size(), 1);
        QCOMPARE(responder.boxes.first().buttons, shown);
    }

    void allYesNoAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("All") << int(QMessageBox::YesToAll) << int(QMessageBox::YesToAll);
        QTest::newRow("Yes") << int(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No) << int(QMessageBox::No);
        // As with the two-button box, a closed box counts as No, not as Yes to all.
        QTest::newRow("closed") << 0 << int(QMessageBox::No);
    }

    void allYesNoAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, result);
        Answering responder(answer);
        QCOMPARE(VMessageBox::showAllYesNoMessageBox(QStringLiteral("Import all?")), result);
        QCOMPARE(responder.boxes.first().title, QString::fromLatin1(kDisplayName));
        QCOMPARE(responder.boxes.first().standardIcon, QMessageBox::Question);
    }

    void notice_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("buttons");
        // showMessageBox returns a bool: true only for OK, while Cancel and a closed box give
        // false.
        QTest::newRow("OK") << false << int(QMessageBox::Ok) << true << QStringList{"OK"};
        QTest::newRow("closed") << false << 0 << false << QStringList{"OK"};
        QTest::newRow("OK with Cancel") << true << int(QMessageBox::Ok) << true << QStringList{"Cancel", "OK"};
        QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false << QStringList{"Cancel", "OK"};
    }

    void notice()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, buttons);
        Answering responder(answer);
        QCOMPARE(VMessageBox::showMessageBox(QStringLiteral("Done"), VMessageBox::NoIcon, withCancel, false), result);
        const Asked& asked = responder.boxes.first();
        QCOMPARE(asked.buttons, buttons);
        QCOMPARE(asked.title, QString::fromLatin1(kDisplayName));
        // NoIcon leaves the box without a pixmap.
        QVERIFY(asked.icon.isEmpty());
    }

    // The picture tells the kind of message: a success or notice the
    // information picture, a question the question picture, an error the
    // stop picture (50 by 50).
    void pictureTellsTheKind_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("standardIcon");
        QTest::addColumn<QString>("picture"); // none, the platform's picture of the kind, or the stop picture
        QTest::newRow("none") << int(VMessageBox::NoIcon) << int(QMessageBox::NoIcon) << "none";
        QTest::newRow("success") << int(VMessageBox::InformationIcon) << int(QMessageBox::Information) << "platform";
        QTest::newRow("question") << int(VMessageBox::QuestionIcon) << int(QMessageBox::Question) << "platform";
        QTest::newRow("warning") << int(VMessageBox::WarningIcon) << int(QMessageBox::Warning) << "platform";
        // The stop picture is a pixmap of its own, so the box's standard icon stays NoIcon.
        QTest::newRow("error") << int(VMessageBox::StopIcon) << int(QMessageBox::NoIcon) << "stop";
    }
    void pictureTellsTheKind()
    {
        QFETCH(int, icon);
        QFETCH(int, standardIcon);
        QFETCH(QString, picture);
        // Each kind is checked both without and with the styled look, so the style sheet must not
        // change which picture is used.
        for (bool styled : {false, true}) {
            Answering responder(QMessageBox::Ok);
            VMessageBox::showMessageBox(QStringLiteral("kind"), VMessageBox::MessageIcon_t(icon), false, styled);
            const Asked& asked = responder.boxes.first();
            QCOMPARE(int(asked.standardIcon), standardIcon);
            if (picture == QLatin1String("none"))
                QVERIFY(asked.icon.isEmpty());
            else if (picture == QLatin1String("stop"))
                QCOMPARE(asked.icon, QSize(50, 50));
            else
                QVERIFY(!asked.icon.isEmpty() && asked.icon != QSize(50, 50));
        }
        // The styled pass filled the shared style sheet cache; clearing it keeps later tests from
        // starting with a filled cache.
        VMessageBox::mMessageBoxQss.clear();
    }

    void styleSheetReadOnce()
    {
        // Starts from an empty cache, whatever ran before.
        VMessageBox::mMessageBoxQss.clear();
        Answering responder(QMessageBox::Ok);
        VMessageBox::showMessageBox(QStringLiteral("plain"), VMessageBox::NoIcon, false, false);
        // An unstyled box does not read the style sheet.
        QVERIFY(VMessageBox::mMessageBoxQss.isEmpty());
        VMessageBox::showMessageBox(QStringLiteral("styled"), VMessageBox::StopIcon, false, true);
        const QString sheet = VMessageBox::mMessageBoxQss;
        // The sheet read from the resource must carry the background picture's border image and
        // its border widths.
        QVERIFY(sheet.contains(QStringLiteral("border-image: url(:/Images/messageBoxBackground.png) 8 13 65 14 stretch;")));
        QVERIFY(sheet.contains(QStringLiteral("border-width: 8px 13px 70px 14px;")));
        // Kept from now on: a changed text shows the resource is not read again.
        VMessageBox::mMessageBoxQss = QStringLiteral("QMessageBox { color: red; }");
        VMessageBox::showMessageBox(QStringLiteral("styled again"), VMessageBox::NoIcon, false, true);
        QCOMPARE(responder.boxes.size(), 3);
        QVERIFY(responder.boxes.at(0).styleSheet.isEmpty());
        QCOMPARE(responder.boxes.at(1).styleSheet, sheet);
        QCOMPARE(responder.boxes.at(2).styleSheet, QStringLiteral("QMessageBox { color: red; }"));
        // The styled box adds 4 to the layout's bottom margin: with an unstyled margin of 11, for
        // example, the styled one is 15.
        QCOMPARE(responder.boxes.at(1).bottomMargin, responder.boxes.at(0).bottomMargin + 4);
        QCOMPARE(responder.boxes.at(1).icon, QSize(50, 50));
        VMessageBox::mMessageBoxQss.clear();
    }

    // Box texts are white: every box built here has a dark ground, with or
    // without the box style sheet.
    void whiteTextStandsOnADarkGround()
    {
        Answering responder(QMessageBox::Yes);
        VMessageBox::showMessageBox(QStringLiteral("plain"), VMessageBox::NoIcon, false, false);
        VMessageBox::showMessageBox(QStringLiteral("styled"), VMessageBox::StopIcon, false, true);
        VMessageBox::showMessageBox(QStringLiteral("done"), VMessageBox::InformationIcon, false, false);
        VMessageBox::showYesNoMessageBox(QStringLiteral("question"), QString(), QString());
        VMessageBox::showAllYesNoMessageBox(QStringLiteral("question for all"), QString(), QString(), QString());
        QCOMPARE(responder.boxes.size(), 5);
        for (const Asked& asked : responder.boxes) {
            // Below 110 of 255 counts as dark; a negative value would mean nothing was rendered.
            QVERIFY2(asked.meanLightness >= 0 && asked.meanLightness < 110,
                     qPrintable(QStringLiteral("%1: %2").arg(asked.text).arg(asked.meanLightness)));
        }
        VMessageBox::mMessageBoxQss.clear();
    }

    void boxesLiveOnTheSharedParent()
    {
        QWidget window;
        // mParentWidget is a static used by every box made afterwards, so it is reset before the
        // window on the stack is destroyed.
        VMessageBox::mParentWidget = &window;
        Answering responder(QMessageBox::Ok);
        VMessageBox::showMessageBox(QStringLiteral("a"), VMessageBox::NoIcon, false, false);
        VMessageBox::warning(QStringLiteral("b"));
        VMessageBox::mParentWidget = nullptr;
        VMessageBox::showYesNoMessageBox(QStringLiteral("c"));
        QCOMPARE(responder.boxes.at(0).parent, &window);
        QCOMPARE(responder.boxes.at(1).parent, &window);
        // With the shared parent null, boxes get no parent.
        QCOMPARE(responder.boxes.at(2).parent, static_cast<QWidget*>(nullptr));
        // No box is left behind on the parent.
        QVERIFY(window.findChildren<QMessageBox*>().isEmpty());
    }

    void warningIsPlain()
    {
        Answering responder(QMessageBox::Ok);
        // The text carries markup so the test can show that warning passes it through unchanged,
        // without the white font wrapping.
        VMessageBox::warning(QStringLiteral("Disk <b>full</b>"));
        const Asked& asked = responder.boxes.first();
        QCOMPARE(asked.title, QString::fromLatin1(kDisplayName));
        QCOMPARE(asked.text, QStringLiteral("Disk <b>full</b>"));
        QCOMPARE(asked.shownText, QStringLiteral("Disk <b>full</b>"));
        QCOMPARE(asked.buttons, QStringList{"OK"});
        QCOMPARE(asked.standardIcon, QMessageBox::Warning);
        // warning sets no default button of its own.
        QVERIFY(!asked.hasDefaultButton);
        QVERIFY(asked.styleSheet.isEmpty());
    }

    void fileDialogsAnswered_data()
    {
        QTest::addColumn<QStringList>("answer");
        QTest::newRow("chosen") << QStringList{"/data/trip.gpx"};
        QTest::newRow("Cancel") << QStringList{};
    }

    void fileDialogsAnswered()
    {
        QFETCH(QStringList, answer);
        QList<VModalResponder::FileRequest> asked;
        // The file responder answers every file dialog with the same list and records each
        // request.
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            asked << request;
            return answer;
        });
        const QString open = VModalResponder::getOpenFileName(nullptr, QStringLiteral("Import GPS"),
                                                              QStringLiteral("/data"), QStringLiteral("GPS (*.gpx)"));
        const QString save = VModalResponder::getSaveFileName(nullptr, QStringLiteral("Export"), QString(), QString());
        const QStringList many = VModalResponder::getOpenFileNames(nullptr, QStringLiteral("Movies"), QString(), QString());
        const QString folder = VModalResponder::getExistingDirectory(nullptr, QStringLiteral("Library"), QString());
        // Cleared before the comparisons so a failing check does not leave the responder set.
        VModalResponder::clearFileResponder();
        // value(0) gives an empty string for an empty answer, so Cancel yields empty names and an
        // empty list.
        QCOMPARE(open, answer.value(0));
        QCOMPARE(save, answer.value(0));
        QCOMPARE(many, answer);
        QCOMPARE(folder, answer.value(0));
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.at(0).kind, VModalResponder::OpenFile);
        QCOMPARE(asked.at(0).caption, QStringLiteral("Import GPS"));
        QCOMPARE(asked.at(0).directory, QStringLiteral("/data"));
        QCOMPARE(asked.at(0).filter, QStringLiteral("GPS (*.gpx)"));
        QCOMPARE(asked.at(1).kind, VModalResponder::SaveFile);
        QCOMPARE(asked.at(2).kind, VModalResponder::OpenFiles);
        QCOMPARE(asked.at(3).kind, VModalResponder::ExistingDirectory);
    }

    void fileDialogCancelledUnderBoxResponder()
    {
        Answering responder(QMessageBox::Ok);
        // With only a box responder set, the file dialog returns an empty name and the box
        // responder is not asked.
        QCOMPARE(VModalResponder::getOpenFileName(nullptr, QStringLiteral("Import"), QString(), QString()), QString());
        QVERIFY(responder.boxes.isEmpty());
    }

    // While the program runs unattended nothing is shown and nobody, not even
    // a responder, is asked: each box gets the answer that declines (its
    // Cancel or No, OK where that is its only button), each dialog is
    // rejected, each file dialog chooses nothing; and the log says so.
    void unattendedDeclinesEveryBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer");
        // For the notice, the answer is its bool result as 1, because its only button is OK.
        QTest::newRow("notice") << "notice" << int(true);
        QTest::newRow("notice with Cancel") << "notice with Cancel" << int(false);
        QTest::newRow("yes or no") << "yes or no" << int(QMessageBox::No);
        QTest::newRow("all, yes or no") << "all, yes or no" << int(QMessageBox::No);
        QTest::newRow("plain box, Ok and Cancel") << "plain box" << int(QMessageBox::Cancel);
        QTest::newRow("plain box, Ok only") << "plain ok" << int(QMessageBox::Ok);
        QTest::newRow("dialog") << "dialog" << int(QDialog::Rejected);
        // Counted as the length of the returned name, so 0 means no file was chosen.
        QTest::newRow("file dialog") << "file dialog" << 0;
    }
    void unattendedDeclinesEveryBox()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        Answering responder(QMessageBox::Yes);
        // This file responder would choose a file, so the empty result shows that it is not asked
        // either.
        VModalResponder::setFileResponder([](const VModalResponder::FileRequest&) {
            return QStringList{QStringLiteral("/chosen")};
        });
        // Captures log output for the whole test; the lines are counted at the end.
        MwTest::LogCapture log;
        int given = -1;
        {
            // Unattended lasts for this block; the check after the block shows that leaving it
            // turns the state off.
            const VModalResponder::Unattended unattended;
            QVERIFY(VModalResponder::isUnattended());
            if (kind == QLatin1String("notice")) {
                given = VMessageBox::showMessageBox(QStringLiteral("Movie \"x\" not found."), VMessageBox::StopIcon,
                                                    false, false);
            } else if (kind == QLatin1String("notice with Cancel")) {
                given = VMessageBox::showMessageBox(QStringLiteral("Replace it?"), VMessageBox::QuestionIcon, true,
                                                    false);
            } else if (kind == QLatin1String("yes or no")) {
                given = VMessageBox::showYesNoMessageBox(QStringLiteral("Run it?"));
            } else if (kind == QLatin1String("all, yes or no")) {
                given = VMessageBox::showAllYesNoMessageBox(QStringLiteral("Import all?"));
            } else if (kind == QLatin1String("plain box") || kind == QLatin1String("plain ok")) {
                QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Plain"),
                                kind == QLatin1String("plain box") ? QMessageBox::Ok | QMessageBox::Cancel
                                                                   : QMessageBox::Ok);
                // The plain box and dialog go through VModalResponder::exec, so the unattended
                // rule applies to them as well.
                given = VModalResponder::exec(box);
            } else if (kind == QLatin1String("dialog")) {
                QDialog dialog;
                dialog.setWindowTitle(QStringLiteral("Wizard"));
                given = VModalResponder::exec(dialog);
            } else {
                given = VModalResponder::getOpenFileName(nullptr, QStringLiteral("Import GPS"), QString(), QString())
                            .size();
            }
        }
        VModalResponder::clearFileResponder();
        QVERIFY(!VModalResponder::isUnattended());
        QCOMPARE(given, answer);
        QVERIFY(responder.boxes.isEmpty());
        // Exactly one log line is written for the declined box, dialog or file dialog.
        QCOMPARE(log.count(QStringLiteral("not shown, the program runs unattended")), 1);
        // Attended again: the responder answers.
        QCOMPARE(VMessageBox::showYesNoMessageBox(QStringLiteral("Run it?")), int(QMessageBox::Yes));
        // The responder is asked only once, by this attended call.
        QCOMPARE(responder.boxes.size(), 1);
    }

    // The window that a box or dialog belongs to (here the box's parent is
    // a widget inside it) is deleted while the box is open, from within the
    // box's own event loop: the box is closed, answered as refused whatever
    // came after, and deleted once only, by its maker.
    void boxOutlivesTheWidgetItBelongsTo_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("shown");
        QTest::newRow("box, answered by the responder") << false << false;
        QTest::newRow("box, shown") << false << true;
        QTest::newRow("dialog, answered by the responder") << true << false;
        QTest::newRow("dialog, shown") << true << true;
    }

    void boxOutlivesTheWidgetItBelongsTo()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, shown);
        MwTest::LogCapture log;
        // The QPointer becomes null when the window is deleted, which is how goAway and the end of
        // the test know it is gone.
        QPointer<QWidget> window = new QWidget;
        auto* owner = new QWidget(window);
        const auto goAway = [&window] {
            // deleteLater needs the event loop to run. qWaitFor processes events until the window
            // is gone or 10 seconds pass, and its result says which happened.
            window->deleteLater();
            return QTest::qWaitFor([&window] { return window.isNull(); }, 10000);
        };
        bool gone = false;
        if (shown) {
            // With no responder the box really runs its event loop; the zero timer fires inside
            // that loop and deletes the window there.
            VModalResponder::clearResponder();
            QTimer::singleShot(0, [&] { gone = goAway(); });
        } else {
            VModalResponder::setResponder([&](const VModalResponder::Request&) {
                gone = goAway();
                // The responder accepts, so the refusal expected below shows that the deletion
                // overrides its answer.
                return dialog ? int(QDialog::Accepted) : int(QMessageBox::Yes);
            });
        }
        if (dialog) {
            QDialog asking(owner);
            QCOMPARE(VModalResponder::exec(asking), int(QDialog::Rejected));
            // The box was taken off its owner before the owner went, so deleting the window did
            // not delete this stack object.
            QVERIFY(!asking.parent());
        } else {
            QMessageBox asking(QMessageBox::Question, QStringLiteral("Delete Files"), QStringLiteral("Sure?"),
                               QMessageBox::Yes | QMessageBox::No, owner);
            QCOMPARE(VModalResponder::exec(asking), int(QMessageBox::No));
            QVERIFY(!asking.parent());
            QVERIFY(!asking.isVisible());
        }
        VModalResponder::clearResponder();
        QVERIFY(gone);
        QVERIFY(window.isNull());
        QCOMPARE(log.count(QStringLiteral("went while it was open")), 1);
    }

    // Work that is unattended on its own (a session's task in a window the
    // user works in) refuses the boxes on its own stack only. What a nested
    // event loop runs while the work waits there (the user's command) is
    // asked, unless it is unattended work itself; once the loop has
    // returned, the work refuses again. With nobody there at all every box
    // is refused, also in the nested loop.
    void unattendedWorkCoversItsOwnStackOnly_data()
    {
        QTest::addColumn<bool>("eventLoop");  // a QEventLoop, or events let run by the work
        QTest::addColumn<bool>("nobodyThere");
        QTest::addColumn<QList<int>>("answers");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        // Order of asks: inside the work (No), the queued command (Yes), its inner work (No), the
        // command after that (Yes), the work after the loop (No), and after all scopes have ended
        // (Yes).
        QTest::newRow("a wait in an event loop") << true << false << QList<int>{no, yes, no, yes, no, yes};
        QTest::newRow("events let run") << false << false << QList<int>{no, yes, no, yes, no, yes};
        // With an Unattended scope around everything, every ask inside it is refused, the nested
        // command included; only the last ask, made after that scope ends, gets Yes.
        QTest::newRow("nobody there") << true << true << QList<int>{no, no, no, no, no, yes};
    }

    void unattendedWorkCoversItsOwnStackOnly()
    {
        QFETCH(bool, eventLoop);
        QFETCH(bool, nobodyThere);
        QFETCH(QList<int>, answers);
        Answering responder(QMessageBox::Yes);
        std::unique_ptr<VModalResponder::Unattended> nobody;
        if (nobodyThere)
            nobody = std::make_unique<VModalResponder::Unattended>();
        QList<int> given;
        const auto ask = [&given] { given << VMessageBox::showYesNoMessageBox(QStringLiteral("Run it?")); };
        {
            const VModalResponder::UnattendedWork work;
            ask();
            QEventLoop loop;
            bool ran = false;
            // Queued, so the lambda runs only from the event processing started below, while the
            // work scope is still on the stack.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    // The user's command, and work of its own that it starts.
                    ask();
                    {
                        const VModalResponder::UnattendedWork inner;
                        ask();
                    }
                    ask();
                    ran = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
            // Both ways of running events must give the same answers.
            if (eventLoop)
                loop.exec();
            else
                VModalResponder::processEvents();
            // Fails if the queued command never ran, which would leave the answers short.
            QVERIFY(ran);
            ask();
        }
        // Ends the nobody-there scope before the last ask.
        nobody.reset();
        ask();
        QCOMPARE(given, answers);
    }

    // Unattended holds while any of its scopes lives, in whatever order
    // they end.
    void unattendedScopesOverlap()
    {
        auto first = std::make_unique<VModalResponder::Unattended>();
        auto second = std::make_unique<VModalResponder::Unattended>();
        // A scope made with false does not turn unattended on: once the two true scopes end, the
        // state is off even though this scope is still alive.
        const VModalResponder::Unattended off(false);
        // The first scope ends first, yet the second one keeps the state on.
        first.reset();
        QVERIFY(VModalResponder::isUnattended());
        second.reset();
        QVERIFY(!VModalResponder::isUnattended());
    }
};

int main(int argc, char* argv[])
{
    // The VApplication must exist before the tests run, because initTestCase uses it through app.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    // Fixes font DPI at 96 so that rendered boxes, their margins and grabbed pictures do not vary
    // with the screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestMessageBox tc;
    // Records the source path so that QFINDTESTDATA can find files next to this test.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_messagebox.moc"
