/*
 * Builds the lighting page: metering buttons bound to the AE key, a conditions menu of presets,
 * and three linked spin-box and slider rows for contrast, sharpness and exposure bound to CTST,
 * SHRP and EV. Presets come from a language-dependent file of "name|contrast,exposure,sharpness"
 * lines. When it loads, the menu ends with an on-camera entry at index mFilePresetCount, a
 * separator and a Manual Settings entry. A preset loads its numbers and locks the rows; only the
 * last entry unlocks them. matchLightingPresetsMenuToSettings selects the entry equal to the rows,
 * and resizes swap tick scales for min/max labels by main-window width.
 */
#include "LightingWidget.h"

#include "ConfigureCameraResources.h"
#include "TickWidget.h"

#include <VAppLocalizer.h>
#include <VApplication.h>
#include <VStringUtils.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QsLog.h>

namespace
{
// Translation context for every string on this page, used by the local tr below.
const char* const kContext = "LightingWidget";
// Menu text before the bar, values after it in contrast,exposure,sharpness order; 50,0,3 equals
// the row defaults in setupUi. A translation must keep the bar and three numbers, or addFixedEntry
// falls back to this text.
const char* const kManualOnCamera = "Manual Settings on Camera|50,0,3";
const char* const kManual = "Manual Settings|50,0,3";
// Main-window width in pixels from which tick scales replace the min/max labels.
const int kWideMainWindow = 718;

QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(kContext, text, comment);
}

// Sets the object name and returns the object, so creation, naming and assignment fit in one
// expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// FirmwareKey is always set; FirmwareValue only for controls with a fixed value, such as the
// metering buttons, while the spin boxes get a key alone.
void bind(QObject* control, const char* key, const char* value = nullptr)
{
    control->setProperty("FirmwareKey", QString::fromLatin1(key));
    if (value)
        control->setProperty("FirmwareValue", QString::fromLatin1(value));
}

// One framed row: name, spin box, minimum, slider, maximum; the tick scale under the slider.
QFrame* makeRow(QWidget* parent, const char* frameName, const char* gridName, QGridLayout*& grid, QLabel*& name,
                QSpinBox*& spin, QLabel*& minLabel, QSlider*& slider, QLabel*& maxLabel, TickWidget*& ticks,
                const char* names[6], int minimum, int maximum, int value)
{
    auto* frame = named(new QFrame(parent), frameName);
    grid = named(new QGridLayout(frame), gridName);
    name = named(new QLabel(frame), names[0]);
    spin = named(new QSpinBox(frame), names[1]);
    minLabel = named(new QLabel(frame), names[2]);
    slider = named(new QSlider(Qt::Horizontal, frame), names[3]);
    maxLabel = named(new QLabel(frame), names[4]);
    ticks = named(new TickWidget(frame), names[5]);
    // Spin box and slider get the same range and start value, so the two-way link below never has
    // to clamp one against the other.
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setTickPosition(QSlider::NoTicks);
    ticks->setMinimumHeight(18);
    grid->addWidget(name, 0, 0);
    grid->addWidget(spin, 0, 1);
    grid->addWidget(minLabel, 0, 2);
    grid->addWidget(slider, 0, 3);
    grid->addWidget(maxLabel, 0, 4);
    grid->addWidget(ticks, 1, 3);
    // Each side mirrors the other's changes; the loop ends because setValue emits valueChanged
    // only when the value actually changes.
    QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), slider, &QSlider::setValue);
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    return frame;
}
} // namespace

