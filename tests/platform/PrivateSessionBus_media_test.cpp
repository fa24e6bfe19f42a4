#include "support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <gtest/gtest.h>
TEST(PrivateSessionBus, OwnsANameAwayFromTheDesktop) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.IsRunning());
    EXPECT_TRUE(bus.Connection().registerService(QStringLiteral("org.example.Probe")));
    EXPECT_TRUE(bus.Connection()
                    .interface()
                    ->isServiceRegistered(QStringLiteral("org.example.Probe"))
                    .value());
}
