#include "FirmwareIO.h"
#include <VFileUtils.h>

#include "Camera.h"
#include "CameraCardFiles.h"

#include <QFile>
#include <QFileInfo>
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

bool isDocumentationStart(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1String("Format")) || trimmed.startsWith(QLatin1String("DATA STRUCTURE"));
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

bool mapHasControlCharacters(const SettingsMap& map)
{
    for (auto it = map.entries().constBegin(); it != map.entries().constEnd(); ++it)
        if (hasControlCharacters(it.key()) || hasControlCharacters(it.value()))
            return true;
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

// The first line of the documentation region, or the number of lines when
// the file has none.
int documentationStart(const QStringList& lines)
{
    for (int i = 0; i < lines.size(); ++i)
        if (isDocumentationStart(lines.at(i).trimmed()))
            return i;
    return lines.size();
}

// The clock line: the setting whose key (the text before its first colon,
// blanks trimmed) is the time key, whatever separator follows it. The
// settings region is searched first, then the documentation region, where an
// earlier writer may have left the setting. Documentation lines that only
// mention the key ("RTC - date and time", "Date and Time(DT)") are never
// taken; -1 when there is no clock line.
int findClockLine(const QStringList& lines, const QString& timeKey)
{
    const int documentation = documentationStart(lines);
    auto isClockSetting = [&timeKey](const QString& line) {
        const int colon = line.indexOf(QLatin1Char(':'));
        return colon >= 0 && line.left(colon).trimmed() == timeKey;
    };
    for (int i = 0; i < documentation; ++i)
        if (isClockSetting(lines.at(i)))
            return i;
    for (int i = documentation + 1; i < lines.size(); ++i)
        if (isClockSetting(lines.at(i)))
            return i;
    return -1;
}

// Where a missing clock line is added: at the end of the "GLOBAL" group of
// the settings region, or after its last line that is not blank.
int clockLineInsertPosition(const QStringList& lines)
{
    const int documentation = documentationStart(lines);
    for (int i = 0; i < documentation; ++i)
    {
        if (lines.at(i).trimmed() != QLatin1String("GLOBAL"))
            continue;
        int end = i + 1;
        while (end < documentation && !lines.at(end).trimmed().isEmpty())
            ++end;
        return end;
    }
    int end = documentation;
    while (end > 0 && lines.at(end - 1).trimmed().isEmpty())
        --end;
    return end;
}
} // namespace

// ---------------------------------------------------------------------------
// Lines and clock

namespace
{
void splitLines(const QByteArray& data, QStringList& lines)
{
    if (data.isEmpty())
        return;
    QList<QByteArray> pieces = data.split('\n');
    if (data.endsWith('\n'))
        pieces.removeLast();
    for (QByteArray& piece : pieces)
    {
        if (piece.endsWith('\r'))
            piece.chop(1);
        lines.append(QString::fromUtf8(piece));
    }
}
} // namespace

