// The lighting page: presets files, the presets menu and the layout rule.

#include "LightingWidget.h"
#include "TickWidget.h"

#include <VApplication.h>

#include "ConfigLogCapture.h"

#include <MwTestSupport.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTextCodec>

namespace
{
// Cleaned parent of the application's writable data folder; every presets file these tests write
// lives under it, so cleanup() can remove them all by path.
QString dataParent()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/..");
}

// Presets file for every language; the "both" row of presetsFileLocations shows it wins over the
// translation file when both exist.
QString everyLanguageFile()
{
    return dataParent() + "/lightingPresets.txt";
}

// Per-language presets file named by key, e.g. key "en" gives
// <parent>/Translations/lightingPresets.en.txt.
QString translationsFile(const QString& key)
{
    return dataParent() + "/Translations/lightingPresets." + key + ".txt";
}

// Creates the missing folders first and truncates, so a shorter file never keeps bytes from an
// earlier test; a failed open fails the test but returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Joins the lines with CR LF, prefixes the UTF-16 little-endian byte-order mark FF FE, then
// appends the raw code units; e.g. lines "a","b" give "a\r\nb", 4 units, so 2 + 8 = 10 bytes.
QByteArray utf16Crlf(const QStringList& lines)
{
    const QString text = lines.join(QStringLiteral("\r\n"));
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Item texts in menu order; the separator entry shows up as an empty string, so whole menus can be
// compared as one list.
QStringList menuTexts(const LightingWidget& widget)
{
    QStringList texts;
    for (int i = 0; i < widget.mPresetsComboBox->count(); ++i)
        texts << widget.mPresetsComboBox->itemText(i);
    return texts;
}

// Each item's data as text; preset entries hold "contrast,exposure,sharpness" and the separator
// holds an empty string.
QStringList menuData(const LightingWidget& widget)
{
    QStringList data;
    for (int i = 0; i < widget.mPresetsComboBox->count(); ++i)
        data << widget.mPresetsComboBox->itemData(i).toString();
    return data;
}

QStandardItem* menuItem(const LightingWidget& widget, int index)
{
    // Relies on the combo box keeping its default QStandardItemModel so single items can be
    // checked for enabled and selectable.
    return qobject_cast<QStandardItemModel*>(widget.mPresetsComboBox->model())->item(index);
}

void setControls(LightingWidget& widget, int contrast, int exposure, int sharpness)
{
    // Sets the spin boxes directly, in the same contrast, exposure, sharpness order that values()
    // and the preset data use.
    widget.mContrastSpinBox->setValue(contrast);
    widget.mExposureSpinBox->setValue(exposure);
    widget.mSharpnessSpinBox->setValue(sharpness);
}

QString values(const LightingWidget& widget)
{
    // Same "contrast,exposure,sharpness" text as preset data, so the controls compare directly
    // with menuData entries.
    return QStringLiteral("%1,%2,%3")
        .arg(widget.mContrastSpinBox->value())
        .arg(widget.mExposureSpinBox->value())
        .arg(widget.mSharpnessSpinBox->value());
}

} // namespace

