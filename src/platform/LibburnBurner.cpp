#include "platform/LibburnBurner.h"

#include "common/TextFormat.h"
#include "platform/IsoImage.h"
#include "platform/LibburnSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libburn/libburn.h>
#include <thread>
#include <unistd.h>
#include <vector>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {
// Optical drives (/dev/sr0, ...) that exist but that this user cannot open for reading and
// writing: libburn's scan passes over them without a word.
QStringList OpticalDrivesWithoutAccess() {
    QStringList denied;
    const QDir devices(QStringLiteral("/dev"));
    for (const QString& name :
         devices.entryList({QStringLiteral("sr[0-9]*")}, QDir::System | QDir::Files)) {
        const QString path = devices.filePath(name);
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
            denied.append(path);
    }
    return denied;
}

constexpr int MaxDrives = 26;
constexpr qint64 BlockBytes = 2048;
constexpr int PollIntervalMs = 100;
constexpr int ScanPatienceMs = 30000;
constexpr int MediumPatienceMs = 10000;
constexpr int PrintSizePatienceMs = 120000;
constexpr int ReapPatienceMs = 5000;
constexpr int IdlePatienceMs = 30000;
// How long libburn's write thread may take to end after the drive reads as idle.
constexpr int WriterPatienceMs = 5000;
// The fifo reports itself full this far below its size.
constexpr qint64 FifoSlackBytes = 32768;

// Drive roles of burn_drive_get_drive_role
constexpr int RoleOptical = 1;
constexpr int RoleSequentialWriteOnly = 3;
constexpr int RoleFileWriteOnly = 5;

enum ErrorCode {
    ErrLibrary = 1,
    ErrNotActive,
    ErrNoDrive,
    ErrGrab,
    ErrMedium,
    ErrProjectType,
    ErrFolder,
    ErrFile,
    ErrName,
    ErrDuplicate,
    ErrEmpty,
    ErrNotBlank,
    ErrSpace,
    ErrImage,
    ErrBusy,
    ErrNotPrepared,
    ErrWrite,
    ErrErase,
};

const QString CancelledText = QStringLiteral("Burn cancelled by user.");

class LibburnBurner : public DiscBurner {
public:
    explicit LibburnBurner(QObject* parent) : DiscBurner(parent) {
        m_poll.setInterval(PollIntervalMs);
        connect(&m_poll, &QTimer::timeout, this, &LibburnBurner::Poll);
    }

    ~LibburnBurner() override { SetActive(false); }

    bool Active() const override { return m_active; }

    void SetActive(bool active) override {
        ClearLastError();
        if (active == m_active)
            return;
        if (active) {
            if (!AcquireLibburn()) {
                SetLastError(ErrLibrary, QStringLiteral("The libburn library cannot be started."));
                return;
            }
            m_active = true;
            return;
        }
        StopJobAndWait();
        ForgetDrives();
        ReleaseLibburn();
        m_active = false;
    }

    void GetDevices() override {
        if (!RequireActive())
            return;
        ForgetDrives();
        burn_drive_info* scanned = nullptr;
        unsigned int count = 0;
        int result = 0;
        QElapsedTimer patience;
        patience.start();
        while ((result = burn_drive_scan(&scanned, &count)) == 0 &&
               patience.elapsed() < ScanPatienceMs)
            QThread::msleep(10);
        if (result > 0) {
            m_scanned = scanned;
            for (unsigned int i = 0; i < count && m_drives.size() < MaxDrives; ++i) {
                char address[BURN_DRIVE_ADR_LEN] = {};
                burn_drive_d_get_adr(scanned[i].drive, address);
                m_drives.push_back(MakeDrive(&scanned[i], QString::fromLocal8Bit(address), false));
            }
        }
        const QStringList pseudo = PseudoDriveAddresses(qEnvironmentVariable(PseudoDrivesVariable));
        for (const QString& address : pseudo) {
            if (m_drives.size() >= MaxDrives)
                break;
            burn_drive_info* grabbed = nullptr;
            QByteArray encoded = address.toLocal8Bit();
            if (burn_drive_scan_and_grab(&grabbed, encoded.data(), 0) > 0) {
                Drive drive = MakeDrive(grabbed, address, true);
                drive.grabbed = true;
                m_drives.push_back(drive);
            }
        }
        DiscardLibburnMessages();
        m_denied = OpticalDrivesWithoutAccess();
    }

