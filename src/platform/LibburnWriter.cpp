/*
 * Runs the two long jobs, burning an image and erasing a disc, without blocking: each job starts
 * its work, then a 100 ms timer polls libburn. A burn moves from Filling, where the imager fills
 * libburn's cache, to Writing, where libburn's write thread sends that cache to the selected
 * drive. An erase has a single Erasing phase. Progress, finalizing and the end are emitted through
 * the DiscBurner's signals. A burn that runs its course ends in FinishBurn, while
 * WaitForAbortedJob ends a job silently when the burner shuts down.
 */
#include "platform/LibburnWriter.h"

#include "platform/LibburnDrives.h"
#include "platform/LibburnSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <unistd.h>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {
constexpr int PollIntervalMs = 100;
constexpr int IdlePatienceMs = 30000;
// How long libburn's write thread may take to end after the drive reads as idle.
constexpr int WriterPatienceMs = 5000;

const QString CancelledText = QStringLiteral("Burn cancelled by user.");
} // namespace

LibburnWriter::LibburnWriter(DiscBurner& burner, LibburnDrives& drives)
    : m_burner(burner), m_drives(drives) {
    m_poll.setInterval(PollIntervalMs);
    // The lambda's context is the burner, which owns this writer, so the connection goes away
    // together with both.
    QObject::connect(&m_poll, &QTimer::timeout, &burner, [this] { Poll(); });
}

bool LibburnWriter::Burn(const IsoImageSpec& spec, qint64 blocks, LibburnError& error) {
    if (m_job != Job::None) {
        error.Set(ErrBusy, QStringLiteral("The burner is busy."));
        return false;
    }
    // Prepare stores a positive count only when all its checks pass.
    if (blocks <= 0) {
        error.Set(ErrNotPrepared, QStringLiteral("The project is not prepared."));
        return false;
    }
    if (!m_imager.Start(spec, blocks, m_burner.Options.CacheSize, error))
        return false;
    // Old messages are dropped so that TakeLibburnError and WriteThreadEnded see only this job's
    // messages.
    DiscardLibburnMessages();
    m_job = Job::Filling;
    // The flags from a previous burn are reset, or a stale cancel or finalize would carry over
    // into this one.
    m_cancel = false;
    m_finalized = false;
    m_imager.StartFilling();
    m_poll.start();
    return true;
}

bool LibburnWriter::Erase(burn_drive* drive, bool fast, bool ejectAfterErase,
                          LibburnError& error) {
    if (m_job != Job::None) {
        error.Set(ErrBusy, QStringLiteral("The burner is busy."));
        return false;
    }
    // The disc must hold data and be erasable. A write-only file role always counts as erasable,
    // and an optical drive counts only if libburn says the medium is.
    const burn_disc_status status = burn_disc_get_status(drive);
    const int role = burn_drive_get_drive_role(drive);
    const bool written = status == BURN_DISC_FULL || status == BURN_DISC_APPENDABLE;
    const bool erasable =
        role == RoleFileWriteOnly || (role == RoleOptical && burn_disc_erasable(drive));
    if (!written || !erasable) {
        // A blank disc gets its own message, and any other refusal, such as a full CD-R, reads as
        // not erasable.
        error.Set(ErrErase, status == BURN_DISC_BLANK
                                ? QStringLiteral("The disc is blank.")
                                : QStringLiteral("The disc cannot be erased."));
        return false;
    }
    DiscardLibburnMessages();
    m_ejectAfterErase = ejectAfterErase;
    m_job = Job::Erasing;
    // The erase goes on inside libburn, and PollErasing ends the job once the drive reads idle.
    burn_disc_erase(drive, fast ? 1 : 0);
    m_poll.start();
    return true;
}

void LibburnWriter::Abort(burn_drive* drive) {
    if (m_job == Job::Filling) {
        m_cancel = true;
        // The cache stops reading when its source ends.
        m_imager.Kill();
    } else if (m_job == Job::Writing) {
        // The cancel is repeated on every PollWriting tick, which also covers a call made here
        // with no drive.
        m_cancel = true;
        if (drive)
            burn_drive_cancel(drive);
    }
}

void LibburnWriter::WaitForAbortedJob() {
    if (m_job == Job::None)
        return;
    // The timer stops first, so no poll runs and no signal is emitted during the wait.
    m_poll.stop();
    m_imager.Kill();
    m_imager.JoinFillStarter();
    if (m_drives.SelectedIsGrabbed()) {
        burn_drive* drive = m_drives.SelectedHandle();
        QElapsedTimer patience;
        patience.start();
        // Each round cancels again and sleeps 50 ms, and a drive that never turns idle is given up
        // after 30 seconds.
        while (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE &&
               patience.elapsed() < IdlePatienceMs) {
            burn_drive_cancel(drive);
            QThread::msleep(50);
        }
        patience.start();
        // Idle is not enough while writing, because the write thread may still be using the burn
        // objects.
        while (m_job == Job::Writing && !WriteThreadEnded() &&
               patience.elapsed() < WriterPatienceMs)
            QThread::msleep(50);
    }
    FreeWriteObjects();
    m_imager.Reap(true);
    m_imager.Forget();
    m_job = Job::None;
}

