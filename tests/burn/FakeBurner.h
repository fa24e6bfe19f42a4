#pragma once

#include "platform/DiscBurner.h"

#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>
#include <cmath>

// A burner without a library: one DVD drive whose speed list and rounding a test chooses,
// a project that records what was added, and refusals and failures on request.
class FakeBurner : public DiscBurner {
public:
    enum class Rounding { Down, Nearest };

    struct Added {
        QString path;
        QString folder;
        QString name;
    };

    // Speed list (burner units, fastest first) and how a request is matched to it.
    QList<int> speeds;
    Rounding rounding = Rounding::Down;
    TMediumInfo medium;
    // By drive, from the first: the names and the media that reading a drive finds. Without
    // them every drive is "/dev/sr0" and holds `medium`.
    QStringList addresses;
    QList<TMediumInfo> media;
    QSet<QString> refusedNames;
    QString refusalText = QStringLiteral("A file with the same name is already on the disc");
    QString prepareError;

    QList<int> speedRequests;
    QList<Added> added;
    int prepareCalls = 0;
    int device = 0;
    int deviceCount = 1;
    QStringList denied; // drives seen but not open to this user

    bool Active() const override { return true; }
    void SetActive(bool) override {}
    void GetDevices() override {}
    int DeviceCount() const override { return deviceCount; }
    QStringList DeniedDrives() const override { return denied; }
    QString Devices(int drive) const override {
        return addresses.value(drive - 1, QStringLiteral("/dev/sr0"));
    }
    void GetDeviceInfo(int) override {}
    TDeviceInfo DeviceInfo(int) const override { return {}; }
    int BurnDevice() const override { return device; }
    void SetBurnDevice(int value) override { device = value; }
    void GetMediumInformation(int) override {
        if (!media.isEmpty())
            medium = media.value(device - 1);
    }
    TMediumInfo MediumInformation() const override { return medium; }

    int BurnSpeed() const override { return m_speed; }
    void SetBurnSpeed(int speed) override {
        speedRequests.append(speed);
        m_speed = Settle(speed);
    }
    QString SpeedToText(int speed) const override {
        if (speed <= 0)
            return QString();
        return QString::number(std::lround(speed / 1385.0)) + QLatin1Char('x');
    }

    void ClearAll() override {
        added.clear();
        m_type = ptNone;
    }
    TProjectType ProjectType() const override { return m_type; }
    void SetProjectType(TProjectType type) override { m_type = type; }
    void AddFile(const QString& path, const QString& folder, const QString& name, bool,
                 TSavePath) override {
        ClearLastError();
        if (refusedNames.contains(name)) {
            SetLastError(1, refusalText);
            return;
        }
        added.append({path, folder, name});
    }
    qint64 DataProjectSize() const override {
        qint64 total = 0;
        for (const Added& file : added)
            total += QFileInfo(file.path).size();
        return total;
    }
    int DataProjectCount() const override { return added.size(); }
    QList<TDataFile> DataProjectFiles() const override {
        QList<TDataFile> files;
        for (const Added& file : added)
            files.append({file.path, file.name});
        return files;
    }
    void Prepare() override {
        ++prepareCalls;
        ClearLastError();
        if (!prepareError.isEmpty())
            SetLastError(2, prepareError);
    }
    bool Burn() override { return false; }
    void Abort() override {}
    bool Erase(bool, bool) override { return false; }
    bool ReadDisc(qint64, char*, qint64, QString* error) override {
        *error = QStringLiteral("no disc");
        return false;
    }
    void EjectDisc() override {}

private:
    int Settle(int request) const {
        if (speeds.isEmpty())
            return -1;
        if (request < 0)
            return speeds.first();
        if (rounding == Rounding::Down) {
            for (int speed : speeds) {
                if (speed <= request)
                    return speed;
            }
            return speeds.last();
        }
        int best = speeds.first();
        for (int speed : speeds) {
            // Ties go to the faster speed, which comes first.
            if (std::abs(speed - request) < std::abs(best - request))
                best = speed;
        }
        return best;
    }

    int m_speed = -1;
    TProjectType m_type = ptNone;
};
