#include "burn/DiscVerifier.h"

#include "burn/BurnTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

namespace {
// Large reads keep a drive streaming; a multiple of the disc's block keeps them aligned.
constexpr qint64 ChunkBytes = 2048 * DiscBlockBytes;

QString Number(qint64 value) {
    return QLocale().toString(static_cast<qlonglong>(value));
}
} // namespace

DiscVerifier::DiscVerifier(DiscReader read, QList<VerifySource> sources, QObject* parent)
    : QObject(parent), m_read(std::move(read)), m_sources(std::move(sources)) {}

DiscVerifier::~DiscVerifier() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void DiscVerifier::Start() {
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
}

void DiscVerifier::Stop() {
    m_stop = true;
}

// Queued onto the owner's thread; dropped when the verifier is gone by then.
void DiscVerifier::Post(const std::function<void()>& call) {
    QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
}

void DiscVerifier::Run() {
    VerifySummary summary;
    summary.files = static_cast<int>(m_sources.size());
    const DiscDirectory directory = ReadJolietRoot(m_read);
    if (!directory.error.isEmpty()) {
        summary.error = directory.error;
        Post([this, summary] { Q_EMIT Finished(summary); });
        return;
    }

    struct Planned {
        QString path;
        DiscFileExtent extent;
    };
    std::vector<Planned> planned;
    qint64 bytesTotal = 0;
    for (const VerifySource& source : m_sources) {
        const auto found =
            std::find_if(directory.files.begin(), directory.files.end(),
                         [&](const DiscFileExtent& file) { return file.name == source.discName; });
        if (found == directory.files.end()) {
            ++summary.failed;
            const FileVerdict verdict{source.path, QStringLiteral("Not found on the disc")};
            Post([this, verdict] { Q_EMIT FileChecked(verdict); });
            continue;
        }
        planned.push_back({source.path, *found});
        bytesTotal += QFileInfo(source.path).size();
    }
    // In disc order, so that a drive reads forward only.
    std::stable_sort(planned.begin(), planned.end(), [](const Planned& a, const Planned& b) {
        return a.extent.offset < b.extent.offset;
    });

    qint64 bytesDone = 0;
    for (const Planned& file : planned) {
        if (m_stop)
            break;
        const QString difference =
            Compare(file.path, file.extent.offset, file.extent.size, bytesDone, bytesTotal);
        if (m_stop)
            break;
        if (!difference.isEmpty())
            ++summary.failed;
        const FileVerdict verdict{file.path, difference};
        Post([this, verdict] { Q_EMIT FileChecked(verdict); });
    }
    summary.cancelled = m_stop;
    Post([this, summary] { Q_EMIT Finished(summary); });
}

QString DiscVerifier::Compare(const QString& path, qint64 discOffset, qint64 discSize,
                              qint64& bytesDone, qint64 bytesTotal) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("The source cannot be read: ") + source.errorString();
    const qint64 size = source.size();
    // The ISO 9660 and Joliet trees cannot record sizes from 4 GiB on: such a file shows a
    // shortened size there, while its data lie whole from the same place.
    if (discSize != size && !(size > LargestIso9660File && discSize < size))
        return QStringLiteral("The disc holds %1 bytes, the source %2")
            .arg(Number(discSize), Number(size));

    std::vector<char> disc(static_cast<std::size_t>(ChunkBytes));
    std::vector<char> original(static_cast<std::size_t>(ChunkBytes));
    qint64 position = 0;
    while (position < size) {
        if (m_stop)
            return QString();
        const qint64 length = qMin(ChunkBytes, size - position);
        // The source is read while the drive reads the disc: the two are usually different
        // devices, and the verification then takes as long as the slower of them, not both.
        std::future<qint64> sourceRead =
            std::async(std::launch::async, [&] { return source.read(original.data(), length); });
        QString reason;
        const bool discRead = m_read(discOffset + position, disc.data(), length, &reason);
        const qint64 sourceBytes = sourceRead.get();
        if (!discRead)
            return QStringLiteral("The disc cannot be read: ") + reason;
        if (sourceBytes != length)
            return QStringLiteral("The source cannot be read: ") + source.errorString();
        if (std::memcmp(disc.data(), original.data(), static_cast<std::size_t>(length)) != 0) {
            const auto mismatch =
                std::mismatch(disc.begin(), disc.begin() + length, original.begin());
            const qint64 at = position + (mismatch.first - disc.begin());
            return QStringLiteral("First difference at byte %1").arg(Number(at + 1));
        }
        position += length;
        bytesDone += length;
        const VerifyProgress progress{bytesDone, bytesTotal};
        Post([this, progress] { Q_EMIT Progress(progress); });
    }
    return QString();
}
