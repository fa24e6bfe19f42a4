/*
 * Implements DiscBurner over libburn by passing the work to three parts. LibburnDrives scans,
 * selects and reads drives, DiscProject keeps the file list and the image size, and LibburnWriter
 * runs burn and erase jobs. This class takes and releases the process-wide library in SetActive
 * and checks that calls come in a usable order: active, then a drive selected and grabbed, then a
 * prepared project. It copies each part's LibburnError into LastError through Report. Burn and
 * Erase only start jobs, and their progress and ends arrive later as the writer's signals.
 */
#include "platform/LibburnBurner.h"

#include "common/TextFormat.h"
#include "platform/DiscProject.h"
#include "platform/IsoImager.h"
#include "platform/LibburnDrives.h"
#include "platform/LibburnError.h"
#include "platform/LibburnSupport.h"
#include "platform/LibburnWriter.h"

#include <libburn/libburn.h>

// libburn declares itself inside this namespace when read as C++.
using namespace burn;

namespace {

// The DiscBurner over libburn: the drives, the data project and the jobs are parts of their
// own; this class holds the library, checks the order of the calls and turns the parts'
// failures into LastError.
class LibburnBurner : public DiscBurner {
public:
    // m_writer keeps references to this burner and to m_drives, and m_drives is declared before
    // m_writer, so it is built first.
    explicit LibburnBurner(QObject* parent) : DiscBurner(parent), m_writer(*this, m_drives) {}

    // Deactivating here stops and waits for any running job before the drives and libburn are
    // released.
    ~LibburnBurner() override { SetActive(false); }

    bool Active() const override { return m_active; }

    void SetActive(bool active) override {
        ClearLastError();
        if (active == m_active)
            return;
        if (active) {
            // m_active is set only when the acquire succeeds, so a failed start holds no reference
            // to the library.
            if (!AcquireLibburn()) {
                SetLastError(ErrLibrary, QStringLiteral("The libburn library cannot be started."));
                return;
            }
            m_active = true;
            return;
        }
        // The job is stopped first because the writer polls the selected drive, and libburn is
        // released last, after every drive has been released and freed.
        StopJobAndWait();
        m_drives.Forget();
        ReleaseLibburn();
        m_active = false;
    }

    void GetDevices() override {
        if (!RequireActive())
            return;
        m_drives.Scan();
    }

    int DeviceCount() const override { return m_drives.Count(); }
    QStringList DeniedDrives() const override { return m_drives.Denied(); }
    QString Devices(int device) const override { return m_drives.Address(device); }

    void GetDeviceInfo(int device) override {
        ClearLastError();
        if (!m_drives.IsDrive(device))
            SetLastError(ErrNoDrive, QStringLiteral("There is no drive number %1.").arg(device));
    }

    TDeviceInfo DeviceInfo(int device) const override { return m_drives.Identity(device); }

    int BurnDevice() const override { return m_drives.SelectedNumber(); }

    void SetBurnDevice(int device) override {
        if (!RequireActive())
            return;
        if (!m_drives.IsDrive(device)) {
            SetLastError(ErrNoDrive, QStringLiteral("There is no drive number %1.").arg(device));
            return;
        }
        // A running job uses the selected drive's handle for its whole run, so switching drives is
        // refused meanwhile.
        if (m_writer.Busy()) {
            SetLastError(ErrBusy, QStringLiteral("The burner is busy."));
            return;
        }
        LibburnError error;
        // The number is kept even when the grab fails, and the grab failure comes back through
        // error.
        m_drives.Select(device, error);
        Report(error);
    }

    void GetMediumInformation(int /*session*/) override {
        // The medium is cleared before any check, so a failure leaves MediumInformation empty
        // instead of describing the previous disc.
        m_drives.ClearMedium();
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return;
        LibburnError error;
        m_drives.ReadMedium(drive, error);
        Report(error);
    }

    TMediumInfo MediumInformation() const override { return m_drives.Medium(); }

    int BurnSpeed() const override { return m_drives.Speed(); }
    void SetBurnSpeed(int speed) override { m_drives.SetSpeed(speed, SelectedDrive()); }
    QString SpeedToText(int speed) const override { return m_drives.SpeedToText(speed); }

    void ClearAll() override { m_project.Clear(); }
    TProjectType ProjectType() const override { return m_project.Type(); }
    void SetProjectType(TProjectType type) override { m_project.SetType(type); }