void LibburnWriter::Poll() {
    switch (m_job) {
    case Job::Filling:
        PollFilling();
        break;
    case Job::Writing:
        PollWriting();
        break;
    case Job::Erasing:
        PollErasing();
        break;
    case Job::None:
        m_poll.stop();
        break;
    }
}

void LibburnWriter::PollFilling() {
    // Until filling has started, each tick returns without emitting anything.
    if (!m_imager.FillingStarted())
        return;
    m_imager.JoinFillStarter();
    if (m_cancel) {
        FinishBurn(CancelledText);
        return;
    }
    const IsoImager::Filling filling = m_imager.FillingState();
    // While filling, only the cache fill and the image size are known, so the percentages and
    // written bytes are 0.
    Q_EMIT m_burner.OnProcess(0, 0, m_imager.CacheFill(), 0,
                              static_cast<double>(m_imager.ImageBytes()));
    if (filling == IsoImager::Filling::Waiting)
        return;
    if (filling == IsoImager::Filling::Failed) {
        // The image ended early or failed: genisoimage says why.
        m_imager.Reap(false);
        FinishBurn(m_imager.Failure());
        return;
    }
    StartWriting();
}

void LibburnWriter::StartWriting() {
    burn_drive* drive = m_drives.SelectedHandle();
    // One disc holds one session with one mode 1 data track, and the imager's cache is that
    // track's source.
    m_disc = burn_disc_create();
    m_session = burn_session_create();
    m_track = burn_track_create();
    burn_disc_add_session(m_disc, m_session, BURN_POS_END);
    burn_track_define_data(m_track, 0, 0, 1, BURN_MODE1);
    if (burn_track_set_source(m_track, m_imager.Cache()) != BURN_SOURCE_OK) {
        FinishBurn(QStringLiteral("The disc image cannot be handed to the drive."));
        return;
    }
    burn_session_add_track(m_session, m_track, BURN_POS_END);
    const unsigned switches = m_burner.Options.Switches;
    m_options = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(m_options, 0);
    // Without osFinalize the disc is left open for another session.
    burn_write_opts_set_multi(m_options, (switches & osFinalize) ? 0 : 1);
    burn_write_opts_set_underrun_proof(m_options, (switches & osUnderrunProtection) ? 1 : 0);
    burn_drive_set_speed(drive, 0, m_drives.WriteSpeed());
    char reasons[BURN_REASONS_LEN] = {};
    // libburn picks a write type for this disc and medium. BURN_WRITE_NONE means none fits, and
    // its reasons become the error text.
    if (burn_write_opts_auto_write_type(m_options, m_disc, reasons, 0) == BURN_WRITE_NONE) {
        FinishBurn(QStringLiteral("The disc cannot be written: ") +
                   QString::fromLocal8Bit(reasons).trimmed());
        return;
    }
    // The file is emptied only after every check has passed, so a burn refused above leaves the
    // old image intact.
    if (const QString error = EmptyImageFile(); !error.isEmpty()) {
        FinishBurn(error);
        return;
    }
    DiscardLibburnMessages();
    m_job = Job::Writing;
    m_idleSeen.invalidate();
    burn_disc_write(m_options, m_disc);
}

// A pseudo drive writing an existing file overwrites it from its start; what lay beyond the
// new data (an older, larger image with its own anchors) would stay and confuse readers. The
// file is emptied just before writing, so it ends where the writing ends, also after a
// cancel. Devices and real discs are left alone.
QString LibburnWriter::EmptyImageFile() const {
    const QString path = m_drives.SelectedImageFile();
    if (path.isEmpty())
        return QString();
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return QString();
    // For example, replacing a 700 MB image with 300 MB of new data would otherwise leave the last
    // 400 MB of the old image in the file.
    if (::truncate(QFile::encodeName(path).constData(), 0) != 0)
        return QStringLiteral("The image file %1 cannot be emptied: %2")
            .arg(path, qt_error_string(errno));
    return QString();
}

