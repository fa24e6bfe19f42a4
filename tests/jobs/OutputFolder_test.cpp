/*
 * Checks how a typed output folder is read: a full path, or one led by "~" or "~/", becomes an
 * absolute folder ending in "/", with the given home put in for the tilde. Anything else comes
 * back empty, and TypedOutputFolderProblem gives the message for a refused entry.
 */
#include "jobs/OutputFolder.h"

#include <gtest/gtest.h>

namespace {
TEST(TypedOutputFolder, HomeTildeAbsoluteAndRefusedPaths) {
    // The home folder is passed in rather than looked up, so the expected folders do not depend on
    // the machine running the test.
    const QString home = QStringLiteral("/home/ann");
    const struct {
        const char* typed;
        const char* folder; // empty: refused
    } cases[] = {
        {"/srv/out", "/srv/out/"},
        {"/srv/out/", "/srv/out/"},
        {"~", "/home/ann/"},
        {"~/", "/home/ann/"},
        {"~/out", "/home/ann/out/"},
        {"~/my films/", "/home/ann/my films/"},
        {"/srv/~/out", "/srv/~/out/"}, // only a leading tilde means home
        {"", ""},
        {"out", ""},
        {"./out", ""},
        {"../out", ""},
        {"~ann/out", ""}, // another user's home is not looked up
        {"~out", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedOutputFolder(QString::fromUtf8(c.typed), home), QString::fromUtf8(c.folder))
            << c.typed;
}

TEST(TypedOutputFolder, ARefusedPathSaysWhy) {
    // An entry of only spaces counts as empty, not as a relative path.
    EXPECT_EQ(TypedOutputFolderProblem(QString()), QStringLiteral("Output path is not specified."));
    EXPECT_EQ(TypedOutputFolderProblem(QStringLiteral("  ")),
              QStringLiteral("Output path is not specified."));
    EXPECT_EQ(TypedOutputFolderProblem(QStringLiteral("relout")),
              QStringLiteral("Output path must be a full path: relout"));
}
} // namespace
