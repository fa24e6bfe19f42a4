#include "inspect/PropertiesText.h"

#include <gtest/gtest.h>

namespace {
TEST(PropertiesText, SizeTextBoundaries) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},           {1023, "1,023 bytes"},
        {1024, "1 KB"},           {1536, "2 KB"}, // a half rounds up
        {1048575, "1,024 KB"},    {1048576, "1 MB"},
        {1073741823, "1,024 MB"}, {1073741824, "1.00 GB"},
        {5000000000, "4.66 GB"},  {1649267441664, "1536.00 GB"}, // no grouping in gigabytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertiesSizeText(c.bytes), QLatin1String(c.text)) << c.bytes;
}
} // namespace
