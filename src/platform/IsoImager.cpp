/*
 * Runs genisoimage and streams its image into a libburn cache. MeasureImageBlocks runs it with
 * -print-size for the block count that Start takes. Start runs it with standard output sent into a
 * pipe, whose read end feeds a libburn fd source wrapped in a fifo. StartFilling fills that fifo
 * from a thread of its own, and JoinFillStarter must join it before the object goes. On teardown
 * FreeSources releases the fifo and then its fd source, and Reap waits for the child and keeps its
 * exit state and last two error lines for Failure.
 */
#include "platform/IsoImager.h"

#include "platform/LibburnSupport.h"

#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {
constexpr int PrintSizePatienceMs = 120000;
// How long a child asked to end is waited for before it is killed or given up on.
constexpr int ReapPatienceMs = 5000;
// The fifo reports itself full this far below its size.
constexpr qint64 FifoSlackBytes = 32768;

const QString ImageFailureText = QStringLiteral("The disc image cannot be made: ");

// An empty result has already set the error, so callers only check isEmpty.
QString GenIsoImage(LibburnError& error) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("genisoimage"));
    if (program.isEmpty())
        error.Set(ErrImage,
                  QStringLiteral("genisoimage was not found. Install the genisoimage package."));
    return program;
}
} // namespace

qint64 MeasureImageBlocks(const IsoImageSpec& spec, LibburnError& error) {
    const QString program = GenIsoImage(error);
    if (program.isEmpty())
        return -1;
    QProcess sizer;
    sizer.start(program, IsoImageArguments(spec, true));
    // On timeout or failure to start, the child is killed and reaped so that none outlives the
    // call; errorString only helps when starting failed.
    if (!sizer.waitForFinished(PrintSizePatienceMs)) {
        sizer.kill();
        sizer.waitForFinished(ReapPatienceMs);
        error.Set(ErrImage,
                  ImageFailureText + (sizer.error() == QProcess::FailedToStart
                                          ? sizer.errorString()
                                          : QStringLiteral("genisoimage did not finish.")));
        return -1;
    }
    bool ok = false;
    // The count is the last non-empty line of standard output; anything that is not a positive
    // integer is a failure, reported with the last two error lines.
    const qint64 blocks = LastLines(sizer.readAllStandardOutput(), 1).toLongLong(&ok);
    if (sizer.exitStatus() != QProcess::NormalExit || sizer.exitCode() != 0 || !ok ||
        blocks <= 0) {
        error.Set(ErrImage, ImageFailureText + LastLines(sizer.readAllStandardError(), 2));
        return -1;
    }
    return blocks;
}

bool IsoImager::Start(const IsoImageSpec& spec, qint64 blocks, qint64 cacheBytes,
                      LibburnError& error) {
    const QString program = GenIsoImage(error);
    if (program.isEmpty())
        return false;
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child; dup2 in the child gives it only the write end as
    // stdout, and the duplicate is not close-on-exec.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error.Set(ErrImage, ImageFailureText + qt_error_string(errno));
        return false;
    }
    const int writeEnd = pipeEnds[1];
    m_process = std::make_unique<QProcess>();
    // QProcess then makes no stdout pipe of its own for the modifier to replace.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // The image goes straight into the pipe that libburn's cache reads.
    m_process->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    m_process->start(program, IsoImageArguments(spec, false));
    // The parent's write end is closed either way, so the reader sees end of file once genisoimage
    // exits.
    const bool started = m_process->waitForStarted();
    ::close(writeEnd);
    if (!started) {
        ::close(pipeEnds[0]);
        error.Set(ErrImage, ImageFailureText + m_process->errorString());
        m_process.reset();
        return false;
    }
    m_imageBytes = blocks * LibburnBlockBytes;
    // The fd source reads m_imageBytes from the read end and owns it; when creation fails the end
    // is still closed here.
    m_fdSource = burn_fd_source_new(pipeEnds[0], -1, m_imageBytes);
    // One block per chunk and never fewer than two chunks, even for a cacheBytes below two blocks.
    const qint64 chunks = qMax<qint64>(2, cacheBytes / LibburnBlockBytes);
    m_fifo = m_fdSource ? burn_fifo_source_new(m_fdSource, static_cast<int>(LibburnBlockBytes),
                                               static_cast<int>(chunks), 0)
                        : nullptr;
    if (!m_fifo) {
        if (!m_fdSource)
            ::close(pipeEnds[0]);
        FreeSources();
        // Kills genisoimage, so a failed Start leaves nothing running.
        Reap(true);
        error.Set(ErrWrite, QStringLiteral("The cache for the burn cannot be set up."));
        return false;
    }
    return true;
}

