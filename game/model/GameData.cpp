// The stored player values, the heart rules and the stage table.
#include "GameData.h"

#include "CCFileUtils.h"
#include "EngineUserDefaults.h"
#include "GameLog.h"
#include "HostClock.h"
#include "MemoryUserDefaults.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxLife = 5;
constexpr int kLifeSeconds = 1500;

// A number as the table writes it: an optional sign and leading digits; anything else is 0.
int readNumber(const char* text) {
    if (!text) return 0;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

std::string keyWithNumber(const char* prefix, int n) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", prefix, n);
    return key;
}

}  // namespace

GameData* GameData::sharedGameData() {
    static EngineUserDefaults* engineStore = new EngineUserDefaults();
    static GameData* shared = new GameData(engineStore);
    return shared;
}

GameData::GameData(UserDefaultsStore* store) : ownStore_(new MemoryUserDefaults()), store_(ownStore_.get()) {
    setStore(store);
}

GameData::~GameData() {
    clearStageItems();
}

void GameData::setStore(UserDefaultsStore* store) {
    store_ = store ? store : ownStore_.get();
}

bool GameData::flush() {
    return store_->flush();
}

int GameData::now() {
    return static_cast<int>(engine::host::clock().nowMicroseconds() / 1000000);
}

int GameData::getLife() {
    return store_->getIntegerForKey("life", kMaxLife);
}

void GameData::setLife(int n) {
    n = std::clamp(n, 0, kMaxLife);
    if (store_->getIntegerForKey("life", kMaxLife) == kMaxLife && n < kMaxLife) {
        store_->setIntegerForKey("lst", now());
    }
    store_->setIntegerForKey("life", n);
}

void GameData::addLife(int n) {
    setLife(getLife() + n);
}

int GameData::getLifeStartTime() {
    return store_->getIntegerForKey("lst", 0);
}

void GameData::updateLifeCount() {
    int life = getLife();
    if (life > 4) return;
    int current = now();
    int elapsed = current - getLifeStartTime();
    gameLog("updateLifeCount elapse: %d, durationCount: %d, leftElapse: %d", elapsed, elapsed / kLifeSeconds,
            elapsed % kLifeSeconds);
    if (elapsed < 0) {
        // The clock went back before the refill started: credit nothing, take nothing, and let the
        // refill period start again from now rather than wait for the clock to catch up.
        gameLog("updateLifeCount clock went back by %d s: refill restarts now", -elapsed);
        store_->setIntegerForKey("lst", current);
        return;
    }
    setLife(life + elapsed / kLifeSeconds);
    store_->setIntegerForKey("lst", current - elapsed % kLifeSeconds);
}

int GameData::getCoins() {
    return store_->getIntegerForKey("coins", 50);
}
void GameData::addCoins(int n) {
    store_->setIntegerForKey("coins", getCoins() + n);
}

void GameData::addCoinsAlongside(int n, std::vector<std::pair<std::string, int>> alongside) {
    alongside.emplace_back("coins", getCoins() + n);
    store_->setIntegersForKeys(alongside);
}
int GameData::getLevel() {
    return store_->getIntegerForKey("level", 1);
}
void GameData::setLevel(int level) {
    store_->setIntegerForKey("level", level);
}
int GameData::getMaxLevel() {
    return store_->getIntegerForKey("ml", 1);
}
void GameData::setMaxLevel(int level) {
    store_->setIntegerForKey("ml", level);
}
int GameData::getGuideLevel() {
    return store_->getIntegerForKey("gl", 0);
}
int GameData::getScore(int level) {
    return store_->getIntegerForKey(keyWithNumber("score", level).c_str(), 0);
}
void GameData::setScore(int level, int percent) {
    store_->setIntegerForKey(keyWithNumber("score", level).c_str(), percent);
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
    return store_->getBoolForKey(keyWithNumber("prop_intro_", guideId).c_str(), false);
}
void GameData::setPropIntroShown(int guideId, bool shown) {
    store_->setBoolForKey(keyWithNumber("prop_intro_", guideId).c_str(), shown);
}

void GameData::clearStageItems() {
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
    std::string text(reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    return loadStageItemsFromText(text);
}

bool GameData::loadStageItemsFromText(const std::string& xml) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        gameLog("cannot parse the stage table: %s; no level can be played", document.ErrorStr());
        return false;
    }
    clearStageItems();
    int position = 0;
    for (const tinyxml2::XMLNode* node = document.RootElement()->FirstChild(); node; node = node->NextSibling()) {
        const tinyxml2::XMLElement* stage = node->ToElement();
        if (!stage) {
            // Comments and stray text are not stages: counting them would shift every level.
            continue;
        }
        auto* item = new StageItem();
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
        if (!complete) {
            delete item;
            item = nullptr;
        }
        m_stageItems.push_back(item);
        ++position;
    }
    return true;
}

const StageItem* GameData::getStageItem(int level) const {
    if (level < 0 || level >= static_cast<int>(m_stageItems.size())) {
        gameLog("level %d is past the stage table (%d rows): it cannot be played", level,
                static_cast<int>(m_stageItems.size()));
        return nullptr;
    }
    if (!m_stageItems[level]) gameLog("level %d has an incomplete stage row: it cannot be played", level);
    return m_stageItems[level];
}
