#include "FirmwareIO.h"
#include <VFileUtils.h>

#include "Camera.h"
#include "CameraCardFiles.h"
#include "SettingsFileText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VStringUtils.h>

namespace
{
std::function<QDateTime()> gClock;
std::function<bool(const QString&)> gWriteFault;

const QString kStillSecondsKey = QStringLiteral("SFPS");

// Keys whose value is free text: everything after the first colon belongs
// to the value.
bool isFreeTextKey(const QString& key)
{
    return key == QLatin1String("CAMERA NAME") || key == QLatin1String("DATA") || key == QLatin1String("BT_MAC");
}

// The text between the first and the second colon of a line.
QString secondField(const QString& line)
{
    return line.section(QLatin1Char(':'), 1, 1);
}

// Everything after the first colon of a line; empty without a colon.
QString afterFirstColon(const QString& line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.mid(colon + 1);
}

// A value that would break the file's line structure.
bool hasControlCharacters(const QString& value)
{
    for (const QChar c : value)
    {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (gWriteFault && gWriteFault(path))
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return false;
    }
    return VFileUtils::commitSaveFile(file);
}

// The clock line: the setting whose key (the text before its first colon,
// blanks trimmed) is the time key, whatever separator follows it. The
// settings region comes first (its clock line, or -1, is given), then the
// documentation region, where an earlier writer may have left the setting.
// Documentation lines that only mention the key ("RTC - date and time",
// "Date and Time(DT)") are never taken; -1 when there is no clock line.
int findClockLine(const SettingsFileText& file, const QString& timeKey, int firstSettingsLine)
{
    if (firstSettingsLine >= 0)
        return firstSettingsLine;
    const QByteArray key = timeKey.toUtf8();
    for (int i = file.documentationStart() + 1; i < file.lineCount(); ++i)
        if (file.line(i).contains(key) && SettingsFileText::keyOf(file.text(i)) == timeKey)
            return i;
    return -1;
}

// Where a missing clock line is added: at the end of the "GLOBAL" group of
// the settings region, or after its last line that is not blank.
int clockLineInsertPosition(const SettingsFileText& file)
{
    const int documentation = file.documentationStart();
    for (int i = 0; i < documentation; ++i)
    {
        if (!file.line(i).contains("GLOBAL") || file.text(i).trimmed() != QLatin1String("GLOBAL"))
            continue;
        int end = i + 1;
        while (end < documentation && !file.text(end).trimmed().isEmpty())
            ++end;
        return end;
    }
    return file.settingsRegionEnd();
}

// The three maps of a camera's settings, in the order of their slots.
enum MapSlot_t
{
    GlobalSlot = 0,
    HiSlot = 1,
    LoSlot = 2
};

// How the lines of the settings region are taken apart, for one camera.
struct LineRules
{
    bool perSwitch = false;
    QString hiPrefix;
    QString loPrefix;

