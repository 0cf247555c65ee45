// The game's one state object: the stage table and typed access to every stored player value
// (hearts and their refill clock, coins, levels, best results, switches, introductions shown).
// It keeps no copy of the stored values: every getter reads the store, every setter writes it.
#pragma once

#include "StageItem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class UserDefaultsStore;

class GameData {
public:
    // The one object of the game, over the engine's user defaults, made with an empty stage table
    // on first use; never destroyed.
    static GameData* sharedGameData();

    // A separate object over the given store (not owned); null uses a private in-memory store.
    // Tests and the level tools make their own; the game uses sharedGameData.
    explicit GameData(UserDefaultsStore* store = nullptr);
    virtual ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Replaces the store (not owned); null returns to the private in-memory store.
    void setStore(UserDefaultsStore* store);
    UserDefaultsStore& store() const { return *store_; }
    // Retries a failed write; true once every value set so far is in storage. False while the
    // disk is full or the data folder read-only: the values then live only in memory, and nothing
    // that must outlast the process (a purchase) may go on.
    bool flush();

    // Hearts, always 0 to 5. setLife starts the refill clock when the hearts first drop below full.
    int getLife();
    void setLife(int n);
    void addLife(int n);
    int getLifeStartTime();
    // Credits one heart per full 1500 s since the refill clock started, carrying the remainder.
    void updateLifeCount();

    int getCoins();
    // Adds n (negative to spend) with no bound; spenders check the balance themselves.
    void addCoins(int n);
    // Adds n coins and stores `alongside` in the same single write, so a stop of the program
    // keeps both changes or neither.
    void addCoinsAlongside(int n, std::vector<std::pair<std::string, int>> alongside);
    int getLevel();
    void setLevel(int level);
    int getMaxLevel();
    void setMaxLevel(int level);
    int getGuideLevel();
    int getScore(int level);
    void setScore(int level, int percent);
    bool isMusicOn();
    void setMusicOn(bool on);
    bool isSoundOn();
    void setSoundOn(bool on);
    bool isPropIntroShown(int guideId);
    void setPropIntroShown(int guideId, bool shown);

    // Reads the stage table file ("share/stage.xml", found by the engine's file utilities); false
    // when it cannot be read or
    // parsed, leaving the table as it was. A successful read replaces the table, so index n
    // always holds level n however often the level map loads it.
    bool loadStageItems(const std::string& path);
    bool loadStageItemsFromText(const std::string& xml);

    // The stage of a level, or null (logged) when the table has no usable row for it.
    const StageItem* getStageItem(int level) const;

    // Index = level; an entry is null when its stage element lacked a required value.
    std::vector<StageItem*> m_stageItems;

    // Seconds since 1970, from the replaceable host clock.
    static int now();

private:
    void clearStageItems();

    std::unique_ptr<UserDefaultsStore> ownStore_;
    UserDefaultsStore* store_;  // weak unless it is ownStore_
};
