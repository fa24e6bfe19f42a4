#pragma once

#include "platform/DiscBurner.h"
#include "platform/IsoImager.h"
#include "platform/LibburnError.h"

#include <QElapsedTimer>
#include <QTimer>
#include <libburn/libburn.h>

class LibburnDrives;

// The burn and erase jobs on the selected drive: started here, then followed by polling on
// the burner's thread, which sends the burner's progress and done events.
class LibburnWriter {
public:
    LibburnWriter(DiscBurner& burner, LibburnDrives& drives);
    LibburnWriter(const LibburnWriter&) = delete;
    LibburnWriter& operator=(const LibburnWriter&) = delete;

    bool Busy() const { return m_job != Job::None; }
    bool Writing() const { return m_job == Job::Writing; }

    // Starts burning the image of blocks (made by genisoimage) onto the selected drive.
    bool Burn(const IsoImageSpec& spec, qint64 blocks, LibburnError& error);
    bool Erase(burn::burn_drive* drive, bool fast, bool ejectAfterErase, LibburnError& error);
    // Asks the job to stop; it still reports its end. A burn being written is cancelled at
    // the drive given.
    void Abort(burn::burn_drive* drive);
    // Used when the burner goes away during an aborted job: no events, nothing left running.
    void WaitForAbortedJob();

private:
    enum class Job { None, Filling, Writing, Erasing };

    void Poll();
    void PollFilling();
    void StartWriting();
    QString EmptyImageFile() const;
    void PollWriting();
    void PollErasing();
    void FinishBurn(QString error);
    void FreeWriteObjects();

    DiscBurner& m_burner;
    LibburnDrives& m_drives;
    IsoImager m_imager;
    Job m_job = Job::None;
    QTimer m_poll;
    burn::burn_disc* m_disc = nullptr;
    burn::burn_session* m_session = nullptr;
    burn::burn_track* m_track = nullptr;
    burn::burn_write_opts* m_options = nullptr;
    bool m_cancel = false;
    bool m_finalized = false;
    bool m_ejectAfterErase = false;
    QElapsedTimer m_idleSeen;
    float m_lastPercent = 0;
    double m_lastWritten = 0;
    double m_lastTotal = 0;
};
