#pragma once

#include "jobs/RunMachine.h"
#include "jobs/RunTexts.h"
#include "support/FakeMedia.h"
#include "support/RecordingView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

// A run over fake encoders and a fake decoder in a folder of its own, and what the tests of
// runs ask of it.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class RunMachineTest : public ::testing::Test {
protected:
    QString MakeSource(const QString& name) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("source");
        return path;
    }

    std::unique_ptr<RunMachine> Make(const QStringList& names, RunKind kind = RunKind::Video) {
        std::vector<RunFile> files;
        for (const QString& name : names)
            files.push_back(
                {name, dir.path() + QLatin1Char('/') + name, QString(), listedDuration});
        settings.kind = kind;
        return std::make_unique<RunMachine>(Encoders(), decoder, view, files, settings);
    }

    // Starts the run as the window's show and first timer tick do.
    void Begin(RunMachine& run) {
        run.Begin();
        run.LoadAndStart();
    }

    // The first `atOnce` encoders, one file at a time each.
    std::vector<MediaEncoder*> Encoders() {
        std::vector<MediaEncoder*> list;
        for (int i = 0; i < atOnce; ++i)
            list.push_back(&encoders[static_cast<std::size_t>(i)]);
        return list;
    }

    QTemporaryDir dir;
    std::array<FakeEncoder, 4> encoders;
    FakeEncoder& encoder = encoders[0];
    int atOnce = 1;
    qint64 listedDuration = 0; // of every file, as its row gives it
    FakeDecoder decoder;
    RecordingView view;
    RunSettings settings{RunKind::Video,
                         QStringLiteral("-c:v libx264"),
                         QStringLiteral(".mp4"),
                         QString(),
                         QString(),
                         2,
                         false,
                         {},
                         false,
                         false,
                         false,
                         0,
                         {},
                         false};
};

inline QString Summary(const RunMachine& run) {
    return SummaryText(run.Tally());
}

// Whether a job writes under a hidden name beside the output it is for, of the same type.
inline bool WritesHiddenBeside(const QString& written, const QString& output) {
    const QFileInfo info(written);
    return info.absolutePath() == QFileInfo(output).absolutePath() &&
           info.fileName().startsWith(QStringLiteral(".rs-")) &&
           info.suffix() == QFileInfo(output).suffix() && !QFile::exists(output);
}
