#include "files/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tessel {
namespace {

struct ErrorCase {
    int number;
    const char* words;
};

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};

// The errors the file layer reports on either system, in the same words on both: none of them
// may come out as the C runtime's "Unknown error".
TEST_P(ErrorText, ReadsTheSameOnEverySystem) {
    EXPECT_EQ(sys::errorText(GetParam().number), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    FileLayer, ErrorText,
    ::testing::Values(ErrorCase{ENOENT, "No such file or directory"}, ErrorCase{EEXIST, "File exists"},
                      ErrorCase{ENOSPC, "No space left on device"}, ErrorCase{EISDIR, "Is a directory"},
                      ErrorCase{ELOOP, "Too many levels of symbolic links"},
                      ErrorCase{EOPNOTSUPP, "Operation not supported"}, ErrorCase{ECANCELED, "Operation canceled"}),
    [](const ::testing::TestParamInfo<ErrorCase>& error) { return "errno" + std::to_string(error.param.number); });

} // namespace
} // namespace tessel