void LibburnWriter::PollWriting() {
    burn_drive* drive = m_drives.SelectedHandle();
    burn_progress progress{};
    const burn_drive_status state = burn_drive_get_status(drive, &progress);
    // The burn ends only when the write thread has ended or 5 seconds after idle was first seen.
    if (state == BURN_DRIVE_IDLE) {
        // The objects of the burn are freed only once libburn's write thread is gone.
        if (!m_idleSeen.isValid())
            m_idleSeen.start();
        if (!WriteThreadEnded() && m_idleSeen.elapsed() < WriterPatienceMs)
            return;
        // A cancel is reported as cancelled even when libburn counts the disc as well written.
        const bool wroteWell = burn_drive_wrote_well(drive) != 0;
        const QString reason = TakeLibburnError();
        QString error;
        if (m_cancel)
            error = CancelledText;
        else if (!wroteWell)
            error = reason.isEmpty() ? QStringLiteral("The disc was not written.") : reason;
        FinishBurn(error);
        return;
    }
    if (m_cancel)
        burn_drive_cancel(drive);
    if (progress.sectors > 0) {
        // For example, sector 1500 of 6000 gives 25 percent and a total of 6000 * 2048 = 12288000
        // bytes. Without a sector count the last values are sent again.
        m_lastPercent = static_cast<float>(100.0 * progress.sector / progress.sectors);
        m_lastWritten = static_cast<double>(progress.buffered_bytes);
        m_lastTotal = static_cast<double>(progress.sectors) * LibburnBlockBytes;
    }
    // For example, a capacity of 4194304 with 1048576 available gives 75, and no capacity gives 0.
    const float deviceBuffer =
        progress.buffer_capacity > 0
            ? static_cast<float>(100.0 * (progress.buffer_capacity - progress.buffer_available) /
                                 progress.buffer_capacity)
            : 0.0f;
    Q_EMIT m_burner.OnProcess(m_lastPercent, deviceBuffer, m_imager.CacheFill(), m_lastWritten,
                              m_lastTotal);
    // A file drive has no closing state of its own: the last sector stands for it.
    const bool closing = state == BURN_DRIVE_CLOSING_TRACK ||
                         state == BURN_DRIVE_CLOSING_SESSION ||
                         state == BURN_DRIVE_WRITING_LEADOUT ||
                         (state == BURN_DRIVE_WRITING && progress.sectors > 0 &&
                          progress.sector >= progress.sectors);
    // OnFinalize is emitted once per burn, and FinishBurn emits it on success if closing was never
    // seen.
    if (closing && !m_finalized && m_job == Job::Writing) {
        m_finalized = true;
        Q_EMIT m_burner.OnFinalize();
    }
}

void LibburnWriter::PollErasing() {
    burn_drive* drive = m_drives.SelectedHandle();
    if (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE)
        return;
    m_poll.stop();
    m_job = Job::None;
    QString error;
    if (!burn_drive_wrote_well(drive)) {
        error = TakeLibburnError();
        if (error.isEmpty())
            error = QStringLiteral("The disc was not erased.");
    }
    // The disc is reassessed so that the next medium read sees its erased state.
    burn_drive_re_assess(drive, 0);
    if (m_ejectAfterErase)
        m_drives.Eject();
    Q_EMIT m_burner.OnEraseDone(error);
}

// Ends a burn in any phase: frees libburn's objects, reaps genisoimage and reports.
void LibburnWriter::FinishBurn(QString error) {
    // The fill starter is joined before the sources are freed, and libburn's objects go before the
    // image process is reaped.
    m_poll.stop();
    m_imager.JoinFillStarter();
    FreeWriteObjects();
    m_imager.Reap(!error.isEmpty());
    // A burn with no error of its own still fails if the imager reports a failure after reaping.
    if (error.isEmpty() && m_imager.Failed())
        error = m_imager.Failure();
    // The job is set to None before the signals, so a handler can start a new job.
    m_job = Job::None;
    if (error.isEmpty()) {
        if (!m_finalized) {
            m_finalized = true;
            Q_EMIT m_burner.OnFinalize();
        }
        if (m_burner.Options.Switches & osEjectAfterBurn)
            m_drives.Eject();
    }
    m_imager.Forget();
    Q_EMIT m_burner.OnBurnDone(error);
}

void LibburnWriter::FreeWriteObjects() {
    // Each pointer is freed only when it is set and then cleared, so a second call frees nothing
    // twice.
    if (m_options)
        burn_write_opts_free(m_options);
    if (m_disc)
        burn_disc_free(m_disc);
    if (m_session)
        burn_session_free(m_session);
    if (m_track)
        burn_track_free(m_track);
    m_options = nullptr;
    m_disc = nullptr;
    m_session = nullptr;
    m_track = nullptr;
    // Freeing the sources closes the pipe, so a genisoimage still writing ends.
    m_imager.FreeSources();
}
