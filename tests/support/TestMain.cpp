// The main function of every test program: numbers are read and written in the C locale, and the
// user's XDG data and cache folders point into a private temporary folder, so that no test reads
// or writes the real settings of the person running it.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "TestFiles.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    auto userFolders = std::make_unique<engine::test::IsolatedUserFolders>();
    const int result = RUN_ALL_TESTS();
    userFolders.reset();
    return result;
}
