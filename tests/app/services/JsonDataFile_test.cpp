// The services' JSON files: what the recovery takes from a damaged file, and that it takes time
// linear in the file however the damage is shaped.
#include "JsonDataFile.h"

#include "HostLog.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_hostMessages;
void captureHostLog(const char* message) {
    g_hostMessages.emplace_back(message);
}

class JsonDataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_hostMessages.clear();
        host::setLogSink(captureHostLog);
    }
    void TearDown() override { host::setLogSink(nullptr); }

    test::TemporaryDirectory dir;
};

// The store's layout, as its salvage reads it.
json_t* salvageStore(const std::string& text) {
    return salvageJsonList(text, "next", "transactions", "transaction");
}

std::string compact(json_t* value) {
    char* text = json_dumps(value, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_ENCODE_ANY);
    std::string result = text ? text : "<null>";
    std::free(text);
    return result;
}

// The plain way to the same answer, for small texts: the library's parser tried from every '{',
// an object taken whole when it holds the key, and the search going on past it. Where the parser
// stops at a number too big for it, that number (ending where it stopped, with a NUL it would
// pass over after a number) is made a string of its text and the parse from that '{' tried again.
std::string recoveredByTryingEveryBrace(const std::string& text, const char* key) {
    json_t* items = json_array();
    size_t at = text.find('{');
    while (at != std::string::npos) {
        std::string rest = text.substr(at);
        size_t grown = 0;  // by the quotes around numbers made text, less the NULs dropped
        json_error_t error;
        json_t* object = nullptr;
        for (;;) {
            object = json_loadb(rest.data(), rest.size(), JSON_DISABLE_EOF_CHECK, &error);
            const std::string why = error.text;
            if (object != nullptr || (why.rfind("too big", 0) != 0 && why.rfind("real number overflow", 0) != 0)) {
                break;
            }
            // The longest number ending there: the characters before it may be a number's too
            // ("true1e400", "1-99999999999999999999" are two tokens each).
            static const std::regex number("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
            const size_t end = static_cast<size_t>(error.position);
            size_t start = end;
            while (start > 0 && rest[start - 1] != '\0' && std::strchr("0123456789+-.eE", rest[start - 1])) --start;
            while (!std::regex_match(rest.begin() + start, rest.begin() + end, number)) ++start;
            const size_t nul = end < rest.size() && rest[end] == '\0' ? 1 : 0;
            rest.replace(start, end - start + nul, "\"" + rest.substr(start, end - start) + "\"");
            grown += 2 - nul;
        }
        if (json_is_object(object) && json_object_get(object, key) != nullptr) {
            json_array_append_new(items, object);
            at = text.find('{', at + static_cast<size_t>(error.position) - grown);
            continue;
        }
        json_decref(object);
        at = text.find('{', at + 1);
    }
    const std::string result = compact(items);
    json_decref(items);
    return result;
}

std::string recoveredItems(const std::string& text) {
    json_t* root = salvageStore(text);
    const std::string result = compact(json_object_get(root, "transactions"));
    json_decref(root);
    return result;
}

}  // namespace