bool FirmwareIO::readLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    splitLines(file.readAll(), lines);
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
    QStringList lines;
    const bool read = !path.isEmpty() && readLines(path, lines);

    static const char* const kSkipped[] = {"Zone:",   "RTC:",      "DT:",     "UPDATE:",    "UPDATE_FW:",
                                           "Format:", "CUID:", "FW name:", "FW version:"};
    const bool perSwitch = camera->supportsExtendedHiLoSettingsConfiguration();
    const QString hiPrefix = camera->hiSettingsPrefix();
    const QString loPrefix = camera->loSettingsPrefix();
    SettingsMap* current = &global;
    for (const QString& line : qAsConst(lines))
    {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (isDocumentationStart(t))
            break;
        bool skip = false;
        for (const char* prefix : kSkipped)
            skip = skip || t.startsWith(QLatin1String(prefix));
        if (skip || !t.contains(QLatin1Char(':')))
            continue;
        if (perSwitch)
        {
            if (!hiPrefix.isEmpty() && t.startsWith(hiPrefix))
                current = &hi;
            else if (!loPrefix.isEmpty() && t.startsWith(loPrefix))
                current = &lo;
            else
                current = &global;
        }
        else
        {
            current = &global;
        }

        QString key = t.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!key.isEmpty() && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9'))
            key.remove(0, 1);
        QString value = isFreeTextKey(key) ? afterFirstColon(t).trimmed() : secondField(t).trimmed();
        if (perSwitch && key == QLatin1String("RES") && value.contains(QLatin1Char('P')))
        {
            const QStringList parts = value.split(QLatin1Char('/'));
            if (parts.size() >= 2)
                current->insert(kStillSecondsKey, parts.at(1));
            value = parts.at(0);
        }
        current->insert(key, value);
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

bool FirmwareIO::writeFirmwareSettingsToCamera(SettingsMap& hi, SettingsMap& lo, SettingsMap& global, Camera* camera,
                                               bool resetToDefaults, bool debugCopy)
{
    if (!camera)
        return false;
    if (mapHasControlCharacters(hi) || mapHasControlCharacters(lo) || mapHasControlCharacters(global))
    {
        QLOG_ERROR() << "Camera settings with control characters are not written";
        return false;
    }
    const QString path = camera->mFwRtcFilePath;
    const QString folder = QFileInfo(path).absolutePath();

    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
    {
        QLOG_ERROR() << "Cannot read the camera settings file" << path;
        return false;
    }
    const QByteArray originalBytes = original.readAll();
    original.close();
    QStringList lines;
    splitLines(originalBytes, lines);
    if (lines.isEmpty())
    {
        QLOG_ERROR() << "The camera settings file is empty or unreadable; not written:" << path;
        return false;
    }

    if (VAppSettings::applicationValue(QStringLiteral("CopyFirmwareFileBeforeWriting"), false).toBool())
    {
        const QString backup =
            CameraCardFiles::rootFilePath(folder, QLatin1String(CameraCardFiles::kSettingsBackupFileName));
        if (!writeFileAtomically(backup, originalBytes))
        {
            QLOG_ERROR() << "Cannot write the settings backup" << backup;
            return false;
        }
    }
    const QString target = debugCopy
                               ? CameraCardFiles::rootFilePath(folder, QLatin1String(CameraCardFiles::kSettingsDebugFileName))
                               : path;

    const QStringList stillRates = camera->supportedStillFrameRates();
    const int minimumStill = stillRates.isEmpty() ? 0 : stillRates.first().toInt();

    if (camera->supportsUpdateConfiguration())
    {
        if (resetToDefaults)
        {
            VStringUtils::replaceLineInList(lines, QStringLiteral("UPDATE:N"), QStringLiteral("UPDATE:D"));
            VStringUtils::replaceLineInList(lines, QStringLiteral("UPDATE:Y"), QStringLiteral("UPDATE:D"));
        }
        else
        {
            VStringUtils::replaceLineInList(lines, QStringLiteral("UPDATE:N"), QStringLiteral("UPDATE:Y"));
        }
    }

    const QString separator = camera->firmwareKeyValueSeparator();
    if (camera->supportsExtendedHiLoSettingsConfiguration())
    {
        invertLedSettingsIfNeeded(hi, lo, camera);
        invertLaserSettingsIfNeeded(hi, lo, camera);
        hi.updateString(lines, separator, camera->hiSettingsPrefix(), minimumStill);
        lo.updateString(lines, separator, camera->loSettingsPrefix(), minimumStill);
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
    global.updateString(lines, separator, QString(), 3);
    if (scaleFps)
        global.insert(QStringLiteral("FPS"), fps);

    const QString timeKey = camera->firmwareTimeKey();
    if (!timeKey.isEmpty())
    {
        const QDateTime now = currentDateTime();
        const QDateTime stamp = camera->firmwareTimeIsUTC() ? now.toUTC() : now.toLocalTime();
        const QString clock = timeKey + separator + stamp.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        const int clockLine = findClockLine(lines, timeKey);
        if (clockLine >= 0)
            lines[clockLine] = clock;
        else
            lines.insert(clockLineInsertPosition(lines), clock);
    }

    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!writeFileAtomically(target, bytes))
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        QLOG_ERROR() << "Cannot read the camera settings file" << path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("UPDATE_FW:N"), QStringLiteral("UPDATE_FW:Y"), Qt::CaseInsensitive);
    const QByteArray updated = text.toUtf8();
    if (updated == bytes)
        return true;
    if (!writeFileAtomically(path, updated))
    {
        QLOG_ERROR() << "Cannot set the firmware update flag in" << path;
        return false;
    }
    return true;
}
