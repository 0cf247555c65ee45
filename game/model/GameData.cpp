// The stored player values, the heart rules and the stage table.
#include "GameData.h"

#include "CCFileUtils.h"
#include "EngineUserDefaults.h"
#include "GameLog.h"
#include "HostClock.h"
#include "MemoryUserDefaults.h"
#include "StagedUserDefaults.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Seconds per refilled heart: 1500 s, so one heart every 25 minutes.
constexpr int kLifeSeconds = 1500;

// A number as the table writes it: an optional sign and leading digits; anything else is 0.
int readNumber(const char* text) {
    // strtol reads leading digits: "12abc" gives 12, "abc" gives 0, and an element with no text
    // (null) gives 0.
    if (!text) return 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

std::string keyWithNumber(const char* prefix, int n) {
    char key[64];
    // For example ("score", 7) gives "score7"; snprintf cuts a result longer than 63 characters
    // rather than overrun the buffer.
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    return key;
}

}  // namespace

GameData* GameData::sharedGameData() {
    // Both objects are made on the first call and never deleted, so the pointer stays valid until
    // the process ends.
    static EngineUserDefaults* engineStore = new EngineUserDefaults();
    static GameData* shared = new GameData(engineStore);
    return shared;
}

// store_ points at the owned in-memory store before setStore runs, so a null `store` leaves it
// there rather than null.
GameData::GameData(UserDefaultsStore* store) : ownStore_(new MemoryUserDefaults()), store_(ownStore_.get()) {
    setStore(store);
}

GameData::~GameData() {
    clearStageItems();
}

void GameData::setStore(UserDefaultsStore* store) {
    // A null store falls back to the owned in-memory one, so store_ is never null.
    store_ = store ? store : ownStore_.get();
}

bool GameData::flush() {
    return store_->flush();
}

bool GameData::canSave() {
    return store_->canWrite();
}

void GameData::changeTogether(const std::function<void()>& changes) {
    // A call made inside a running change joins the outer batch rather than committing on its own.
    if (changing_) {
        changes();
        return;
    }
    // Every write made by `changes` goes to this staged copy through store_, and is committed to
    // the real store only after store_ is pointed back at it. Coin listeners wait until after the
    // commit, so they read the committed values.
    StagedUserDefaults held(*store_);
    UserDefaultsStore* const stored = store_;
    store_ = &held;
    changing_ = true;
    changes();
    store_ = stored;
    changing_ = false;
    held.commit();
    if (coinsChangedInChange_) {
        coinsChangedInChange_ = false;
        callCoinsListeners();
    }
}

int64_t GameData::now() {
    // Whole seconds: the microseconds are divided and the fraction dropped.
    return engine::host::clock().nowMicroseconds() / 1000000;
}

int64_t GameData::getStoredInteger(const char* key, int64_t defaultValue, int64_t lowest, int64_t highest) {
    const int64_t stored = store_->getInteger64ForKey(key, defaultValue);
    // For example a stored -3 with a range of 0 to 5 reads as 0, is logged, and 0 is written back.
    if (stored >= lowest && stored <= highest) return stored;
    const int64_t sound = std::clamp(stored, lowest, highest);
    gameLog("stored value \"%s\" %lld is outside %lld to %lld: read as %lld", key, static_cast<long long>(stored),
            static_cast<long long>(lowest), static_cast<long long>(highest), static_cast<long long>(sound));
    // Stored back, so the repair is logged once and every later read agrees with this one.
    store_->setInteger64ForKey(key, sound);
    return sound;
}

void GameData::setStoredInteger(const char* key, int64_t value, int64_t lowest, int64_t highest) {
    const int64_t sound = std::clamp(value, lowest, highest);
    if (sound != value) {
        gameLog("value %lld for \"%s\" is outside %lld to %lld: %lld is stored", static_cast<long long>(value), key,
                static_cast<long long>(lowest), static_cast<long long>(highest), static_cast<long long>(sound));
    }
    store_->setInteger64ForKey(key, sound);
}