    int DeviceCount() const override { return static_cast<int>(m_drives.size()); }
    QStringList DeniedDrives() const override { return m_denied; }

    QString Devices(int device) const override {
        return IsDrive(device) ? m_drives[Index(device)].address : QString();
    }

    void GetDeviceInfo(int device) override {
        ClearLastError();
        if (!IsDrive(device))
            SetLastError(ErrNoDrive, QStringLiteral("There is no drive number %1.").arg(device));
    }

    TDeviceInfo DeviceInfo(int device) const override {
        return IsDrive(device) ? m_drives[Index(device)].identity : TDeviceInfo();
    }

    int BurnDevice() const override { return m_device; }

    void SetBurnDevice(int device) override {
        if (!RequireActive())
            return;
        if (!IsDrive(device)) {
            SetLastError(ErrNoDrive, QStringLiteral("There is no drive number %1.").arg(device));
            return;
        }
        if (m_job != Job::None) {
            SetLastError(ErrBusy, QStringLiteral("The burner is busy."));
            return;
        }
        // Only the selected optical drive stays locked against other programs.
        if (IsDrive(m_device) && m_device != device) {
            Drive& previous = m_drives[Index(m_device)];
            if (!previous.pseudo && previous.grabbed) {
                burn_drive_release(previous.info->drive, 0);
                previous.grabbed = false;
            }
        }
        m_device = device;
        Grab(m_drives[Index(device)]);
    }

    void GetMediumInformation(int /*session*/) override {
        m_medium = TMediumInfo();
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return;
        // The disc may have changed since the drive was grabbed.
        burn_drive_re_assess(drive, 0);
        QElapsedTimer patience;
        patience.start();
        burn_disc_status status = burn_disc_get_status(drive);
        while (status == BURN_DISC_UNREADY && patience.elapsed() < MediumPatienceMs) {
            QThread::msleep(10);
            status = burn_disc_get_status(drive);
        }
        if (status == BURN_DISC_EMPTY)
            return;
        if (status != BURN_DISC_BLANK && status != BURN_DISC_APPENDABLE &&
            status != BURN_DISC_FULL) {
            const QString reason = TakeLibburnError();
            SetLastError(ErrMedium, reason.isEmpty()
                                        ? QStringLiteral("The disc in the drive cannot be used.")
                                        : reason);
            return;
        }
        int profile = 0;
        char name[80] = {};
        burn_disc_get_profile(drive, &profile, name);
        m_medium.MediumType = QString::fromLatin1(name);
        m_medium.MediumTypeCode = CodeOfProfile(profile);
        if (status != BURN_DISC_FULL)
            m_medium.MediumFreeSize =
                static_cast<double>(burn_disc_available_space(drive, nullptr));
    }

    TMediumInfo MediumInformation() const override { return m_medium; }

    int BurnSpeed() const override { return m_speed; }

    void SetBurnSpeed(int speed) override {
        m_speedRequest = speed;
        m_speed = -1;
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return;
        // Like a drive, settle on the fastest listed speed not above the request, or on the
        // slowest when the request is below them all.
        burn_speed_descriptor* best = nullptr;
        if (burn_drive_get_best_speed(drive, speed < 0 ? 0 : speed, &best, 0) <= 0 || !best)
            burn_drive_get_best_speed(drive, -1, &best, 0);
        if (best && best->write_speed > 0)
            m_speed = best->write_speed;
    }

    QString SpeedToText(int speed) const override {
        if (speed <= 0 || !IsDrive(m_device) || !m_drives[Index(m_device)].grabbed)
            return QString();
        int profile = 0;
        char name[80] = {};
        burn_disc_get_profile(m_drives[Index(m_device)].info->drive, &profile, name);
        const double unit = SpeedUnitOfProfile(profile);
        if (unit <= 0)
            return QString();
        const int multiple = qRound(speed / unit);
        return multiple > 0 ? QString::number(multiple) + QLatin1Char('x') : QString();
    }

