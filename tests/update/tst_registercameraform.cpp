// The camera registration form and its dialog, offscreen: the widgets the
// test menu's registration reads, their names, texts and sizes, and the
// required fields that Register asks for.

#include <MwTestSupport.h>
#include <RegisterCameraDialog.h>
#include <VModalResponder.h>
#include <ui_RegisterCameraDialog.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestRegisterCameraForm : public QObject
{
    Q_OBJECT

private slots:
    // Builds the generated form onto a bare dialog and pins the values setupUi gives it, so a
    // renamed, resized or retitled widget in the form fails here first.
    void dialogCarriesTheForm()
    {
        RegisterCameraDialog dialog;
        Ui_RegisterCameraDialog form;
        form.setupUi(&dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("RegisterCameraDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Camera Registration"));
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QCOMPARE(dialog.size(), QSize(600, 221));
        QCOMPARE(form.mRegisterCameraTitleLabel->text(), QStringLiteral("REGISTER YOUR TRAVLEN CAMERA"));
        // The fields widget must be a child of its frame widget, not of the dialog directly.
        QCOMPARE(form.mRegisterCameraWidget->parentWidget(), form.mRegisterCameraWidgetFrame);
        // The field area's minimum sizes are only lower bounds. A larger area passes; anything
        // below 552 by 85 fails.
        QVERIFY(form.mRegisterCameraWidget->minimumSize().width() >= 552);
        QVERIFY(form.mRegisterCameraWidget->minimumSize().height() >= 85);
        // Minimum and maximum are both 80 by 30, so no layout can stretch either button. Both
        // buttons must also be checkable.
        for (QPushButton* button : {form.mOkButton, form.mCancelButton}) {
            QCOMPARE(button->minimumSize(), QSize(80, 30));
            QCOMPARE(button->maximumSize(), QSize(80, 30));
            QVERIFY(button->isCheckable());
        }
        QCOMPARE(form.mOkButton->text(), QStringLiteral("Register"));
        QCOMPARE(form.mCancelButton->text(), QStringLiteral("Cancel"));
        // Tab order: focus moves from Register straight to Cancel.
        QCOMPARE(form.mOkButton->nextInFocusChain(), static_cast<QWidget*>(form.mCancelButton));
    }

    // Reads the fields widget's own members through the pointer setupUi stored in the form.
    void fieldsOfTheForm()
    {
        RegisterCameraDialog dialog;
        Ui_RegisterCameraDialog form;
        form.setupUi(&dialog);
        RegisterCameraWidget* fields = form.mRegisterCameraWidget;
        QCOMPARE(fields->objectName(), QStringLiteral("mRegisterCameraWidget"));
        QCOMPARE(fields->windowTitle(), QStringLiteral("Form"));
        QCOMPARE(fields->mRegisterCameraEmailLabel->text(), QStringLiteral("Your email"));
        QCOMPARE(fields->mRegisterCameraEmailLabel2->text(),
                 QStringLiteral("(We will never sell or otherwise give away your email)."));
        QCOMPARE(fields->mNameLabel->text(), QStringLiteral("Your name"));
        // Alignment is tested as a bit mask because it also carries a vertical flag. Only the
        // right-hand flag is required.
        QVERIFY(fields->mNameLabel->alignment() & Qt::AlignRight);
        // Unlike the two name fields, the e-mail field has no placeholder, so it compares equal to
        // a null QString.
        QCOMPARE(fields->mEmailEdit->placeholderText(), QString());
        QCOMPARE(fields->mFirstNameEdit->placeholderText(), QStringLiteral("First name"));
        QCOMPARE(fields->mLastNameEdit->placeholderText(), QStringLiteral("Last name"));
        for (QLineEdit* edit : {fields->mEmailEdit, fields->mFirstNameEdit, fields->mLastNameEdit}) {
            // All three edits have a fixed width of 150 and sit directly in the fields widget.
            QCOMPARE(edit->minimumWidth(), 150);
            QCOMPARE(edit->maximumWidth(), 150);
            QCOMPARE(edit->parentWidget(), static_cast<QWidget*>(fields));
        }
        // The e-mail field takes any text: the pattern is not applied.
        QVERIFY(!fields->mEmailEdit->validator());
        fields->mEmailEdit->setText(QStringLiteral("not an address"));
        QCOMPARE(fields->mEmailEdit->text(), QStringLiteral("not an address"));
    }

    void emailPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("plain") << "jo.doe+cam@mail-1.example.com" << true;
        QTest::newRow("no at sign") << "jo.mail.example" << false;
        QTest::newRow("short end") << "jo@mail.e" << false;
        QTest::newRow("blank inside") << "jo doe@mail.example" << false;
    }
    void emailPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        RegisterCameraWidget fields;
        // validate takes the text and the cursor position by reference. Only Acceptable maps to
        // true, so Intermediate and Invalid both make the row expect false.
        int position = 0;
        QCOMPARE(fields.emailValidator().validate(text, position) == QValidator::Acceptable, acceptable);
    }

    // All three fields are filled first, so Register's required-field check passes and the click
    // reaches accept.
    void buttonsCloseTheDialog()
    {
        RegisterCameraDialog dialog;
        Ui_RegisterCameraDialog form;
        form.setupUi(&dialog);
        RegisterCameraWidget* fields = form.mRegisterCameraWidget;
        fields->mEmailEdit->setText(QStringLiteral("jo@mail.example"));
        fields->mFirstNameEdit->setText(QStringLiteral("Jo"));
        fields->mLastNameEdit->setText(QStringLiteral("Doe"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.show();
        form.mOkButton->click();
        QCOMPARE(accepted.count(), 1);
        // Accepting hid the dialog, so it is shown again before Cancel is clicked. Each spy counts
        // only its own signal.
        dialog.show();
        form.mCancelButton->click();
        QCOMPARE(rejected.count(), 1);
    }

    // Register with a required field left empty keeps the dialog open and
    // says which fields are missing.
    void registerAsksForTheMissingFields_data()
    {
        // Rows name what Register's message must list. A blank-only e-mail ("  ") counts as
        // missing, and several missing fields are joined with commas in the order e-mail, first
        // name, last name.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("missing"); // empty: accepted
        QTest::newRow("all filled") << "jo@mail.example" << "Jo" << "Doe" << QString();
        QTest::newRow("nothing filled") << "" << "" << "" << "your email, your first name, your last name";
        QTest::newRow("blank e-mail") << "  " << "Jo" << "Doe" << "your email";
        QTest::newRow("no last name") << "jo@mail.example" << "Jo" << "" << "your last name";
    }
    void registerAsksForTheMissingFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, missing);
        RegisterCameraDialog dialog;
        Ui_RegisterCameraDialog form;
        form.setupUi(&dialog);
        RegisterCameraWidget* fields = form.mRegisterCameraWidget;
        fields->mEmailEdit->setText(email);
        fields->mFirstNameEdit->setText(first);
        fields->mLastNameEdit->setText(last);
        QStringList said;
        // The responder stands in for the modal message box. It records the text and answers Ok at
        // once, so click() returns without blocking.
        VModalResponder::setResponder([&said](const VModalResponder::Request& request) {
            said << request.text;
            return int(QMessageBox::Ok);
        });
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        form.mOkButton->click();
        // Cleared before the checks: a failing QCOMPARE returns early and would otherwise leave
        // the responder set for later tests.
        VModalResponder::clearResponder();
        // The dialog is accepted exactly once when nothing is missing. Otherwise it stays open.
        QCOMPARE(accepted.count(), missing.isEmpty() ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !missing.isEmpty());
        // The expected text fills %1 with the row's list. The "nothing filled" row gives "Please
        // enter your email, your first name, your last name to register the camera."
        if (missing.isEmpty())
            QCOMPARE(said, QStringList());
        else
            QCOMPARE(said, QStringList{QStringLiteral("Please enter %1 to register the camera.").arg(missing)});
    }
};

MW_TEST_MAIN(TestRegisterCameraForm)
#include "tst_registercameraform.moc"
