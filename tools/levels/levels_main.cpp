// levels: the level tools' command line.
//   levels generate DIR [--seeds N] [--threads T]     lay out and calibrate the 120 levels into DIR
//   levels validate DIR [--seeds N]                    check every level; exit 1 on any problem
//   levels bot DIR [--policy P] [--seeds N] [--first-seed S] [--levels A-B] [--threads T]
//                  [--table FILE] [--timings FILE] [--check-bands]   play the levels and report
//   levels speed                                       the board model's speed in moves a second
//   levels --help                                      every command and option
#include "BoardMapLoader.h"
#include "GameData.h"
#include "GameLog.h"
#include "LevelBot.h"
#include "LevelGenerator.h"
#include "LevelValidator.h"
#include "LevelWriter.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A GameLog that drops every line. generate, bot and speed install one, kept in static storage, so
// the game code's log output does not mix with the result lines and the progress bar.
class SilentLog final : public GameLog {
public:
    void write(const std::string&) override {}
};

// The parsed command line. Each command reads only the fields it uses.
struct Options {
    std::string dir;
    // 0 means the option was not given, and each command then uses its own default: generate 100,
    // validate 8, bot 20.
    int seeds = 0;
    uint32_t firstSeed = 1;
    int from = 1;
    int to = LevelValidator::kLevels;
    int threads = 1;
    std::string table;
    std::string timings;
    // A comma-separated list that bot turns into policies, so a misspelt name fails only when bot
    // runs.
    std::string policies = "greedy";
    bool checkBands = false;
};

const char kHelp[] =
    "usage: levels COMMAND [DIR] [options]\n"
    "The level tools: DIR holds stage.xml and map/N.tmx (the game's are in\n"
    "content/levels).\n"
    "\n"
    "commands:\n"
    "  generate DIR   lay out and calibrate the 120 levels into DIR (levels already\n"
    "                 there are kept when their board is their own; a board that\n"
    "                 repeats an earlier one is replaced)\n"
    "  validate DIR   check every level of DIR; exit 1 on any problem\n"
    "  bot DIR        play the levels of DIR with the bot and report win rates and\n"
    "                 soft-locks\n"
    "  speed          the board model's speed in simulated moves a second\n"
    "\n"
    "options:\n"
    "  --seeds N          games per level (generate 100, validate 8, bot 20)\n"
    "  --first-seed S     bot: the first seed played (default 1)\n"
    "  --levels A-B       bot: only levels A to B (or one level A)\n"
    "  --threads T        generate, bot: threads to play on (default 1)\n"
    "  --policy P[,P]     bot: the players, among random, greedy and rollout\n"
    "                     (default greedy)\n"
    "  --check-bands      bot: count a greedy win rate outside its level's band as\n"
    "                     a problem\n"
    "  --table FILE       bot: write the results table (Markdown) to FILE, results\n"
    "                     only, and beside it a picture of the greedy win rate per\n"
    "                     level (green in its band, red out) over the bands, named\n"
    "                     as FILE with .png for its extension (bands.md: bands.png)\n"
    "  --timings FILE     bot: also write the run's timing line to FILE\n"
    "  -h, --help         print this help and exit\n"
    "\n"
    "exit status: 0 done, 1 problems found, 2 bad arguments or unreadable levels\n";

// One line on what is wrong with the command line.
bool bad(const std::string& problem) {
    // Returns false so that parse can report and fail in one statement, as in return bad(...).
    std::fprintf(stderr, "levels: %s (levels --help lists the options)\n", problem.c_str());
    return false;
}

