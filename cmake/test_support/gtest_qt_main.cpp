// Test entry point: a QCoreApplication exists for the whole run, so timers, sockets and queued signals work
// inside the tests (each test drives the event loop itself where it needs one).
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