int GameData::getLife() {
    return static_cast<int>(getStoredInteger("life", kMaxLife, 0, kMaxLife));
}

void GameData::setLife(int n) {
    // The count is clamped before the batch, so the comparison below sees the value that will be
    // stored.
    n = std::clamp(n, 0, kMaxLife);
    // Never fewer hearts on disk without the time their refill started.
    changeTogether([this, n] {
        // The refill start is set only when hearts drop from full: a drop from 4 to 3 keeps the
        // earlier start, so the refill in progress is not lost.
        if (getLife() == kMaxLife && n < kMaxLife) {
            setStoredInteger("lst", now(), 0, kLatestTime);
        }
        store_->setIntegerForKey("life", n);
    });
}

void GameData::addLife(int n) {
    // Widened, so no count of hearts can wrap on the way to the clamp.
    setLife(static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(getLife()) + n, 0, kMaxLife)));
}

int64_t GameData::getLifeStartTime() {
    return getStoredInteger("lst", 0, 0, kLatestTime);
}

void GameData::updateLifeCount() {
    // The hearts credited and the clock's carried remainder: apart, a stop could credit the same
    // period twice.
    changeTogether([this] { creditRefilledLife(); });
}

void GameData::creditRefilledLife() {
    int life = getLife();
    // More than 4 hearts: nothing is refilled, and the start time is left as it is.
    if (life > 4) return;
    const int64_t current = now();
    const int64_t elapsed = current - getLifeStartTime();
    gameLog("updateLifeCount elapse: %lld, durationCount: %lld, leftElapse: %lld", static_cast<long long>(elapsed),
            static_cast<long long>(elapsed / kLifeSeconds), static_cast<long long>(elapsed % kLifeSeconds));
    if (elapsed < 0) {
        // The clock went back before the refill started: credit nothing, take nothing, and let the
        // refill period start again from now rather than wait for the clock to catch up.
        gameLog("updateLifeCount clock went back by %lld s: refill restarts now", static_cast<long long>(-elapsed));
        setStoredInteger("lst", current, 0, kLatestTime);
        return;
    }
    // For example a start of 1000 and a time of 4200 give 3200 s elapsed: 2 hearts, with 200 s
    // left over. The start becomes 4000, so the next heart is due at 5500. The min keeps a long
    // absence from passing an int, and setLife clamps the sum.
    setLife(life + static_cast<int>(std::min<int64_t>(elapsed / kLifeSeconds, kMaxLife)));
    setStoredInteger("lst", current - elapsed % kLifeSeconds, 0, kLatestTime);
}

int GameData::getCoins() {
    // A save with no coins stored starts with 50.
    return static_cast<int>(getStoredInteger(kCoinsKey, 50, 0, kMaxCoins));
}

bool GameData::canAddCoins(int64_t n) {
    const int64_t coins = getCoins();
    // |n| is far below 2^62 for any caller, and coins is at most kMaxCoins: the sum cannot wrap.
    return n >= -coins && n <= kMaxCoins - coins;
}

bool GameData::addCoins(int n) {
    return addCoinsAlongside(n, {});
}

// `alongside` is taken by value, so appending the coins does not change the caller's list.
bool GameData::addCoinsAlongside(int n, std::vector<std::pair<std::string, int>> alongside) {
    const int coins = getCoins();
    if (!canAddCoins(n)) {
        gameLog("addCoins %d refused: %d coins would leave 0 to %d; nothing is changed", n, coins, kMaxCoins);
        return false;
    }
    alongside.emplace_back(kCoinsKey, coins + n);
    // The coins and the values alongside go in one write, so none is stored without the others;
    // after a refusal nothing is written.
    store_->setIntegersForKeys(alongside);
    // Adding 0 still writes the coins, but no listener is called.
    if (n != 0) coinsChanged();
    return true;
}

