// Tile maps built from files on the real driver: one layer per visible layer with its z order and
// tag, the map's properties, tile properties and objects, the tileset each layer draws from, the
// layer opacity and the GID flags read back as pixels, and the maps that must still build (or give
// no map) when their files are broken.
#include "CCTMXTiledMap.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCString.h"
#include "CCTMXObjectGroup.h"
#include "CCTMXTilesetInfo.h"
#include "CCTMXTypes.h"
#include "CCTextureAtlas.h"
#include "LogCapture.h"
#include "TMXTest.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using test::kBlack;
using test::kBottomLeftBlue;
using test::kBottomRightWhite;
using test::kTopLeftRed;
using test::kTopRightGreen;
using test::kYellow;

std::string text(CCDictionary* dict, const char* key) {
    auto* s = dict != nullptr ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s != nullptr ? s->getCString() : "<none>";
}

unsigned int quads(CCTMXLayer* layer) {
    return layer->getTextureAtlas()->getTotalQuads();
}

class TMXTiledMapTest : public test::TMXTest {};

TEST_F(TMXTiledMapTest, BuildsOneLayerPerVisibleLayerWithZOrderAndTagInFileOrder) {
    CCTMXTiledMap* map = CCTMXTiledMap::create(fixture("board.tmx").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getMapSize().width, 4.f);
    EXPECT_EQ(map->getMapSize().height, 3.f);
    EXPECT_EQ(map->getTileSize().width, 32.f);
    EXPECT_EQ(map->getMapOrientation(), CCTMXOrientationOrtho);
    EXPECT_EQ(map->getContentSize().width, 128.f);
    EXPECT_EQ(map->getContentSize().height, 96.f);
    EXPECT_EQ(text(map->getProperties(), "level"), "7");

    // "hidden", the second layer of the file, is not built: the layers after it close the gap.
    ASSERT_EQ(map->getChildren()->count(), 3u);
    const struct {
        const char* name;
        int order;
        unsigned int quads;
        const char* tileset;
    } expected[] = {{"ground", 0, 5, "tiles"}, {"marks", 1, 1, "marks"}, {"empty", 2, 0, nullptr}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        CCTMXLayer* layer = map->layerNamed(e.name);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getParent(), map);
        EXPECT_EQ(layer->getZOrder(), e.order);
        EXPECT_EQ(layer->getTag(), e.order);
        EXPECT_EQ(quads(layer), e.quads);
        if (e.tileset != nullptr) {
            ASSERT_NE(layer->getTileSet(), nullptr);
            EXPECT_EQ(layer->getTileSet()->m_sName, e.tileset);
        } else {
            EXPECT_EQ(layer->getTileSet(), nullptr);
        }
    }
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);
    EXPECT_EQ(map->layerNamed("Ground"), nullptr);
    test::LogCapture log;
    EXPECT_EQ(map->layerNamed(nullptr), nullptr);
    EXPECT_TRUE(log.contains("no layer name given")) << log.joined();
    // Set up from the texture the layer loaded.
    EXPECT_EQ(map->layerNamed("ground")->getTileSet()->m_tImageSize.width, 64.f);
    EXPECT_EQ(map->layerNamed("marks")->getOpacity(), 127);
}

TEST_F(TMXTiledMapTest, TilePropertiesByGIDAndObjectsMeasuredFromTheBottomEdge) {
    CCTMXTiledMap* map = CCTMXTiledMap::create(fixture("board.tmx").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(text(map->propertiesForGID(2), "color"), "yellow");  // tile 1 of the first tileset
    EXPECT_EQ(text(map->propertiesForGID(3), "kind"), "mark");     // tile 0 of the second
    EXPECT_EQ(map->propertiesForGID(1), nullptr);
    EXPECT_EQ(map->propertiesForGID(0x80000002u), nullptr);  // the key is the plain GID

    CCTMXLayer* ground = map->layerNamed("ground");
    EXPECT_EQ(text(map->propertiesForGID(ground->tileGIDAt(CCPoint(2, 0))), "color"), "yellow");

    ASSERT_EQ(map->getObjectGroups()->count(), 1u);
    auto* group = static_cast<CCTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(group->getGroupName(), "spawns");
    auto* hero = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(0));
    EXPECT_EQ(text(hero, "name"), "hero");
    EXPECT_EQ(text(hero, "x"), "40");
    EXPECT_EQ(text(hero, "y"), "66");  // 3 rows x 32 - 10 - 20
    EXPECT_EQ(text(hero, "speed"), "3");
}