// A whole number in [low, high], the whole text and nothing else.
bool wholeNumber(const std::string& text, long low, long high, long* out) {
    // Empty or over-long text is turned down before strtol sees it.
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The first-character digit test turns down the sign or leading space that strtol would
    // accept, as in "-3", "+5" or " 5". The end test turns down trailing text, as in "5x". Leading
    // zeros pass: "007" gives 7.
    if (errno != 0 || *end != '\0' || !std::isdigit(static_cast<unsigned char>(text[0])) || v < low || v > high) {
        return false;
    }
    *out = v;
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    // Starts at 2 because argv[1] is the command, which main has already checked.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Only these options take the next argument; --check-bands is a bare flag.
        const bool takesValue = a == "--seeds" || a == "--first-seed" || a == "--levels" || a == "--threads" ||
                                a == "--table" || a == "--policy" || a == "--timings";
        std::string v;
        if (takesValue) {
            // A missing value, an empty one, or one starting with "--" counts as forgotten. So
            // "--table --seeds 5" fails instead of writing a table named "--seeds". A single-dash
            // value such as "-x" is still taken.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || (argv[i + 1][0] == '-' && argv[i + 1][1] == '-')) {
                return bad(a + " needs a value");
            }
            v = argv[++i];
        }
        long n = 0;
        if (a == "--seeds") {
            if (!wholeNumber(v, 1, 1000000, &n)) return bad("--seeds needs a whole number from 1, not \"" + v + "\"");
            o.seeds = static_cast<int>(n);
        } else if (a == "--first-seed") {
            if (!wholeNumber(v, 0, 4294967295L, &n)) return bad("--first-seed needs a whole number, not \"" + v + "\"");
            o.firstSeed = static_cast<uint32_t>(n);
        } else if (a == "--levels") {
            // "7" gives level 7 alone, and "3-10" gives 3 to 10. With no dash, substr(0, npos) is
            // the whole text. "-5" and "3-" leave an empty side, which wholeNumber turns down.
            const size_t dash = v.find('-');
            long from = 0, to = 0;
            const bool ok =
                wholeNumber(v.substr(0, dash), 1, LevelValidator::kLevels, &from) &&
                (dash == std::string::npos ? (to = from, true)
                                           : wholeNumber(v.substr(dash + 1), 1, LevelValidator::kLevels, &to));
            if (!ok || from > to) {
                return bad("--levels needs A-B or A with 1 <= A <= B <= " + std::to_string(LevelValidator::kLevels) +
                           ", not \"" + v + "\"");
            }
            o.from = static_cast<int>(from);
            o.to = static_cast<int>(to);
        } else if (a == "--threads") {
            if (!wholeNumber(v, 1, 256, &n))
                return bad("--threads needs a whole number from 1 to 256, not \"" + v + "\"");
            o.threads = static_cast<int>(n);
        } else if (a == "--table") {
            o.table = v;
        } else if (a == "--timings") {
            o.timings = v;
        } else if (a == "--policy") {
            o.policies = v;
        } else if (a == "--check-bands") {
            o.checkBands = true;
        } else if (a[0] == '-') {
            return bad("unknown option " + a);
        } else if (o.dir.empty()) {
            o.dir = a;
        } else {
            return bad("one folder only (" + o.dir + " and " + a + " were given)");
        }
    }
    return true;
}

// The chart beside the bot's table: per level, its band as a grey column over 0 to 100 % and the
// greedy win rate as a bar, green inside the band and red outside; faint lines every 25 % and
// every tenth level. Written as an 8-bit RGB PNG.
struct LevelRate {
    int level;
    LevelGenerator::Band band;
    double rate;
};

