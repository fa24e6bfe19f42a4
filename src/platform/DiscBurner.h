#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The disc burner as the burn disc window and its helper windows use it: drives, the medium
// in the selected drive, write speeds, one data project written to the root folder of a disc
// carrying ISO 9660 and UDF, and the burn and erase jobs. Every event is delivered on the
// thread that owns the burner (the UI thread).

enum TMediumTypeCode : int {
    mtcUnknown = 0, // no disc, or nothing the burner recognises
    mtcCD_ROM,
    mtcCD_R,
    mtcCD_RW,
    mtcDVD_ROM,
    mtcDVD_R,
    mtcDVD_RAM,
    mtcDVD_RW_RO, // restricted overwrite
    mtcDVD_RW_SR, // sequential recording
    mtcDVD_R_DL,
    mtcDVD_PLUS_RW,
    mtcDVD_PLUS_R,
    mtcDVD_PLUS_R_DL,
    mtcBD_ROM,
    mtcBD_R,
    mtcBD_RE,
    mtcImageFile, // a pseudo drive writing a file
};

struct TMediumInfo {
    QString MediumType;
    double MediumFreeSize = 0; // bytes
    TMediumTypeCode MediumTypeCode = mtcUnknown;
};

struct TDeviceInfo {
    QString VendorID;
    QString ProductID;
};

enum TProjectType { ptNone, ptISOUDF };
enum TWriteMethod { wmDefault };
enum TSavePath { spDontSavePath };

enum TBurnSwitch : unsigned {
    osFinalize = 1u << 0,
    osUnderrunProtection = 1u << 1,
    osEjectAfterBurn = 1u << 2,
};

struct TBurnOptions {
    TWriteMethod WriteMethod = wmDefault;
    unsigned Switches = osFinalize | osUnderrunProtection | osEjectAfterBurn;
    qint64 CacheSize = 16777216; // bytes read ahead of the drive
    int Copies = 0;
    QString VolumeLabel;
};

// A file of the data project: its source and the name the disc's Joliet and UDF trees give it.
struct TDataFile {
    QString SourcePath;
    QString DiscName;
};

struct TISOInfo {
    QString ApplicationIdentifier;
};

class DiscBurner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Drive numbers run from 1 to DeviceCount().
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual void GetDevices() = 0;
    virtual int DeviceCount() const = 0;
    // Optical drives that GetDevices saw but this user may not open (on Debian: not in the
    // "cdrom" group); they are not among the DeviceCount drives.
    virtual QStringList DeniedDrives() const { return {}; }
    virtual QString Devices(int device) const = 0;
    virtual void GetDeviceInfo(int device) = 0;
    virtual TDeviceInfo DeviceInfo(int device) const = 0;

    virtual int BurnDevice() const = 0;
    virtual void SetBurnDevice(int device) = 0;
    // Reads the medium of the selected drive (synchronously).
    virtual void GetMediumInformation(int session) = 0;
    virtual TMediumInfo MediumInformation() const = 0;

    // Speeds are burner units (kB/s); -1 asks for the fastest. Reading BurnSpeed gives the
    // speed the drive settled on, -1 when it has none.
    virtual int BurnSpeed() const = 0;
    virtual void SetBurnSpeed(int speed) = 0;
    // "16x" for the medium's multiple of 1x; empty when the drive reports no speed.
    virtual QString SpeedToText(int speed) const = 0;

    virtual void ClearAll() = 0;
    virtual TProjectType ProjectType() const = 0;
    virtual void SetProjectType(TProjectType type) = 0;
    virtual void AddFile(const QString& sourcePath, const QString& destinationFolder,
                         const QString& fileName, bool videoFile, TSavePath savePath) = 0;
    virtual qint64 DataProjectSize() const = 0;
    virtual int DataProjectCount() const = 0;
    virtual QList<TDataFile> DataProjectFiles() const = 0;
    virtual void Prepare() = 0;

    // Both jobs report their end by OnBurnDone or OnEraseDone. When they cannot even start
    // they return false, set LastError and send no event.
    virtual bool Burn() = 0;
    virtual void Abort() = 0;
    virtual bool Erase(bool fast, bool ejectAfterErase) = 0;

    // Reads size bytes of the disc in the selected drive from offset (a multiple of 2048).
    // Synchronous and meant for a worker thread: it touches neither LastError nor events, and
    // may run only while no job does. False with a reason when the drive cannot read.
    virtual bool ReadDisc(qint64 offset, char* data, qint64 size, QString* error) = 0;
    // Opens the tray of the selected drive (a pseudo drive has none).
    virtual void EjectDisc() = 0;

    int LastError() const { return m_lastError; }
    QString LastErrorText() const { return m_lastErrorText; }

    TBurnOptions Options;
    TISOInfo ISOInfo;

Q_SIGNALS:
    // percent done; fill levels of the drive's buffer and of the cache in percent; bytes
    // written and the image size.
    void OnProcess(float percent, float deviceBuffer, float cache, double bytesWritten,
                   double imageSize);
    void OnFinalize();
    // An empty text means success.
    void OnBurnDone(const QString& errorText);
    void OnEraseDone(const QString& errorText);

protected:
    void SetLastError(int code, const QString& text) {
        m_lastError = code;
        m_lastErrorText = text;
    }
    void ClearLastError() { SetLastError(0, QString()); }

private:
    int m_lastError = 0;
    QString m_lastErrorText;
};