// Each whole item is recovered exactly when the library can parse it, whatever surrounds it: an
// item left inside a string by a cut, keys written with escapes, and items the library refuses
// (bad text, nesting past its depth), which are lost. A number too big for the library loses
// nothing: its item is kept with the number as a string of its text.
TEST_F(JsonDataFileTest, TheRecoveryTakesEveryItemThatParsesWhole) {
    using namespace std::string_literals;
    const std::string deep = std::string(3000, '[') + std::string(3000, ']');
    struct Case {
        const char* what;
        std::string text;
        std::string items;
    };
    const std::vector<Case> cases = {
        {"cut inside a string", R"({"next":3,"transactions":[{"transaction":"ab{"transaction":"cd"}])",
         R"([{"transaction":"cd"}])"},
        {"escaped key", R"({"next":3,"transactions":[{"trans\u0061ction":"x"},{"x":1}]} garbage)",
         R"([{"transaction":"x"}])"},
        {"an item nested in an item", R"(x{"transaction":{"transaction":1}})",
         R"([{"transaction":{"transaction":1}}])"},
        {"too big an integer", R"([{"transaction":"a","n":99999999999999999999},{"transaction":"b"}])",
         R"([{"transaction":"a","n":"99999999999999999999"},{"transaction":"b"}])"},
        {"integers just past 64 bits and just within",
         R"([{"transaction":[9223372036854775808,-9223372036854775809,9223372036854775807,-9223372036854775808]}])",
         R"([{"transaction":["9223372036854775808","-9223372036854775809",9223372036854775807,-9223372036854775808]}])"},
        {"reals past the range", R"([{"transaction":1e999},{"transaction":-1.5e3},{"transaction":{"a":[-1E400]}}])",
         R"([{"transaction":"1e999"},{"transaction":-1500.0},{"transaction":{"a":["-1E400"]}}])"},
        {"a real too small is zero", R"([{"transaction":1e-400}])", R"([{"transaction":0.0}])"},
        {"a too big number with a NUL after it, and beside its like in a string",
         "[{\"transaction\":1e400\0,\"s\":\"1e400\\\"\",\"n\":-99999999999999999999}]"s,
         R"([{"transaction":"1e400","s":"1e400\"","n":"-99999999999999999999"}])"},
        {"a too big number in a broken item", R"([{"transaction":1e400,},{"transaction":99999999999999999999 1}])",
         "[]"},
        {"a too big number right after a value",
         R"([{"transaction":1-99999999999999999999},{"transaction":true1e400}])", "[]"},
        {"a NUL escape", R"([{"transaction":"a\u0000"},{"transaction":"\ud83d\ude00"}])",
         "[{\"transaction\":\"\xF0\x9F\x98\x80\"}]"},
        {"an unpaired surrogate", R"([{"transaction":"\ud83d"},{"transaction":"\ude00"},{"transaction":2}])",
         R"([{"transaction":2}])"},
        {"bytes that are not UTF-8",
         "[{\"transaction\":\"\xC0\xAF\"},{\"transaction\":\"\xED\xA0\x80\"},{\"transaction\":3}]",
         R"([{"transaction":3}])"},
        {"a control character", "[{\"transaction\":\"a\nb\"},{\"transaction\":4}]", R"([{"transaction":4}])"},
        {"a NUL byte", "[{\"transaction\":\"a\0b\"},{\"transaction\":5}]"s, R"([{"transaction":5}])"},
        {"nesting past the library's depth", "[{\"transaction\":" + deep + "},{\"transaction\":6}]",
         R"([{"transaction":6}])"},
        {"nesting just within the library's depth",
         "[{\"transaction\":" + std::string(2046, '[') + "1" + std::string(2046, ']') + "}]",
         "[{\"transaction\":" + std::string(2046, '[') + "1" + std::string(2046, ']') + "}]"},
        {"nesting one past the library's depth",
         "[{\"transaction\":" + std::string(2047, '[') + "1" + std::string(2047, ']') + "}]", "[]"},
        {"an item inside an object past the depth", "{\"transaction\":" + deep + ",\"x\":{\"transaction\":7}}",
         R"([{"transaction":7}])"},
        {"leading zeros and lone signs", R"([{"transaction":01},{"transaction":-},{"transaction":-0}])",
         R"([{"transaction":0}])"},
        {"literals", R"([{"transaction":tru},{"transaction":nulls},{"transaction":false}])",
         R"([{"transaction":false}])"},
        // The library puts back the byte after a number or a literal, and a NUL put back is lost.
        {"a NUL after a number", "[{\"transaction\":1\0},{\"transaction\":true\0\0},{\"transaction\":\0null}]"s,
         R"([{"transaction":1}])"},
        {"nothing", "", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recoveredItems(c.text), c.items);
        EXPECT_EQ(recoveredItems(c.text), recoveredByTryingEveryBrace(c.text, "transaction"));
    }
}