// With 120 levels the image is 2*10 + 6*120 = 740 pixels wide and 2*10 + 200 = 220 high. The
// pixels are RGB, stored top row first, and start white.
bool writeChart(const std::string& path, const std::vector<LevelRate>& rates) {
    constexpr int kColumn = 6, kMargin = 10, kPlot = 200;
    const int width = 2 * kMargin + kColumn * static_cast<int>(rates.size());
    const int height = 2 * kMargin + kPlot;
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3), 255);
    // x is a pixel column from the image's left edge, and the ranges are half-open. Plot row y
    // maps to image row height-1-(kMargin+y), so row 0 is image row 209 of 220. Callers convert
    // per cent to rows with rows().
    auto fill = [&](int x0, int x1, int y0, int y1, unsigned char r, unsigned char g, unsigned char b) {
        // y counts up from the bottom of the plot, in per cent of its height.
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                unsigned char* p = &pixels[static_cast<size_t>(((height - 1 - (kMargin + y)) * width + x) * 3)];
                p[0] = r, p[1] = g, p[2] = b;
            }
        }
    };
    // Per cent to plot rows, rounded to nearest: 50 gives 100 rows and 37.3 gives 74.6+0.5, which
    // truncates to 75.
    auto rows = [&](double percent) { return static_cast<int>(percent * kPlot / 100.0 + 0.5); };
    for (size_t i = 0; i < rates.size(); ++i) {
        const LevelRate& l = rates[i];
        const int x = kMargin + kColumn * static_cast<int>(i);
        // The band is drawn first, across the full column, so the rate bar is painted over it.
        fill(x, x + kColumn, rows(l.band.low), rows(l.band.high), 215, 215, 215);
        const bool inside = l.rate >= l.band.low && l.rate <= l.band.high;
        // The bar is one pixel narrower on each side than the column, so the grey band stays
        // visible at its edges. It is at least one row tall, so a 0 % rate still shows.
        fill(x + 1, x + kColumn - 1, 0, std::max(1, rows(l.rate)), inside ? 60 : 210, inside ? 160 : 50,
             inside ? 80 : 50);
        // For every tenth level, the column's rightmost pixel column becomes a full-height grid
        // line.
        if (l.level % 10 == 0) fill(x + kColumn - 1, x + kColumn, 0, kPlot, 150, 150, 150);
    }
    // The 25, 50, 75 and 100 % lines fill the row just under rows(p), so 100 % is the plot's top
    // row, 199. They are drawn after the bars so they cross them.
    for (int p = 25; p <= 100; p += 25) fill(kMargin, width - kMargin, rows(p) - 1, rows(p), 170, 170, 170);
    // The black baseline is drawn last, over row 0 of every bar.
    fill(kMargin, width - kMargin, 0, 1, 0, 0, 0);

    // PNG: signature, IHDR, one IDAT of the zlib-compressed rows (filter 0), IEND.
    std::string raw;
    // Each PNG scanline starts with filter byte 0 (none) and then holds width*3 bytes. The rows go
    // top first, as the pixels are stored.
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&pixels[static_cast<size_t>(y * width * 3)]),
                   static_cast<size_t>(width * 3));
    }
    // compressBound is the largest size compress can need. compress sets packedSize to the size it
    // actually wrote, and the resize then trims the buffer to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);
    // PNG stores its integers big-endian.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // A PNG chunk is the data length, then the type and data, then a CRC-32 over the type and data
    // only.
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type, 4) + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
    };
    const std::string header =
        be32(static_cast<uint32_t>(width)) + be32(static_cast<uint32_t>(height)) + std::string{8, 2, 0, 0, 0};
    const std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
    return LevelWriter::writeFile(path, png);
}

// Progress over the levels of a run: on a terminal a bar on standard error under the result lines;
// otherwise the result lines (one or more a level) are the progress.
class Progress {
public:
    // The bar is drawn only when standard error is a terminal. Otherwise every drawing call does
    // nothing.
    Progress(int total) : total_(total), bar_(isatty(STDERR_FILENO) != 0) { draw(); }
    ~Progress() {
        // \r goes back to the line start and ESC[K erases to its end, which removes the bar on
        // exit.
        if (bar_) std::fputs("\r\033[K", stderr);
    }
    // A result line on standard output, above the bar. The lines are laid out within a terminal's
    // 80 columns; one that is not (a long problem's text) is carried on at its spaces.
    void line(const std::string& text) {
        // The bar is cleared before printing so the result line does not land on it. draw() puts
        // it back below.
        if (bar_) std::fputs("\r\033[K", stderr);
        std::string rest = text;
        // Each pass prints up to the last space at or before column 80 and carries the rest on,
        // indented four spaces. Example: a 100-character line with a space at 75 prints 75
        // characters, then "    " plus the other 24.
        while (rest.size() > kColumns) {
            const size_t space = rest.rfind(' ', kColumns);
            // This stops when the only break point lies inside the leading indent. Otherwise an
            // unbroken word longer than the line would be carried on for ever. Such a word is
            // printed whole instead.
            if (space == std::string::npos || space <= rest.find_first_not_of(' ')) break;
            std::printf("%s\n", rest.substr(0, space).c_str());
            rest = "    " + rest.substr(space + 1);
        }
        std::printf("%s\n", rest.c_str());
        std::fflush(stdout);
        draw();
    }
    void levelDone() {
        ++done_;
        draw();
    }

private:
    static constexpr size_t kColumns = 80;