    void ClearAll() override {
        m_files.clear();
        m_imageBlocks = -1;
        m_projectType = ptNone;
    }

    TProjectType ProjectType() const override { return m_projectType; }
    void SetProjectType(TProjectType type) override {
        m_projectType = type;
        m_imageBlocks = -1;
    }

    void AddFile(const QString& sourcePath, const QString& destinationFolder,
                 const QString& fileName, bool /*videoFile*/, TSavePath /*savePath*/) override {
        ClearLastError();
        if (m_projectType != ptISOUDF) {
            SetLastError(ErrProjectType, QStringLiteral("The project is not a data disc"));
            return;
        }
        if (!destinationFolder.isEmpty() && destinationFolder != QStringLiteral("\\") &&
            destinationFolder != QStringLiteral("/")) {
            SetLastError(ErrFolder, QStringLiteral("Files can only go to the root folder"));
            return;
        }
        const QFileInfo info(sourcePath);
        if (!info.isFile() || !info.isReadable()) {
            SetLastError(ErrFile, QStringLiteral("The file cannot be read"));
            return;
        }
        if (!IsWritableName(fileName)) {
            SetLastError(ErrName, QStringLiteral("The file name cannot be written to a disc"));
            return;
        }
        const QString discName = DiscName(fileName);
        for (const ProjectFile& file : m_files) {
            if (file.name == discName) {
                SetLastError(ErrDuplicate,
                             QStringLiteral("A file with the same name is already on the disc"));
                return;
            }
            if (NamesCollide(file.name, discName)) {
                SetLastError(ErrDuplicate,
                             QStringLiteral("A file whose name reads the same in Joliet and "
                                            "UDF is already on the disc"));
                return;
            }
        }
        // genisoimage would record a symbolic link as a link: the disc gets its target.
        m_files.push_back({info.canonicalFilePath(), sourcePath, discName, info.size()});
        m_imageBlocks = -1;
    }

    qint64 DataProjectSize() const override {
        qint64 total = 0;
        for (const ProjectFile& file : m_files)
            total += file.size;
        return total;
    }

    int DataProjectCount() const override { return static_cast<int>(m_files.size()); }

    QList<TDataFile> DataProjectFiles() const override {
        QList<TDataFile> files;
        for (const ProjectFile& file : m_files)
            files.append({file.sourcePath, JolietName(file.name)});
        return files;
    }

    void Prepare() override {
        m_imageBlocks = -1;
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return;
        if (m_projectType != ptISOUDF) {
            SetLastError(ErrProjectType, QStringLiteral("The project is not a data disc."));
            return;
        }
        if (m_files.empty()) {
            SetLastError(ErrEmpty, QStringLiteral("There are no files to burn."));
            return;
        }
        for (const ProjectFile& file : m_files) {
            if (!QFileInfo(file.path).isFile()) {
                SetLastError(ErrFile, QStringLiteral("File not found: ") + file.path);
                return;
            }
        }
        if (burn_disc_get_status(drive) != BURN_DISC_BLANK) {
            SetLastError(ErrNotBlank,
                         QStringLiteral("The disc is not blank. Erase it or insert a blank disc."));
            return;
        }
        const QString program = GenIsoImage();
        if (program.isEmpty())
            return;
        QProcess sizer;
        sizer.start(program, ImageArguments(true));
        if (!sizer.waitForFinished(PrintSizePatienceMs)) {
            sizer.kill();
            sizer.waitForFinished(ReapPatienceMs);
            SetLastError(ErrImage, QStringLiteral("The disc image cannot be made: ") +
                                       (sizer.error() == QProcess::FailedToStart
                                            ? sizer.errorString()
                                            : QStringLiteral("genisoimage did not finish.")));
            return;
        }
        bool ok = false;
        const qint64 blocks = LastLines(sizer.readAllStandardOutput(), 1).toLongLong(&ok);
        if (sizer.exitStatus() != QProcess::NormalExit || sizer.exitCode() != 0 || !ok ||
            blocks <= 0) {
            SetLastError(ErrImage, QStringLiteral("The disc image cannot be made: ") +
                                       LastLines(sizer.readAllStandardError(), 2));
            return;
        }
        const qint64 needed = blocks * BlockBytes;
        const qint64 space = burn_disc_available_space(drive, nullptr);
        if (needed > space) {
            SetLastError(ErrSpace, QStringLiteral("Not enough free space on the disc: the data "
                                                  "need %1, the disc holds %2.")
                                       .arg(SizeToText(needed), SizeToText(space)));
            return;
        }
        m_imageBlocks = blocks;
    }