void IsoImager::StartFilling() {
    // Cleared before the thread starts, so FillingStarted reflects this fill only.
    m_fillStarted = false;
    // Starting the cache allocates it, which takes a noticeable moment for 128 MiB.
    burn_source* fifo = m_fifo;
    m_fillStarter = std::thread([this, fifo] {
        burn_fifo_fill(fifo, 0, 0);
        m_fillStarted = true;
    });
}

void IsoImager::JoinFillStarter() {
    if (m_fillStarter.joinable())
        m_fillStarter.join();
}

IsoImager::Filling IsoImager::FillingState() const {
    int size = 0;
    int freeBytes = 0;
    char* text = nullptr;
    const int state = burn_fifo_inquire_status(m_fifo, &size, &freeBytes, &text);
    const qint64 filled = static_cast<qint64>(size) - freeBytes;
    // The low two bits tell the input's state.
    constexpr int InputStandby = 0;
    constexpr int InputActive = 1;
    constexpr int InputEnded = 2;
    // A failed inquiry becomes -1, which falls through to Failed.
    const int input = state < 0 ? -1 : (state & 3);
    // With a 1,048,576-byte fifo and a larger image, Full comes at 1,015,808 filled bytes.
    const qint64 target = qMin<qint64>(m_imageBytes, size - FifoSlackBytes);
    if (input == InputStandby || (input == InputActive && filled < target))
        return Filling::Waiting;
    // An ended input short of the whole image, or any other state, is Failed.
    if (input != InputActive && (input != InputEnded || filled < m_imageBytes))
        return Filling::Failed;
    return Filling::Full;
}

float IsoImager::CacheFill() const {
    int size = 0;
    int freeBytes = 0;
    char* text = nullptr;
    if (!m_fifo || burn_fifo_inquire_status(m_fifo, &size, &freeBytes, &text) < 0 || size <= 0)
        return 0;
    // For example, size 1000 and 250 free bytes give 75.
    return static_cast<float>(100.0 * (size - freeBytes) / size);
}

void IsoImager::Kill() {
    if (m_process)
        m_process->kill();
}

void IsoImager::FreeSources() {
    // The fifo is freed before the fd source it reads from.
    if (m_fifo)
        burn_source_free(m_fifo);
    if (m_fdSource)
        burn_source_free(m_fdSource);
    m_fifo = nullptr;
    m_fdSource = nullptr;
}

void IsoImager::Reap(bool force) {
    // Cleared first, so that a Reap without a process reports no failure.
    m_failed = false;
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        if (force)
            m_process->kill();
        // A child that does not end within the wait is killed and waited for once more; a killed
        // child's exit status is not NormalExit, so m_failed is set.
        if (!m_process->waitForFinished(ReapPatienceMs)) {
            m_process->kill();
            m_process->waitForFinished(ReapPatienceMs);
        }
    }
    m_failed = m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0;
    m_error = LastLines(m_process->readAllStandardError(), 2);
}

QString IsoImager::Failure() const {
    return ImageFailureText +
           (m_error.isEmpty() ? QStringLiteral("genisoimage stopped early.") : m_error);
}