    void draw() {
        if (!bar_) return;
        constexpr int kWidth = 40;
        // Example: 30 of 120 levels done gives 30*40/120 = 10 '#' marks. A total of 0 shows a full
        // bar.
        const int filled = total_ > 0 ? done_ * kWidth / total_ : kWidth;
        std::fprintf(stderr, "\r[%s%s] %d/%d levels", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), done_, total_);
        std::fflush(stderr);
    }

    int total_;
    int done_ = 0;
    bool bar_;
};

// Fills maps indexed by level, 1 to kLevels, and leaves index 0 default. It fails on the first map
// the loader rejects and prints the loader's message.
bool readLevels(const std::string& dir, GameData& data, std::vector<BoardMap>& maps) {
    std::ifstream in(dir + "/stage.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // This fails on a stage.xml that could not be opened or that the stage parser rejects.
    if (!in || !data.loadStageItemsFromText(text.str())) {
        std::fprintf(stderr, "cannot read %s/stage.xml: run \"levels generate %s\" first\n", dir.c_str(), dir.c_str());
        return false;
    }
    maps.assign(LevelValidator::kLevels + 1, BoardMap());
    for (int level = 1; level <= LevelValidator::kLevels; ++level) {
        std::string error;
        if (!BoardMapLoader::load(dir + "/map/" + std::to_string(level) + ".tmx", &maps[level], &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
    }
    return true;
}

int generate(const Options& o) {
    const int seeds = o.seeds > 0 ? o.seeds : 100;
    // Element 0 is the table entry that no level uses. It gets fixed placeholder values.
    std::vector<StageItem> stages(1);
    stages[0].stageID = 0;
    stages[0].move = 1;
    stages[0].oneStar = 100;
    stages[0].twoStar = 110;
    stages[0].threeStar = 120;
    stages[0].candy = "1,2,3,4,5";
    // A folder that already holds a level set keeps every level whose board is its own, and only
    // the levels that repeat an earlier board are laid out and calibrated again.
    static SilentLog silent;
    setGameLog(&silent);
    GameData existing;
    std::vector<BoardMap> existingMaps;
    // Levels are kept only when stage.xml exists and every level's stage and map read. Otherwise
    // every level is laid out anew. mkdir failing on a folder that already exists is harmless, and
    // writeFile needs both folders in place.
    const bool keep = std::ifstream(o.dir + "/stage.xml") && readLevels(o.dir, existing, existingMaps);
    mkdir(o.dir.c_str(), 0755);
    mkdir((o.dir + "/map").c_str(), 0755);
    std::map<std::string, int> boards;  // every board kept or made, by its map text, with its level
    // The kept boards are known before any level is made, so that no new board repeats one of them.
    std::vector<bool> kept(LevelValidator::kLevels + 1, false);
    // Boards are compared by their map text. emplace fails for a board already held, so the
    // earlier level keeps it and the later level is made again. A level without a stage item is
    // never kept.
    for (int level = 1; keep && level <= LevelValidator::kLevels; ++level) {
        kept[static_cast<size_t>(level)] =
            existing.getStageItem(level) &&
            boards.emplace(LevelWriter::map(existingMaps[static_cast<size_t>(level)]), level).second;
    }
    int failed = 0;
    // %% prints a literal percent sign.
    std::printf(
        "One line a level: \"moves\" is the move count calibration chose, \"aim\" the\n"
        "greedy win rate (%%) it aimed at on %d seeds, \"check\" the win rate on seeds\n"
        "1 to 200 (it must lie inside the band with 5 points to spare); FAILED when no\n"
        "layout variant landed in the band (the level then gets 30 moves).\n",
        seeds);
    Progress progress(LevelValidator::kLevels);
    for (int level = 1; level <= LevelValidator::kLevels; ++level) {
        if (kept[static_cast<size_t>(level)]) {
            stages.push_back(*existing.getStageItem(level));
            char head[32];
            std::snprintf(head, sizeof head, "level %3d: ", level);
            progress.line(head + std::string("kept"));
            progress.levelDone();
            continue;
        }
        LevelGenerator::Level best;
        std::string note;
        bool ok = false;
        // Up to 16 layout variants are tried, stopping at the first one accepted. Each variant
        // must differ from every board held so far, pass validation, calibrate, and pass the seeds
        // 1 to 200 check. note keeps the reason from the last variant tried.
        for (int variant = 0; variant < 16 && !ok; ++variant) {
            LevelGenerator::Level l = LevelGenerator::layout(level, variant);
            const auto same = boards.find(LevelWriter::map(l.map));
            if (same != boards.end()) {
                note = "same board as level " + std::to_string(same->second);
                continue;
            }
            if (!LevelValidator::validateLevel(
                     level,
                     [&] {
                         // The layout is checked before calibration has chosen moves and stars, so
                         // the same placeholder values as element 0 are put in.
                         StageItem s = l.stage;
                         s.move = 1, s.oneStar = 100, s.twoStar = 110, s.threeStar = 120;
                         return s;
                     }(),
                     l.map, 4)
                     .empty()) {
                note = "layout invalid";
                continue;
            }
            ok = LevelGenerator::calibrate(level, l, seeds, o.threads, &note);
            if (ok) {
                // A second look on the seeds of the bands table (1 to 200; calibration plays others)
                // keeps a calibration that was lucky out.
                const LevelGenerator::Band band = LevelGenerator::band(level);
                double rate = LevelBot::run(l.stage, l.map, LevelBot::POLICY_GREEDY, 1, 200, o.threads).winRate();
                note += ", check " + std::to_string(static_cast<int>(rate + 0.5)) + "%";
                // Levels 1 to 4 skip this check. Otherwise the rate must sit 5 points inside both
                // ends of the band, or only above the low end when the band reaches 100. Band
                // 40-60: 44 fails, 47 passes. Band 90-100: 98 passes.
                ok = level <= 4 || (rate >= band.low + 5 && rate <= band.high - 5) ||
                     (band.high == 100 && rate >= band.low + 5);
            }
            // best is set only for the accepted variant, which also ends the loop.
            if (ok) best = l;
        }
        char head[32];
        std::snprintf(head, sizeof head, "level %3d: ", level);
        progress.line(head + std::string(ok ? "" : "FAILED ") + note);
        progress.levelDone();
        // With no accepted variant, variant 0's layout is written anyway with 30 moves and
        // placeholder star values, and the failure sets the exit status.
        if (!ok) {
            ++failed;
            best = LevelGenerator::layout(level, 0);
            best.stage.move = 30, best.stage.oneStar = 100, best.stage.twoStar = 110, best.stage.threeStar = 120;
        }
        // Recording the board here stops later levels from repeating it.
        boards.emplace(LevelWriter::map(best.map), level);
        stages.push_back(best.stage);
        // Each map is written as soon as its level is settled. stage.xml is written only after the
        // last level.
        LevelWriter::writeFile(o.dir + "/map/" + std::to_string(level) + ".tmx", LevelWriter::map(best.map));
    }
    LevelWriter::writeFile(o.dir + "/stage.xml", LevelWriter::stageTable(stages));
    return failed ? 1 : 0;
}

int validate(const Options& o) {
    // A folder that is not there, or holds no levels, is an unreadable argument, not a problem found.
    struct stat info {};
    if (::stat(o.dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "levels: %s is not a folder: nothing to validate\n", o.dir.c_str());
        return 2;
    }
    if (!std::ifstream(o.dir + "/stage.xml")) {
        std::fprintf(stderr, "levels: %s has no stage table (stage.xml): nothing to validate\n", o.dir.c_str());
        return 2;
    }
    auto problems = LevelValidator::validateFolder(o.dir, o.seeds > 0 ? o.seeds : 8);
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    std::printf("validated %d levels: %zu problems\n", LevelValidator::kLevels, problems.size());
    return problems.empty() ? 0 : 1;
}

// Exit 2 for unreadable levels, an unknown policy, or a file that cannot be written. Exit 1 when
// any level counts a problem.
int bot(const Options& o) {
    static SilentLog silent;
    setGameLog(&silent);
    GameData data;
    std::vector<BoardMap> maps;
    if (!readLevels(o.dir, data, maps)) return 2;
    std::vector<LevelBot::Policy> policies;
    std::stringstream list(o.policies);
    // "greedy,rollout" gives two players. Each one is played in turn on every level.
    for (std::string name; std::getline(list, name, ',');) {
        LevelBot::Policy p;
        if (!LevelBot::policyFromName(name, &p)) {
            std::fprintf(stderr, "unknown policy %s (random, greedy, rollout)\n", name.c_str());
            return 2;
        }
        policies.push_back(p);
    }
    const int seeds = o.seeds > 0 ? o.seeds : 20;
    std::ostringstream table;
    // The Markdown columns are: five fixed ones, one win-rate column per policy, and four filled
    // from the shown report. The separator row below matches that count.
    table << "| level | band % | moves | stars % | targets |";
    for (auto p : policies) table << " " << LevelBot::policyName(p) << " win % |";
    table
        << " % at 0 moves (min/p10/p50/p90/max) | max shuffles | longest cascade | soft-locks |\n|---|---|---|---|---|";
    for (size_t i = 0; i < policies.size(); ++i) table << "---|";
    table << "---|---|---|---|\n";
    int problems = 0;
    long moves = 0;
    // A row a level and player under these columns, within 80 columns; "percent" is the result in
    // percent of the targets when the moves ran out.
    std::printf("%5s %-7s %6s  %-23s %8s\n", "", "", "win", "percent at 0 moves", "shuffles");
    std::printf("%5s %-7s %6s  %-23s %8s %8s %11s\n", "level", "policy", "%", "min/p10/p50/p90/max", "max", "cascade",
                "soft-locks");
    auto start = std::chrono::steady_clock::now();
    Progress progress(o.to - o.from + 1);
    std::vector<LevelRate> chart;
    for (int level = o.from; level <= o.to; ++level) {
        const StageItem* stage = data.getStageItem(level);
        // A level missing from the stage table stops the run with exit 2, before any summary or
        // file is written.
        if (!stage) return 2;
        const LevelGenerator::Band band = LevelGenerator::band(level);
        std::string targets;
        // The eight target slots are named by index: colours 1 to 6, egg, cookie. target[0]=500
        // and target[6]=3 give "c1×500 egg×3". Zero slots are left out.
        for (int i = 0; i < 8; ++i) {
            if (!stage->target[i]) continue;
            const char* names[] = {"c1", "c2", "c3", "c4", "c5", "c6", "egg", "cookie"};
            targets += (targets.empty() ? "" : " ") + std::string(names[i]) + "×" + std::to_string(stage->target[i]);
        }
        table << "| " << level << " | " << band.low << "-" << band.high << " | " << stage->move << " | "
              << stage->oneStar << "/" << stage->twoStar << "/" << stage->threeStar << " | " << targets << " |";
        // shown supplies the table's last columns. It is greedy's report when greedy is in the
        // list, or the only policy's report when just one is given.
        LevelBot::Report shown;
        double greedyRate = -1.0;
        int softLocks = 0;
        std::string firstLock;
        for (auto p : policies) {
            LevelBot::Report r = LevelBot::run(*stage, maps[level], p, o.firstSeed, seeds, o.threads);
            // This total across all policies and levels feeds the timing line's moves per second.
            moves += r.totalMoves;
            char rate[16];
            std::snprintf(rate, sizeof rate, "%.1f", r.winRate());
            table << " " << rate << " |";
            char percents[64];
            std::snprintf(percents, sizeof percents, "%d/%d/%d/%d/%d", r.percentile[0], r.percentile[1],
                          r.percentile[2], r.percentile[3], r.percentile[4]);
            char line[160];
            std::snprintf(line, sizeof line, "%5d %-7s %6.1f  %-23s %8d %8d %11d", level, LevelBot::policyName(p),
                          r.winRate(), percents, r.maxShuffles, r.longestCascade, r.softLocks);
            progress.line(line);
            if (r.softLocks) progress.line("      the first: " + r.firstSoftLock);
            if (r.softLocks && firstLock.empty()) firstLock = r.firstSoftLock;
            // Soft-locks are summed over all players, but a level adds only one problem for them,
            // whatever the count.
            softLocks += r.softLocks;
            if (p == LevelBot::POLICY_GREEDY) greedyRate = r.winRate();
            if (p == LevelBot::POLICY_GREEDY || policies.size() == 1) {
                if (p == LevelBot::POLICY_GREEDY || shown.games == 0) shown = r;
                // The band is checked only for greedy with --check-bands. A level can thus add two
                // problems: one for the band and one for soft-locks.
                if (o.checkBands && p == LevelBot::POLICY_GREEDY &&
                    (r.winRate() < band.low || r.winRate() > band.high)) {
                    char line[128];
                    std::snprintf(line, sizeof line, "level %d: greedy win rate %.1f%% outside its band %d-%d%%", level,
                                  r.winRate(), band.low, band.high);
                    progress.line(line);
                    ++problems;
                }
            }
        }
        // With several players and none of them greedy, shown is never set. The first player is
        // then run on one seed from firstSeed just to fill those columns.
        if (shown.games == 0) shown = LevelBot::run(*stage, maps[level], policies[0], o.firstSeed, 1);
        // The chart shows greedy's rate when greedy was played, and otherwise the shown report's
        // rate.
        chart.push_back({level, band, greedyRate >= 0 ? greedyRate : shown.winRate()});
        table << " " << shown.percentile[0] << "/" << shown.percentile[1] << "/" << shown.percentile[2] << "/"
              << shown.percentile[3] << "/" << shown.percentile[4] << " | " << shown.maxShuffles << " | "
              << shown.longestCascade << " | " << softLocks << " |\n";
        if (softLocks) {
            progress.line("level " + std::to_string(level) + ": " + std::to_string(softLocks) +
                          " soft-locks, first: " + firstLock);
            ++problems;
        }
        progress.levelDone();
    }
    // The clock covers only the levels' play. The floor of 1e-9 seconds keeps the division from
    // being by zero.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char timing[160];
    std::snprintf(timing, sizeof timing, "%ld simulated moves in %.1f s on %d threads (%.0f moves a second)", moves,
                  seconds, o.threads, moves / std::max(seconds, 1e-9));
    std::printf("%s\n", timing);
    if (!o.timings.empty() && !LevelWriter::writeFile(o.timings, std::string(timing) + "\n")) {
        std::fprintf(stderr, "levels: cannot write %s\n", o.timings.c_str());
        return 2;
    }
    if (!o.table.empty()) {
        // The part after the last '.' is replaced by png only when that dot lies inside the file
        // name and is not its first character. "out/bands.md" gives "out/bands.png", ".md" gives
        // ".md.png", and "a.b/c" gives "a.b/c.png".
        const size_t dot = o.table.find_last_of('.');
        const std::string picture =
            (dot != std::string::npos && dot > o.table.find_last_of('/') + 1 ? o.table.substr(0, dot) : o.table) +
            ".png";
        // The picture is linked by its bare name, so the Markdown finds it when it sits beside the
        // table.
        const std::string pictureName = picture.substr(picture.find_last_of('/') + 1);
        std::ostringstream doc;
        doc << "# Level bands and bot results\n\n"
            << "Written by `levels bot " << o.dir << " --policy " << o.policies << " --seeds " << seeds
            << " --table ...` (tools/levels). Each level is played on seeds " << o.firstSeed << " to "
            << o.firstSeed + static_cast<uint32_t>(seeds) - 1
            << " through the game's own board model. The band is the win rate the greedy player must reach;"
               " calibration (`levels generate`) chose the moves and star thresholds for it. Stars % are the"
               " one-, two- and three-star thresholds in percent of the targets. The longest cascade is the"
               " highest combo number a run reached (the pop sounds that tell it stop at 12). A soft-lock is a"
               " board that never rests or shuffles for ever, a playable cell left empty at rest, a target that"
               " can no longer be met, or a tutorial hand move that is not a valid swap.\n\n"
            << "![The greedy win rate of each level (green inside its band, red outside) over the bands (grey)]("
            << pictureName << ")\n\n"
            << table.str();
        // Results only: the run's timing goes to standard output (and --timings), so that running
        // the bot again leaves a committed table as it was when the results are the same.
        if (!LevelWriter::writeFile(o.table, doc.str())) {
            std::fprintf(stderr, "levels: cannot write %s\n", o.table.c_str());
            return 2;
        }
        if (!writeChart(picture, chart)) {
            std::fprintf(stderr, "levels: cannot write %s\n", picture.c_str());
            return 2;
        }
    }
    // Passed is the number of levels in the range minus the problems counted.
    std::printf("%d passed, %d failed\n", o.to - o.from + 1 - problems, problems);
    return problems ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --help or -h anywhere on the line prints the help and exits 0, before the command is
    // checked.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    std::string command = argc > 1 ? argv[1] : "";
    // The command is checked before the options, so a wrong command is the first error reported.
    if (command != "generate" && command != "validate" && command != "bot" && command != "speed") {
        bad(command.empty() ? "no command given" : "unknown command " + command);
        return 2;
    }
    Options o;
    if (!parse(argc, argv, o)) return 2;
    // speed needs no folder. It times 50 greedy games, one seed each, on one thread, over a fixed
    // 8 x 8 board built from text and a fixed stage. A folder given on the line is parsed but not
    // used.
    if (command == "speed") {
        static SilentLog silent;
        setGameLog(&silent);
        BoardMap map;
        std::string text;
        for (int r = 0; r < 8; ++r)
            text += r == 0 ? "S S S S S S S S\n" : r == 7 ? "E E E E E E E E\n" : "* * * * * * * *\n";
        BoardMap::fromText(text, &map);
        StageItem stage;
        stage.stageID = 50;
        stage.move = 40;
        stage.oneStar = 100;
        stage.twoStar = 150;
        stage.threeStar = 200;
        stage.candy = "1,2,3,4,5";
        stage.target[0] = 500;
        auto start = std::chrono::steady_clock::now();
        long moves = 0;
        for (uint32_t seed = 1; seed <= 50; ++seed)
            moves += LevelBot::play(stage, map, LevelBot::POLICY_GREEDY, seed).movesUsed;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%ld moves in %.2f s on one thread: %.0f simulated moves a second\n", moves, seconds,
                    moves / seconds);
        return 0;
    }
    // Only generate, validate and bot read or write a folder.
    if (o.dir.empty()) {
        bad(command + " needs a folder");
        return 2;
    }
    if (command == "generate") return generate(o);
    if (command == "validate") return validate(o);
    return bot(o);
}
