#include "update/UpdateVersion.h"

#include <gtest/gtest.h>

namespace {
struct VersionCase {
    const char* fetched;
    bool newer;
};

TEST(IsNewerVersion, ComparesMajorThenMinorAndRejectsAnythingElse) {
    const VersionCase cases[] = {
        {"6.2", true},         {"7.0", true},     {"6.10", true}, // minor 10 is greater than 1
        {"10.0", true},        {"6.1", false},    {"6.0", false},  {"5.9", false},
        {"5.99", false},       {"6.1\n", false},  // a line break spoils the minor number
        {"6.1\r\n", false},    {"10.0.1", false}, // six characters
        {"6.2.1", false},                         // not two numbers around the first dot
        {"", false},           {"7", false},      {".7", false},   {"7.", false},
        {" 7.0", false},       {"-7.0", false},   {"v7.0", false}, {"<htm", false},
        {"\xD9\xA7.0", false}, // a digit of another script is not a number here
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromUtf8(c.fetched), QStringLiteral("6.1")), c.newer)
            << '"' << c.fetched << '"';
}

TEST(UpdateAddresses, MakersHostUnlessTheEnvironmentNamesAnother) {
    qunsetenv(UpdateHostVariable);
    EXPECT_EQ(UpdateFileUrl().path(), QStringLiteral("/upd_converter.ini"));
    EXPECT_EQ(UpdateFileUrl().scheme(), QStringLiteral("http"));
    EXPECT_EQ(UpdateSiteUrl().host(), UpdateFileUrl().host());
    EXPECT_FALSE(UpdateFileUrl().host().isEmpty());

    qputenv(UpdateHostVariable, "127.0.0.1:8123");
    EXPECT_EQ(UpdateFileUrl().toString(),
              QStringLiteral("http://127.0.0.1:8123/upd_converter.ini"));
    EXPECT_EQ(UpdateSiteUrl().toString(), QStringLiteral("http://127.0.0.1:8123/"));

    // Only a host and a port: nothing that would change the path or add credentials.
    for (const char* bad : {"evil.example/other?x=", "user:pw@evil.example", "host:port", "a b"}) {
        qputenv(UpdateHostVariable, bad);
        EXPECT_FALSE(UpdateFileUrl().isValid()) << bad;
    }
    qunsetenv(UpdateHostVariable);
}
} // namespace
