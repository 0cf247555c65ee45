// The dictionary: key kinds, insertion order through replacement and removal, ownership of
// values, long keys, deep copies.
#include "CCDictionary.h"
#include "CCArray.h"
#include "CCInteger.h"
#include "CCSet.h"
#include "CCString.h"
#include "EngineTest.h"
#include "LogCapture.h"
#include "ccMacros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The engine test base supplies drainPool(); every test here calls it last, so objects made with
// create() are let go before the test ends.
class CCDictionaryTest : public engine::test::EngineTest {};

// Walks the entries in iteration order and turns each key into text, so the order of either key
// kind can be compared against a vector of strings; integer keys -4 and 7 give {"-4", "7"}.
std::vector<std::string> keyOrder(CCDictionary* dict) {
    std::vector<std::string> keys;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        // The key type belongs to the dictionary, not to the entry, so the same branch is taken
        // for every element.
        keys.push_back(dict->getKeyType() == CCDictionary::kCCDictInt ? std::to_string(element->getIntKey())
                                                                      : element->getStrKey());
    }
    return keys;
}

}  // namespace

// A fresh dictionary has no key type yet, so lookups of both kinds give null, and allKeys gives
// null rather than an empty array.
TEST_F(CCDictionaryTest, NewDictionaryFindsNothing) {
    CCDictionary* dict = CCDictionary::create();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey("k"), nullptr);
    EXPECT_EQ(dict->objectForKey(3), nullptr);
    EXPECT_EQ(dict->firstElement(), nullptr);
    EXPECT_EQ(dict->getKeyType(), CCDictionary::kCCDictUnknown);
    EXPECT_EQ(dict->allKeys(), nullptr);
    // Removing a missing key must do nothing; the test passes if this returns.
    dict->removeObjectForKey("k");  // nothing to remove
    drainPool();
}

TEST_F(CCDictionaryTest, ResettingAKeyReplacesAndMovesItLast) {
    CCDictionary* dict = CCDictionary::create();
    // Created with new, so the test holds one reference; the dictionary's retain brings it to 2.
    CCString* a = new CCString("a");
    CCString* b = new CCString("b");
    dict->setObject(a, "k");
    dict->setObject(CCString::create("x"), "other");
    EXPECT_EQ(a->retainCount(), 2u);
    // A different object under an existing key releases the old value, retains the new one and
    // moves the key to the end.
    dict->setObject(b, "k");
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(a->retainCount(), 1u);  // the dictionary's reference is gone
    EXPECT_EQ(dict->objectForKey("k"), b);
    // "k" was inserted first but follows "other" once it is reset.
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"other", "k"}));
    a->release();
    b->release();
    drainPool();
}

TEST_F(CCDictionaryTest, SettingTheSameObjectAgainChangesNothing) {
    CCDictionary* dict = CCDictionary::create();
    CCString* a = new CCString("a");
    dict->setObject(a, "k");
    dict->setObject(CCString::create("later"), "j");
    // The same object under the same key is neither retained again nor moved, unlike a different
    // object.
    dict->setObject(a, "k");
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"k", "j"}));
    a->release();
    drainPool();
}

TEST_F(CCDictionaryTest, InsertionOrderSurvivesRemovalsAndResets) {
    CCDictionary* dict = CCDictionary::create();
    for (const char* key : {"b", "a", "c", "e", "d"}) {
        dict->setObject(CCString::create(key), key);
    }
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"b", "a", "c", "e", "d"}));
    // Trace: b a c e d, minus a and d gives b c e; re-adding a gives b c e a; resetting c with a
    // new object moves it last: b e a c.
    dict->removeObjectForKey("a");
    dict->removeObjectForKey("d");
    dict->setObject(CCString::create("again"), "a");
    dict->setObject(CCString::create("new"), "c");
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"b", "e", "a", "c"}));

    // allKeys builds an autoreleased array whose order matches the entry order.
    CCArray* keys = dict->allKeys();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->autoreleaseCount(), 1u);
    std::vector<std::string> listed;
    for (unsigned int i = 0; i < keys->count(); ++i) {
        auto* key = static_cast<CCString*>(keys->objectAtIndex(i));
        // Each key is a new string, not shared with the dictionary.
        EXPECT_EQ(key->retainCount(), 1u);  // owned by the key array alone
        listed.push_back(key->getCString());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"b", "e", "a", "c"}));
    drainPool();
}

