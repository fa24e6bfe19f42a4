#include "support/FakeMessageBoxes.h"
#include "watch/WatchSetupDialog.h"

#include <QLabel>
#include <gtest/gtest.h>

// The setup names how long a file must stay unchanged before it is taken, as the watch will
// wait: the setting, or its default when the file keeps none.
TEST(WatchSetupDialog, NamesTheQuietTime) {
    const struct {
        int setting;
        const char* text;
    } cases[] = {
        {45, "New files are taken once they have not changed for 45 s."},
        {0, "New files are taken once they have not changed for 30 s."},
    };
    for (const auto& c : cases) {
        FakeMessageBoxes boxes;
        WatchSetupDialog setup(nullptr, nullptr, &boxes, c.setting);
        const auto* quiet = setup.findChild<QLabel*>(QStringLiteral("lbl_WatchQuiet"));
        ASSERT_NE(quiet, nullptr);
        EXPECT_EQ(quiet->text(), QLatin1String(c.text));
    }
}