    bool Burn() override {
        ClearLastError();
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return false;
        if (m_job != Job::None) {
            SetLastError(ErrBusy, QStringLiteral("The burner is busy."));
            return false;
        }
        if (m_imageBlocks <= 0) {
            SetLastError(ErrNotPrepared, QStringLiteral("The project is not prepared."));
            return false;
        }
        const QString program = GenIsoImage();
        if (program.isEmpty())
            return false;
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            SetLastError(ErrImage, QStringLiteral("The disc image cannot be made: ") +
                                       qt_error_string(errno));
            return false;
        }
        const int writeEnd = pipeEnds[1];
        m_imager = std::make_unique<QProcess>();
        m_imager->setStandardOutputFile(QProcess::nullDevice());
        // The image goes straight into the pipe that libburn's cache reads.
        m_imager->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        m_imager->start(program, ImageArguments(false));
        const bool started = m_imager->waitForStarted();
        ::close(writeEnd);
        if (!started) {
            ::close(pipeEnds[0]);
            SetLastError(ErrImage, QStringLiteral("The disc image cannot be made: ") +
                                       m_imager->errorString());
            m_imager.reset();
            return false;
        }
        m_imageBytes = m_imageBlocks * BlockBytes;
        m_fdSource = burn_fd_source_new(pipeEnds[0], -1, m_imageBytes);
        const qint64 chunks = qMax<qint64>(2, Options.CacheSize / BlockBytes);
        m_fifo = m_fdSource ? burn_fifo_source_new(m_fdSource, static_cast<int>(BlockBytes),
                                                   static_cast<int>(chunks), 0)
                            : nullptr;
        if (!m_fifo) {
            if (!m_fdSource)
                ::close(pipeEnds[0]);
            FreeWriteObjects();
            ReapImager(true);
            SetLastError(ErrWrite, QStringLiteral("The cache for the burn cannot be set up."));
            return false;
        }
        DiscardLibburnMessages();
        m_job = Job::Filling;
        m_cancel = false;
        m_finalized = false;
        m_fifoStarted = false;
        // Starting the cache allocates it, which takes a noticeable moment for 128 MiB.
        burn_source* fifo = m_fifo;
        m_fifoStarter = std::thread([this, fifo] {
            burn_fifo_fill(fifo, 0, 0);
            m_fifoStarted = true;
        });
        m_poll.start();
        return true;
    }

    void Abort() override {
        if (m_job == Job::Filling) {
            m_cancel = true;
            // The cache stops reading when its source ends.
            if (m_imager)
                m_imager->kill();
        } else if (m_job == Job::Writing) {
            m_cancel = true;
            if (burn_drive* drive = SelectedDrive())
                burn_drive_cancel(drive);
        }
    }

    bool Erase(bool fast, bool ejectAfterErase) override {
        ClearLastError();
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return false;
        if (m_job != Job::None) {
            SetLastError(ErrBusy, QStringLiteral("The burner is busy."));
            return false;
        }
        const burn_disc_status status = burn_disc_get_status(drive);
        const int role = burn_drive_get_drive_role(drive);
        const bool written = status == BURN_DISC_FULL || status == BURN_DISC_APPENDABLE;
        const bool erasable =
            role == RoleFileWriteOnly || (role == RoleOptical && burn_disc_erasable(drive));
        if (!written || !erasable) {
            SetLastError(ErrErase, status == BURN_DISC_BLANK
                                       ? QStringLiteral("The disc is blank.")
                                       : QStringLiteral("The disc cannot be erased."));
            return false;
        }
        DiscardLibburnMessages();
        m_ejectAfterErase = ejectAfterErase;
        m_job = Job::Erasing;
        burn_disc_erase(drive, fast ? 1 : 0);
        m_poll.start();
        return true;
    }

    bool ReadDisc(qint64 offset, char* data, qint64 size, QString* error) override {
        if (!m_active || !IsDrive(m_device) || !m_drives[Index(m_device)].grabbed) {
            *error = QStringLiteral("No drive is selected.");
            return false;
        }
        burn_drive* drive = m_drives[Index(m_device)].info->drive;
        const int role = burn_drive_get_drive_role(drive);
        if (role == RoleFileWriteOnly || role == RoleSequentialWriteOnly) {
            *error = QStringLiteral("The drive cannot read back what it writes.");
            return false;
        }
        const Drive& entry = m_drives[Index(m_device)];
        if (entry.pseudo)
            PrefetchPseudoDisc(entry.address, offset, size);
        off_t count = 0;
        // The reason goes back to the caller; libburn's message queue stays the UI thread's.
        constexpr int QuietFlag = 2;
        if (burn_read_data(drive, static_cast<off_t>(offset), data, static_cast<off_t>(size),
                           &count, QuietFlag) <= 0 ||
            count != size) {
            *error = QStringLiteral("Reading at byte %1 failed.")
                         .arg(QLocale().toString(static_cast<qlonglong>(offset + count)));
            return false;
        }
        return true;
    }

    void EjectDisc() override {
        if (IsDrive(m_device) && m_job == Job::None)
            Eject();
    }

