// The player's stored values as the game reads them from its values file, run through the game's
// rules: the heart refill, a level's set-up and first moves, coins spent and earned, the daily
// check-in, the offer wall's points and a store order. Whatever the file held, every value the
// rules leave must be inside its range and must read back the same from a fresh store over the
// same file (the next start of the game).
//
// The input is not the file's text (defaults_fuzz feeds the file's parser): it chooses the
// entries of a well-formed file, keys of the game's own with any 64-bit number or a boolean, then
// the clock and the rules to run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BoardMap.h"
#include "BoardModel.h"
#include "CCUserDefault.h"
#include "EngineUserDefaults.h"
#include "FreeCoinsRewards.h"
#include "FuzzSupport.h"
#include "GameAnalyticsRecorder.h"
#include "GameData.h"
#include "GameLog.h"
#include "HostClock.h"
#include "HostDefaultsStore.h"
#include "HostRandom.h"
#include "PurchaseLedger.h"
#include "VirtualAnimator.h"

namespace {

const char* const kIntegerKeys[] = {"life",  "lst",    "coins",  "level",          "ml",
                                    "gl",    "checkin", "score1", "purchase_pending", "purchase_order_a",
                                    "score120", "score121"};
const char* const kBoolKeys[] = {"music", "sound", "rated", "shared", "prop_intro_1003", "purchase_order_b"};
const char* const kOrderIds[] = {"a", "b", "dev_1700000000_42"};
const std::vector<int> kPackCredits = {50, 110, 250, 600};

const char* kBoard =
    "S* S* S* S* S* S* S* S*\n"
    "* * * * * * * *\n"
    "* * K* * * X * *\n"
    "* *i * * B * * *\n"
    "* * * * * * *i *\n"
    "* X * . * * * *\n"
    "* * * * * K* * *\n"
    "* * * * * * * *\n";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "stored_values_fuzz: %s\n", what.c_str());
    std::abort();
}

// Counts the repairs the game's state logs, so the second reading can show it needed none.
class RepairCount final : public GameLog {
public:
    void write(const std::string& message) override {
        if (message.rfind("stored value", 0) == 0) ++repairs;
    }
    int repairs = 0;
};

// A stage table of every level, one move each, a target of five candies of colour 1 on the odd
// levels, so that levels are won and lost.
std::string stageTable() {
    std::string xml = "<stages>";
    for (int id = 0; id <= GameData::kMaxStoredLevel; ++id) {
        xml += "<stage><stageID>" + std::to_string(id) + "</stageID><move>1</move><oneStar>10</oneStar>" +
               "<twoStar>50</twoStar><threeStar>100</threeStar><target>" + (id % 2 ? "5" : "0") +
               ",0,0,0,0,0,0,0</target><candy>1,2,3,4,5</candy></stage>";
    }
    return xml + "</stages>";
}

// Every value the game reads, as its getters read them.
struct Reading {
    std::vector<int64_t> numbers;
    std::vector<bool> flags;
    bool operator==(const Reading& other) const { return numbers == other.numbers && flags == other.flags; }
};

Reading read(GameData& game, PurchaseLedger& ledger) {
    Reading r;
    r.numbers = {game.getLife(),         game.getLifeStartTime(), game.getCoins(),     game.getLevel(),
                 game.getMaxLevel(),     game.getGuideLevel(),    game.getScore(1),    game.getScore(120),
                 game.getScore(121),     ledger.pendingCount(),
                 game.getStoredInteger("checkin", 0, 0, GameData::kMaxDateCode)};
    r.flags = {game.isMusicOn(), game.isSoundOn(), game.isPropIntroShown(1003), ledger.isPending("a"),
               ledger.isPending("b")};
    return r;
}