TEST_F(TMXTiledMapTest, LayersDrawTheirTilesAtTheirOpacityInOneCallEach) {
    CCTMXTiledMap* map = CCTMXTiledMap::create(fixture("board.tmx").c_str());
    ASSERT_NE(map, nullptr);
    // Ground and marks draw; the empty layer makes no call.
    EXPECT_EQ(frame(map), 2u);
    // Row 0 is the top row: ground (0, 0) is the four-colour tile at y 64..96, (2, 0) yellow.
    EXPECT_TRUE(pixelIs(72, 80, kYellow));
    EXPECT_TRUE(pixelIs(48, 80, kBlack));  // (1, 0) is empty
    // Bottom row: (0, 2) yellow, (3, 2) the four-colour tile.
    EXPECT_TRUE(pixelIs(16, 16, kYellow));
    EXPECT_TRUE(pixelIs(104, 24, kTopLeftRed));
    EXPECT_TRUE(pixelIs(120, 8, kBottomRightWhite));
    // The marks layer's magenta at opacity 127 (premultiplied) over ground's red corner.
    EXPECT_TRUE(pixelIs(8, 88, {255, 0, 127, 255}));

    map->layerNamed("ground")->setVisible(false);
    EXPECT_EQ(frame(map), 1u);
    EXPECT_TRUE(pixelIs(8, 88, {127, 0, 127, 255}));
    EXPECT_TRUE(pixelIs(24, 72, {127, 0, 127, 255}));
    EXPECT_TRUE(pixelIs(72, 80, kBlack));
}

TEST_F(TMXTiledMapTest, FlagBitsDrawAsFlipsAndQuarterTurnsAboutTheTileCentre) {
    CCTMXTiledMap* map = CCTMXTiledMap::create(fixture("flags.tmx").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(frame(map), 1u);
    const auto R = kTopLeftRed, G = kTopRightGreen, B = kBottomLeftBlue, W = kBottomRightWhite;
    // The tile's quadrants on screen (top-left, top-right, bottom-left, bottom-right) for the GIDs
    // 1, 1|H, 1|V, 1|H|V, 1|D, 1|D|H, 1|D|V and 1|D|H|V.
    const struct {
        const char* flags;
        std::array<std::array<uint8_t, 4>, 4> quadrants;
    } cells[] = {
        {"none", {R, G, B, W}},
        {"H", {G, R, W, B}},
        {"V", {B, W, R, G}},
        {"H V", {W, B, G, R}},
        {"D (transpose)", {R, B, G, W}},
        {"D H (90 clockwise)", {B, R, W, G}},
        {"D V (90 anticlockwise)", {G, W, R, B}},
        {"D H V", {W, G, B, R}},
    };
    for (int column = 0; column < 8; ++column) {
        SCOPED_TRACE(cells[column].flags);
        const int x = column * 32;
        EXPECT_TRUE(pixelIs(x + 8, 24, cells[column].quadrants[0]));
        EXPECT_TRUE(pixelIs(x + 24, 24, cells[column].quadrants[1]));
        EXPECT_TRUE(pixelIs(x + 8, 8, cells[column].quadrants[2]));
        EXPECT_TRUE(pixelIs(x + 24, 8, cells[column].quadrants[3]));
    }
    // The flags stay in the stored GID; the GID read back is the tile number.
    CCTMXLayer* layer = map->layerNamed("flags");
    EXPECT_EQ(layer->getTiles()[5], 1u | kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(5, 0)), 1u);
}

