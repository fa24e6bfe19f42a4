/*
 * Keeps the drives the burner can use: the optical drives from a libburn scan and the pseudo
 * drives named in the environment variable. Each entry holds libburn's info, the address, vendor
 * and product, and whether it is a pseudo drive and whether it is grabbed. One entry at a time is
 * selected by its number from 1, and that entry serves medium reads, speed choice and raw reads.
 * Forget undoes a scan by releasing grabbed drives and freeing libburn's info.
 */
#include "platform/LibburnDrives.h"

#include "platform/LibburnBurner.h"
#include "platform/LibburnSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <fcntl.h>
#include <unistd.h>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {
// Scan stops adding drives at this count, with optical and pseudo drives counted together.
constexpr int MaxDrives = 26;
// These are the limits for repeating the drive scan and for waiting on a disc that is not ready
// yet.
constexpr int ScanPatienceMs = 30000;
constexpr int MediumPatienceMs = 10000;

const QString StdioPrefix = QStringLiteral("stdio:");

// Optical drives (/dev/sr0, ...) that exist but that this user cannot open for reading and
// writing: libburn's scan passes over them without a word.
QStringList OpticalDrivesWithoutAccess() {
    QStringList denied;
    const QDir devices(QStringLiteral("/dev"));
    // The pattern matches names such as sr0 and sr12, and QDir::System is needed because device
    // nodes are not regular files.
    for (const QString& name :
         devices.entryList({QStringLiteral("sr[0-9]*")}, QDir::System | QDir::Files)) {
        const QString path = devices.filePath(name);
        // A drive that lacks either read or write permission is counted as denied.
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
            denied.append(path);
    }
    return denied;
}

// libburn reads a pseudo drive in small pieces, each of which waits for the disk when it is
// not in memory yet. The kernel is asked to fetch this read and the next one of the same size
// in large requests, so that the disk streams while the caller compares.
void PrefetchPseudoDisc(const QString& address, qint64 offset, qint64 size) {
    const QByteArray path = QFile::encodeName(address.mid(StdioPrefix.size()));
    // O_NONBLOCK keeps the open from waiting on a device, and if the open fails the hint is simply
    // skipped.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    (void)::posix_fadvise(fd, static_cast<off_t>(offset), static_cast<off_t>(2 * size),
                          POSIX_FADV_WILLNEED);
    ::close(fd);
}
} // namespace

