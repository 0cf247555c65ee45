// The level files: what the writers put down, the board-map loader reads back, cell for cell; a
// layer a map leaves out reads as empty; and the loader refuses maps the board would read
// differently.
#include "LevelWriter.h"
#include "BoardMapLoader.h"
#include "GameData.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <tuple>

namespace {

// A board that gives every layer something to write. "S3" puts colour 3 at (0,0), "z4" puts sleep
// 4 at (1,1), "102" puts a banded stone at (3,3) and "*i" puts ice 4 at (0,3). Cells are addressed
// as at(column, row).
const char* kEveryKind =
    "S3 S S S S S S S\n"
    "* z4 * 7 * * * .\n"
    "* * B X K * .i *\n"
    "*i * * 102 13 * * *\n"
    "_ * G * * * * *\n"
    "* . * * * * * *\n"
    "* * * * * * * *\n"
    "E E F E E E E E\n";

// Ties references to the eleven cell fields that the writer and loader carry. Comparing two tuples
// compares every field, and expectSameCells must list the same fields.
auto fieldsOf(const BoardMapCell& c) {
    return std::tie(c.title, c.startProperties, c.start, c.end, c.fruitEnd, c.begin, c.iceGid, c.blockGid, c.candyTile,
                    c.candyColor, c.candySleep);
}

// Lets the layer test tell whether clearing a layer changed a cell at all.
bool sameCell(const BoardMapCell& a, const BoardMapCell& b) {
    return fieldsOf(a) == fieldsOf(b);
}

// Checks field by field rather than through sameCell, so that a failure names the field.
// SCOPED_TRACE adds the cell's column and row.
void expectSameCells(const BoardMap& a, const BoardMap& b) {
    for (int x = 0; x < 8; ++x) {
        for (int r = 0; r < 8; ++r) {
            const BoardMapCell& p = a.at(x, r);
            const BoardMapCell& q = b.at(x, r);
            SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(r));
            EXPECT_EQ(p.title, q.title);
            EXPECT_EQ(p.startProperties, q.startProperties);
            EXPECT_EQ(p.start, q.start);
            EXPECT_EQ(p.end, q.end);
            EXPECT_EQ(p.fruitEnd, q.fruitEnd);
            EXPECT_EQ(p.begin, q.begin);
            EXPECT_EQ(p.iceGid, q.iceGid);
            EXPECT_EQ(p.blockGid, q.blockGid);
            EXPECT_EQ(p.candyTile, q.candyTile);
            EXPECT_EQ(p.candyColor, q.candyColor);
            EXPECT_EQ(p.candySleep, q.candySleep);
        }
    }
}

TEST(LevelWriter, MapReadsBackCellForCell) {
    BoardMap written;
    std::string error;
    ASSERT_TRUE(BoardMap::fromText(kEveryKind, &written, &error)) << error;
    BoardMap read;
    // Reads the writer's text with the game's own map loader, not with BoardMap's text parser, so
    // the test covers the whole file format.
    ASSERT_TRUE(BoardMapLoader::fromText(LevelWriter::map(written), &read, &error)) << error;
    expectSameCells(written, read);
    EXPECT_EQ(read.at(0, 0).candyColor, 3);
    EXPECT_EQ(read.at(1, 1).candySleep, 4);
    // 102 is kept whole in candyColor, so a stone placed through the candy layer survives the
    // round trip.
    EXPECT_EQ(read.at(3, 3).candyColor, 102) << "a banded stone placed through the candy layer";
}