TEST_F(TMXTiledMapTest, FilesThatCannotBeReadOrParsedGiveNoMap) {
    EXPECT_EQ(CCTMXTiledMap::create((folder_ + "/absent.tmx").c_str()), nullptr);
    EXPECT_EQ(CCTMXTiledMap::create(writeMap("broken.tmx", "<map width=\"2\"><layer></map>").c_str()), nullptr);
    test::LogCapture log;
    EXPECT_EQ(CCTMXTiledMap::create(nullptr), nullptr);
    EXPECT_EQ(CCTMXTiledMap::create(""), nullptr);
    EXPECT_TRUE(log.contains("no tile-map file named")) << log.joined();
}

TEST_F(TMXTiledMapTest, MissingImagesAndLayersWithoutTilesGiveEmptyLayersThatDrawNothing) {
    test::LogCapture log;
    const std::string path = writeMap(
        "odd.tmx",
        "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\">"
        "<tileset firstgid=\"1\" name=\"lost\" tilewidth=\"32\" tileheight=\"32\"><image source=\"absent.png\"/>"
        "</tileset>"
        "<tileset firstgid=\"10\" name=\"wide\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/>"
        "</tileset>"
        "<layer name=\"lost\" width=\"2\" height=\"2\"><data encoding=\"base64\">" +
            base64Gids({1, 0, 2, 0}) +
            "</data></layer>"
            "<layer name=\"nodata\" width=\"2\" height=\"2\"/>"
            "<layer name=\"csv\" width=\"2\" height=\"2\"><data encoding=\"csv\">10,10,10,10</data></layer>"
            "<layer name=\"zeros\" width=\"2\" height=\"2\"><data encoding=\"base64\">" +
            base64Gids({0, 0, 0, 0}) +
            "</data></layer>"
            "<layer name=\"drawn\" width=\"2\" height=\"2\"><data encoding=\"base64\">" +
            base64Gids({0, 0, 0, 11}) + "</data></layer></map>");
    CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(log.contains("absent.png' cannot be loaded")) << log.joined();

    // Every visible layer is found by name, so a caller's null test tells absent from empty.
    for (const char* name : {"lost", "nodata", "csv", "zeros"}) {
        SCOPED_TRACE(name);
        CCTMXLayer* layer = map->layerNamed(name);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(quads(layer), 0u);
        EXPECT_EQ(layer->tileAt(CCPoint(0, 0)), nullptr);
    }
    // The layer whose image is missing still answers with its GIDs, and keeps new ones.
    CCTMXLayer* lost = map->layerNamed("lost");
    EXPECT_EQ(lost->tileGIDAt(CCPoint(0, 1)), 2u);
    lost->setTileGID(5, CCPoint(1, 1));
    EXPECT_EQ(lost->tileGIDAt(CCPoint(1, 1)), 5u);
    lost->removeTileAt(CCPoint(0, 0));
    EXPECT_EQ(lost->tileGIDAt(CCPoint(0, 0)), 0u);
    EXPECT_EQ(quads(lost), 0u);
    EXPECT_EQ(map->layerNamed("nodata")->tileGIDAt(CCPoint(1, 1)), 0u);

    // Only the one layer with a loadable image draws: one call, its tile at (1, 1), nothing else.
    EXPECT_EQ(frame(map), 1u);
    EXPECT_TRUE(pixelIs(48, 16, kYellow));
    EXPECT_TRUE(pixelIs(16, 48, kBlack));
    EXPECT_TRUE(pixelIs(16, 16, kBlack));
}

TEST_F(TMXTiledMapTest, ATilesetImageNarrowerThanOneTileStillBuildsAndDraws) {
    // 64-pixel-wide image, 100-pixel tiles: no whole tile fits in a row.
    const std::string path = writeMap(
        "narrow.tmx",
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"100\" tileheight=\"16\">"
        "<tileset firstgid=\"1\" name=\"narrow\" tilewidth=\"100\" tileheight=\"16\"><image source=\"tiles.png\"/>"
        "</tileset><layer name=\"row\" width=\"2\" height=\"1\"><data encoding=\"base64\">" +
            base64Gids({1, 2}) + "</data></layer></map>");
    CCTMXTiledMap* map = CCTMXTiledMap::create(path.c_str());
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("row");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(quads(layer), 2u);
    EXPECT_EQ(frame(map), 1u);
    EXPECT_TRUE(pixelIs(8, 8, kTopLeftRed));
}

}  // namespace
}  // namespace engine
