#pragma once

#include "platform/IsoImage.h"
#include "platform/LibburnError.h"

#include <QProcess>
#include <QString>
#include <atomic>
#include <libburn/libburn.h>
#include <memory>
#include <thread>

// The exact size of the image in blocks, as genisoimage prints it; -1 with the error.
qint64 MeasureImageBlocks(const IsoImageSpec& spec, LibburnError& error);

// genisoimage making the disc image into a pipe, and the libburn cache that reads the pipe
// and feeds the burn.
class IsoImager {
public:
    IsoImager() = default;
    IsoImager(const IsoImager&) = delete;
    IsoImager& operator=(const IsoImager&) = delete;

    // Starts genisoimage on the image of blocks and sets up a cache of cacheBytes over its
    // output; false with the error, leaving nothing running.
    bool Start(const IsoImageSpec& spec, qint64 blocks, qint64 cacheBytes, LibburnError& error);
    // Starts filling the cache, in a thread of its own.
    void StartFilling();
    bool FillingStarted() const { return m_fillStarted; }
    void JoinFillStarter();

    enum class Filling { Waiting, Full, Failed };
    // Whether the cache is ready for the drive; Failed when the image ended early or failed.
    Filling FillingState() const;
    // How full the cache is, in percent.
    float CacheFill() const;
    qint64 ImageBytes() const { return m_imageBytes; }
    burn::burn_source* Cache() const { return m_fifo; }

    // Ends genisoimage at once; the cache stops reading when its source ends.
    void Kill();
    // Frees the cache and its source. Freeing closes the pipe, so a genisoimage still writing
    // ends.
    void FreeSources();
    // Waits for genisoimage to end (killing it when force is set or it lingers) and notes
    // whether it failed.
    void Reap(bool force);
    bool Failed() const { return m_failed; }
    QString Failure() const;
    void Forget() { m_process.reset(); }

private:
    std::unique_ptr<QProcess> m_process;
    bool m_failed = false;
    QString m_error;
    qint64 m_imageBytes = 0;
    burn::burn_source* m_fdSource = nullptr;
    burn::burn_source* m_fifo = nullptr;
    std::thread m_fillStarter;
    std::atomic<bool> m_fillStarted{false};
};
