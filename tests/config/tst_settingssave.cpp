// Saving camera settings files of every model, with both line ends, and
// damaged or unusual ones, through the settings editor's Save and through the
// camera clock's write: a save that reports success holds every changed value
// and every other line byte for byte; a refused one leaves the file as it was.

#include "ConfigureCameraResources.h"
#include "ConfigureCameraWidget.h"

#include <Camera.h>
#include <FirmwareIO.h>
#include <VAppSettings.h>
#include <VModalResponder.h>

#include <CameraCards.h>

#include <MwTestSupport.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace CameraCards;

namespace
{
// Models in the same vid, pid, template-name form as the others passed to the row builder below.
const Model kVyraJapan{"0D64", "5566", "FW_RTC_TravlenVyra_Japan.txt"};
const Model kVyra2Japan{"0D64", "1800", "FW_RTC_TravlenVyra2_Japan.txt"};

QByteArray templateLf(const Model& model)
{
    // Normalising to LF first lets templateCrLf turn each end into CR LF without doubling CRs;
    // e.g. "A\r\nB\n" becomes "A\nB\n", then "A\r\nB\r\n".
    QByteArray bytes = readFile(QStringLiteral(":/firmware/") + QLatin1String(model.templateName));
    bytes.replace("\r\n", "\n");
    return bytes;
}

QByteArray templateCrLf(const Model& model)
{
    return templateLf(model).replace("\n", "\r\n");
}

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    // Only the first occurrence is replaced; missing text leaves the bytes unchanged but warns, so
    // a fixture that drifted from its template is visible.
    const int at = bytes.indexOf(from);
    if (at < 0)
        qWarning("fixture text not found: %s", from.constData());
    else
        bytes.replace(at, from.size(), to);
    return bytes;
}

QByteArray randomBytes(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run; bounded(256) yields values 0 to 255.
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray utf16le(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // UTF-16 little-endian byte-order mark followed by the text's code units, for the refused
    // "utf-16le" row.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// The lines of a file, written independently of the code under test: LF or
// CR LF ends taken off.
QList<QByteArray> fileLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    if (bytes.isEmpty())
        return lines;
    lines = bytes.split('\n');
    // Without this, a final newline would give an empty last part; "a\nb\n" and "a\nb" both give
    // two lines.
    if (bytes.endsWith('\n'))
        lines.removeLast();
    // Dropping each CR lets an LF original and a CR LF written file compare line by line.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The bytes before a line's first colon, blanks trimmed (the first line
// without its byte-order mark); empty without a colon.
QByteArray lineKey(QByteArray line)
{
    // The mark stands only at the file's start, so only the first line can carry it; removing it
    // lets that line's key match.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    const int colon = line.indexOf(':');
    // e.g. " MIC : 21" gives "MIC"; every colonless line gets the same empty key, so such lines
    // are kept unless the set holds an empty key.
    return colon < 0 ? QByteArray() : line.left(colon).trimmed();
}

QList<QByteArray> linesWithout(const QList<QByteArray>& lines, const QSet<QByteArray>& keys)
{
    // Order is kept, so comparing the results also checks that no unchanged line moved.
    QList<QByteArray> kept;
    for (const QByteArray& line : lines)
        if (!keys.contains(lineKey(line)))
            kept << line;
    return kept;
}

// A successful write: every line ends in CR LF, the lines of other keys are
// the original lines byte for byte and in order, and every new value stands
// in a line of its key.
void verifyHonestWrite(const QByteArray& original, const QByteArray& written, QSet<QByteArray> changedKeys,
                       const QMap<QByteArray, QByteArray>& newValues)
{
    QVERIFY(written.endsWith("\r\n"));
    // Every LF must be preceded by CR: equal counts mean no bare LF is left.
    QCOMPARE(written.count('\n'), written.count("\r\n"));
    for (auto it = newValues.constBegin(); it != newValues.constEnd(); ++it)
        changedKeys.insert(it.key());
    // Every other line must be unchanged, in order, with none added or removed.
    QCOMPARE(linesWithout(fileLines(written), changedKeys), linesWithout(fileLines(original), changedKeys));
    for (auto it = newValues.constBegin(); it != newValues.constEnd(); ++it)
    {
        bool found = false;
        for (const QByteArray& line : fileLines(written))
            found = found || (lineKey(line) == it.key() && line.mid(line.indexOf(':') + 1).trimmed() == it.value());
        QVERIFY2(found, it.key().constData());
    }
}

// The lines every write may change: the update flag, the clock, the offset.
QSet<QByteArray> alwaysWritten(Camera* camera)
{
    // The clock's key comes from the camera, since it can differ by model.
    return {"UPDATE", camera->firmwareTimeKey().toUtf8(), "UTC_OFFSET"};
}

// The modal boxes of a save, answered OK.
struct Responder
{
    // Records the title for the success box and the text for every other box, so tests can tell
    // which box appeared.
    QStringList texts;
    Responder()
    {
        // Every box is answered OK at once, so a save never waits; the destructor clears the
        // handler before this object and its captured pointer go away.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            texts << (request.title == QLatin1String("Camera Configuration Changed") ? request.title : request.text);
            return int(QMessageBox::Ok);
        });
    }
    ~Responder() { VModalResponder::clearResponder(); }
};
} // namespace

