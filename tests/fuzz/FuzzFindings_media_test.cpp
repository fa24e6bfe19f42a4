// Every input a fuzzer once failed on, and every seed it starts from, replayed through the
// same code the fuzzer ran: a fault found once stays found.
#include "FuzzBodies.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
struct Target {
    const char* folder;
    void (*body)(const QByteArray&);
};

const Target Targets[] = {
    {"list_document", &FuzzListDocument}, {"settings_file", &FuzzSettingsFile},
    {"option_text", &FuzzOptionText},     {"ffmpeg_progress", &FuzzFfmpegProgress},
    {"media_probe", &FuzzMediaProbe},
};

class FuzzFindings : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzFindings, ReplayWithoutAFault) {
    int replayed = 0;
    for (const char* kind : {"regressions", "corpus"}) {
        const QDir folder(QStringLiteral(REELSMITH_FUZZ_FOLDER "/%1/%2")
                              .arg(QLatin1String(kind), QLatin1String(GetParam().folder)));
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files)) {
            QFile file(entry.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.filePath().toStdString();
            SCOPED_TRACE(entry.filePath().toStdString());
            GetParam().body(file.readAll()); // aborts the test program on a fault
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no seeds for " << GetParam().folder;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzFindings, ::testing::ValuesIn(Targets),
                         [](const auto& target) { return std::string(target.param.folder); });
} // namespace