TEST(LevelWriter, MapHasTheLayersTilesetAndEncodingTheGameReads) {
    BoardMap board;
    ASSERT_TRUE(BoardMap::fromText(kEveryKind, &board));
    tinyxml2::XMLDocument doc;
    // Parses the written map as XML so that the attributes and elements the game relies on can be
    // checked one by one.
    ASSERT_EQ(doc.Parse(LevelWriter::map(board).c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* map = doc.RootElement();
    EXPECT_STREQ(map->Attribute("orientation"), "orthogonal");
    EXPECT_EQ(map->IntAttribute("width"), 8);
    EXPECT_EQ(map->IntAttribute("tilewidth"), 80);
    const tinyxml2::XMLElement* set = map->FirstChildElement("tileset");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->FirstChildElement("image")->Attribute("source"), "tileset.png");
    // The marker tiles carry the properties the board looks up by GID.
    bool startTile = false;
    for (auto* t = set->FirstChildElement("tile"); t; t = t->NextSiblingElement("tile")) {
        auto* p = t->FirstChildElement("properties")->FirstChildElement("property");
        // A tile's id is zero-based within the tileset, and the test adds 1 to match it against
        // the GID the writer uses for the start marker.
        if (t->IntAttribute("id") + 1 == LevelWriter::GID_START)
            startTile = !std::strcmp(p->Attribute("name"), "start");
    }
    EXPECT_TRUE(startTile);
    std::string names;
    for (auto* l = map->FirstChildElement("layer"); l; l = l->NextSiblingElement("layer")) {
        names += std::string(l->Attribute("name")) + " ";
        // Any visible attribute fails the check, even one that says the layer is visible.
        EXPECT_EQ(l->Attribute("visible"), nullptr) << "a hidden layer would get no node in the tiled map";
        auto* data = l->FirstChildElement("data");
        EXPECT_STREQ(data->Attribute("encoding"), "base64");
        EXPECT_STREQ(data->Attribute("compression"), "zlib");
    }
    // The names are joined in file order, so both the set of layers and their order must match.
    EXPECT_EQ(names, "title candy start ice block ");
}

TEST(LevelWriter, StageTableReadsBackThroughTheGamesReader) {
    std::vector<StageItem> stages(3);
    for (int i = 0; i < 3; ++i) {
        stages[i].stageID = i;
        stages[i].move = 10 + i;
        stages[i].oneStar = 100;
        stages[i].twoStar = 120;
        stages[i].threeStar = 150 + i;
        stages[i].candy = "1,2,3,4,5";
    }
    stages[2].target[0] = 20;
    stages[2].target[7] = 4;
    // Repeated colours in the candy list must come back exactly as written.
    stages[2].candy = "1,2,3,4,5,7,7";
    stages[2].stageType = 2;
    GameData data;
    // Reads the table through GameData, the game's own reader, rather than a parser written for
    // the tools.
    ASSERT_TRUE(data.loadStageItemsFromText(LevelWriter::stageTable(stages)));
    ASSERT_EQ(data.m_stageItems.size(), 3u);
    const StageItem* s = data.getStageItem(2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stageID, 2);
    EXPECT_EQ(s->move, 12);
    EXPECT_EQ(s->threeStar, 152);
    EXPECT_EQ(s->target[0], 20);
    EXPECT_EQ(s->target[7], 4);
    EXPECT_EQ(s->candy, "1,2,3,4,5,7,7");
    EXPECT_EQ(s->stageType, 2);
}

// The map's text without the named layer.
std::string withoutLayer(std::string text, const std::string& name) {
    // Finds the layer's opening tag and then its closing tag. If either is missing, the test fails
    // and gets the text back unchanged.
    const size_t from = text.find("<layer name=\"" + name + "\"");
    const size_t to = text.find("</layer>", from);
    if (from == std::string::npos || to == std::string::npos) {
        ADD_FAILURE() << "no layer " << name;
        return text;
    }
    // Erases from the start of the opening tag's line up to and including the newline after
    // </layer>. If there is no earlier newline, npos + 1 wraps to 0 and the erase starts at the
    // top of the text.
    const size_t lineStart = text.rfind('\n', from) + 1;
    return text.erase(lineStart, text.find('\n', to) + 1 - lineStart);
}

TEST(BoardMapLoader, AMapWithoutALayerReadsThatLayerAsEmpty) {
    BoardMap board;
    ASSERT_TRUE(BoardMap::fromText(kEveryKind, &board));
    const std::string full = LevelWriter::map(board);
    BoardMap whole;
    std::string error;
    ASSERT_TRUE(BoardMapLoader::fromText(full, &whole, &error)) << error;

    // Each row clears what its layer gives a cell in the map read whole; the rest stays.
    const struct {
        const char* layer;
        void (*clear)(BoardMapCell&);
    } rows[] = {
        {"title", [](BoardMapCell& c) { c.title = false; }},
        {"candy",
         [](BoardMapCell& c) {
             c.candyTile = false;
             c.candyColor = 0;
             c.candySleep = 0;
         }},
        {"start", [](BoardMapCell& c) { c.startProperties = c.start = c.end = c.fruitEnd = c.begin = false; }},
        {"ice", [](BoardMapCell& c) { c.iceGid = 0; }},
        {"block", [](BoardMapCell& c) { c.blockGid = 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("without \"") + row.layer + "\"");
        const std::string text = withoutLayer(full, row.layer);
        // Makes sure the layer is really gone before relying on the result.
        ASSERT_EQ(text.find(std::string("<layer name=\"") + row.layer + "\""), std::string::npos);
        BoardMap expected = whole;
        bool changed = false;
        for (int x = 0; x < 8; ++x) {
            for (int r = 0; r < 8; ++r) {
                const BoardMapCell before = expected.at(x, r);
                row.clear(expected.at(x, r));
                changed = changed || !sameCell(before, expected.at(x, r));
            }
        }
        // Without this check, a fixture with an empty layer would pass without testing anything.
        ASSERT_TRUE(changed) << "the fixture has nothing in this layer";
        BoardMap read;
        error.clear();
        ASSERT_TRUE(BoardMapLoader::fromText(text, &read, &error)) << error;
        // A missing layer must not even produce a warning in error.
        EXPECT_EQ(error, "");
        expectSameCells(expected, read);
    }
    // A layer under a name the board does not read is passed over like a missing one.
    std::string renamed = full;
    // Replaces the 10 characters of name="ice" with an unknown name. The board should then read no
    // ice, as if the layer were missing.
    renamed.replace(renamed.find("name=\"ice\""), 10, "name=\"frost\"");
    BoardMap read;
    ASSERT_TRUE(BoardMapLoader::fromText(renamed, &read, &error)) << error;
    EXPECT_EQ(whole.at(0, 3).iceGid, 4) << "the fixture's ice cell";
    EXPECT_EQ(read.at(0, 3).iceGid, 0);
}

TEST(BoardMapLoader, RefusesMapsTheBoardWouldMisread) {
    BoardMap board;
    ASSERT_TRUE(BoardMap::fromText(kEveryKind, &board));
    const std::string good = LevelWriter::map(board);
    // Swaps the first occurrence of one piece of text in the good map. If the fixture no longer
    // contains that piece, the test flags it and uses the text unchanged.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A layer's data cut short: keep only its first base64 group.
    std::string cut = good;
    // "zlib\">\n   " is 10 characters long, so data lands on the first base64 character after the
    // indent. The rest of that line is then replaced with one short group.
    size_t data = cut.find("zlib\">\n   ") + 10;
    cut.replace(data, cut.find('\n', data) - data, "eJw=");
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"<map", "not XML"},
        // The parser's own line tells where.
        {"<map>\n<layer", "Line number=2"},
        {replaced("tilewidth=\"80\" tileheight=\"80\">", "tilewidth=\"40\" tileheight=\"40\">"), "80 x 80"},
        {replaced("orientation=\"orthogonal\"", "orientation=\"isometric\""), "not orthogonal"},
        {replaced("compression=\"zlib\"", "compression=\"gzip\""), "base64 with zlib"},
        {cut, "does not inflate to 64 tiles"},
    };
    // Each broken map must be refused, and the error must contain the case's phrase.
    for (const auto& c : cases) {
        BoardMap out;
        std::string error;
        EXPECT_FALSE(BoardMapLoader::fromText(c.text, &out, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // The path does not exist, so the load must fail with a read error before any parsing starts.
    EXPECT_FALSE(BoardMapLoader::load("/nonexistent/1.tmx", &board, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

}  // namespace
