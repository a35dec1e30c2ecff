#pragma once
// Names for the cases of parameterized tests, so that test lists show words instead of the
// bytes of a case: letters and digits stay, every other byte is spelt as a word.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, ParseNumberTest, ::testing::Values(...),
//                            [](const auto& info) { return CaseName(info.param.text); });

#include <string>
#include <string_view>

// "-$1F" gives "Minus_Dollar_1F", "a\rb" gives "a_Cr_b", "" gives "Empty".
std::string CaseName(std::string_view text);