void Ui_LightingWidget::setupUi(QWidget* form)
{
    // An object name set by the caller is kept; only an unnamed form is named LightingWidget.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("LightingWidget"));
    verticalLayout = named(new QVBoxLayout(form), "verticalLayout");

    mMeteringFrame = named(new QFrame(form), "mMeteringFrame");
    horizontalLayout = named(new QHBoxLayout(mMeteringFrame), "horizontalLayout");
    mMeteringLabel = named(new QLabel(mMeteringFrame), "mMeteringLabel");
    mCenterMeteringRadioButton = named(new QRadioButton(mMeteringFrame), "mCenterMeteringRadioButton");
    mAverageMeteringRadioButton = named(new QRadioButton(mMeteringFrame), "mAverageMeteringRadioButton");
    mSpotMeteringRadioButton = named(new QRadioButton(mMeteringFrame), "mSpotMeteringRadioButton");
    // All three buttons share the AE key and differ only by value, so the checked button gives the
    // metering mode.
    bind(mCenterMeteringRadioButton, "AE", "C");
    bind(mAverageMeteringRadioButton, "AE", "A");
    bind(mSpotMeteringRadioButton, "AE", "S");
    horizontalLayout->addWidget(mMeteringLabel);
    horizontalLayout->addWidget(mCenterMeteringRadioButton);
    horizontalLayout->addWidget(mAverageMeteringRadioButton);
    horizontalLayout->addWidget(mSpotMeteringRadioButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(mMeteringFrame);

    // Created without a parent; addLayout below hands it to verticalLayout.
    horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
    mPresetsLabel = named(new QLabel(form), "mPresetsLabel");
    mPresetsComboBox = named(new QComboBox(form), "mPresetsComboBox");
    horizontalLayout_2->addWidget(mPresetsLabel);
    horizontalLayout_2->addWidget(mPresetsComboBox);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);

    mCustomLightingControls = named(new QWidget(form), "mCustomLightingControls");
    verticalLayout_2 = named(new QVBoxLayout(mCustomLightingControls), "verticalLayout_2");
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    const char* contrast[6] = {"mContrastLabel",  "mContrastSpinBox",  "mContrastMinLabel",
                               "mContrastSlider", "mContrastMaxLabel", "mContrastTickWidget"};
    const char* sharpness[6] = {"mSharpnessLabel",  "mSharpnessSpinBox",  "mSharpnessMinLabel",
                                "mSharpnessSlider", "mSharpnessMaxLabel", "mSharpnessTickWidget"};
    const char* exposure[6] = {"mExposureLabel",  "mExposureSpinBox",  "mExposureMinLabel",
                               "mExposureSlider", "mExposureMaxLabel", "mExposureTickWidget"};
    // Contrast 1..255 from 50, sharpness 1..5 from 3, exposure -4..4 from 0; retranslateUi's
    // min/max texts and the 50,0,3 of the fixed menu entries repeat these numbers and must change
    // with them.
    frame_8 = makeRow(mCustomLightingControls, "frame_8", "gridLayout", gridLayout, mContrastLabel, mContrastSpinBox,
                      mContrastMinLabel, mContrastSlider, mContrastMaxLabel, mContrastTickWidget, contrast, 1, 255, 50);
    frame_9 = makeRow(mCustomLightingControls, "frame_9", "gridLayout_2", gridLayout_2, mSharpnessLabel,
                      mSharpnessSpinBox, mSharpnessMinLabel, mSharpnessSlider, mSharpnessMaxLabel,
                      mSharpnessTickWidget, sharpness, 1, 5, 3);
    frame_10 = makeRow(mCustomLightingControls, "frame_10", "gridLayout_3", gridLayout_3, mExposureLabel,
                       mExposureSpinBox, mExposureMinLabel, mExposureSlider, mExposureMaxLabel, mExposureTickWidget,
                       exposure, -4, 4, 0);
    // The default page step of 10 would cross the whole 1..5 or -4..4 range in one click.
    mSharpnessSlider->setPageStep(1);
    mExposureSlider->setPageStep(1);
    // Keys sit on the spin boxes, not the sliders; the sliders only follow them.
    bind(mContrastSpinBox, "CTST");
    bind(mSharpnessSpinBox, "SHRP");
    bind(mExposureSpinBox, "EV");
    verticalLayout_2->addWidget(frame_8);
    verticalLayout_2->addWidget(frame_9);
    verticalLayout_2->addWidget(frame_10);
    verticalLayout->addWidget(mCustomLightingControls);
    verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Comes last because it sets text on labels created above.
    retranslateUi(form);
}

void Ui_LightingWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("Form"));
    mMeteringLabel->setText(tr("Metering:"));
    mCenterMeteringRadioButton->setText(tr("Center"));
    mAverageMeteringRadioButton->setText(tr("Average"));
    mSpotMeteringRadioButton->setText(tr("Spot"));
    mPresetsLabel->setText(tr("Conditions:"));
    mContrastLabel->setText(tr("Contrast"));
    mContrastMinLabel->setText(tr("1"));
    mContrastMaxLabel->setText(tr("255"));
    mSharpnessLabel->setText(tr("Sharpness:"));
    mSharpnessMinLabel->setText(tr("1"));
    mSharpnessMaxLabel->setText(tr("5"));
    mExposureLabel->setText(tr("Exposure:"));
    mExposureMinLabel->setText(tr("-4"));
    mExposureMaxLabel->setText(tr("4"));
}

