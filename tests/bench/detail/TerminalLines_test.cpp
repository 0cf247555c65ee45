/*
 * Checks that bench::wrapped breaks a long line into lines that fit the terminal, and that it
 * breaks where a clause ends. The first test runs a table of texts, each with an indent and the
 * exact lines it should become. The second test runs one long sentence with figures of growing
 * width and checks only that every line fits. Every check compares words as well, so the wrapping
 * may move text between lines but never drop, add or reorder a word.
 */
#include "detail/TerminalLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// std::getline drops each '\n', and a final '\n' gives no empty last entry, so expected vectors
// hold only visible lines; a text with no newline still gives its one line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The words of a text, whatever its lines.
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string all;
    // Splitting at any whitespace and joining with single spaces erases line breaks and indents,
    // so two texts compare equal exactly when they hold the same words in the same order.
    for (std::string word; in >> word;) all += (all.empty() ? "" : " ") + word;
    return all;
}

TEST(TerminalLines, LinesFitTheTerminalBrokenWhereAClauseEnds) {
    // 16 + 70 + 7 = 93 characters, wider than a terminal line, so the last case expects it kept
    // whole on a line of its own instead of being split.
    const std::string path = "/a/build/folder/" + std::string(70, 'x') + "/bundle";
    struct Case {
        const char* what;
        std::string text;
        // Spaces put before each continuation line; the first line keeps only its own leading
        // spaces, as the cases with indent 4 and a two-space start show.
        size_t indent;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a line that fits is left as it is, its padded columns too",
         "round 1      429  0.970    1.733",
         2,
         {"round 1      429  0.970    1.733"}},
        {"after a comma, the figure kept with its unit",
         "cold start to the first drawn frame of the title screen: 2226.3 ms, CPU 2508.3 ms, 36936 page faults "
         "(peak RSS 219.5 MiB)",
         2,
         {"cold start to the first drawn frame of the title screen: 2226.3 ms,",
          "  CPU 2508.3 ms, 36936 page faults (peak RSS 219.5 MiB)"}},
        {"never at a comma inside parentheses; the leading spaces kept",
         "  of which: GL surface 802.7 ms (CPU 1049.6, 15879 faults), launch and title screen read 1205.9 ms "
         "(CPU 1191.5, 17849 faults), first frame 217.6 ms (CPU 267.2, 3208 faults)",
         4,
         {"  of which: GL surface 802.7 ms (CPU 1049.6, 15879 faults),",
          "    launch and title screen read 1205.9 ms (CPU 1191.5, 17849 faults),",
          "    first frame 217.6 ms (CPU 267.2, 3208 faults)"}},
        {"before an opening parenthesis",
         "  engine CPU a moving batched sprite 1483.6 ns (hand loop 251.3 ns) (target 30 ns: NOT met); done",
         4,
         {"  engine CPU a moving batched sprite 1483.6 ns (hand loop 251.3 ns)", "    (target 30 ns: NOT met); done"}},
        {"at a clause's end rather than before a parenthesis",
         "pixels mid-cascade: the frame that filled the texture (f) differs in 0, the copy (c) in 0 of 614400",
         2,
         {"pixels mid-cascade: the frame that filled the texture (f) differs in 0,", "  the copy (c) in 0 of 614400"}},
        {"never inside a name in double quotes",
         "  N=10000: best floor \"floor: 1 draw, re-specify\"; all moving / best floor = 1.053 (1.053 within rounds, "
         "middle spreads 0% and 0%)",
         4,
         {"  N=10000: best floor \"floor: 1 draw, re-specify\";", "    all moving / best floor = 1.053",
          "    (1.053 within rounds, middle spreads 0% and 0%)"}},
        {"not at a comma inside double quotes, the only one of the line",
         "  N=1000: best floor \"floor: 1 draw, re-specify\" for all moving sprites at every size of the run",
         4,
         {"  N=1000: best floor \"floor: 1 draw, re-specify\" for all moving sprites at every", "    size of the run"}},
        {"a clause wider than a line at its spaces",
         "note: " + std::string("word ") + std::string(20, 'a') + " " + std::string(20, 'b') + " " +
             std::string(20, 'c') + " " + std::string(20, 'd'),
         2,
         {"note: word " + std::string(20, 'a') + " " + std::string(20, 'b') + " " + std::string(20, 'c'),
          "  " + std::string(20, 'd')}},
        {"a path wider than a line whole, on a line of its own",
         "bundle: " + path + ", read",
         2,
         {"bundle:", "  " + path + ",", "  read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is checked three ways: exact lines, unchanged words, and a trailing newline.
        const std::string out = bench::wrapped(c.text, c.indent);
        EXPECT_EQ(lines(out), c.expected) << out;
        EXPECT_EQ(words(out), words(c.text));
        // out.back() needs a non-empty result; even a line that fits must come back ending in
        // '\n'.
        EXPECT_EQ(out.back(), '\n');
    }
}

// Unlike the table above, this test fixes no break points. It only bounds the width, so it holds
// however the wrapping picks its breaks.
TEST(TerminalLines, FiguresOfAnySizeStayWithin80Columns) {
    // The same sentence with figures from a quiet machine's to a loaded sanitizer build's and past.
    for (const double figure : {0.5, 123.456, 98765.4321, 1.0e12}) {
        // snprintf truncates rather than overruns; the widest figure, 1.0e12 through "%.2f", is
        // "1000000000000.00", 16 characters.
        char text[512];
        std::snprintf(text, sizeof text,
                      "window frames: GLX, LP_NUM_THREADS=2: %.1f fps, frame median %.2f ms, p95 %.2f ms, worst %.2f "
                      "ms, %.0f of %.0f over 16.7 ms; GPU median %.2f ms; present median %.2f ms, worst %.2f ms "
                      "(target 60 fps, no frame over 16.7 ms: NOT met); 2 rounds",
                      figure, figure, figure, figure, figure, figure, figure, figure, figure);
        SCOPED_TRACE(text);
        const std::string out = bench::wrapped(text, 2);
        // size() counts bytes; the text is ASCII, so bytes equal columns, and the indent of
        // continuation lines counts toward the limit.
        for (const std::string& line : lines(out)) EXPECT_LE(line.size(), bench::kTerminalColumns) << line;
        EXPECT_EQ(words(out), words(text));
    }
}

}  // namespace
