// The game's one state object: the stage table and typed access to every stored player value
// (hearts and their refill clock, coins, levels, best results, switches, introductions shown).
// It keeps no copy of the stored values: every getter reads the store, every setter writes it.
#pragma once

#include "StageItem.h"

#include <cstdint>
#include <functional>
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
    // Waits until every value set so far is in storage (trying a failed write again); true once
    // it is. False while the disk is full or the data folder read-only: the values then live only
    // in memory, and nothing that must outlast the process (a purchase) may go on.
    bool flush();
    // Whether the values could be saved now: false when the data folder cannot be written (the
    // player is told at start that progress will not be kept).
    bool canSave();

    // Runs `changes` and stores every value it sets (through this object or store()) as one change
    // of the store, so a stop of the program at any moment keeps all of them or none: the values
    // the game changes together go through it (a heart and the coins it cost, a win's level, best
    // result and hearts). Until it returns the values are held here and every read answers them;
    // a call made inside another joins the outer change. The coin listeners hear of a change of
    // the coins once it is stored.
    void changeTogether(const std::function<void()>& changes);

    // The range of each stored value. A value read from the store outside its range (a damaged
    // or edited file) is logged, stored back as the nearest bound and read as that bound; the
    // other values are kept as they are. Setters store values inside their range.
    static constexpr int kMaxLife = 5;
    static constexpr int kMaxCoins = 999'999'999;  // nine digits: the coin labels' width
    static constexpr int kFirstLevel = 1;
    // The selected level and the highest unlocked one run one past the last playable level: that
    // is where a player who has won every level stands.
    static constexpr int kMaxStoredLevel = 121;
    static constexpr int kMaxScore = 1'000'000;  // a best result in percent; it may pass 100
    // The level guide threshold: guides are numbered up to 1005, so 1005 offers none.
    static constexpr int kMaxGuideLevel = 1005;
    // The refill clock in seconds since 1970, 64-bit: from 1970 to the end of the year 9999.
    static constexpr int64_t kLatestTime = 253'402'300'799;
    // The check-in date code (years since 1900 x 10000 + month x 100 + day) of 9999-12-31.
    static constexpr int kMaxDateCode = 8099 * 10000 + 11 * 100 + 31;

    // Hearts, always 0 to 5. setLife starts the refill clock when the hearts first drop below full,
    // in the same change as the hearts.
    int getLife();
    void setLife(int n);
    void addLife(int n);
    // Seconds since 1970 from which the refill clock counts.
    int64_t getLifeStartTime();
    // Credits one heart per full 1500 s since the refill clock started, carrying the remainder: the
    // hearts and the clock in one change.
    void updateLifeCount();

    // The stored value that holds the coins.
    static constexpr const char* kCoinsKey = "coins";
    // Coins, 0 to kMaxCoins.
    int getCoins();
    // Adds n (negative to spend). A change that would take the coins below 0 or past kMaxCoins is
    // refused whole with a log line and answers false; spenders check the balance first.
    bool addCoins(int n);
    // Adds n coins and stores `alongside` in the same single write, so a stop of the program
    // keeps both changes or neither. Refused like addCoins, with nothing stored. A change of the
    // coins calls the coin listeners once it is stored.
    bool addCoinsAlongside(int n, std::vector<std::pair<std::string, int>> alongside);
    // Listeners told of every stored change of the coins, whoever made it (a dialog, the offer
    // wall, a pack the store hands over late), so a screen that shows the coins shows the new
    // count at once. `owner` only names the listener: it is compared, never used. `onChange` is
    // owned here until the listener is removed; the owner removes it before anything the call
    // reaches dies. Adding for an owner that already listens changes nothing. A listener may add
    // or remove listeners from its call: one removed before its turn is not called, one added is
    // called from the next change on.
    void addCoinsListener(const void* owner, std::function<void()> onChange);
    void removeCoinsListener(const void* owner);
    // Whether n more coins (negative: fewer) stay within 0 to kMaxCoins.
    bool canAddCoins(int64_t n);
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

    // A stored integer of the game read through its range (see above); the default is read when
    // the key is absent.
    int64_t getStoredInteger(const char* key, int64_t defaultValue, int64_t lowest, int64_t highest);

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

    // Seconds since 1970, from the replaceable host clock; 64-bit, so times past 2038 stay whole.
    static int64_t now();

private:
    void clearStageItems();
    void creditRefilledLife();
    // Stores a value clamped into its range, logging a value that was outside.
    void setStoredInteger(const char* key, int64_t value, int64_t lowest, int64_t highest);

    struct CoinsListener {
        const void* owner;  // weak: only compared
        uint64_t number;    // of its registration, so a listener removed and added again is a new one
        std::function<void()> onChange;
    };
    void callCoinsListeners();
    // Tells the coin listeners now, or once the change under way is stored.
    void coinsChanged();

    std::unique_ptr<UserDefaultsStore> ownStore_;
    // Weak unless it is ownStore_; while a change runs, the values it holds back (changeTogether).
    UserDefaultsStore* store_;
    bool changing_ = false;              // a change runs
    bool coinsChangedInChange_ = false;  // and it changed the coins

    std::vector<CoinsListener> coinsListeners_;  // in order of registration
    uint64_t lastListenerNumber_ = 0;
};