LightingWidget::LightingWidget(QWidget* parent)
    : QWidget(parent)
{
    mwInitConfigureCameraResources();
    setupUi(this);
    verticalLayout->setSpacing(2);
    verticalLayout_2->setSpacing(4);

    // Exposure labels -4, 0, 4 leave three integers between neighbours (-3..-1, 1..3), sharpness
    // labels 1, 3, 5 leave one (2, 4), matching the two counts; contrast shows only its ends.
    mExposureTickWidget->mLabels << QStringLiteral("-4") << QStringLiteral("0") << QStringLiteral("4");
    mExposureTickWidget->setTickCountBetweenLabels(3);
    mSharpnessTickWidget->mLabels << QStringLiteral("1") << QStringLiteral("3") << QStringLiteral("5");
    mSharpnessTickWidget->setTickCountBetweenLabels(1);
    mContrastTickWidget->mLabels << QStringLiteral("1") << QStringLiteral("255");

    // First pass only hides widgets; see applyLayoutRule.
    applyLayoutRule(true);

    const QString path = lightingPresetsFilePath();
    QStringList lines;
    if (!path.isEmpty() && QFileInfo::exists(path))
        VStringUtils::readStringListFromFile(path, lines);
    if (!lines.isEmpty())
    {
        for (QString& line : lines)
        {
            // Lines starting with ';' are comments; lines that fail to parse, blank ones included,
            // are skipped and not counted.
            if (line.startsWith(QLatin1Char(';')))
                continue;
            if (addLightingPreset(line))
                ++mFilePresetCount;
        }
        // With n file presets: indices 0..n-1 are presets, n the on-camera entry, n+1 the
        // separator, n+2 Manual Settings (the last); mMenuEntryCount becomes n+3.
        mMenuEntryCount = mFilePresetCount;
        addFixedEntry(tr(kManualOnCamera, "lighting menu if camera has custom settings"), kManualOnCamera);
        mPresetsComboBox->insertSeparator(mPresetsComboBox->count());
        addFixedEntry(tr(kManual, "lighting menu to set custom settings"), kManual);
        mMenuEntryCount += 3;
        mPresetsComboBox->setCurrentIndex(mFilePresetCount + 2);
        // The index signal is connected only at the end of the constructor, so the handler is
        // called directly; as the last entry, it loads no values.
        handlePresetMenuChange(mFilePresetCount + 2);
    }
    else
    {
        // Without a file the menu stays empty, which the count checks in
        // setCurrentCameraLightingSettings and matchLightingPresetsMenuToSettings guard against.
        mFilePresetCount = 0;
        QLOG_WARN() << "Error: could not load the lighting presets.";
    }

    enablePresetControls(false);
    connect(mPresetsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LightingWidget::handlePresetMenuChange);
}

void LightingWidget::addFixedEntry(const QString& translated, const char* source)
{
    // A translation that lost the preset syntax falls back to the source text,
    // so both fixed entries always exist.
    QString line = translated;
    if (addLightingPreset(line))
        return;
    line = QString::fromLatin1(source);
    addLightingPreset(line);
}

QString LightingWidget::lightingPresetsFilePath(const QString& languageKey)
{
    // Lookup order: lightingPresets.txt in the parent of the app data folder, for every language;
    // then Translations/lightingPresets.K.txt there for key K; then the built-in resource for K;
    // finally the built-in English file.
    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString languageFile = QStringLiteral("lightingPresets.%1.txt").arg(languageKey);
    const QString everyLanguage =
        QDir::cleanPath(QFileInfo(dataLocation + QStringLiteral("/..")).absoluteFilePath()) +
        QStringLiteral("/lightingPresets.txt");
    if (QFileInfo::exists(everyLanguage))
        return everyLanguage;
    const QString translated =
        QDir::cleanPath(QFileInfo(dataLocation + QStringLiteral("/../Translations")).absoluteFilePath()) +
        QLatin1Char('/') + languageFile;
    if (QFileInfo::exists(translated))
        return translated;
    const QString builtIn = QStringLiteral(":/lightingPresets/") + languageFile;
    if (QFileInfo::exists(builtIn))
        return builtIn;
    // Returned without an existence check; the constructor tests the path again before reading.
    return QStringLiteral(":/lightingPresets/lightingPresets.en.txt");
}

QString LightingWidget::lightingPresetsFilePath() const
{
    mwInitConfigureCameraResources();
    return lightingPresetsFilePath(VAppLocalizer::appLocalizer()->currentLanguageKey());
}

bool LightingWidget::addLightingPreset(QString& line)
{
    // Exactly one bar is required: "a|b|c" gives three parts and is rejected.
    const QStringList parts = line.split(QLatin1Char('|'));
    if (parts.size() != 2)
        return false;
    // Spaces are dropped from the values only: " 40, 1, 2" becomes "40,1,2", while the name keeps
    // its spacing. The parts are not checked for being integers.
    QString values = parts.at(1).simplified();
    values.remove(QLatin1Char(' '));
    if (values.split(QLatin1Char(',')).size() != 3)
        return false;
    // The item data is the cleaned values string, which handlePresetMenuChange splits and
    // matchLightingPresetsMenuToSettings compares as text.
    mPresetsComboBox->addItem(parts.at(0), values);
    return true;
}