private:
    enum class Job { None, Filling, Writing, Erasing };

    struct Drive {
        burn_drive_info* info = nullptr;
        QString address;
        TDeviceInfo identity;
        bool pseudo = false;
        bool grabbed = false;
    };

    struct ProjectFile {
        QString path;       // what genisoimage reads
        QString sourcePath; // as the caller named it
        QString name;
        qint64 size = 0;
    };

    // libburn reads a pseudo drive in small pieces, each of which waits for the disk when
    // it is not in memory yet. The kernel is asked to fetch this read and the next one of
    // the same size in large requests, so that the disk streams while the caller compares.
    static void PrefetchPseudoDisc(const QString& address, qint64 offset, qint64 size) {
        const QByteArray path = QFile::encodeName(address.mid(QStringLiteral("stdio:").size()));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(2 * size),
                              POSIX_FADV_WILLNEED);
        ::close(fd);
    }

    static Drive MakeDrive(burn_drive_info* info, const QString& address, bool pseudo) {
        Drive drive;
        drive.info = info;
        drive.address = address;
        drive.identity.VendorID = QString::fromLatin1(info->vendor).trimmed();
        drive.identity.ProductID = QString::fromLatin1(info->product).trimmed();
        drive.pseudo = pseudo;
        return drive;
    }

    bool IsDrive(int device) const { return device >= 1 && device <= DeviceCount(); }
    static std::size_t Index(int device) { return static_cast<std::size_t>(device - 1); }

    bool RequireActive() {
        ClearLastError();
        if (!m_active)
            SetLastError(ErrNotActive, QStringLiteral("The burner is not active."));
        return m_active;
    }

    // The grabbed, selected drive, or nullptr with LastError set.
    burn_drive* SelectedDrive() {
        if (!RequireActive())
            return nullptr;
        if (!IsDrive(m_device)) {
            SetLastError(ErrNoDrive, QStringLiteral("No drive is selected."));
            return nullptr;
        }
        Drive& drive = m_drives[Index(m_device)];
        if (!drive.grabbed && !Grab(drive))
            return nullptr;
        return drive.info->drive;
    }

    bool Grab(Drive& drive) {
        if (drive.grabbed)
            return true;
        // Loading closes an open tray, as pressing Burn on a desktop burner does.
        if (burn_drive_grab(drive.info->drive, 1) > 0) {
            drive.grabbed = true;
            return true;
        }
        const QString reason = TakeLibburnError();
        SetLastError(ErrGrab,
                     QStringLiteral("The drive %1 cannot be opened").arg(drive.address) +
                         (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
        return false;
    }

    void ForgetDrives() {
        for (Drive& drive : m_drives) {
            if (drive.grabbed)
                burn_drive_release(drive.info->drive, 0);
            if (drive.pseudo)
                burn_drive_info_free(drive.info);
        }
        if (m_scanned)
            burn_drive_info_free(m_scanned);
        m_scanned = nullptr;
        m_drives.clear();
        m_device = 0;
        m_medium = TMediumInfo();
    }

    QString GenIsoImage() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("genisoimage"));
        if (program.isEmpty())
            SetLastError(ErrImage, QStringLiteral("genisoimage was not found. Install the "
                                                  "genisoimage package."));
        return program;
    }

    QStringList ImageArguments(bool printSize) const {
        IsoImageSpec spec;
        spec.volumeLabel = Options.VolumeLabel;
        spec.applicationId = ISOInfo.ApplicationIdentifier;
        for (const ProjectFile& file : m_files)
            spec.files.push_back({file.path, file.name});
        return IsoImageArguments(spec, printSize);
    }

    void Poll() {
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

    float CacheFill() const {
        int size = 0;
        int freeBytes = 0;
        char* text = nullptr;
        if (!m_fifo || burn_fifo_inquire_status(m_fifo, &size, &freeBytes, &text) < 0 || size <= 0)
            return 0;
        return static_cast<float>(100.0 * (size - freeBytes) / size);
    }

    void PollFilling() {
        if (!m_fifoStarted)
            return;
        if (m_fifoStarter.joinable())
            m_fifoStarter.join();
        if (m_cancel) {
            FinishBurn(CancelledText);
            return;
        }
        int size = 0;
        int freeBytes = 0;
        char* text = nullptr;
        const int state = burn_fifo_inquire_status(m_fifo, &size, &freeBytes, &text);
        const qint64 filled = static_cast<qint64>(size) - freeBytes;
        Q_EMIT OnProcess(0, 0, CacheFill(), 0, static_cast<double>(m_imageBytes));
        // The low two bits tell the input's state.
        constexpr int InputStandby = 0;
        constexpr int InputActive = 1;
        constexpr int InputEnded = 2;
        const int input = state < 0 ? -1 : (state & 3);
        const qint64 target = qMin<qint64>(m_imageBytes, size - FifoSlackBytes);
        if (input == InputStandby || (input == InputActive && filled < target))
            return;
        if (input != InputActive && (input != InputEnded || filled < m_imageBytes)) {
            // The image ended early or failed: genisoimage says why.
            ReapImager(false);
            FinishBurn(ImagerFailure());
            return;
        }
        StartWriting();
    }

    void StartWriting() {
        burn_drive* drive = m_drives[Index(m_device)].info->drive;
        m_disc = burn_disc_create();
        m_session = burn_session_create();
        m_track = burn_track_create();
        burn_disc_add_session(m_disc, m_session, BURN_POS_END);
        burn_track_define_data(m_track, 0, 0, 1, BURN_MODE1);
        if (burn_track_set_source(m_track, m_fifo) != BURN_SOURCE_OK) {
            FinishBurn(QStringLiteral("The disc image cannot be handed to the drive."));
            return;
        }
        burn_session_add_track(m_session, m_track, BURN_POS_END);
        m_options = burn_write_opts_new(drive);
        burn_write_opts_set_perform_opc(m_options, 0);
        burn_write_opts_set_multi(m_options, (Options.Switches & osFinalize) ? 0 : 1);
        burn_write_opts_set_underrun_proof(m_options,
                                           (Options.Switches & osUnderrunProtection) ? 1 : 0);
        burn_drive_set_speed(drive, 0, m_speedRequest < 0 || m_speed <= 0 ? 0 : m_speed);
        char reasons[BURN_REASONS_LEN] = {};
        if (burn_write_opts_auto_write_type(m_options, m_disc, reasons, 0) == BURN_WRITE_NONE) {
            FinishBurn(QStringLiteral("The disc cannot be written: ") +
                       QString::fromLocal8Bit(reasons).trimmed());
            return;
        }
        if (const QString error = EmptyImageFile(); !error.isEmpty()) {
            FinishBurn(error);
            return;
        }
        DiscardLibburnMessages();
        m_job = Job::Writing;
        m_idleSeen.invalidate();
        burn_disc_write(m_options, m_disc);
    }

    // A pseudo drive writing an existing file overwrites it from its start; what lay beyond
    // the new data (an older, larger image with its own anchors) would stay and confuse
    // readers. The file is emptied just before writing, so it ends where the writing ends,
    // also after a cancel. Devices and real discs are left alone.
    QString EmptyImageFile() const {
        const Drive& drive = m_drives[Index(m_device)];
        if (!drive.pseudo)
            return QString();
        const QString path = drive.address.mid(QStringLiteral("stdio:").size());
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
            return QString();
        if (::truncate(QFile::encodeName(path).constData(), 0) != 0)
            return QStringLiteral("The image file %1 cannot be emptied: %2")
                .arg(path, qt_error_string(errno));
        return QString();
    }

    void PollWriting() {
        burn_drive* drive = m_drives[Index(m_device)].info->drive;
        burn_progress progress{};
        const burn_drive_status state = burn_drive_get_status(drive, &progress);
        if (state == BURN_DRIVE_IDLE) {
            // The objects of the burn are freed only once libburn's write thread is gone.
            if (!m_idleSeen.isValid())
                m_idleSeen.start();
            if (!WriteThreadEnded() && m_idleSeen.elapsed() < WriterPatienceMs)
                return;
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
            m_lastPercent = static_cast<float>(100.0 * progress.sector / progress.sectors);
            m_lastWritten = static_cast<double>(progress.buffered_bytes);
            m_lastTotal = static_cast<double>(progress.sectors) * BlockBytes;
        }
        const float deviceBuffer =
            progress.buffer_capacity > 0
                ? static_cast<float>(100.0 *
                                     (progress.buffer_capacity - progress.buffer_available) /
                                     progress.buffer_capacity)
                : 0.0f;
        Q_EMIT OnProcess(m_lastPercent, deviceBuffer, CacheFill(), m_lastWritten, m_lastTotal);
        // A file drive has no closing state of its own: the last sector stands for it.
        const bool closing = state == BURN_DRIVE_CLOSING_TRACK ||
                             state == BURN_DRIVE_CLOSING_SESSION ||
                             state == BURN_DRIVE_WRITING_LEADOUT ||
                             (state == BURN_DRIVE_WRITING && progress.sectors > 0 &&
                              progress.sector >= progress.sectors);
        if (closing && !m_finalized && m_job == Job::Writing) {
            m_finalized = true;
            Q_EMIT OnFinalize();
        }
    }

    void PollErasing() {
        burn_drive* drive = m_drives[Index(m_device)].info->drive;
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
        burn_drive_re_assess(drive, 0);
        if (m_ejectAfterErase)
            Eject();
        Q_EMIT OnEraseDone(error);
    }

    // Ends a burn in any phase: frees libburn's objects, reaps genisoimage and reports.
    void FinishBurn(QString error) {
        m_poll.stop();
        if (m_fifoStarter.joinable())
            m_fifoStarter.join();
        FreeWriteObjects();
        ReapImager(!error.isEmpty());
        if (error.isEmpty() && m_imagerFailed)
            error = ImagerFailure();
        m_job = Job::None;
        if (error.isEmpty()) {
            if (!m_finalized) {
                m_finalized = true;
                Q_EMIT OnFinalize();
            }
            if (Options.Switches & osEjectAfterBurn)
                Eject();
        }
        m_imager.reset();
        Q_EMIT OnBurnDone(error);
    }

    void FreeWriteObjects() {
        if (m_options)
            burn_write_opts_free(m_options);
        if (m_disc)
            burn_disc_free(m_disc);
        if (m_session)
            burn_session_free(m_session);
        if (m_track)
            burn_track_free(m_track);
        // Freeing the sources closes the pipe, so a genisoimage still writing ends.
        if (m_fifo)
            burn_source_free(m_fifo);
        if (m_fdSource)
            burn_source_free(m_fdSource);
        m_options = nullptr;
        m_disc = nullptr;
        m_session = nullptr;
        m_track = nullptr;
        m_fifo = nullptr;
        m_fdSource = nullptr;
    }

    // Waits for genisoimage to end (killing it when force is set or it lingers) and notes
    // whether it failed.
    void ReapImager(bool force) {
        m_imagerFailed = false;
        if (!m_imager)
            return;
        if (m_imager->state() != QProcess::NotRunning) {
            if (force)
                m_imager->kill();
            if (!m_imager->waitForFinished(ReapPatienceMs)) {
                m_imager->kill();
                m_imager->waitForFinished(ReapPatienceMs);
            }
        }
        m_imagerFailed =
            m_imager->exitStatus() != QProcess::NormalExit || m_imager->exitCode() != 0;
        m_imagerError = LastLines(m_imager->readAllStandardError(), 2);
    }

    QString ImagerFailure() const {
        return QStringLiteral("The disc image cannot be made: ") +
               (m_imagerError.isEmpty() ? QStringLiteral("genisoimage stopped early.")
                                        : m_imagerError);
    }

    void Eject() {
        Drive& drive = m_drives[Index(m_device)];
        if (drive.pseudo || !drive.grabbed)
            return;
        burn_drive_release(drive.info->drive, 1);
        drive.grabbed = false;
    }

    // Used when the burner goes away during a job: no events, nothing left running.
    void StopJobAndWait() {
        if (m_job == Job::None)
            return;
        Abort();
        m_poll.stop();
        if (m_imager)
            m_imager->kill();
        if (m_fifoStarter.joinable())
            m_fifoStarter.join();
        if (IsDrive(m_device) && m_drives[Index(m_device)].grabbed) {
            burn_drive* drive = m_drives[Index(m_device)].info->drive;
            QElapsedTimer patience;
            patience.start();
            while (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE &&
                   patience.elapsed() < IdlePatienceMs) {
                burn_drive_cancel(drive);
                QThread::msleep(50);
            }
            patience.start();
            while (m_job == Job::Writing && !WriteThreadEnded() &&
                   patience.elapsed() < WriterPatienceMs)
                QThread::msleep(50);
        }
        FreeWriteObjects();
        ReapImager(true);
        m_imager.reset();
        m_job = Job::None;
    }

    bool m_active = false;
    std::vector<Drive> m_drives;
    QStringList m_denied;
    burn_drive_info* m_scanned = nullptr;
    int m_device = 0;
    TMediumInfo m_medium;
    int m_speedRequest = -1;
    int m_speed = -1;

    TProjectType m_projectType = ptNone;
    std::vector<ProjectFile> m_files;
    qint64 m_imageBlocks = -1;

    Job m_job = Job::None;
    QTimer m_poll;
    std::unique_ptr<QProcess> m_imager;
    bool m_imagerFailed = false;
    QString m_imagerError;
    qint64 m_imageBytes = 0;
    burn_source* m_fdSource = nullptr;
    burn_source* m_fifo = nullptr;
    std::thread m_fifoStarter;
    std::atomic<bool> m_fifoStarted{false};
    burn_disc* m_disc = nullptr;
    burn_session* m_session = nullptr;
    burn_track* m_track = nullptr;
    burn_write_opts* m_options = nullptr;
    bool m_cancel = false;
    bool m_finalized = false;
    bool m_ejectAfterErase = false;
    QElapsedTimer m_idleSeen;
    float m_lastPercent = 0;
    double m_lastWritten = 0;
    double m_lastTotal = 0;
};

} // namespace

QStringList PseudoDriveAddresses(const QString& value) {
    QStringList addresses;
    for (const QString& part : value.split(QLatin1Char(';'))) {
        const QString address = part.trimmed();
        if (address.startsWith(QStringLiteral("stdio:")) && address.size() > 6 &&
            !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

std::unique_ptr<DiscBurner> CreateLibburnBurner(QObject* parent) {
    return std::make_unique<LibburnBurner>(parent);
}