// Against the parser tried from every '{', over every single-byte damage and every cut of a real
// file (with numbers too big for the parser in it), and over texts made at random of JSON's
// pieces: the same items, in the same order.
TEST_F(JsonDataFileTest, TheRecoveryFindsWhatTheParserFindsFromEveryBrace) {
    const std::string whole =
        "{\n  \"next\": 4,\n  \"transactions\": [\n    {\n      \"transaction\": \"t1\",\n      \"product\": "
        "\"coins100\",\n      \"state\": 1,\n"
        "      \"receipt\": {\"id\": \"r\\\"1\", \"at\": 1.5e3, \"big\": -1e400}\n    },\n    {\n"
        "      \"transaction\": \"t2\",\n      \"product\": \"\\u00e9t\\u00e9\",\n"
        "      \"state\": 99999999999999999999\n    },\n    {\n"
        "      \"transaction\": \"t3\",\n      \"list\": [1, -2, true, null, {\"transaction\": \"inner\"}]\n    }\n"
        "  ]\n}\n";
    for (size_t at = 0; at < whole.size(); ++at) {
        for (const char byte : {'{', '}', '"', '\\', ',', ':', 'x', '\0'}) {
            std::string text = whole;
            text[at] = byte;
            ASSERT_EQ(recoveredItems(text), recoveredByTryingEveryBrace(text, "transaction"))
                << "byte " << at << " made '" << byte << "'";
        }
        const std::string cut = whole.substr(0, at);
        ASSERT_EQ(recoveredItems(cut), recoveredByTryingEveryBrace(cut, "transaction")) << "cut at " << at;
    }

    using namespace std::string_literals;
    // Openings and values that often close into items, and the damage that breaks them.
    const std::vector<std::string> pieces = {"{\"transaction\":",
                                             "{\"transaction\":",
                                             "{\"a\":",
                                             "[",
                                             "}",
                                             "}",
                                             "}",
                                             "]",
                                             ",",
                                             ",\"b\":",
                                             ":",
                                             "\"t\"",
                                             "1",
                                             "-",
                                             "0",
                                             "2.5e3",
                                             "1e999",
                                             "99999999999999999999",
                                             "-9223372036854775809",
                                             "true",
                                             "nul",
                                             "\"x",
                                             "\"",
                                             "\"\\\"",
                                             "\"\\u0000\"",
                                             "\"\\ud800\"",
                                             "\"\\ud800\\udc00\"",
                                             "\"\\u00e9\"",
                                             "\0"s,
                                             " ",
                                             "\n",
                                             "\xC3",
                                             "\"\xC3\xA9\"",
                                             "\x01"};
    std::mt19937 random(20261215);
    int recoveredAny = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t count = 1 + random() % 40;
        for (size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        const std::string items = recoveredItems(text);
        ASSERT_EQ(items, recoveredByTryingEveryBrace(text, "transaction")) << ::testing::PrintToString(text);
        recoveredAny += items != "[]";
    }
    EXPECT_GT(recoveredAny, 30) << "the random texts hold items often enough to compare";
}

// The file's own number, when too big for the library, is read as what it is: no number (kept as
// its text), rather than as the digits it starts with or as a number of the same name further on,
// inside an item.
TEST_F(JsonDataFileTest, TheFileNumberTooBigForTheParserIsReadAsItsText) {
    const struct {
        const char* text;
        const char* next;
    } cases[] = {
        {R"({"next": 99999999999999999999, "transactions": [{"transaction": 1, "payload": {"next": 900}}]})",
         R"("99999999999999999999")"},
        {R"({"next": 1e400, "transactions": [)", R"("1e400")"},
        {R"({"next":-1E+400)", R"("-1E+400")"},
        {R"({"next": 12, "transactions": [)", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        json_t* root = salvageStore(c.text);
        EXPECT_EQ(compact(json_object_get(root, "next")), c.next);
        json_decref(root);
    }
}

// A megabyte of damage starts about as fast as a healthy file of the same size: nested openings
// made the parser, tried from every '{', read up to its depth limit from each of them.
TEST_F(JsonDataFileTest, AMegabyteOfNestedOpeningsIsRecoveredAboutAsFastAsAHealthyFileIsRead) {
    constexpr size_t kMegabyte = 1 << 20;
    const std::string path = dir.path() + "store-transactions.json";
    auto secondsToLoad = [&](json_t*& root) {
        const auto start = std::chrono::steady_clock::now();
        root = loadJsonDataFile(path, "store", salvageStore);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    std::string healthy = "{\"next\": 7, \"transactions\": [";
    for (int i = 0; healthy.size() < kMegabyte; ++i) {
        healthy += "{\"transaction\": \"t" + std::to_string(i) + "\", \"product\": \"coins100\", \"state\": 1}, ";
    }
    healthy += "{\"transaction\": \"last\"}]}";
    ASSERT_TRUE(test::writeTextFile(path, healthy));
    json_t* root = nullptr;
    const double healthySeconds = secondsToLoad(root);
    ASSERT_TRUE(json_is_object(root));
    json_decref(root);

    std::string damaged = "{\"next\": 7, \"transactions\": [{\"transaction\": \"t1\"}, ";
    while (damaged.size() < kMegabyte) damaged += "{\"a\":";
    damaged += "{\"transaction\": \"t2\"}";
    ASSERT_TRUE(test::writeTextFile(path, damaged));
    const double damagedSeconds = secondsToLoad(root);
    EXPECT_EQ(compact(root), R"({"next":7,"transactions":[{"transaction":"t1"},{"transaction":"t2"}]})");
    json_decref(root);
    // Generous for a loaded machine and a sanitizer build; trying the parser from every '{' took
    // tens of seconds.
    EXPECT_LT(damagedSeconds, 2 * healthySeconds + 2.0) << "healthy: " << healthySeconds << " s";
}