void GameData::coinsChanged() {
    // Inside a batch only a flag is set: the listeners run once, after the commit.
    if (changing_) {
        coinsChangedInChange_ = true;
    } else {
        callCoinsListeners();
    }
}

void GameData::addCoinsListener(const void* owner, std::function<void()> onChange) {
    const bool listening = std::any_of(coinsListeners_.begin(), coinsListeners_.end(),
                                       [owner](const CoinsListener& listener) { return listener.owner == owner; });
    // One listener per owner: a second add with the same owner is ignored, and the first function
    // is kept.
    if (listening) return;
    // Each listener gets a number never used before, so one removed and then added again by the
    // same owner is told apart from its old copy.
    coinsListeners_.push_back({owner, ++lastListenerNumber_, std::move(onChange)});
}

void GameData::removeCoinsListener(const void* owner) {
    // Removes every listener of `owner`; an owner with none changes nothing.
    coinsListeners_.erase(std::remove_if(coinsListeners_.begin(), coinsListeners_.end(),
                                         [owner](const CoinsListener& listener) { return listener.owner == owner; }),
                          coinsListeners_.end());
}

void GameData::callCoinsListeners() {
    // A call may add or remove listeners (a screen that leaves the stage, one that removes
    // another): the walk goes over a copy, so no call runs from a function the list has freed, and
    // a listener removed by an earlier call is skipped, as what its call reaches may be gone.
    const std::vector<CoinsListener> called = coinsListeners_;
    for (const CoinsListener& listener : called) {
        // Matched by number rather than owner: a listener that an earlier call removed and added
        // again is not run with its old function, and the new one waits for the next change.
        const bool stillListening =
            std::any_of(coinsListeners_.begin(), coinsListeners_.end(),
                        [&listener](const CoinsListener& current) { return current.number == listener.number; });
        if (stillListening) listener.onChange();
    }
}

int GameData::getLevel() {
    // Both the current and the highest level default to 1 and are held between kFirstLevel and
    // kMaxStoredLevel.
    return static_cast<int>(getStoredInteger("level", 1, kFirstLevel, kMaxStoredLevel));
}
void GameData::setLevel(int level) {
    setStoredInteger("level", level, kFirstLevel, kMaxStoredLevel);
}
int GameData::getMaxLevel() {
    return static_cast<int>(getStoredInteger("ml", 1, kFirstLevel, kMaxStoredLevel));
}
void GameData::setMaxLevel(int level) {
    setStoredInteger("ml", level, kFirstLevel, kMaxStoredLevel);
}
int GameData::getGuideLevel() {
    return static_cast<int>(getStoredInteger("gl", 0, 0, kMaxGuideLevel));
}
int GameData::getScore(int level) {
    // Each level's score has its own key, such as "score3", held from 0 to kMaxScore.
    return static_cast<int>(getStoredInteger(keyWithNumber("score", level).c_str(), 0, 0, kMaxScore));
}
void GameData::setScore(int level, int percent) {
    setStoredInteger(keyWithNumber("score", level).c_str(), percent, 0, kMaxScore);
}
bool GameData::isMusicOn() {
    return store_->getBoolForKey("music", true);
}
void GameData::setMusicOn(bool on) {
    store_->setBoolForKey("music", on);
}
bool GameData::isSoundOn() {
    return store_->getBoolForKey("sound", true);
}
void GameData::setSoundOn(bool on) {
    store_->setBoolForKey("sound", on);
}
bool GameData::isPropIntroShown(int guideId) {
    // One key per guide, such as "prop_intro_2"; a guide never marked reads as not shown.
    return store_->getBoolForKey(keyWithNumber("prop_intro_", guideId).c_str(), false);
}
void GameData::setPropIntroShown(int guideId, bool shown) {
    store_->setBoolForKey(keyWithNumber("prop_intro_", guideId).c_str(), shown);
}