QStringList PseudoDriveAddresses(const QString& value) {
    QStringList addresses;
    // For example, " stdio:/a.iso ; cdrom ; stdio:/a.iso;stdio:" gives only stdio:/a.iso, because
    // other schemes, a bare prefix and repeats are dropped.
    for (const QString& part : value.split(QLatin1Char(';'))) {
        const QString address = part.trimmed();
        if (address.startsWith(StdioPrefix) && address.size() > StdioPrefix.size() &&
            !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

void LibburnDrives::Scan() {
    Forget();
    burn_drive_info* scanned = nullptr;
    unsigned int count = 0;
    int result = 0;
    QElapsedTimer patience;
    patience.start();
    // The scan is repeated every 10 ms while it returns 0, for at most 30 seconds. A negative
    // result or a timeout adds no optical drives, but pseudo drives are still looked for.
    while ((result = burn_drive_scan(&scanned, &count)) == 0 && patience.elapsed() < ScanPatienceMs)
        QThread::msleep(10);
    if (result > 0) {
        // The array is kept whole so that Forget can free it in one call, since the entries point
        // into it.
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
        // Each pseudo drive is scanned and grabbed in one step and owns its info. One that cannot
        // be opened is left out without an error.
        if (burn_drive_scan_and_grab(&grabbed, encoded.data(), 0) > 0) {
            Drive drive = MakeDrive(grabbed, address, true);
            drive.grabbed = true;
            m_drives.push_back(drive);
        }
    }
    // Messages from the scan are dropped so that they are not later taken as the cause of an
    // unrelated failure.
    DiscardLibburnMessages();
    m_denied = OpticalDrivesWithoutAccess();
}

void LibburnDrives::Forget() {
    for (Drive& drive : m_drives) {
        // Only pseudo entries own their info, while optical entries point into m_scanned, which is
        // freed once below.
        if (drive.grabbed)
            burn_drive_release(drive.info->drive, 0);
        if (drive.pseudo)
            burn_drive_info_free(drive.info);
    }
    if (m_scanned)
        burn_drive_info_free(m_scanned);
    m_scanned = nullptr;
    m_drives.clear();
    // Number 0 means no selection, because drive numbers start at 1.
    m_device = 0;
    m_medium = TMediumInfo();
}

QString LibburnDrives::Address(int device) const {
    return IsDrive(device) ? m_drives[Index(device)].address : QString();
}

TDeviceInfo LibburnDrives::Identity(int device) const {
    return IsDrive(device) ? m_drives[Index(device)].identity : TDeviceInfo();
}

void LibburnDrives::Select(int device, LibburnError& error) {
    // Only the selected optical drive stays locked against other programs.
    if (IsDrive(m_device) && m_device != device) {
        Drive& previous = SelectedEntry();
        if (!previous.pseudo && previous.grabbed) {
            burn_drive_release(previous.info->drive, 0);
            previous.grabbed = false;
        }
    }
    // The selection is kept even if the grab fails, so Selected tries the grab again on its next
    // call.
    m_device = device;
    Grab(SelectedEntry(), error);
}

burn_drive* LibburnDrives::Selected(LibburnError& error) {
    if (!IsDrive(m_device)) {
        error.Set(ErrNoDrive, QStringLiteral("No drive is selected."));
        return nullptr;
    }
    Drive& drive = SelectedEntry();
    // A drive released by Eject is grabbed again here, which also closes its tray.
    if (!drive.grabbed && !Grab(drive, error))
        return nullptr;
    return drive.info->drive;
}

bool LibburnDrives::SelectedIsGrabbed() const {
    return IsDrive(m_device) && SelectedEntry().grabbed;
}

QString LibburnDrives::SelectedImageFile() const {
    const Drive& drive = SelectedEntry();
    return drive.pseudo ? drive.address.mid(StdioPrefix.size()) : QString();
}

void LibburnDrives::Eject() {
    Drive& drive = SelectedEntry();
    if (drive.pseudo || !drive.grabbed)
        return;
    burn_drive_release(drive.info->drive, 1);
    drive.grabbed = false;
}

bool LibburnDrives::Grab(Drive& drive, LibburnError& error) {
    if (drive.grabbed)
        return true;
    // Loading closes an open tray, as pressing Burn on a desktop burner does.
    if (burn_drive_grab(drive.info->drive, 1) > 0) {
        drive.grabbed = true;
        return true;
    }
    // For example, the result reads "The drive /dev/sr0 cannot be opened: " followed by libburn's
    // reason, or ends with a period when libburn gave none.
    const QString reason = TakeLibburnError();
    error.Set(ErrGrab,
              QStringLiteral("The drive %1 cannot be opened").arg(drive.address) +
                  (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
    return false;
}

LibburnDrives::Drive LibburnDrives::MakeDrive(burn_drive_info* info, const QString& address,
                                              bool pseudo) {
    Drive drive;
    drive.info = info;
    drive.address = address;
    drive.identity.VendorID = QString::fromLatin1(info->vendor).trimmed();
    drive.identity.ProductID = QString::fromLatin1(info->product).trimmed();
    drive.pseudo = pseudo;
    return drive;
}

void LibburnDrives::ReadMedium(burn_drive* drive, LibburnError& error) {
    // The disc may have changed since the drive was grabbed.
    burn_drive_re_assess(drive, 0);
    QElapsedTimer patience;
    patience.start();
    // An unready disc is polled every 10 ms for at most 10 seconds. If it is still unready after
    // that, it falls into the unusable case below.
    burn_disc_status status = burn_disc_get_status(drive);
    while (status == BURN_DISC_UNREADY && patience.elapsed() < MediumPatienceMs) {
        QThread::msleep(10);
        status = burn_disc_get_status(drive);
    }
    // An empty drive is not an error, and the medium simply stays cleared.
    if (status == BURN_DISC_EMPTY)
        return;
    if (status != BURN_DISC_BLANK && status != BURN_DISC_APPENDABLE && status != BURN_DISC_FULL) {
        const QString reason = TakeLibburnError();
        error.Set(ErrMedium, reason.isEmpty()
                                 ? QStringLiteral("The disc in the drive cannot be used.")
                                 : reason);
        return;
    }
    int profile = 0;
    char name[80] = {};
    burn_disc_get_profile(drive, &profile, name);
    m_medium.MediumType = QString::fromLatin1(name);
    m_medium.MediumTypeCode = CodeOfProfile(profile);
    // A full disc keeps the free size of a cleared medium, while blank and appendable discs report
    // libburn's available bytes.
    if (status != BURN_DISC_FULL)
        m_medium.MediumFreeSize = static_cast<double>(burn_disc_available_space(drive, nullptr));
}

void LibburnDrives::SetSpeed(int request, burn_drive* drive) {
    m_speedRequest = request;
    m_speed = -1;
    if (!drive)
        return;
    // Like a drive, settle on the fastest listed speed not above the request, or on the
    // slowest when the request is below them all.
    burn_speed_descriptor* best = nullptr;
    // A negative request asks for the fastest speed by passing 0. If nothing fits, a second call
    // with -1 takes the slowest.
    if (burn_drive_get_best_speed(drive, request < 0 ? 0 : request, &best, 0) <= 0 || !best)
        burn_drive_get_best_speed(drive, -1, &best, 0);
    if (best && best->write_speed > 0)
        m_speed = best->write_speed;
}

int LibburnDrives::WriteSpeed() const {
    // For example, a request of -1 gives 0, which means fastest, and a request settled on 7056
    // gives 7056. An unknown speed also gives 0.
    return m_speedRequest < 0 || m_speed <= 0 ? 0 : m_speed;
}

QString LibburnDrives::SpeedToText(int speed) const {
    if (speed <= 0 || !SelectedIsGrabbed())
        return QString();
    int profile = 0;
    char name[80] = {};
    burn_disc_get_profile(SelectedHandle(), &profile, name);
    const double unit = SpeedUnitOfProfile(profile);
    if (unit <= 0)
        return QString();
    // For example, 7056 on a CD profile is 7056 / 176.4 = 40, which gives "40x". A speed that
    // rounds to 0 gives no text.
    const int multiple = qRound(speed / unit);
    return multiple > 0 ? QString::number(multiple) + QLatin1Char('x') : QString();
}

bool LibburnDrives::Read(qint64 offset, char* data, qint64 size, QString* error) const {
    if (!SelectedIsGrabbed()) {
        *error = QStringLiteral("No drive is selected.");
        return false;
    }
    burn_drive* drive = SelectedHandle();
    const int role = burn_drive_get_drive_role(drive);
    // Drives in write-only roles cannot be read back, so the call fails before any read is tried.
    if (role == RoleFileWriteOnly || role == RoleSequentialWriteOnly) {
        *error = QStringLiteral("The drive cannot read back what it writes.");
        return false;
    }
    const Drive& entry = SelectedEntry();
    if (entry.pseudo)
        PrefetchPseudoDisc(entry.address, offset, size);
    off_t count = 0;
    // The reason goes back to the caller; libburn's message queue stays the UI thread's.
    constexpr int QuietFlag = 2;
    // A short read also fails. The message names the byte where reading stopped, for example
    // 1048576 plus 2048 read gives 1050624, written in the user's locale.
    if (burn_read_data(drive, static_cast<off_t>(offset), data, static_cast<off_t>(size),
                       &count, QuietFlag) <= 0 ||
        count != size) {
        *error = QStringLiteral("Reading at byte %1 failed.")
                     .arg(QLocale().toString(static_cast<qlonglong>(offset + count)));
        return false;
    }
    return true;
}
