/*
 * Collects facts about the machine into named sections of key and value pairs, and renders them as
 * XML or as indented plain text. gather() runs the section builders in a fixed order: operating
 * system, hardware, libraries, block devices, then volumes. The builders read Qt's system queries,
 * uname and small files under /etc, /proc and /sys. A source that cannot be read only leaves its
 * items out. Both writers pass keys and values through printable().
 */
#include "VSystemReport.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QXmlStreamWriter>

#include <sys/utsname.h>

#if __has_include(<libavutil/version.h>)
extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
}
// Defined only when the FFmpeg version headers exist; without them the Libraries section lists Qt
// alone.
#define MW_HAVE_FFMPEG_VERSION 1
#endif

namespace
{
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads at most 1 MiB. An unreadable file gives an empty array, whose split yields one empty
    // line that every parser below skips.
    return file.read(1024 * 1024);
}

QString readLineOf(const QString& path)
{
    // Trimmed so that a sysfs value loses its trailing newline and can be compared with "1".
    return QString::fromUtf8(readSmallFile(path)).trimmed();
}

// Drops characters that have no place in a text or XML report.
QString printable(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Keeps tab and everything from space up, except DEL, U+FFFE and U+FFFF. Newlines and
        // other control characters are dropped, which XML 1.0 mostly cannot hold, so each text
        // item stays on one line.
        if (c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.unicode() != 0xfffe
                                       && c.unicode() != 0xffff))
            result += c;
    }
    return result;
}

QString byteText(qint64 bytes)
{
    // For example, 1500000000 gives "1500000000 bytes (1.50 GB)".
    return QStringLiteral("%1 bytes (%2 GB)").arg(bytes).arg(double(bytes) / 1e9, 0, 'f', 2);
}

VSystemReport::Section operatingSystem()
{
    VSystemReport::Section section{QStringLiteral("Operating system"), {}};
    section.items << qMakePair(QStringLiteral("Product"), QSysInfo::prettyProductName());
    for (const QByteArray& line : readSmallFile(QStringLiteral("/etc/os-release")).split('\n')) {
        const int equals = line.indexOf('=');
        // Skips comment lines and lines with no key before the '=', blank lines included.
        if (equals <= 0 || line.startsWith('#'))
            continue;
        QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        // Strips one pair of matching quotes: NAME="Example OS" becomes the item "os-release NAME"
        // with the value Example OS. A value quoted on one side only is kept as it is.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        section.items << qMakePair(QStringLiteral("os-release ") + QString::fromUtf8(line.left(equals)), value);
    }
    struct utsname names;
    if (::uname(&names) == 0) {
        section.items << qMakePair(QStringLiteral("Kernel name"), QString::fromUtf8(names.sysname));
        section.items << qMakePair(QStringLiteral("Kernel release"), QString::fromUtf8(names.release));
        section.items << qMakePair(QStringLiteral("Kernel version"), QString::fromUtf8(names.version));
        section.items << qMakePair(QStringLiteral("Machine"), QString::fromUtf8(names.machine));
    }
    return section;
}

