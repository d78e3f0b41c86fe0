#pragma once
// Command lines are built as one text, as the design builds them, and split
// into arguments with the Windows rules before a program is started:
//   - blanks and tabs outside double quotes separate arguments;
//   - a double quote starts or ends a quoted part and is dropped;
//   - 2n backslashes before a double quote give n backslashes (the quote then
//     acts as above); 2n+1 give n backslashes and a literal double quote;
//   - backslashes not followed by a double quote are literal.
// QuoteArgument is the matching quoting: SplitCommandLine(QuoteArgument(s))
// gives back {s} for every byte string s without a zero byte. Every piece of
// outside text put into a command line goes through it.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Encloses text in double quotes; n backslashes before a double quote become
// 2n backslashes, a backslash and the quote; n backslashes at the end become 2n.
std::string QuoteArgument(std::string_view text);

// Replaces every occurrence of `from` by `to`, scanning from the start;
// inserted text is not searched again. Exact, case-sensitive.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Lower-cases ASCII letters only (bytes above 127 are kept).
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EndsWith(std::string_view text, std::string_view ending);

// The leading decimal integer of a text: leading blanks and a sign allowed,
// no digits give 0 (as atoi, without overflow trouble: the value saturates).
long long ParseLeadingInteger(std::string_view text);

}  // namespace quillory