void GameData::clearStageItems() {
    // The rows are owned here; the null ones kept for incomplete rows can be deleted along with
    // the rest.
    for (StageItem* item : m_stageItems) delete item;
    m_stageItems.clear();
}

bool GameData::loadStageItems(const std::string& path) {
    unsigned long size = 0;
    unsigned char* bytes = engine::CCFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!bytes) {
        gameLog("cannot read the stage table '%s': no such readable file; no level can be played", path.c_str());
        return false;
    }
    // The bytes are copied with their size before the buffer is freed, so parsing never reads
    // freed memory.
    std::string text(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    return loadStageItemsFromText(text);
}

bool GameData::loadStageItemsFromText(const std::string& xml) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // On a failed parse the earlier table is kept: it is cleared only after the text has parsed.
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        gameLog("cannot parse the stage table: %s; no level can be played", document.ErrorStr());
        return false;
    }
    clearStageItems();
    int position = 0;
    // Each element under the root is one row, and its position is its level number.
    for (const tinyxml2::XMLNode* node = document.RootElement()->FirstChild(); node; node = node->NextSibling()) {
        const tinyxml2::XMLElement* stage = node->ToElement();
        if (!stage) {
            // Comments and stray text are not stages: counting them would shift every level.
            continue;
        }
        auto* item = new StageItem();
        // All five values are needed; each missing one is logged, not only the first.
        const char* required[5] = {"stageID", "move", "oneStar", "twoStar", "threeStar"};
        const char* values[5] = {};
        bool complete = true;
        for (int i = 0; i < 5; ++i) {
            const tinyxml2::XMLElement* e = stage->FirstChildElement(required[i]);
            values[i] = e ? e->GetText() : nullptr;
            if (!values[i]) {
                gameLog("stage row %d has no \"%s\" value: level %d cannot be played", position, required[i], position);
                complete = false;
            }
        }
        if (const tinyxml2::XMLElement* e = stage->FirstChildElement("target")) {
            std::string text = e->GetText() ? e->GetText() : "";
            size_t start = 0;
            // Up to 8 comma-separated numbers: "3,0,12" fills target[0] to target[2] with 3, 0 and
            // 12. The last piece has no comma, so npos takes the rest, an empty piece reads as 0,
            // and pieces after the eighth are ignored.
            for (int i = 0; i < 8; ++i) {
                size_t comma = text.find(',', start);
                item->target[i] = readNumber(text.substr(start, comma - start).c_str());
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        if (const tinyxml2::XMLElement* e = stage->FirstChildElement("candy")) {
            item->candy = e->GetText() ? e->GetText() : "";
        }
        // A row without "stageType" is type 1; one with an empty "stageType" reads as 0.
        item->stageType = 1;
        if (const tinyxml2::XMLElement* e = stage->FirstChildElement("stageType")) {
            item->stageType = readNumber(e->GetText());
        }
        item->stageID = readNumber(values[0]);
        item->move = readNumber(values[1]);
        item->oneStar = readNumber(values[2]);
        item->twoStar = readNumber(values[3]);
        item->threeStar = readNumber(values[4]);
        gameLog("stage row int - stageId: %d, move: %d", item->stageID, item->move);
        // An incomplete row stays in the table as null, so every later row keeps its level number.
        if (!complete) {
            delete item;
            item = nullptr;
        }
        m_stageItems.push_back(item);
        ++position;
    }
    return true;
}

// Answers null both past the end of the table and for an incomplete row, logging each case;
// callers must check for null before they play a level.
const StageItem* GameData::getStageItem(int level) const {
    if (level < 0 || level >= static_cast<int>(m_stageItems.size())) {
        gameLog("level %d is past the stage table (%d rows): it cannot be played", level,
                static_cast<int>(m_stageItems.size()));
        return nullptr;
    }
    if (!m_stageItems[level]) gameLog("level %d has an incomplete stage row: it cannot be played", level);
    return m_stageItems[level];
}