class TestSettingsSave : public QObject
{
    Q_OBJECT

private:
    // Mounts each fixture as a camera; created only after the application settings are set up.
    std::unique_ptr<Volumes> mVolumes;
    QTemporaryDir mSettingsDir;

    // The editor has no parent; setCamera loads the camera's settings into its controls.
    static std::unique_ptr<ConfigureCameraWidget> openEditor(Camera* camera)
    {
        auto editor = std::make_unique<ConfigureCameraWidget>(nullptr, nullptr);
        editor->setCamera(camera);
        return editor;
    }

private slots:
    void initTestCase()
    {
        mwInitCameraResources();
        mwInitConfigureCameraResources();
        // Application settings come from a temporary ini, so the tests never read or write the
        // user's settings.
        const QString ini = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        QVERIFY(writeFile(ini, "[General]\nCuidExistsUrl=\"\"\n"));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), ini, nullptr);
        mVolumes = std::make_unique<Volumes>();
        // A fixed clock makes the time text that clockWrite expects known in advance;
        // cleanupTestCase removes it.
        FirmwareIO::setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); });
    }

    void cleanupTestCase() { FirmwareIO::setClockForTesting(nullptr); }

    void fixtures_data()
    {
        QTest::addColumn<QByteArray>("vid");
        QTest::addColumn<QByteArray>("pid");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("saved");   // false: the save is refused
        QTest::addColumn<bool>("rename");  // the editor also changes the camera's name

        auto row = [](const QByteArray& name, const Model& model, const QByteArray& settings, bool saved,
                      bool rename = true) {
            QTest::newRow(name.constData()) << QByteArray(model.vid) << QByteArray(model.pid) << settings << saved
                                            << rename;
        };
        const struct
        {
            const char* name;
            const Model& model;
        } models[] = {{"720", k720},       {"1080", k1080},         {"gps", kGps},
                      {"vizo", kVizo},     {"vyra", kVyra},         {"vyra japan", kVyraJapan},
                      {"ridi1700", kRidi}, {"vyra2", kVyra2},       {"vyra2 japan", kVyra2Japan},
                      {"vyra3", kVyra3},   {"vyra3 japan", kVyra3Japan}};
        // Every model is saved from both a CR LF and an LF template; both must succeed and come
        // out all CR LF.
        for (const auto& model : models)
        {
            row(QByteArray(model.name) + ", CR LF", model.model, templateCrLf(model.model), true);
            row(QByteArray(model.name) + ", LF", model.model, templateLf(model.model), true);
        }

        const QByteArray vyra3 = templateCrLf(kVyra3);
        // Latin-1 bytes in name and data must survive byte for byte; rename is off so the name
        // line stays as given.
        row("latin-1 name and data", kVyra3,
            replaced(replaced(vyra3, "CAMERA NAME:Travlen VYRA3", "CAMERA NAME:Caf\xE9 M\xFCller"), "DATA:",
                     "DATA:\xA9 \xE6\xF8\xE5 "),
            true, false);
        row("utf-16le", kVyra3, utf16le(vyra3), false);
        // A NUL inside the data and 4000 random bytes after the last line still allow a save that
        // keeps them intact.
        row("nul in data, binary tail", kVyra3,
            replaced(vyra3, "DATA:", QByteArray("DATA:ab\0cd ", 11)) + randomBytes(4000, 7), true);
        row("utf-8 byte-order mark", kVyra3, "\xEF\xBB\xBF" + vyra3, true);
        row("utf-8 byte-order mark, 720", k720, "\xEF\xBB\xBF" + templateCrLf(k720), true);
        // A file cut after 40 bytes is still saved.
        row("truncated to 40 bytes", kVyra3, vyra3.left(40), true);
        row("truncated to 40 bytes, gps", kGps, templateCrLf(kGps).left(40), true);
        // Empty, random and UTF-16 files are refused, as is one padded with 1024 * 1024 bytes
        // beyond the template, over 1 MB.
        row("empty", kVyra3, QByteArray(""), false);
        row("random binary", kVyra3, randomBytes(3000, 11), false);
        row("larger than 1 MB", kVyra3, vyra3 + QByteArray(1024 * 1024, 'x'), false);
    }

    // The editor's Save with a changed microphone gain (and name, where the
    // model has one).
    void editorSave_data() { fixtures_data(); }

    void editorSave()
    {
        QFETCH(QByteArray, vid);
        QFETCH(QByteArray, pid);
        QFETCH(QByteArray, settings);
        QFETCH(bool, saved);
        QFETCH(bool, rename);
        Camera* camera = mVolumes->mountSettings(Model{vid.constData(), pid.constData(), ""}, settings);
        QVERIFY(camera);
        const QString oldName = camera->cameraName();
        Responder responder;
        auto editor = openEditor(camera);
        // Toggling between 21 and 22 guarantees a change whatever gain the template holds.
        editor->mMicGainSpinBox->setValue(editor->mMicGainSpinBox->value() == 21 ? 22 : 21);
        const QByteArray mic = QByteArray::number(editor->mMicGainSpinBox->value());
        QMap<QByteArray, QByteArray> newValues;
        // Models with per-switch settings store the gain under the hi prefix; the others under
        // plain "MIC".
        const bool perSwitch = camera->supportsExtendedHiLoSettingsConfiguration();
        newValues.insert((perSwitch ? camera->hiSettingsPrefix().toUtf8() : QByteArray()) + "MIC", mic);
        if (rename && camera->supportsCameraName())
        {
            editor->mCameraNameLineEdit->setText(QStringLiteral("ROADCAM"));
            newValues.insert("CAMERA NAME", "ROADCAM");
        }
        QSignalSpy accepted(editor.get(), &ConfigureCameraWidget::accept);
        editor->mConfigDoneButton->click();

        const QByteArray written = readFile(camera->settingsFilePath());
        // A refused save: no accept, exactly one save-failed box, and file and camera name
        // unchanged.
        if (!saved)
        {
            QCOMPARE(accepted.count(), 0);
            QCOMPARE(responder.texts, QStringList{ConfigureCameraWidget::saveFailedText()});
            QVERIFY(!editor->settingsSaved());
            QCOMPARE(written, settings);
            QCOMPARE(camera->cameraName(), oldName);
            return;
        }
        // A save: one accept and one box titled "Camera Configuration Changed".
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(responder.texts, QStringList{QStringLiteral("Camera Configuration Changed")});
        verifyHonestWrite(settings, written, alwaysWritten(camera), newValues);

        // Read back, the file gives the new values.
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, camera, false));
        QCOMPARE((perSwitch ? hi : global).find(QStringLiteral("MIC")), QString::fromLatin1(mic));
        if (newValues.contains("CAMERA NAME"))
        {
            QCOMPARE(global.find(QStringLiteral("CAMERA NAME")), QStringLiteral("ROADCAM"));
            QCOMPARE(camera->cameraName(), QStringLiteral("ROADCAM"));
        }
    }

    // The camera clock's write: the clock, offset and update flag change,
    // nothing else.
    void clockWrite_data() { fixtures_data(); }

    void clockWrite()
    {
        QFETCH(QByteArray, vid);
        QFETCH(QByteArray, pid);
        QFETCH(QByteArray, settings);
        QFETCH(bool, saved);
        Camera* camera = mVolumes->mountSettings(Model{vid.constData(), pid.constData(), ""}, settings);
        QVERIFY(camera);
        // The clock write's result must agree with the row's saved column; a refused write leaves
        // the file as it was.
        QCOMPARE(FirmwareIO::updateTimeOnCamera(camera), saved);
        const QByteArray written = readFile(camera->settingsFilePath());
        if (!saved)
        {
            QCOMPARE(written, settings);
            return;
        }
        verifyHonestWrite(settings, written, alwaysWritten(camera), {});
        // The clock key must start a line and the fixed time text end one.
        QVERIFY(written.contains("\r\n" + camera->firmwareTimeKey().toUtf8()));
        QVERIFY(written.contains("2026/03/04 05:06:07\r\n"));
    }

    // An empty name line: Save without a change writes nothing and keeps the
    // camera's name; a changed setting is saved without naming the camera
    // after the empty line.
    void emptyNameLine()
    {
        // Name line emptied; the camera still reports a non-empty name, which the checks below
        // require to stay.
        const QByteArray settings = replaced(templateCrLf(kGps), "CAMERA NAME:TRAVLEN GPS", "CAMERA NAME:");
        Camera* camera = mVolumes->mountSettings(kGps, settings);
        QVERIFY(camera);
        const QString name = camera->cameraName();
        QVERIFY(!name.isEmpty());
        Responder responder;
        auto editor = openEditor(camera);
        QCOMPARE(editor->mCameraNameLineEdit->text(), QString());
        // Apply with nothing changed succeeds yet writes nothing, and closing then shows no box.
        QVERIFY(editor->applyButtonClicked());
        QVERIFY(!editor->settingsSaved());
        QVERIFY(!editor->globalSettings().isDirty());
        QCOMPARE(readFile(camera->settingsFilePath()), settings);
        QCOMPARE(camera->cameraName(), name);
        editor->aboutToClose();
        QVERIFY(responder.texts.isEmpty());

        editor->mMicGainSpinBox->setValue(12);
        QVERIFY(editor->applyButtonClicked());
        QVERIFY(editor->settingsSaved());
        QCOMPARE(camera->cameraName(), name);
        // Only the gain is new; the empty name line must be written back as it was.
        verifyHonestWrite(settings, readFile(camera->settingsFilePath()), alwaysWritten(camera), {{"1MIC", "12"}});
    }

    void nameHoldingTheUpdateFlag_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expectedFlag");
        // A name holding "UPDATE:" text must not be taken for the flag: Y stays Y, N becomes Y
        // after a save, D stays D.
        QTest::newRow("pending, MYUPDATE:NOW") << QByteArray("Y") << QByteArray("MYUPDATE:NOW") << QByteArray("Y");
        QTest::newRow("pending, UPDATE:N") << QByteArray("Y") << QByteArray("UPDATE:N") << QByteArray("Y");
        QTest::newRow("none pending, UPDATE:N") << QByteArray("N") << QByteArray("UPDATE:N") << QByteArray("Y");
        QTest::newRow("reset pending, UPDATE:Y") << QByteArray("D") << QByteArray("X UPDATE:Y") << QByteArray("D");
    }

    // The update line is found by its key: a camera name that holds the
    // flag's text is never taken for it.
    void nameHoldingTheUpdateFlag()
    {
        QFETCH(QByteArray, flag);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, expectedFlag);
        QByteArray settings = replaced(templateCrLf(kVyra3), "UPDATE:N", "UPDATE:" + flag);
        settings = replaced(settings, "CAMERA NAME:Travlen VYRA3", "CAMERA NAME:" + name);
        Camera* camera = mVolumes->mountSettings(kVyra3, settings);
        QVERIFY(camera);
        Responder responder;
        auto editor = openEditor(camera);
        editor->mMicGainSpinBox->setValue(17);
        QVERIFY(editor->applyButtonClicked());
        const QByteArray written = readFile(camera->settingsFilePath());
        QVERIFY(written.contains("\r\nCAMERA NAME:" + name + "\r\n"));
        QVERIFY(written.contains("\r\nUPDATE:" + expectedFlag + "\r\n"));
        // Same count of "UPDATE:" as before: the write neither added nor removed a flag line.
        QCOMPARE(written.count("UPDATE:"), settings.count("UPDATE:"));
        // The name, flag text included, is read back unchanged.
        QCOMPARE(camera->cameraName(), QString::fromUtf8(name));
    }
};

MW_TEST_MAIN(TestSettingsSave)
#include "tst_settingssave.moc"
