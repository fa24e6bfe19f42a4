#pragma once

#include "platform/DiscBurner.h"
#include "platform/LibburnError.h"

#include <QString>
#include <QStringList>
#include <libburn/libburn.h>
#include <vector>

// The drives libburn finds and the pseudo drives named in PseudoDrivesVariable, the one of
// them that is selected, the medium in it and its write speed. Drive numbers run from 1.
class LibburnDrives {
public:
    LibburnDrives() = default;
    LibburnDrives(const LibburnDrives&) = delete;
    LibburnDrives& operator=(const LibburnDrives&) = delete;

    // Forgets the drives known so far and looks for them again.
    void Scan();
    // Releases every drive and forgets them, the selection and the medium.
    void Forget();

    int Count() const { return static_cast<int>(m_drives.size()); }
    bool IsDrive(int device) const { return device >= 1 && device <= Count(); }
    QStringList Denied() const { return m_denied; }
    QString Address(int device) const;
    TDeviceInfo Identity(int device) const;

    int SelectedNumber() const { return m_device; }
    // Selects an existing drive and grabs it; a drive selected before is released (unless it
    // is a pseudo drive).
    void Select(int device, LibburnError& error);
    // The selected drive, grabbed now when it was not; nullptr with the error.
    burn::burn_drive* Selected(LibburnError& error);
    bool SelectedIsGrabbed() const;
    // The selected drive as it is, for the jobs that run on it.
    burn::burn_drive* SelectedHandle() const { return SelectedEntry().info->drive; }
    // The file a selected pseudo drive writes; empty for other drives.
    QString SelectedImageFile() const;
    // Releases the selected optical drive with its tray opened.
    void Eject();

    void ClearMedium() { m_medium = TMediumInfo(); }
    // Reads the medium in the drive (waiting while it is not ready yet).
    void ReadMedium(burn::burn_drive* drive, LibburnError& error);
    TMediumInfo Medium() const { return m_medium; }

    // Settles on a speed of the drive for the request (-1: the fastest); no drive leaves
    // the speed unknown.
    void SetSpeed(int request, burn::burn_drive* drive);
    int Speed() const { return m_speed; }
    // The speed to give burn_drive_set_speed: 0 for the fastest.
    int WriteSpeed() const;
    QString SpeedToText(int speed) const;

    // DiscBurner::ReadDisc on the selected, grabbed drive.
    bool Read(qint64 offset, char* data, qint64 size, QString* error) const;

private:
    struct Drive {
        burn::burn_drive_info* info = nullptr;
        QString address;
        TDeviceInfo identity;
        bool pseudo = false;
        bool grabbed = false;
    };

    static Drive MakeDrive(burn::burn_drive_info* info, const QString& address, bool pseudo);
    static std::size_t Index(int device) { return static_cast<std::size_t>(device - 1); }
    const Drive& SelectedEntry() const { return m_drives[Index(m_device)]; }
    Drive& SelectedEntry() { return m_drives[Index(m_device)]; }
    bool Grab(Drive& drive, LibburnError& error);

    std::vector<Drive> m_drives;
    QStringList m_denied;
    burn::burn_drive_info* m_scanned = nullptr;
    int m_device = 0;
    TMediumInfo m_medium;
    int m_speedRequest = -1;
    int m_speed = -1;
};