    explicit LineRules(Camera* camera)
        : perSwitch(camera->supportsExtendedHiLoSettingsConfiguration())
        , hiPrefix(camera->hiSettingsPrefix())
        , loPrefix(camera->loSettingsPrefix())
    {
    }
};

// A line of the settings region that holds a setting: the map it belongs
// to, its key without switch prefix, and its value as the file has it.
struct SettingLine
{
    int slot = GlobalSlot;
    QString key;
    QString value;
};

// The one rule, for the reader and the writer alike, of which lines hold
// settings and what their keys and values are.
bool parseSettingLine(const QString& line, const LineRules& rules, SettingLine& setting)
{
    static const char* const kSkipped[] = {"Zone:",   "RTC:", "DT:",     "UPDATE:",    "UPDATE_FW:",
                                           "Format:", "CUID:", "FW name:", "FW version:"};
    const QString t = line.trimmed();
    if (t.isEmpty() || !t.contains(QLatin1Char(':')))
        return false;
    for (const char* prefix : kSkipped)
        if (t.startsWith(QLatin1String(prefix)))
            return false;
    setting.slot = GlobalSlot;
    if (rules.perSwitch)
    {
        if (!rules.hiPrefix.isEmpty() && t.startsWith(rules.hiPrefix))
            setting.slot = HiSlot;
        else if (!rules.loPrefix.isEmpty() && t.startsWith(rules.loPrefix))
            setting.slot = LoSlot;
    }
    setting.key = t.section(QLatin1Char(':'), 0, 0).trimmed();
    if (!setting.key.isEmpty() && setting.key.at(0) >= QLatin1Char('0') && setting.key.at(0) <= QLatin1Char('9'))
        setting.key.remove(0, 1);
    setting.value = isFreeTextKey(setting.key) ? afterFirstColon(t).trimmed() : secondField(t).trimmed();
    return true;
}

// Keys that only a settings file of the camera's model holds: the keys of
// its template, the version line and the clock.
QSet<QString> knownKeys(Camera* camera)
{
    QSet<QString> keys{QStringLiteral("FW version"), QStringLiteral("UPDATE"), QStringLiteral("CAMERA NAME")};
    if (!camera->firmwareTimeKey().isEmpty())
        keys.insert(camera->firmwareTimeKey());
    const QString templatePath = camera->defaultFirmwareFilePath();
    SettingsFileText model;
    if (!templatePath.isEmpty() && model.load(templatePath) == SettingsFileText::Loaded)
    {
        const int documentation = model.documentationStart();
        for (int i = 0; i < documentation; ++i)
        {
            const QString key = SettingsFileText::keyOf(model.text(i));
            if (!key.isEmpty())
                keys.insert(key);
        }
    }
    return keys;
}

// Whether the text can be the camera's settings file: some line of its
// settings region holds a key that the camera's files have. A file in
// another encoding (UTF-16) or binary data has none.
bool isSettingsText(const SettingsFileText& file, Camera* camera)
{
    const QSet<QString> keys = knownKeys(camera);
    const int documentation = file.documentationStart();
    for (int i = 0; i < documentation; ++i)
        if (file.line(i).contains(':') && keys.contains(SettingsFileText::keyOf(file.text(i))))
            return true;
    return false;
}

// Reads a camera's settings file (or template) for the reader and the
// writer; false, with a log line, when it cannot be read or is no settings
// file.
bool loadSettingsFile(SettingsFileText& file, const QString& path, Camera* camera)
{
    switch (file.load(path))
    {
    case SettingsFileText::CannotOpen:
        QLOG_ERROR() << "Cannot read the camera settings file" << path;
        return false;
    case SettingsFileText::TooLarge:
        QLOG_ERROR() << "The camera settings file is larger than" << SettingsFileText::kMaximumSize
                     << "bytes; not used:" << path;
        return false;
    case SettingsFileText::Loaded:
        break;
    }
    if (file.lineCount() == 0)
    {
        QLOG_ERROR() << "The camera settings file is empty:" << path;
        return false;
    }
    if (!isSettingsText(file, camera))
    {
        QLOG_ERROR() << "The file holds no camera settings (not text, or another encoding):" << path;
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Lines and clock

bool FirmwareIO::readLines(const QString& path, QStringList& lines)
{
    SettingsFileText file;
    if (file.load(path) != SettingsFileText::Loaded)
        return false;
    lines.reserve(lines.size() + file.lineCount());
    for (int i = 0; i < file.lineCount(); ++i)
        lines.append(file.text(i));
    return true;
}

void FirmwareIO::setClockForTesting(std::function<QDateTime()> clock)
{
    gClock = std::move(clock);
}

void FirmwareIO::setWriteFaultForTesting(std::function<bool(const QString& path)> fails)
{
    gWriteFault = std::move(fails);
}

QDateTime FirmwareIO::currentDateTime()
{
    return gClock ? gClock() : QDateTime::currentDateTimeUtc();
}

// ---------------------------------------------------------------------------
// Identity fields

void FirmwareIO::getFirmwareInformation(const QString& path, int& major, int& minor, int& build,
                                        QString& versionNumber, QString& region, QString& cuid, QString& name)
{
    QStringList lines;
    readLines(path, lines);
    getFWMajorMinorVersion(lines, major, minor, build, versionNumber, region);
    cuid = getFirmwareCuidString(lines, path);
    name = getCameraNameString(lines);
}

void FirmwareIO::getFWMajorMinorVersion(const QStringList& lines, int& major, int& minor, int& build,
                                        QString& versionNumber, QString& region)
{
    if (lines.isEmpty())
        return;
    extractFWMajorMinorVersion(getFirmwareVersionString(lines), major, minor, build, versionNumber, region);
}

QString FirmwareIO::getFirmwareVersionString(const QStringList& lines)
{
    for (const QString& line : lines)
    {
        if (line.contains(QLatin1String("FW version:"), Qt::CaseInsensitive))
            return secondField(line).replace(QLatin1Char('v'), QLatin1Char('V'));
    }
    return QStringLiteral("0.0");
}

void FirmwareIO::extractFWMajorMinorVersion(const QString& versionText, int& major, int& minor, int& build,
                                            QString& versionNumber, QString& region)
{
    major = minor = build = 0;
    region.clear();
    // The version follows the capital "V" that precedes a digit; a model
    // name may hold a V of its own ("VIZO V1.30").
    int v = -1;
    for (int i = 0; i + 1 < versionText.size() && v < 0; ++i)
        if (versionText.at(i) == QLatin1Char('V') && versionText.at(i + 1).isDigit())
            v = i;
    if (v < 0)
        v = versionText.indexOf(QLatin1Char('V'));
    const QString s = v < 0 ? QString() : versionText.mid(v + 1);
    const QStringList pieces = s.split(QLatin1Char('_'));
    if (pieces.size() >= 2)
        region = pieces.at(1);
    const QString number = pieces.at(0);
    versionNumber = number;

    bool valid = !number.isEmpty();
    for (const QChar c : number)
        valid = valid && (c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    if (valid)
    {
        const QStringList parts = number.split(QLatin1Char('.'));
        major = parts.at(0).toInt();
        if (parts.size() >= 2)
            minor = parts.at(1).toInt();
        if (parts.size() >= 3)
            build = parts.at(2).toInt();
    }

    if (region.isEmpty())
    {
        const QStringList underscored = versionText.split(QLatin1Char('_'));
        if (underscored.size() >= 2)
        {
            const QStringList words = underscored.at(1).split(QLatin1Char(' '));
            if (words.size() >= 2)
                region = words.at(0);
        }
    }
}

QString FirmwareIO::getFirmwareCuidString(const QStringList& lines, const QString& path)
{
    const QString testPath = CameraCardFiles::rootFilePath(QFileInfo(path).absolutePath(),
                                                           QLatin1String(CameraCardFiles::kTestCuidFileName));
    if (QFileInfo(testPath).isFile())
        return VStringUtils::readStringFromFile(testPath);
    for (const QString& line : lines)
    {
        if (line.contains(QLatin1String("CUID:")))
            return secondField(line).trimmed();
    }
    return QString();
}

QString FirmwareIO::getCameraNameString(const QStringList& lines)
{
    for (const QString& line : lines)
    {
        if (line.contains(QLatin1String("CAMERA NAME")))
            return afterFirstColon(line).trimmed();
    }
    return QString();
}

QString FirmwareIO::getFirmwareCameraModelString(const QStringList& lines)
{
    for (const QString& line : lines)
    {
        if (!line.contains(QLatin1String("FW version:")))
            continue;
        QString rest = line;
        rest.remove(QLatin1String("FW version:"));
        const QStringList pieces = rest.simplified().split(QLatin1Char(' '));
        return pieces.size() == 1 ? QStringLiteral("720") : pieces.at(0);
    }
    return QStringLiteral("1080");
}

QString FirmwareIO::getCameraPnpIdFromFirmwareFile(const QString& path)
{
    QStringList lines;
    readLines(path, lines);
    const QString model = getFirmwareCameraModelString(lines).toUpper();
    static const char* const kRevision = "&REV_\\0123456789&0";
    QString product;
    if (model == QLatin1String("GPS"))
        product = QStringLiteral("VEN_SD&PROD_RIDUROVIV_GPS");
    else if (model == QLatin1String("1080"))
        product = QStringLiteral("VEN_&PROD_RIDUROVIV_1080");
    else if (model == QLatin1String("VIZO"))
        product = QStringLiteral("VEN_SD&PROD_RIDUROVIV_VIZO");
    else if (model == QLatin1String("1600") || model == QLatin1String("1700") || model == QLatin1String("1800")
             || model == QLatin1String("1900"))
        product = QStringLiteral("VEN_&PROD_TRAVLEN_") + model;
    else
        product = QStringLiteral("VEN_&PROD_RIDUROVIV");
    return QStringLiteral("USBSTOR\\DISK&") + product + QLatin1String(kRevision);
}

// ---------------------------------------------------------------------------
// Settings

void FirmwareIO::invertSettingIfNeeded(const QString& key, bool inverted, SettingsMap& hi, SettingsMap& lo)
{
    if (!inverted)
        return;
    for (SettingsMap* map : {&hi, &lo})
    {
        if (map->contains(key))
            map->settingChanged(key, map->find(key).toInt() != 0 ? QStringLiteral("0") : QStringLiteral("1"));
    }
}

void FirmwareIO::invertLedSettingsIfNeeded(SettingsMap& hi, SettingsMap& lo, Camera* camera)
{
    invertSettingIfNeeded(QStringLiteral("LED"), camera && camera->ledOptionsInverted(), hi, lo);
}

void FirmwareIO::invertLaserSettingsIfNeeded(SettingsMap& hi, SettingsMap& lo, Camera* camera)
{
    invertSettingIfNeeded(QStringLiteral("LSR"), camera && camera->laserOptionsInverted(), hi, lo);
}

bool FirmwareIO::readFirmwareSettingsFromCamera(SettingsMap& hi, SettingsMap& lo, SettingsMap& global, Camera* camera,
                                                bool useTemplate)
{
    hi.clear();
    lo.clear();
    global.clear();
    if (!camera)
        return false;
    const QString path = useTemplate ? camera->defaultFirmwareFilePath() : camera->mFwRtcFilePath;
    SettingsFileText file;
    const bool read = !path.isEmpty() && loadSettingsFile(file, path, camera);

    const LineRules rules(camera);
    SettingsMap* const maps[] = {&global, &hi, &lo};
    const int documentation = read ? file.documentationStart() : 0;
    for (int i = 0; i < documentation; ++i)
    {
        SettingLine setting;
        if (!parseSettingLine(file.text(i), rules, setting))
            continue;
        SettingsMap* current = maps[setting.slot];
        QString value = setting.value;
        if (rules.perSwitch && setting.key == QLatin1String("RES") && value.contains(QLatin1Char('P')))
        {
            const QStringList parts = value.split(QLatin1Char('/'));
            if (parts.size() >= 2)
                current->insert(kStillSecondsKey, parts.at(1));
            value = parts.at(0);
        }
        current->insert(setting.key, value);
    }

    if (!hi.contains(kStillSecondsKey))
        hi.insert(kStillSecondsKey, QStringLiteral("3"));
    if (!lo.contains(kStillSecondsKey))
        lo.insert(kStillSecondsKey, QStringLiteral("3"));
    invertLedSettingsIfNeeded(hi, lo, camera);
    invertLaserSettingsIfNeeded(hi, lo, camera);

    const int multiplier = camera->baseFpsRateMultiplier();
    if (global.contains(QStringLiteral("FPS")) && multiplier >= 2)
    {
        const int fps = global.find(QStringLiteral("FPS")).toInt();
        if (fps != 25 && fps != 30)
            global.settingChanged(QStringLiteral("FPS"), QString::number(fps / multiplier));
    }
    hi.resetChanged();
    lo.resetChanged();
    global.resetChanged();
    return read;
}

namespace
{
// The changes a write makes to the lines of the settings file: new values
// for lines that hold a setting, and lines for settings that have none.
struct SettingsEdits
{
    QList<QPair<int, QString>> values;
    QList<QByteArray> addedLines;
    bool valid = true;
};

// The lines of the settings region by map and key, found in one pass, with
// the update and clock lines.
struct SettingsLineIndex
{
    QHash<QString, QList<QPair<int, QString>>> lines[3];
    int updateLine = -1;
    int clockLine = -1;

    SettingsLineIndex(const SettingsFileText& file, const LineRules& rules, const QString& timeKey)
    {
        const int documentation = file.documentationStart();
        for (int i = 0; i < documentation; ++i)
        {
            if (!file.line(i).contains(':'))
                continue;
            const QString text = file.text(i);
            const QString key = SettingsFileText::keyOf(text);
            if (updateLine < 0 && key == QLatin1String("UPDATE"))
                updateLine = i;
            if (clockLine < 0 && !timeKey.isEmpty() && key == timeKey)
                clockLine = i;
            SettingLine setting;
            if (parseSettingLine(text, rules, setting))
                lines[setting.slot][setting.key].append(qMakePair(i, setting.value));
        }
    }
};

// What writing one map into the file changes: every line of a key whose
// value differs gets the map's value; a key without a line gets one, with
// the camera's separator, at the end of the settings region.
void collectEdits(const SettingsMap& map, int slot, const SettingsLineIndex& index, const QString& separator,
                  const QString& prefix, int minimumStillSeconds, SettingsEdits& edits)
{
    const auto& byKey = index.lines[slot];
    for (auto it = map.entries().constBegin(); it != map.entries().constEnd(); ++it)
    {
        const QString value = map.fileValue(it.key(), minimumStillSeconds);
        if (value.isNull())
            continue;
        const auto found = byKey.constFind(it.key());
        if (found == byKey.constEnd())
        {
            if (it.key().isEmpty() || it.key().contains(QLatin1Char(':')) || hasControlCharacters(it.key())
                || hasControlCharacters(value))
                edits.valid = false;
            edits.addedLines.append((prefix + it.key() + separator + value).toUtf8());
            continue;
        }
        for (const auto& line : found.value())
        {
            if (line.second == value)
                continue;
            if (hasControlCharacters(value))
                edits.valid = false;
            edits.values.append(qMakePair(line.first, value));
        }
    }
}
} // namespace

bool FirmwareIO::writeFirmwareSettingsToCamera(SettingsMap& hi, SettingsMap& lo, SettingsMap& global, Camera* camera,
                                               bool resetToDefaults, bool debugCopy)
{
    if (!camera)
        return false;
    const QString path = camera->mFwRtcFilePath;
    const QString folder = QFileInfo(path).absolutePath();

    // The camera's own file is changed line by line; a file that cannot be
    // read or is no settings file is never replaced.
    SettingsFileText file;
    if (!loadSettingsFile(file, path, camera))
        return false;

    const QStringList stillRates = camera->supportedStillFrameRates();
    const int minimumStill = stillRates.isEmpty() ? 0 : stillRates.first().toInt();
    const QString separator = camera->firmwareKeyValueSeparator();
    const QString timeKey = camera->firmwareTimeKey();
    const LineRules rules(camera);
    const SettingsLineIndex index(file, rules, timeKey);
    SettingsEdits edits;

    if (rules.perSwitch)
    {
        invertLedSettingsIfNeeded(hi, lo, camera);
        invertLaserSettingsIfNeeded(hi, lo, camera);
        collectEdits(hi, HiSlot, index, separator, rules.hiPrefix, minimumStill, edits);
        collectEdits(lo, LoSlot, index, separator, rules.loPrefix, minimumStill, edits);
        invertLedSettingsIfNeeded(hi, lo, camera);
        invertLaserSettingsIfNeeded(hi, lo, camera);
    }

    if (global.contains(QStringLiteral("UTC_OFFSET")))
        global.settingChanged(QStringLiteral("UTC_OFFSET"), utcOffsetAsString(true));

    const int multiplier = camera->baseFpsRateMultiplier();
    const QString fps = global.find(QStringLiteral("FPS"));
    const bool scaleFps = global.contains(QStringLiteral("FPS")) && multiplier != 1
                          && (fps.toInt() == 25 || fps.toInt() == 30);
    if (scaleFps)
        global.insert(QStringLiteral("FPS"), QString::number(fps.toInt() * multiplier));
    collectEdits(global, GlobalSlot, index, separator, QString(), 3, edits);
    if (scaleFps)
        global.insert(QStringLiteral("FPS"), fps);

    if (!edits.valid)
    {
        QLOG_ERROR() << "Camera settings with control characters are not written";
        return false;
    }

    if (VAppSettings::applicationValue(QStringLiteral("CopyFirmwareFileBeforeWriting"), false).toBool())
    {
        const QString backup =
            CameraCardFiles::rootFilePath(folder, QLatin1String(CameraCardFiles::kSettingsBackupFileName));
        if (!writeFileAtomically(backup, file.originalBytes()))
        {
            QLOG_ERROR() << "Cannot write the settings backup" << backup;
            return false;
        }
    }
    const QString target = debugCopy
                               ? CameraCardFiles::rootFilePath(folder, QLatin1String(CameraCardFiles::kSettingsDebugFileName))
                               : path;

    for (const auto& edit : qAsConst(edits.values))
        file.setValue(edit.first, edit.second.toUtf8());

    if (camera->supportsUpdateConfiguration() && index.updateLine >= 0)
    {
        // Y: take over the settings at the next start; D: reset them. A D
        // stays as it is.
        const QString flag = afterFirstColon(file.text(index.updateLine)).trimmed();
        if (flag == QLatin1String("N") || (resetToDefaults && flag == QLatin1String("Y")))
            file.setValue(index.updateLine, resetToDefaults ? "D" : "Y");
    }

    if (!timeKey.isEmpty())
    {
        const QDateTime now = currentDateTime();
        const QDateTime stamp = camera->firmwareTimeIsUTC() ? now.toUTC() : now.toLocalTime();
        const QByteArray clock = (timeKey + separator + stamp.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))).toUtf8();
        const int clockLine = findClockLine(file, timeKey, index.clockLine);
        if (clockLine >= 0)
            file.setLine(clockLine, clock);
        if (!edits.addedLines.isEmpty())
            file.insertLines(file.settingsRegionEnd(), edits.addedLines);
        if (clockLine < 0)
            file.insertLines(clockLineInsertPosition(file), {clock});
    }
    else if (!edits.addedLines.isEmpty())
    {
        file.insertLines(file.settingsRegionEnd(), edits.addedLines);
    }

    if (!writeFileAtomically(target, file.toBytes()))
    {
        QLOG_ERROR() << "Cannot write the camera settings file" << target;
        return false;
    }
    return true;
}

bool FirmwareIO::updateTimeOnCamera(Camera* camera)
{
    SettingsMap hi, lo, global;
    if (!readFirmwareSettingsFromCamera(hi, lo, global, camera, false))
        return false;
    return writeFirmwareSettingsToCamera(hi, lo, global, camera, false, false);
}

bool FirmwareIO::setUpdateDefaultsFlag(Camera* camera)
{
    SettingsMap hi, lo, global;
    if (!readFirmwareSettingsFromCamera(hi, lo, global, camera, false))
        return false;
    return writeFirmwareSettingsToCamera(hi, lo, global, camera, true, false);
}

QString FirmwareIO::utcOffsetAsString(bool biased)
{
    const QDateTime now = currentDateTime();
    const QDateTime local = now.toLocalTime();
    const QDateTime wallClockAsUtc(local.date(), local.time(), Qt::UTC);
    const qint64 offset = now.secsTo(wallClockAsUtc);
    if (biased)
    {
        const qint64 total = offset + 12 * 3600;
        return QStringLiteral("%1:%2").arg(total / 3600).arg((total % 3600) / 60, 2, 10, QLatin1Char('0'));
    }
    const qint64 magnitude = qAbs(offset);
    return QStringLiteral("%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 3600)
        .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
}

bool FirmwareIO::setFirmwareUpdateFlag(const QString& path)
{
    SettingsFileText file;
    if (file.load(path) != SettingsFileText::Loaded)
    {
        QLOG_ERROR() << "Cannot read the camera settings file" << path;
        return false;
    }
    // The flag is set in the bytes themselves: everything else stays as it
    // was, whatever its encoding.
    static const QByteArray kFlag("UPDATE_FW:N");
    QByteArray bytes = file.originalBytes();
    const QByteArray upper = bytes.toUpper();
    for (int at = upper.indexOf(kFlag); at >= 0; at = upper.indexOf(kFlag, at + kFlag.size()))
        bytes.replace(at, kFlag.size(), "UPDATE_FW:Y");
    if (bytes == file.originalBytes())
        return true;
    if (!writeFileAtomically(path, bytes))
    {
        QLOG_ERROR() << "Cannot set the firmware update flag in" << path;
        return false;
    }
    return true;
}