TEST_F(CCDictionaryTest, IntegerKeys) {
    CCDictionary* dict = CCDictionary::create();
    for (int key : {30, -4, 7}) {
        // Values are ten times their keys, so -4 holds -40.
        dict->setObject(CCInteger::create(key * 10), key);
    }
    // The first insertion fixes the key kind to integer.
    EXPECT_EQ(dict->getKeyType(), CCDictionary::kCCDictInt);
    EXPECT_EQ(static_cast<CCInteger*>(dict->objectForKey(-4))->getValue(), -40);
    EXPECT_EQ(dict->objectForKey(8), nullptr);
    dict->removeObjectForKey(30);
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"-4", "7"}));

    CCArray* keys = dict->allKeys();
    ASSERT_EQ(keys->count(), 2u);
    // For an integer dictionary the key array holds CCInteger objects, still in insertion order.
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(0))->getValue(), -4);
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(1))->getValue(), 7);
    // Integer entries carry an empty key text.
    EXPECT_STREQ(dict->firstElement()->getStrKey(), "");
    drainPool();
}

TEST_F(CCDictionaryTest, KeyKindIsFixedByTheFirstInsertion) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), "k");
    engine::test::LogCapture log;
    // An integer key on a dictionary fixed to string keys is refused: nothing is added and a
    // message naming string keys is logged.
    dict->setObject(CCString::create("w"), 1);
    EXPECT_EQ(dict->count(), 1u);
    // The refused key cannot be found afterwards.
    EXPECT_EQ(dict->objectForKey(1), nullptr);
    EXPECT_TRUE(log.contains("string keys")) << log.joined();

    dict->removeAllObjects();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->getKeyType(), CCDictionary::kCCDictStr);  // kept after removing everything
    drainPool();
}

// valueForKey returns an empty string, never null, for a value that is not a string, for a missing
// key and for an empty dictionary, so callers may read getCString directly.
TEST_F(CCDictionaryTest, ValueForKeyIsNeverNull) {
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("text"), "s");
    dict->setObject(CCInteger::create(5), "i");
    EXPECT_STREQ(dict->valueForKey("s")->getCString(), "text");
    const CCString* fromInteger = dict->valueForKey("i");
    ASSERT_NE(fromInteger, nullptr);
    EXPECT_STREQ(fromInteger->getCString(), "");
    EXPECT_STREQ(dict->valueForKey("absent")->getCString(), "");
    // An integer lookup on a dictionary that has no key type yet still gives the empty string.
    EXPECT_STREQ(CCDictionary::create()->valueForKey(2)->getCString(), "");
    drainPool();
}

TEST_F(CCDictionaryTest, LongKeysAreStoredWhole) {
    // Keys of any length are found by the key they were stored under, and a second set replaces
    // the entry rather than adding one.
    const std::string longKey = std::string(44, 'p') + std::string(256, 'k');
    // Both keys are 300 characters and share the same last 256; they differ only in the
    // 44-character prefix, so a lookup must compare the whole key.
    const std::string sameTail = std::string(44, 'q') + std::string(256, 'k');
    CCDictionary* dict = CCDictionary::create();
    CCString* first = CCString::create("first");
    dict->setObject(first, longKey);
    EXPECT_EQ(dict->objectForKey(longKey), first);
    // The shared 256-character tail on its own does not match.
    EXPECT_EQ(dict->objectForKey(std::string(256, 'k')), nullptr);
    EXPECT_EQ(dict->objectForKey(sameTail), nullptr);

    // Setting under the same long key replaces its value, so adding sameTail brings the count to
    // 2, not 3.
    dict->setObject(CCString::create("second"), longKey);
    dict->setObject(CCString::create("other"), sameTail);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_STREQ(dict->valueForKey(longKey)->getCString(), "second");
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{longKey, sameTail}));
    dict->removeObjectForKey(longKey);
    EXPECT_EQ(dict->count(), 1u);
    drainPool();
}