void LightingWidget::enablePresetControls(bool enable)
{
    mCustomLightingControls->setEnabled(enable);
}

QString LightingWidget::valuesText(int contrast, int exposure, int sharpness) const
{
    return QStringLiteral("%1,%2,%3").arg(contrast).arg(exposure).arg(sharpness);
}

void LightingWidget::handlePresetMenuChange(int index)
{
    // Rejects -1, which the combo box reports when it has no current item.
    if (index < 0 || index >= mPresetsComboBox->count())
        return;
    const bool last = index == mPresetsComboBox->count() - 1;
    // The separator yields one part and changes nothing. Example: data "40,1,2" sets contrast 40,
    // exposure 1, sharpness 2, and makeRow's links move the sliders.
    const QStringList parts = mPresetsComboBox->itemData(index).toString().split(QLatin1Char(','));
    if (!last && parts.size() >= 3)
    {
        // A part that is no integer reads as 0; the spin boxes clamp to their ranges.
        mContrastSpinBox->setValue(parts.at(0).toInt());
        mExposureSpinBox->setValue(parts.at(1).toInt());
        mSharpnessSpinBox->setValue(parts.at(2).toInt());
    }
    // Only the last entry unlocks the rows; there the numbers already in them are kept.
    enablePresetControls(last);
}

void LightingWidget::setCurrentCameraLightingSettings(int contrast, int exposure, int sharpness)
{
    // No items means no presets and no fixed entries, so index mFilePresetCount would not exist.
    if (mPresetsComboBox->count() == 0)
        return;
    // Index mFilePresetCount is the on-camera entry; only its values change, e.g. to 60,-1,4.
    mPresetsComboBox->setItemData(mFilePresetCount, valuesText(contrast, exposure, sharpness));
}

void LightingWidget::matchLightingPresetsMenuToSettings()
{
    const int count = mPresetsComboBox->count();
    if (count == 0)
        return;
    const QString text =
        valuesText(mContrastSpinBox->value(), mExposureSpinBox->value(), mSharpnessSpinBox->value());
    // First match wins, so a file preset with equal numbers beats the on-camera entry; the
    // separator has no string data and fails the type check.
    int match = -1;
    for (int i = 0; i < count && match < 0; ++i)
    {
        const QVariant data = mPresetsComboBox->itemData(i);
        if (data.type() == QVariant::String && data.toString() == text)
            match = i;
    }
    const int last = count - 1;
    // Nothing matches: the current numbers are written into Manual Settings, which is then
    // selected.
    if (match < 0)
    {
        mPresetsComboBox->setItemData(last, text);
        match = last;
    }
    // QComboBox's default model is a QStandardItemModel; a custom model skips this step. The
    // on-camera entry is greyed out when a file preset matched. Example: rows 50,0,3 with no such
    // file preset match its initial 50,0,3 at index n, so it stays enabled.
    if (auto* model = qobject_cast<QStandardItemModel*>(mPresetsComboBox->model()))
    {
        if (QStandardItem* onCamera = model->item(mFilePresetCount))
        {
            const bool usable = match >= mFilePresetCount;
            onCamera->setEnabled(usable);
            onCamera->setSelectable(usable);
        }
    }
    // If the index changes, the connected handler reloads the same numbers; the call below sets
    // the lock either way.
    mPresetsComboBox->setCurrentIndex(match);
    enablePresetControls(match == last);
}

void LightingWidget::applyLayoutRule(bool initial)
{
    // A null mainWidget counts as narrow. Example: width 800 is wide, so tick scales show and the
    // six min/max labels hide; at 700 it is the reverse.
    const bool wide = mainWidget && mainWidget->width() >= kWideMainWindow;
    const QList<QWidget*> ticks{mContrastTickWidget, mSharpnessTickWidget, mExposureTickWidget};
    const QList<QWidget*> labels{mContrastMinLabel, mContrastMaxLabel, mSharpnessMinLabel,
                                 mSharpnessMaxLabel, mExposureMinLabel,  mExposureMaxLabel};
    for (QWidget* widget : ticks)
    {
        // On the first call widgets are only hidden, never explicitly shown; later calls set both
        // states.
        if (!initial || !wide)
            widget->setVisible(wide);
    }
    for (QWidget* widget : labels)
    {
        if (!initial || wide)
            widget->setVisible(!wide);
    }
}

void LightingWidget::resizeEvent(QResizeEvent* event)
{
    // Re-evaluated on every resize of this widget, though the rule reads mainWidget's width.
    applyLayoutRule(false);
    QWidget::resizeEvent(event);
}