// Each test writes its presets files before building a LightingWidget, since the menu reflects
// only files present at construction.
class TestLighting : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this after every test function, so the next widget falls back to the built-in
    // presets; mainWidget is cleared because narrowAndWideLayout points it at a window that lives
    // on its stack.
    void cleanup()
    {
        QFile::remove(everyLanguageFile());
        QDir(dataParent() + "/Translations").removeRecursively();
        mainWidget = nullptr;
    }

    void builtInEnglishMenu()
    {
        LightingWidget widget(nullptr);
        QCOMPARE(menuTexts(widget),
                 (QStringList{"Everyday Outdoor", "Dusk", "Manual Settings on Camera", "", "Manual Settings"}));
        // The camera entry (index 2) and "Manual Settings" both hold 50,0,3 until camera values
        // are given.
        QCOMPARE(menuData(widget), (QStringList{"56,-1,3", "60,1,3", "50,0,3", "", "50,0,3"}));
        // filePresetCount counts only entries read from a presets file (2); menuEntryCount also
        // counts the camera entry, separator and "Manual Settings" (5).
        QCOMPARE(widget.filePresetCount(), 2);
        QCOMPARE(widget.menuEntryCount(), 5);
        // Index 4 is current after construction, yet the controls stay locked, unlike choosing it
        // later in choosingEntries.
        QCOMPARE(widget.mPresetsComboBox->currentIndex(), 4);
        QVERIFY(!widget.mCustomLightingControls->isEnabled());
        // Nothing was set by the first choice: the form's start values stay.
        QCOMPARE(values(widget), QStringLiteral("50,0,3"));
    }

    void presetsFileLocations_data()
    {
        QTest::addColumn<bool>("everyLanguage");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QString>("firstName");
        // Precedence: the every-language file beats the translation file, which beats the built-in
        // resource.
        QTest::newRow("both") << true << true << "Every language";
        QTest::newRow("translation only") << false << true << "Translated";
        QTest::newRow("neither") << false << false << "Everyday Outdoor";
    }

    void presetsFileLocations()
    {
        QFETCH(bool, everyLanguage);
        QFETCH(bool, translation);
        QFETCH(QString, firstName);
        if (everyLanguage)
            writeFile(everyLanguageFile(), "Every language|1,2,3\n");
        if (translation)
            writeFile(translationsFile("en"), "Translated|4,1,2\n");
        LightingWidget widget(nullptr);
        QCOMPARE(widget.mPresetsComboBox->itemText(0), firstName);
        // Same precedence as the data rows; the built-in path assumes the current language key is
        // "en" here, e.g. "translation only" expects Translations/lightingPresets.en.txt.
        const QString expectedPath = everyLanguage ? everyLanguageFile()
                                     : translation ? translationsFile("en")
                                                   : QStringLiteral(":/lightingPresets/lightingPresets.en.txt");
        QCOMPARE(widget.lightingPresetsFilePath(), expectedPath);
    }

    void builtInFilePerLanguage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("de") << "de" << ":/lightingPresets/lightingPresets.de.txt"
                            << QStringList{QStringLiteral("Normales Tageslicht im Freien"), QStringLiteral("D\u00e4mmerung")};
        QTest::newRow("ja") << "ja" << ":/lightingPresets/lightingPresets.ja.txt"
                            << QStringList{QStringLiteral("\u6bce\u65e5\u5c4b\u5916"), QStringLiteral("\u5915\u523b")};
        QTest::newRow("fr_ca") << "fr_ca" << ":/lightingPresets/lightingPresets.fr_ca.txt"
                               << QStringList{"Normalt utomhus", "Skymning"};
        // A key with no built-in file falls back to the English resource.
        QTest::newRow("unknown key") << "xx" << ":/lightingPresets/lightingPresets.en.txt"
                                     << QStringList{"Everyday Outdoor", "Dusk"};
    }

    void builtInFilePerLanguage()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        LightingWidget widget(nullptr);  // registers the resources
        // With no presets files written, the static lookup for a key returns that key's built-in
        // resource path.
        QCOMPARE(LightingWidget::lightingPresetsFilePath(key), path);
        // The file the lighting page would read under that language, read the same way.
        writeFile(everyLanguageFile(), [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }());
        LightingWidget translated(nullptr);
        QCOMPARE(menuTexts(translated).mid(0, 2), names);
        // Only names differ per language; every built-in file gives the same two value triples.
        QCOMPARE(menuData(translated).mid(0, 2), (QStringList{"56,-1,3", "60,1,3"}));
        QCOMPARE(translated.menuEntryCount(), 5);
        // A file for one language key is not taken for all.
        QCOMPARE(LightingWidget::lightingPresetsFilePath(key), everyLanguageFile());
    }

    void utf16CrlfReadsLikeAscii()
    {
        // The ";" line is a comment and gives no entry; "Sunny |56, -1, 3" shows blanks kept in
        // names but dropped from values.
        const QStringList lines{"; heading", "Sunny |56, -1, 3", QStringLiteral("N\u00e4cht|60,1,3")};
        writeFile(everyLanguageFile(), lines.join('\n').toUtf8());
        LightingWidget plain(nullptr);
        // Same lines, now as UTF-16 with a byte-order mark and CR LF ends; the menu must not
        // change.
        writeFile(everyLanguageFile(), utf16Crlf(lines));
        LightingWidget wide(nullptr);
        QCOMPARE(menuTexts(wide), menuTexts(plain));
        QCOMPARE(menuData(wide), menuData(plain));
        // "Sunny " keeps its trailing blank, while "56, -1, 3" is stored as "56,-1,3".
        QCOMPARE(menuTexts(wide).mid(0, 2), (QStringList{"Sunny ", QStringLiteral("N\u00e4cht")}));
        QCOMPARE(menuData(wide).mid(0, 2), (QStringList{"56,-1,3", "60,1,3"}));
    }

    void presetLineSyntax()
    {
        // Only four lines survive: the two- and four-value lines, the line with two bars, the
        // blank line and the barless line are rejected; ";" starts a comment only in the first
        // column; values are kept as written, words and leading zeros included.
        writeFile(everyLanguageFile(), "Two values|1,2\n"
                                       "Four values|1,2,3,4\n"
                                       "Two|bars|1,2,3\n"
                                       "\n"
                                       "No bar 1,2,3\n"
                                       "Kept blank |60, 1, 3\n"
                                       ";Comment|1,2,3\n"
                                       " ;Not a comment|1,2,3\n"
                                       "Words|a,b,c\n"
                                       "Leading zero|056,-1,3");
        LightingWidget widget(nullptr);
        QCOMPARE(menuTexts(widget), (QStringList{"Kept blank ", " ;Not a comment", "Words", "Leading zero",
                                                 "Manual Settings on Camera", "", "Manual Settings"}));
        QCOMPARE(menuData(widget).mid(0, 4), (QStringList{"60,1,3", "1,2,3", "a,b,c", "056,-1,3"}));
        QCOMPARE(widget.filePresetCount(), 4);
        // Four file presets plus the camera entry, separator and "Manual Settings" make seven.
        QCOMPARE(widget.menuEntryCount(), 7);

        // Words read as 0 and are clamped by the spin boxes.
        widget.mPresetsComboBox->setCurrentIndex(2);
        // Each word reads as 0: contrast and sharpness are clamped up to their minimum of 1 while
        // exposure 0 is in range, giving 1,0,1.
        QCOMPARE(values(widget), QStringLiteral("1,0,1"));
        QVERIFY(!widget.mCustomLightingControls->isEnabled());

        // 56,-1,3 is only written with a leading zero: matching never finds it.
        setControls(widget, 56, -1, 3);
        // Matching evidently compares stored text: "56,-1,3" never equals "056,-1,3", the camera
        // entry still holds 50,0,3, so "Manual Settings" (index 6 here) is chosen and the controls
        // unlock.
        widget.matchLightingPresetsMenuToSettings();
        QCOMPARE(widget.mPresetsComboBox->currentIndex(), 6);
        QVERIFY(widget.mCustomLightingControls->isEnabled());
    }

    void commentsOnlyStillGiveTheFixedEntries()
    {
        // Two comments and a line without a bar yield no presets, but the three fixed entries
        // still follow.
        writeFile(everyLanguageFile(), "; one\n;two\nbad line");
        LightingWidget widget(nullptr);
        QCOMPARE(menuTexts(widget), (QStringList{"Manual Settings on Camera", "", "Manual Settings"}));
        QCOMPARE(widget.filePresetCount(), 0);
        QCOMPARE(widget.menuEntryCount(), 3);
    }

    void lineAccepted_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("preset") << "Everyday Outdoor|56,-1,3" << true;
        // An empty name is allowed; only the part after the bar must split into three values.
        QTest::newRow("empty name") << "|1,2,3" << true;
        // ",," splits into three empty values and passes, whereas "1,2" in presetLineSyntax has
        // only two and fails.
        QTest::newRow("empty values") << "Name|,," << true;
        QTest::newRow("no values") << "Name|" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two bars") << "a|b|1,2,3" << false;
    }

    void lineAccepted()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        LightingWidget widget(nullptr);
        const int before = widget.mPresetsComboBox->count();
        QCOMPARE(widget.addLightingPreset(line), accepted);
        // An accepted line appends exactly one entry; a rejected one leaves the menu unchanged.
        QCOMPARE(widget.mPresetsComboBox->count(), before + (accepted ? 1 : 0));
    }

    void matchingTheCameraValues_data()
    {
        QTest::addColumn<QList<int>>("camera");
        QTest::addColumn<QList<int>>("controls");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("cameraEntryUsable");
        QTest::addColumn<bool>("controlsEnabled");
        // The camera entry is usable only when the camera's values match no file preset; e.g.
        // 56,-1,3 equals "Everyday Outdoor", so index 0 is chosen and the camera entry disabled.
        QTest::newRow("camera's own values") << QList<int>{62, 0, 3} << QList<int>{62, 0, 3} << 2 << true << false;
        QTest::newRow("everyday outdoor") << QList<int>{56, -1, 3} << QList<int>{56, -1, 3} << 0 << false << false;
        QTest::newRow("dusk") << QList<int>{60, 1, 3} << QList<int>{60, 1, 3} << 1 << false << false;
        // Controls 70,2,4 match nothing, so "Manual Settings" (4) is chosen and unlocked, and the
        // camera entry stays usable since 62,0,3 matches no file preset.
        QTest::newRow("unknown values") << QList<int>{62, 0, 3} << QList<int>{70, 2, 4} << 4 << true << true;
    }

    void matchingTheCameraValues()
    {
        QFETCH(QList<int>, camera);
        QFETCH(QList<int>, controls);
        QFETCH(int, selected);
        QFETCH(bool, cameraEntryUsable);
        QFETCH(bool, controlsEnabled);
        LightingWidget widget(nullptr);
        widget.setCurrentCameraLightingSettings(camera[0], camera[1], camera[2]);
        // Camera values are written into the camera entry's data as text.
        QCOMPARE(widget.mPresetsComboBox->itemData(2).toString(),
                 QStringLiteral("%1,%2,%3").arg(camera[0]).arg(camera[1]).arg(camera[2]));
        setControls(widget, controls[0], controls[1], controls[2]);
        widget.matchLightingPresetsMenuToSettings();
        QCOMPARE(widget.mPresetsComboBox->currentIndex(), selected);
        QCOMPARE(menuItem(widget, 2)->isEnabled(), cameraEntryUsable);
        QCOMPARE(menuItem(widget, 2)->isSelectable(), cameraEntryUsable);
        QCOMPARE(widget.mCustomLightingControls->isEnabled(), controlsEnabled);
        // Matching only selects an entry; it never changes the control values.
        QCOMPARE(values(widget), QStringLiteral("%1,%2,%3").arg(controls[0]).arg(controls[1]).arg(controls[2]));
        if (selected == 4)
            QCOMPARE(widget.mPresetsComboBox->itemData(4).toString(), values(widget));
    }

    void choosingEntries()
    {
        LightingWidget widget(nullptr);
        widget.setCurrentCameraLightingSettings(62, 2, 4);
        setControls(widget, 62, 2, 4);
        widget.matchLightingPresetsMenuToSettings();
        // Choosing a preset sets both spin boxes and sliders to its values.
        widget.mPresetsComboBox->setCurrentIndex(1);
        QCOMPARE(values(widget), QStringLiteral("60,1,3"));
        QCOMPARE(widget.mSharpnessSlider->value(), 3);
        QCOMPARE(widget.mContrastSlider->value(), 60);
        // The camera entry applies the camera's values given earlier and locks the controls like
        // any preset.
        widget.mPresetsComboBox->setCurrentIndex(2);
        QCOMPARE(values(widget), QStringLiteral("62,2,4"));
        QVERIFY(!widget.mCustomLightingControls->isEnabled());
        // "Manual Settings" keeps the values and unlocks the controls.
        widget.mPresetsComboBox->setCurrentIndex(4);
        QCOMPARE(values(widget), QStringLiteral("62,2,4"));
        QVERIFY(widget.mCustomLightingControls->isEnabled());
        // The sliders and spin boxes follow each other.
        widget.mExposureSlider->setValue(-3);
        QCOMPARE(widget.mExposureSpinBox->value(), -3);
        // 300 is above the contrast range; the slider ends at 255, the top of its range.
        widget.mContrastSpinBox->setValue(300);
        QCOMPARE(widget.mContrastSlider->value(), 255);
    }

    void unreadablePresetsLeaveAnEmptyMenu()
    {
        // An empty every-language file counts as a failed load: no entries at all, not even the
        // fixed three, and one error logged.
        writeFile(everyLanguageFile(), QByteArray());
        ConfigLogCapture log;
        LightingWidget widget(nullptr);
        QCOMPARE(widget.mPresetsComboBox->count(), 0);
        QCOMPARE(widget.filePresetCount(), 0);
        QVERIFY(log.lines.filter("Error: could not load the lighting presets.").size() == 1);
        widget.setCurrentCameraLightingSettings(62, 0, 3);
        setControls(widget, 70, 1, 2);
        // With an empty menu, matching selects nothing and leaves the controls as set.
        widget.matchLightingPresetsMenuToSettings();
        QCOMPARE(widget.mPresetsComboBox->count(), 0);
        QCOMPARE(values(widget), QStringLiteral("70,1,2"));
        QCOMPARE(widget.mContrastSpinBox->property("FirmwareKey").toString(), QStringLiteral("CTST"));
    }

    void narrowAndWideLayout_data()
    {
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<bool>("wide");
        // The layout switch lies between main-window widths 717 (narrow) and 718 (wide).
        QTest::newRow("717") << 717 << false;
        QTest::newRow("718") << 718 << true;
    }

    void narrowAndWideLayout()
    {
        QFETCH(int, mainWidth);
        QFETCH(bool, wide);
        QWidget window;
        window.resize(mainWidth, 400);
        // mainWidget points at this window, whose width, not the page's, decides the layout.
        mainWidget = &window;
        LightingWidget widget(nullptr);
        widget.resize(300, 400);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The page is resized after it is shown so the layout rule runs; QTRY waits for the
        // change.
        widget.resize(320, 420);
        QTRY_COMPARE_WITH_TIMEOUT(widget.mExposureTickWidget->isVisible(), wide, 5000);
        // Wide layout shows the tick widgets and hides the min/max labels; narrow does the
        // reverse.
        for (TickWidget* ticks : {widget.mContrastTickWidget, widget.mSharpnessTickWidget, widget.mExposureTickWidget})
            QCOMPARE(ticks->isVisible(), wide);
        for (QLabel* label : {widget.mContrastMinLabel, widget.mContrastMaxLabel, widget.mSharpnessMinLabel,
                              widget.mSharpnessMaxLabel, widget.mExposureMinLabel, widget.mExposureMaxLabel})
            QCOMPARE(label->isVisible(), !wide);
        // The rule follows the main window, not the lighting page.
        window.resize(wide ? 600 : 900, 400);
        // A page resize makes the rule read the main window's new width again.
        widget.resize(330, 430);
        QTRY_COMPARE_WITH_TIMEOUT(widget.mExposureTickWidget->isVisible(), !wide, 5000);
        QCOMPARE(widget.mExposureMinLabel->isVisible(), wide);
        // Exposure has labels -4, 0 and 4 with three ticks between neighbours; contrast has only
        // its end labels 1 and 255.
        QCOMPARE(widget.mExposureTickWidget->mLabels, (QStringList{"-4", "0", "4"}));
        QCOMPARE(widget.mExposureTickWidget->tickCountBetweenLabels(), 3);
        QCOMPARE(widget.mSharpnessTickWidget->tickCountBetweenLabels(), 1);
        QCOMPARE(widget.mContrastTickWidget->mLabels, (QStringList{"1", "255"}));
    }
};

MW_TEST_MAIN(TestLighting)
#include "tst_lighting.moc"