void checkRanges(const Reading& r) {
    const int64_t lowest[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    const int64_t highest[] = {GameData::kMaxLife,        GameData::kLatestTime, GameData::kMaxCoins,
                               GameData::kMaxStoredLevel, GameData::kMaxStoredLevel,
                               GameData::kMaxGuideLevel, GameData::kMaxScore,  GameData::kMaxScore,
                               GameData::kMaxScore,       PurchaseLedger::kMaxPendingCount,
                               GameData::kMaxDateCode};
    for (size_t i = 0; i < r.numbers.size(); ++i) {
        if (r.numbers[i] < lowest[i] || r.numbers[i] > highest[i]) {
            fail("value " + std::to_string(i) + " reads " + std::to_string(r.numbers[i]) + ", outside its range");
        }
    }
}

// One level of the table set up for the selected level, its opening run, then one swipe chosen
// by the input; the board judges the level when its one move is spent.
void playLevel(GameData& game, FuzzedDataProvider& in, engine::host::VirtualClock& clock) {
    static BoardMap map;
    static const bool mapRead = BoardMap::fromText(kBoard, &map);
    if (!mapRead) fail("the board map does not read");
    VirtualAnimator animator(&clock);
    GameAnalyticsRecorder analytics;
    engine::host::SeededRandom random(in.ConsumeIntegral<uint32_t>());
    BoardServices services;
    services.animator = &animator;
    services.gameData = &game;
    services.analytics = &analytics;
    services.random = &random;
    BoardModel board(services);
    if (!board.loadLevel(map)) return;
    board.onEnter();
    animator.runUntilIdle(30.0f);
    const std::vector<BoardSwap> swaps = board.possibleSwaps();
    if (swaps.empty()) return;
    const BoardSwap& s = swaps[in.ConsumeIntegralInRange<size_t>(0, swaps.size() - 1)];
    board.touchBegan(s.x1, s.y1);
    const float dx = s.x2 > s.x1 ? 60.0f : s.x2 < s.x1 ? -60.0f : 0.0f;
    const float dy = s.y2 > s.y1 ? 60.0f : s.y2 < s.y1 ? -60.0f : 0.0f;
    board.touchMoved(BoardPoint{100 + dx, 100 + dy}, BoardPoint{100, 100});
    animator.runUntilIdle(60.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::fuzz::setUpProcess();
    static GameData game;
    static const bool tableRead = game.loadStageItemsFromText(stageTable());
    if (!tableRead) fail("the stage table does not read");

    FuzzedDataProvider in(data, size);
    std::string entries;
    const int entryCount = in.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < entryCount; ++i) {
        if (in.ConsumeBool()) {
            const char* key = kIntegerKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kIntegerKeys) - 1)];
            entries += std::string("<key>") + key + "</key><integer>" + std::to_string(in.ConsumeIntegral<int64_t>()) +
                       "</integer>";
        } else {
            const char* key = kBoolKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kBoolKeys) - 1)];
            entries += std::string("<key>") + key + "</key>" + (in.ConsumeBool() ? "<true/>" : "<false/>");
        }
    }
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
                             "</dict></plist>\n";
    const std::string path = engine::fuzz::writeInput("UserDefaults.plist",
                                                      reinterpret_cast<const uint8_t*>(text.data()), text.size());

    // Seconds since 1970 from before 1970 to past the year 9999: the clock is outside data too.
    engine::host::VirtualClock clock(in.ConsumeIntegralInRange<int64_t>(-100'000'000'000, 300'000'000'000) *
                                     1'000'000);
    engine::host::setClock(&clock);
    engine::CCUserDefault::purgeSharedUserDefault();
    auto store = std::make_unique<engine::host::FileDefaultsStore>(path);
    engine::host::setDefaultsStore(store.get());
    EngineUserDefaults defaults;
    game.setStore(&defaults);
    FreeCoinsRewards rewards(game);
    PurchaseLedger ledger(game, kPackCredits);

    const int steps = in.ConsumeIntegralInRange(0, 12);
    for (int step = 0; step < steps && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
                game.updateLifeCount();
                break;
            case 1:
                game.addLife(in.ConsumeIntegral<int>());
                break;
            case 2:
                game.addCoins(in.ConsumeIntegral<int>());
                break;
            case 3: {
                const int64_t serverTime = in.ConsumeIntegralInRange<int64_t>(FreeCoinsRewards::kEarliestServerTime,
                                                                              GameData::kLatestTime);
                rewards.checkin(serverTime);
                break;
            }
            case 4: {
                const char* id = kOrderIds[in.ConsumeIntegralInRange<size_t>(0, std::size(kOrderIds) - 1)];
                const int pack = in.ConsumeIntegralInRange(-1, 4);
                if (in.ConsumeBool()) {
                    ledger.addOrder(id, pack);
                } else {
                    ledger.settleOrder(id, pack, in.ConsumeBool(), nullptr, in.ConsumeBool());
                }
                break;
            }
            case 5:
                playLevel(game, in, clock);
                break;
            case 6:
                game.setLevel(in.ConsumeIntegral<int>());
                game.setMaxLevel(in.ConsumeIntegral<int>());
                break;
            case 7:
                game.setScore(in.ConsumeIntegralInRange(0, 121), in.ConsumeIntegral<int>());
                break;
            case 8:
                clock.advanceMicroseconds(in.ConsumeIntegralInRange<int64_t>(-100'000, 10'000'000) * 1'000'000);
                break;
            case 9: {
                const int before = game.getCoins();
                const FreeCoinsRewards::OfferWallCredit credit =
                    rewards.creditOfferWallPoints(in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
                if (credit.credited < 0 || credit.toConsume < 0) fail("offer-wall points credited or consumed below 0");
                if (game.getCoins() != before + credit.credited) fail("offer-wall points credited but not as coins");
                break;
            }
        }
    }

    const Reading first = read(game, ledger);
    checkRanges(first);

    // The next start: a fresh store over the same file reads every value the same, none of them
    // in need of repair.
    RepairCount repairs;
    setGameLog(&repairs);
    engine::CCUserDefault::purgeSharedUserDefault();
    engine::host::setDefaultsStore(nullptr);
    // The run's end waits for its last write, as the program's does, before the next start reads.
    store.reset();
    store = std::make_unique<engine::host::FileDefaultsStore>(path);
    engine::host::setDefaultsStore(store.get());
    const Reading again = read(game, ledger);
    setGameLog(nullptr);
    if (!(again == first)) fail("a value reads differently from a fresh store");
    if (repairs.repairs != 0) fail("a value stored by the rules is outside its range");

    game.setStore(nullptr);
    engine::host::setDefaultsStore(nullptr);
    engine::CCUserDefault::purgeSharedUserDefault();
    engine::host::setClock(nullptr);
    return 0;
}
