// Test main: a QCoreApplication exists on the main thread, which is the window thread of every
// message target a test creates, so cross-thread sends and posts have an event loop to run in.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
