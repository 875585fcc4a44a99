#pragma once
// The process under de_DE.UTF-8 (which groups digits: "1.200") for one
// test: the system's locale when it has one, else the one the build made in
// its own tree (LOCPATH).

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

namespace vellquin::testing {

class GermanLocale : public ::testing::Test {
public:
    void SetUp() override {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previous_ = previous ? previous : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            ::setenv("LOCPATH", VELLQUIN_TEST_LOCALES, 1);
            ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 in " VELLQUIN_TEST_LOCALES;
        }
        std::locale::global(std::locale("de_DE.UTF-8"));
    }
    void TearDown() override {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, previous_.c_str());
        ::unsetenv("LOCPATH");
    }

private:
    std::string previous_;
};

} // namespace vellquin::testing
