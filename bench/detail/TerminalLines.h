// A benchmark's lines within a terminal's 80 columns, whatever the size of its figures: a line that
// would pass the edge is carried on over lines of its own, broken where its words say a clause
// ends (after a comma or a semicolon, before a parenthesis) rather than in the middle of a figure
// and its unit. A loaded machine makes figures wider than a quiet one does, so a layout that fits
// with one machine's figures is not enough.
//
//     bench::printWrapped(out, 2, "level map, first build: %.2f ms (CPU %.2f ms, %ld faults); ...", ...);
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace bench {

// The columns of a terminal.
constexpr std::size_t kTerminalColumns = 80;

// `text` (one line, without its newline) in lines within kTerminalColumns: the first as the text
// begins, its leading spaces kept, the ones it is carried on over after `indent` spaces. A line
// ends at the last space outside parentheses and double quotes that follows a comma or a
// semicolon, else before the last opening parenthesis, else at the last space that fits; a word
// wider than a line (a path) stays whole. The spaces inside a line are kept as they are, so that
// figures padded into columns stay in them.
std::string wrapped(const std::string& text, std::size_t indent);

// The text that `format` makes (printf's format), for a line put together in parts.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the text that `format` makes (printf's format, without the newline) as wrapped() lays it
// out, each line ended by a newline.
void printWrapped(std::FILE* out, std::size_t indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace bench