    void AddFile(const QString& sourcePath, const QString& destinationFolder,
                 const QString& fileName, bool /*videoFile*/, TSavePath /*savePath*/) override {
        ClearLastError();
        LibburnError error;
        m_project.Add(sourcePath, destinationFolder, fileName, error);
        Report(error);
    }

    qint64 DataProjectSize() const override { return m_project.Size(); }
    int DataProjectCount() const override { return m_project.Count(); }
    QList<TDataFile> DataProjectFiles() const override { return m_project.Files(); }

    void Prepare() override {
        // The block count is reset first, so a failure at any later step leaves the project
        // unprepared and Burn refuses it.
        m_project.SetImageBlocks(-1);
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return;
        LibburnError error;
        m_project.CheckBurnable(error);
        if (Report(error))
            return;
        // Only a blank disc is accepted, so appendable and full discs must be erased first.
        if (burn_disc_get_status(drive) != BURN_DISC_BLANK) {
            SetLastError(ErrNotBlank,
                         QStringLiteral("The disc is not blank. Erase it or insert a blank disc."));
            return;
        }
        const qint64 blocks = MeasureImageBlocks(ImageSpec(), error);
        if (Report(error))
            return;
        // For example, 300000 blocks of 2048 bytes need 614400000 bytes, which are compared with
        // the space libburn reports for the medium.
        const qint64 needed = blocks * LibburnBlockBytes;
        const qint64 space = burn_disc_available_space(drive, nullptr);
        if (needed > space) {
            SetLastError(ErrSpace, QStringLiteral("Not enough free space on the disc: the data "
                                                  "need %1, the disc holds %2.")
                                       .arg(SizeToText(needed), SizeToText(space)));
            return;
        }
        // Storing the count marks the project as prepared, and the writer rejects a count of zero
        // or less.
        m_project.SetImageBlocks(blocks);
    }

    bool Burn() override {
        ClearLastError();
        if (!SelectedDrive())
            return false;
        LibburnError error;
        // Success means only that the job started, and its result comes later through OnBurnDone.
        m_writer.Burn(ImageSpec(), m_project.ImageBlocks(), error);
        return !Report(error);
    }

    // While the image is still filling, no drive is needed, because the writer kills the image
    // process instead.
    void Abort() override {
        // A burn being written is cancelled at its drive.
        m_writer.Abort(m_writer.Writing() ? SelectedDrive() : nullptr);
    }

    bool Erase(bool fast, bool ejectAfterErase) override {
        ClearLastError();
        burn_drive* drive = SelectedDrive();
        if (!drive)
            return false;
        LibburnError error;
        m_writer.Erase(drive, fast, ejectAfterErase, error);
        return !Report(error);
    }

    bool ReadDisc(qint64 offset, char* data, qint64 size, QString* error) override {
        // This call neither clears nor sets LastError, and its reason goes into the caller's
        // string.
        if (!m_active) {
            *error = QStringLiteral("No drive is selected.");
            return false;
        }
        return m_drives.Read(offset, data, size, error);
    }

    void EjectDisc() override {
        // Ejecting is skipped while a job runs, and Eject itself passes over pseudo drives and
        // drives that are not grabbed.
        if (m_drives.IsDrive(m_drives.SelectedNumber()) && !m_writer.Busy())
            m_drives.Eject();
    }

private:
    // Sets LastError to a part's failure; whether there was one.
    bool Report(const LibburnError& error) {
        if (error.code != 0)
            SetLastError(error.code, error.text);
        return error.code != 0;
    }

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
        LibburnError error;
        // A drive released by an eject is grabbed again here, so later calls can use it.
        burn_drive* drive = m_drives.Selected(error);
        Report(error);
        return drive;
    }

    IsoImageSpec ImageSpec() const {
        return m_project.ImageSpec(Options.VolumeLabel, ISOInfo.ApplicationIdentifier);
    }

    // Used when the burner goes away during a job: no events, nothing left running.
    void StopJobAndWait() {
        if (!m_writer.Busy())
            return;
        Abort();
        // Abort only asks the job to stop, and this call blocks until the drive is idle and the
        // write thread has ended, or until their time limits run out.
        m_writer.WaitForAbortedJob();
    }

    bool m_active = false;
    LibburnDrives m_drives;
    DiscProject m_project;
    LibburnWriter m_writer;
};

} // namespace

// The concrete class stays in the anonymous namespace, so callers see only DiscBurner.
std::unique_ptr<DiscBurner> CreateLibburnBurner(QObject* parent) {
    return std::make_unique<LibburnBurner>(parent);
}