VSystemReport::Section processorAndMemory()
{
    VSystemReport::Section section{QStringLiteral("Hardware"), {}};
    section.items << qMakePair(QStringLiteral("Architecture"), QSysInfo::currentCpuArchitecture());
    section.items << qMakePair(QStringLiteral("Processors"), QString::number(QThread::idealThreadCount()));
    for (const QByteArray& line : readSmallFile(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        // Stops at the first "model name" line, so one processor model is reported however many
        // such lines the file holds.
        if (line.startsWith("model name")) {
            section.items << qMakePair(QStringLiteral("Processor"),
                                       QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed());
            break;
        }
    }
    static const char* const kMemoryKeys[] = {"MemTotal", "MemAvailable", "SwapTotal", "SwapFree"};
    for (const QByteArray& line : readSmallFile(QStringLiteral("/proc/meminfo")).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        for (const char* wanted : kMemoryKeys) {
            // Items follow the file's order, not the order of kMemoryKeys, and keep the value and
            // unit as written, such as "16384 kB".
            if (key == wanted)
                section.items << qMakePair(QString::fromLatin1(key), QString::fromLatin1(line.mid(colon + 1)).trimmed());
        }
    }
    return section;
}

VSystemReport::Section libraries()
{
    VSystemReport::Section section{QStringLiteral("Libraries"), {}};
    section.items << qMakePair(QStringLiteral("Qt (running)"), QString::fromLatin1(qVersion()));
    section.items << qMakePair(QStringLiteral("Qt (built with)"), QStringLiteral(QT_VERSION_STR));
#ifdef MW_HAVE_FFMPEG_VERSION
    section.items << qMakePair(QStringLiteral("FFmpeg libavutil (built with)"), QStringLiteral(LIBAVUTIL_IDENT));
    section.items << qMakePair(QStringLiteral("FFmpeg libavcodec (built with)"), QStringLiteral(LIBAVCODEC_IDENT));
    section.items << qMakePair(QStringLiteral("FFmpeg libavformat (built with)"), QStringLiteral(LIBAVFORMAT_IDENT));
#endif
    return section;
}

VSystemReport::Section blockDevices()
{
    VSystemReport::Section section{QStringLiteral("Block devices"), {}};
    const QDir blocks(QStringLiteral("/sys/block"));
    for (const QString& name : blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString base = blocks.filePath(name);
        const qint64 sectors = readLineOf(base + QStringLiteral("/size")).toLongLong();
        // Devices whose size is zero or unreadable are left out.
        if (sectors <= 0)
            continue;
        QStringList facts;
        // The sysfs size counts 512-byte units. For example, 1953525168 units give 1000204886016
        // bytes (1000.20 GB).
        facts << byteText(sectors * 512);
        const QString vendor = readLineOf(base + QStringLiteral("/device/vendor"));
        const QString model = readLineOf(base + QStringLiteral("/device/model"));
        if (!vendor.isEmpty() || !model.isEmpty())
            facts << (vendor + QLatin1Char(' ') + model).trimmed();
        if (readLineOf(base + QStringLiteral("/removable")) == QLatin1String("1"))
            facts << QStringLiteral("removable");
        if (readLineOf(base + QStringLiteral("/ro")) == QLatin1String("1"))
            facts << QStringLiteral("read-only");
        section.items << qMakePair(name, facts.join(QStringLiteral(", ")));
    }
    return section;
}

VSystemReport::Section volumes()
{
    VSystemReport::Section section{QStringLiteral("Volumes"), {}};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Skips volumes that are invalid, not ready or report no capacity.
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0)
            continue;
        // The value reads as device, file system type, free space and total space, then ",
        // read-only" if the volume is mounted that way. The multi-argument arg() substitutes in
        // one pass, so a percent sign in a device name is not replaced again.
        section.items << qMakePair(volume.rootPath(),
                                   QStringLiteral("%1, %2, %3 free of %4%5")
                                       .arg(QString::fromUtf8(volume.device()),
                                            QString::fromUtf8(volume.fileSystemType()),
                                            byteText(volume.bytesAvailable()), byteText(volume.bytesTotal()),
                                            volume.isReadOnly() ? QStringLiteral(", read-only") : QString()));
    }
    return section;
}
} // namespace

VSystemReport VSystemReport::gather()
{
    VSystemReport report;
    report.sections << operatingSystem() << processorAndMemory() << libraries() << blockDevices() << volumes();
    return report;
}

QByteArray VSystemReport::toXml() const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("systemReport"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // One section element per section carries its name, and one item element per pair carries the
    // key as an attribute and the value as text.
    for (const Section& section : sections) {
        xml.writeStartElement(QStringLiteral("section"));
        xml.writeAttribute(QStringLiteral("name"), section.name);
        for (const auto& item : section.items) {
            xml.writeStartElement(QStringLiteral("item"));
            xml.writeAttribute(QStringLiteral("key"), printable(item.first));
            xml.writeCharacters(printable(item.second));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray VSystemReport::toText() const
{
    QString text;
    for (const Section& section : sections) {
        text += section.name + QStringLiteral(":\n");
        for (const auto& item : section.items)
            text += QStringLiteral("    ") + printable(item.first) + QStringLiteral(": ") + printable(item.second)
                    + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}