// copy() returns a dictionary the caller owns (one reference, not autoreleased) with the same key
// order, whose values are distinct objects equal to the source's.
TEST_F(CCDictionaryTest, CopyIsDeepInTheSameOrder) {
    CCDictionary* src = CCDictionary::create();
    for (const char* key : {"z", "m", "a"}) {
        src->setObject(CCString::createWithFormat("value of %s", key), key);
    }
    auto* copy = static_cast<CCDictionary*>(src->copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->autoreleaseCount(), 0u);
    EXPECT_EQ(keyOrder(copy), keyOrder(src));
    for (const char* key : {"z", "m", "a"}) {
        EXPECT_NE(copy->objectForKey(key), src->objectForKey(key));
        EXPECT_TRUE(copy->objectForKey(key)->isEqual(src->objectForKey(key)));
    }
    copy->release();

    // The factory gives the same copy but autoreleased, so drainPool frees it instead of an
    // explicit release.
    CCDictionary* viaFactory = CCDictionary::createWithDictionary(src);
    EXPECT_EQ(viaFactory->autoreleaseCount(), 1u);
    EXPECT_EQ(keyOrder(viaFactory), keyOrder(src));

    // Copying an empty dictionary keeps the unknown key type.
    auto* emptyCopy = static_cast<CCDictionary*>(CCDictionary::create()->copy());
    EXPECT_EQ(emptyCopy->getKeyType(), CCDictionary::kCCDictUnknown);
    emptyCopy->release();
    drainPool();
}

TEST_F(CCDictionaryTest, CopySkipsValuesThatCannotBeCopied) {
    CCDictionary* src = CCDictionary::create();
    src->setObject(CCString::create("1"), 1);
    // A set cannot be copied, so this entry is expected to be left out of the copy.
    src->setObject(CCSet::create(), 2);
    src->setObject(CCString::create("3"), 3);
    engine::test::LogCapture log;
    auto* copy = static_cast<CCDictionary*>(src->copy());
    EXPECT_EQ(keyOrder(copy), (std::vector<std::string>{"1", "3"}));
    // The copy keeps the integer key kind and the order of the entries that could be copied.
    EXPECT_EQ(copy->getKeyType(), CCDictionary::kCCDictInt);
    EXPECT_TRUE(log.contains("the value under 2 cannot be copied")) << log.joined();
    copy->release();
    drainPool();
}

// Removing the entry the loop is on must not end or derail the walk: of keys 0 to 5 the evens go
// and 1, 3, 5 stay in order.
TEST_F(CCDictionaryTest, ForeachToleratesRemovingTheCurrentEntry) {
    CCDictionary* dict = CCDictionary::create();
    for (int key = 0; key < 6; ++key) {
        dict->setObject(CCInteger::create(key), key);
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        if (element->getIntKey() % 2 == 0) {
            dict->removeObjectForKey(element->getIntKey());
        }
    }
    EXPECT_EQ(keyOrder(dict), (std::vector<std::string>{"1", "3", "5"}));
    drainPool();
}

TEST_F(CCDictionaryTest, ManyEntriesSurviveTableGrowth) {
    CCDictionary* dict = CCDictionary::create();
    for (int i = 0; i < 1000; ++i) {
        dict->setObject(CCInteger::create(i), "key" + std::to_string(i));
    }
    EXPECT_EQ(dict->count(), 1000u);
    // Checks every 97th key (0, 97, ... 970), eleven in all.
    for (int i = 0; i < 1000; i += 97) {
        EXPECT_EQ(static_cast<CCInteger*>(dict->objectForKey("key" + std::to_string(i)))->getValue(), i);
    }
    // The earliest insertion is still first after the table has grown.
    EXPECT_STREQ(dict->firstElement()->getStrKey(), "key0");
    drainPool();
}
