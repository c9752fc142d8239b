// Runs the front-end tests inside one QApplication (offscreen unless a platform is named).
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

// A run that names the fixed-pitch family the desktop prefers (with a font configuration of its
// own) gets that family, not a stand-in for a font that is not installed.
TEST(FixedFont, IsTheFamilyTheRunNames) {
    const QString family = qEnvironmentVariable("TAMARACK_FIXED_FAMILY");
    if (family.isEmpty()) GTEST_SKIP() << "the run names no family";
    EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(), family);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
