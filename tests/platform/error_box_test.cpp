/*
 * Checks show_error_box: with a show hook installed it hands the hook the title "ko" and the text,
 * and with no hook it writes "ko: ", the text and a newline to standard error.
 */
#include "platform/error_box.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ko::platform {
namespace {

TEST(ErrorBox, GoesToTheInstalledBox) {
    std::string seen;
    ErrorBoxHook hook;
    hook.show = [&](std::string_view title, std::string_view text) {
        seen = std::string(title) + "|" + std::string(text);
    };
    show_error_box(hook, "Out of memory");
    EXPECT_EQ(seen, "ko|Out of memory");
}

TEST(ErrorBox, FallsBackToStandardError) {
    ErrorBoxHook none;
    testing::internal::CaptureStderr();
    show_error_box(none, "Unable to display help file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ko: Unable to display help file\n");
}

} // namespace
} // namespace ko::platform
