// levels: the level tools' command line.
//   levels generate DIR [--seeds N] [--threads T]     lay out and calibrate the 120 levels into DIR
//   levels validate DIR [--seeds N]                    check every level; exit 1 on any problem
//   levels bot DIR [--policy P] [--seeds N] [--first-seed S] [--levels A-B] [--threads T]
//                  [--table FILE] [--check-bands]     play the levels and report
//   levels speed                                       the board model's speed in moves a second
#include "BoardMapLoader.h"
#include "GameData.h"
#include "GameLog.h"
#include "LevelBot.h"
#include "LevelGenerator.h"
#include "LevelValidator.h"
#include "LevelWriter.h"

#include <sys/stat.h>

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

class SilentLog final : public GameLog {
public:
    void write(const std::string&) override {}
};

struct Options {
    std::string dir;
    int seeds = 0;
    uint32_t firstSeed = 1;
    int from = 1;
    int to = LevelValidator::kLevels;
    int threads = 1;
    std::string table;
    std::string policies = "greedy";
    bool checkBands = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seeds") {
            o.seeds = std::atoi(value().c_str());
        } else if (a == "--first-seed") {
            o.firstSeed = static_cast<uint32_t>(std::atol(value().c_str()));
        } else if (a == "--levels") {
            std::string v = value();
            size_t dash = v.find('-');
            o.from = std::atoi(v.c_str());
            o.to = dash == std::string::npos ? o.from : std::atoi(v.c_str() + dash + 1);
        } else if (a == "--threads") {
            o.threads = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--table") {
            o.table = value();
        } else if (a == "--policy") {
            o.policies = value();
        } else if (a == "--check-bands") {
            o.checkBands = true;
        } else if (o.dir.empty() && a[0] != '-') {
            o.dir = a;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

bool readLevels(const std::string& dir, GameData& data, std::vector<BoardMap>& maps) {
    std::ifstream in(dir + "/stage.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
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
    std::vector<StageItem> stages(1);
    stages[0].stageID = 0;
    stages[0].move = 1;
    stages[0].oneStar = 100;
    stages[0].twoStar = 110;
    stages[0].threeStar = 120;
    stages[0].candy = "1,2,3,4,5";
    mkdir(o.dir.c_str(), 0755);
    mkdir((o.dir + "/map").c_str(), 0755);
    int failed = 0;
    for (int level = 1; level <= LevelValidator::kLevels; ++level) {
        LevelGenerator::Level best;
        std::string note;
        bool ok = false;
        for (int variant = 0; variant < 8 && !ok; ++variant) {
            LevelGenerator::Level l = LevelGenerator::layout(level, variant);
            if (!LevelValidator::validateLevel(
                     level,
                     [&] {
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
                ok = level <= 4 || (rate >= band.low + 5 && rate <= band.high - 5) ||
                     (band.high == 100 && rate >= band.low + 5);
            }
            if (ok) best = l;
        }
        std::printf("level %3d: %s%s\n", level, ok ? "" : "FAILED ", note.c_str());
        std::fflush(stdout);
        if (!ok) {
            ++failed;
            best = LevelGenerator::layout(level, 0);
            best.stage.move = 30, best.stage.oneStar = 100, best.stage.twoStar = 110, best.stage.threeStar = 120;
        }
        stages.push_back(best.stage);
        LevelWriter::writeFile(o.dir + "/map/" + std::to_string(level) + ".tmx", LevelWriter::map(best.map));
    }
    LevelWriter::writeFile(o.dir + "/stage.xml", LevelWriter::stageTable(stages));
    return failed ? 1 : 0;
}

int validate(const Options& o) {
    auto problems = LevelValidator::validateFolder(o.dir, o.seeds > 0 ? o.seeds : 8);
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    std::printf("validated %d levels: %zu problems\n", LevelValidator::kLevels, problems.size());
    return problems.empty() ? 0 : 1;
}

int bot(const Options& o) {
    static SilentLog silent;
    setGameLog(&silent);
    GameData data;
    std::vector<BoardMap> maps;
    if (!readLevels(o.dir, data, maps)) return 2;
    std::vector<LevelBot::Policy> policies;
    std::stringstream list(o.policies);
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
    table << "| level | band % | moves | stars % | targets |";
    for (auto p : policies) table << " " << LevelBot::policyName(p) << " win % |";
    table
        << " % at 0 moves (min/p10/p50/p90/max) | max shuffles | longest cascade | soft-locks |\n|---|---|---|---|---|";
    for (size_t i = 0; i < policies.size(); ++i) table << "---|";
    table << "---|---|---|---|\n";
    int problems = 0;
    long moves = 0;
    auto start = std::chrono::steady_clock::now();
    for (int level = o.from; level <= o.to; ++level) {
        const StageItem* stage = data.getStageItem(level);
        if (!stage) return 2;
        const LevelGenerator::Band band = LevelGenerator::band(level);
        std::string targets;
        for (int i = 0; i < 8; ++i) {
            if (!stage->target[i]) continue;
            const char* names[] = {"c1", "c2", "c3", "c4", "c5", "c6", "egg", "cookie"};
            targets += (targets.empty() ? "" : " ") + std::string(names[i]) + "×" + std::to_string(stage->target[i]);
        }
        table << "| " << level << " | " << band.low << "-" << band.high << " | " << stage->move << " | "
              << stage->oneStar << "/" << stage->twoStar << "/" << stage->threeStar << " | " << targets << " |";
        LevelBot::Report shown;
        int softLocks = 0;
        std::string firstLock;
        for (auto p : policies) {
            LevelBot::Report r = LevelBot::run(*stage, maps[level], p, o.firstSeed, seeds, o.threads);
            moves += r.totalMoves;
            char rate[16];
            std::snprintf(rate, sizeof rate, "%.1f", r.winRate());
            table << " " << rate << " |";
            std::printf(
                "level %3d %-7s win %5.1f%%  percent %d/%d/%d/%d/%d  shuffles max %d  cascade %d  soft-locks %d %s\n",
                level, LevelBot::policyName(p), r.winRate(), r.percentile[0], r.percentile[1], r.percentile[2],
                r.percentile[3], r.percentile[4], r.maxShuffles, r.longestCascade, r.softLocks,
                r.firstSoftLock.c_str());
            if (r.softLocks && firstLock.empty()) firstLock = r.firstSoftLock;
            softLocks += r.softLocks;
            if (p == LevelBot::POLICY_GREEDY || policies.size() == 1) {
                if (p == LevelBot::POLICY_GREEDY || shown.games == 0) shown = r;
                if (o.checkBands && p == LevelBot::POLICY_GREEDY &&
                    (r.winRate() < band.low || r.winRate() > band.high)) {
                    std::printf("level %d: greedy win rate %.1f%% outside its band %d-%d%%\n", level, r.winRate(),
                                band.low, band.high);
                    ++problems;
                }
            }
        }
        if (shown.games == 0) shown = LevelBot::run(*stage, maps[level], policies[0], o.firstSeed, 1);
        table << " " << shown.percentile[0] << "/" << shown.percentile[1] << "/" << shown.percentile[2] << "/"
              << shown.percentile[3] << "/" << shown.percentile[4] << " | " << shown.maxShuffles << " | "
              << shown.longestCascade << " | " << softLocks << " |\n";
        if (softLocks) {
            std::printf("level %d: %d soft-locks, first: %s\n", level, softLocks, firstLock.c_str());
            ++problems;
        }
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld simulated moves in %.1f s on %d threads (%.0f moves a second)\n", moves, seconds, o.threads,
                moves / std::max(seconds, 1e-9));
    if (!o.table.empty()) {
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
            << table.str() << "\n"
            << moves << " moves played in " << static_cast<int>(seconds + 0.5) << " s on " << o.threads
            << " threads of a shared machine (the rollout policy's trial moves not counted); `levels speed`"
               " measures the model on one thread.\n";
        LevelWriter::writeFile(o.table, doc.str());
    }
    std::printf("%d passed, %d failed\n", o.to - o.from + 1 - problems, problems);
    return problems ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    Options o;
    if (!parse(argc, argv, o)) return 2;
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
    if (o.dir.empty()) command.clear();
    if (command == "generate") return generate(o);
    if (command == "validate") return validate(o);
    if (command == "bot") return bot(o);
    std::fprintf(stderr, "usage: levels generate|validate|bot DIR [options] | levels speed\n");
    return 2;
}
