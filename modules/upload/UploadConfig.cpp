#include "UploadConfig.h"

#include <VAppSettings.h>

#include <QsLog.h>

#include <QStringList>

namespace
{
const qint64 kDefaultServerResponseTimeoutMs = 120000;
const qint64 kDefaultChunkUploadTimeoutMs = 36000000;
const int kDefaultCreateNodeRetryCount = 10;
const int kDefaultChunkRetryCount = 10;
const qint64 kDefaultChunkSize = 10240000;

// What a field takes when its element is missing or empty.
const qint64 kFallbackServerResponseTimeoutMs = 120000;
const qint64 kFallbackChunkUploadTimeoutMs = 36000000;
const int kFallbackCreateNodeRetryCount = 36000;
const int kFallbackChunkRetryCount = 5;
const qint64 kFallbackChunkSize = 10240000;

// Reads the elements of the setting in order; a field consumes its element
// only when that element is there and not empty.
class ElementReader
{
public:
    explicit ElementReader(const QStringList& elements) : mElements(elements) {}

    // The next element times factor (formed in 32 bits, as the stored format
    // has always been read), or the fall-back with the position kept.
    qint64 take(qint64 fallback, int factor = 1)
    {
        if (!hasAt(0))
            return fallback;
        const unsigned value = static_cast<unsigned>(mElements.at(mPosition++).toInt());
        return static_cast<int>(value * static_cast<unsigned>(factor));
    }
    // Whether the element offset places after the read position is there
    // and not empty; the position does not move.
    bool hasAt(int offset) const
    {
        const int index = mPosition + offset;
        return index < mElements.size() && !mElements.at(index).isEmpty();
    }
    int at(int offset) const { return mElements.at(mPosition + offset).toInt(); }

private:
    const QStringList& mElements;
    int mPosition = 0;
};

QString dashes()
{
    return QString(63, QLatin1Char('-'));
}
} // namespace

UploadConfig::UploadConfig()
    : serverResponseTimeoutMs(kDefaultServerResponseTimeoutMs),
      chunkUploadTimeoutMs(kDefaultChunkUploadTimeoutMs),
      createNodeRetryCount(kDefaultCreateNodeRetryCount),
      chunkRetryCount(kDefaultChunkRetryCount),
      configIndex(0),
      loaded(false)
{
    for (qint64& size : chunkSizes)
        size = kDefaultChunkSize;
}

QString UploadConfig::settingsName(int n)
{
    return QStringLiteral("%1_%2").arg(QStringLiteral("UploadConfig")).arg(n);
}

bool UploadConfig::loadFromPreferences(int n)
{
    loaded = true;
    configIndex = n;
    if (static_cast<unsigned>(n) > static_cast<unsigned>(kMaxConfigIndex)) {
        configIndex = VAppSettings::userPreferenceValue(QStringLiteral("UploadConfigIndex"), 0).toInt();
        if (static_cast<unsigned>(configIndex) > static_cast<unsigned>(kMaxConfigIndex))
            configIndex = 0;
    }

    // Unquoted in an ini file, the list reads back as a string list.
    const QVariant value = VAppSettings::applicationValue(settingsName(configIndex));
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                              : value.toString();
    if (text.isEmpty())
        return false;
    const QStringList elements = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (elements.size() < 5) {
        QLOG_ERROR() << qPrintable(QStringLiteral("UploadConfig::loadFromPreferences(): error parsing setting in .ini file: ")
                                   + text);
        return false;
    }

    ElementReader reader(elements);
    serverResponseTimeoutMs = reader.take(kFallbackServerResponseTimeoutMs, 1000);
    chunkUploadTimeoutMs = reader.take(kFallbackChunkUploadTimeoutMs, 1000);
    createNodeRetryCount = static_cast<int>(reader.take(kFallbackCreateNodeRetryCount));
    chunkRetryCount = static_cast<int>(reader.take(kFallbackChunkRetryCount));
    chunkSizes[0] = reader.take(kFallbackChunkSize);
    for (int retry = 1; retry < kChunkSizeCount; ++retry)
        chunkSizes[retry] = reader.hasAt(retry - 1) ? reader.at(retry - 1) : chunkSizes[retry - 1];

    if (QsLogging::Logger::instance().loggingLevel() == QsLogging::TraceLevel)
        logValues();
    return true;
}

void UploadConfig::logValues() const
{
    QLOG_TRACE() << qPrintable(dashes());
    QLOG_TRACE() << qPrintable(QStringLiteral("Config index=%1").arg(configIndex));
    QLOG_TRACE() << qPrintable(QStringLiteral("Server Response Timeout=%1").arg(serverResponseTimeoutMs));
    QLOG_TRACE() << qPrintable(QStringLiteral("Create Node Retry Count=%1").arg(createNodeRetryCount));
    QLOG_TRACE() << qPrintable(QStringLiteral("Chunk Upload Timeout=%1").arg(chunkUploadTimeoutMs));
    QLOG_TRACE() << qPrintable(QStringLiteral("Chunk Size=%1").arg(chunkSizes[0]));
    for (int retry = 1; retry < kChunkSizeCount; ++retry)
        QLOG_TRACE() << qPrintable(QStringLiteral("Chunk Size (retry#%1)=%2").arg(retry).arg(chunkSizes[retry]));
    QLOG_TRACE() << qPrintable(QStringLiteral("Chunk Retry Count=%1").arg(chunkRetryCount));
    QLOG_TRACE() << qPrintable(dashes());
}
