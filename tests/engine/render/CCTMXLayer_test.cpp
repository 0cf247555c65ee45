// Tile layers built from records in memory: positions by orientation and content scale, vertex z
// from the layer's properties, and the tile operations (set, remove, sprite on request) checked
// against a plain model of the cells: after every step the atlas index array stays ascending with
// one entry per non-empty cell, quad i draws the cell of entry i, and the frame shows the cells.
#include "CCTMXLayer.h"

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCString.h"
#include "CCTMXLayerInfo.h"
#include "CCTMXMapInfo.h"
#include "CCTMXTilesetInfo.h"
#include "CCTextureAtlas.h"
#include "GeometryMatchers.h"
#include "LogCapture.h"
#include "TMXTest.h"
#include "ccContentScale.h"
#include "ccPlainArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::kBlack;
using test::kBottomLeftBlue;
using test::kBottomRightWhite;
using test::kTopLeftRed;
using test::kTopRightGreen;
using test::kYellow;

constexpr unsigned int H = kCCTMXTileHorizontalFlag;
constexpr unsigned int V = kCCTMXTileVerticalFlag;
constexpr unsigned int D = kCCTMXTileDiagonalFlag;

std::vector<unsigned int> atlasIndexArray(CCTMXLayer* layer) {
    const ccValueArray* array = layer->getAtlasIndexArray();
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < array->num; ++i) {
        out.push_back(static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(array->arr[i])));
    }
    return out;
}

std::vector<unsigned char> quadBytes(CCTMXLayer* layer) {
    CCTextureAtlas* atlas = layer->getTextureAtlas();
    const auto* begin = reinterpret_cast<const unsigned char*>(atlas->getQuads());
    return std::vector<unsigned char>(begin, begin + atlas->getTotalQuads() * sizeof(ccV3F_C4B_T2F_Quad));
}

class TMXLayerTest : public test::TMXTest {
protected:
    struct Options {
        int orientation = CCTMXOrientationOrtho;
        CCSize tileSize = CCSize(32, 32);
        std::map<std::string, std::string> properties;
        CCPoint offset = CCPointZero;
    };

    // A layer of width x height cells over the fixture tileset (first GID 1), set up as a map
    // would set it up.
    CCTMXLayer* makeLayer(unsigned int width, unsigned int height, const std::vector<unsigned int>& gids,
                          const Options& options) {
        auto* mapInfo = new CCTMXMapInfo();
        mapInfo->internalInit(nullptr, nullptr);
        mapInfo->setOrientation(options.orientation);
        mapInfo->setTileSize(options.tileSize);
        mapInfo->setMapSize(CCSize(static_cast<float>(width), static_cast<float>(height)));
        auto* tileset = new CCTMXTilesetInfo();
        tileset->m_sName = "tiles";
        tileset->m_uFirstGid = 1;
        tileset->m_tTileSize = options.tileSize;
        tileset->m_sSourceImage = fixture("tiles.png");
        auto* layerInfo = new CCTMXLayerInfo();
        layerInfo->m_sName = "cells";
        layerInfo->m_tLayerSize = CCSize(static_cast<float>(width), static_cast<float>(height));
        layerInfo->m_tOffset = options.offset;
        layerInfo->m_pTiles = new unsigned int[width * height]();
        std::copy(gids.begin(), gids.end(), layerInfo->m_pTiles);
        for (const auto& [name, value] : options.properties) {
            layerInfo->getProperties()->setObject(CCString::create(value), name);
        }
        CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
        EXPECT_NE(layer, nullptr);
        if (layer != nullptr) layer->setupTiles();
        layerInfo->release();
        tileset->release();
        mapInfo->release();
        return layer;
    }
    CCTMXLayer* makeLayer(unsigned int width, unsigned int height, const std::vector<unsigned int>& gids) {
        return makeLayer(width, height, gids, Options());
    }

    // Everything that must hold between the layer and the model of its cells (GIDs as stored).
    static void expectConsistent(CCTMXLayer* layer, const std::vector<unsigned int>& model, unsigned int width) {
        const std::vector<unsigned int> entries = atlasIndexArray(layer);
        std::vector<unsigned int> nonEmpty;
        for (unsigned int z = 0; z < model.size(); ++z) {
            if (model[z] != 0) nonEmpty.push_back(z);
            const CCPoint cell(static_cast<float>(z % width), static_cast<float>(z / width));
            ASSERT_EQ(layer->tileGIDAt(cell), model[z] & kCCFlippedMask) << "cell " << z;
            ASSERT_EQ(layer->getTiles()[z], model[z]) << "cell " << z;
        }
        // Sorted, dense, one quad per entry.
        ASSERT_EQ(entries, nonEmpty);
        ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), entries.size());
        // Every tile sprite points at its own cell's entry.
        CCObject* object = nullptr;
        CCARRAY_FOREACH(layer->getChildren(), object) {
            auto* sprite = static_cast<CCSprite*>(object);
            ASSERT_LT(sprite->getAtlasIndex(), entries.size());
            ASSERT_EQ(entries[sprite->getAtlasIndex()], static_cast<unsigned int>(sprite->getTag()));
        }
    }

    // After a frame, quad i covers the cell of entry i (square tiles: whatever the turn or flip, the
    // quad's lowest corner is the cell's corner).
    static void expectQuadsOnTheirCells(CCTMXLayer* layer, unsigned int width) {
        const std::vector<unsigned int> entries = atlasIndexArray(layer);
        const ccV3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
        for (unsigned int i = 0; i < entries.size(); ++i) {
            const CCPoint corner = layer->positionAt(
                CCPoint(static_cast<float>(entries[i] % width), static_cast<float>(entries[i] / width)));
            const ccV3F_C4B_T2F_Quad& q = quads[i];
            const float minX = std::min({q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x});
            const float minY = std::min({q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y});
            ASSERT_NEAR(minX, corner.x, 1e-3) << "quad " << i << " of cell " << entries[i];
            ASSERT_NEAR(minY, corner.y, 1e-3) << "quad " << i << " of cell " << entries[i];
        }
    }
};

TEST_F(TMXLayerTest, ContentScaleTwoGivesPositionsSizesAndTileRectanglesInPoints) {
    detail::setContentScaleFactor(2.f);
    Options options;
    options.tileSize = CCSize(80, 80);
    std::vector<unsigned int> gids(64, 0);
    gids[0] = 1;
    CCTMXLayer* layer = makeLayer(8, 8, gids, options);
    ASSERT_NE(layer, nullptr);
    EXPECT_THAT(layer->positionAt(CCPoint(0, 0)), test::PointNear(CCPoint(0, 280)));
    EXPECT_THAT(layer->positionAt(CCPoint(7, 7)), test::PointNear(CCPoint(280, 0)));
    EXPECT_EQ(layer->getContentSize().width, 320.f);
    EXPECT_EQ(layer->getContentSize().height, 320.f);
    CCSprite* tile = layer->tileAt(CCPoint(0, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_THAT(tile->getPosition(), test::PointNear(CCPoint(0, 280)));
    EXPECT_EQ(tile->getTextureRect().size.width, 40.f);
    EXPECT_THAT(tile->getAnchorPoint(), test::PointNear(CCPointZero));
}

TEST_F(TMXLayerTest, PositionsOffsetsAndVertexZFollowTheOrientation) {
    // 4 x 3 cells of 32 x 16 pixels; the cell (1, 2), and the layer offset (1, 2) in tiles.
    const struct {
        const char* name;
        int orientation;
        CCPoint cell12;
        CCPoint cell00;
        CCPoint offset;
        int automaticZ12;
    } cases[] = {
        {"orthogonal", CCTMXOrientationOrtho, CCPoint(32, 0), CCPoint(0, 32), CCPoint(32, -32), -1},
        {"isometric", CCTMXOrientationIso, CCPoint(32, 8), CCPoint(48, 32), CCPoint(-16, -24), -4},
        {"hexagonal", CCTMXOrientationHex, CCPoint(24, -8), CCPoint(0, 32), CCPoint(0, 0), 0},
        {"unknown", 7, CCPoint(0, 0), CCPoint(0, 0), CCPoint(0, 0), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.orientation = c.orientation;
        options.tileSize = CCSize(32, 16);
        options.offset = CCPoint(1, 2);
        options.properties["cc_vertexz"] = "automatic";
        CCTMXLayer* layer = makeLayer(4, 3, std::vector<unsigned int>(12, 2), options);
        ASSERT_NE(layer, nullptr);
        EXPECT_THAT(layer->positionAt(CCPoint(1, 2)), test::PointNear(c.cell12));
        EXPECT_THAT(layer->positionAt(CCPoint(0, 0)), test::PointNear(c.cell00));
        EXPECT_THAT(layer->getPosition(), test::PointNear(c.offset));
        EXPECT_TRUE(layer->isUseAutomaticVertexZ());
        EXPECT_EQ(layer->tileAt(CCPoint(1, 2))->getVertexZ(), static_cast<float>(c.automaticZ12));
        EXPECT_EQ(layer->getShaderProgram(),
                  CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest));
    }
    // Odd hexagonal columns sit half a tile lower.
    Options hex;
    hex.orientation = CCTMXOrientationHex;
    hex.tileSize = CCSize(32, 16);
    EXPECT_THAT(makeLayer(4, 3, {}, hex)->positionAt(CCPoint(2, 0)), test::PointNear(CCPoint(48, 32)));

    Options fixed;
    fixed.properties["cc_vertexz"] = "-5";
    CCTMXLayer* layer = makeLayer(2, 2, {1, 1, 1, 1}, fixed);
    EXPECT_FALSE(layer->isUseAutomaticVertexZ());
    EXPECT_EQ(layer->tileAt(CCPoint(1, 1))->getVertexZ(), -5.f);
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].bl.vertices.z, -5.f);
}

TEST_F(TMXLayerTest, EditsKeepTheAtlasIndexArraySortedDenseAndOnScreen) {
    const unsigned int width = 6, height = 5;
    std::vector<unsigned int> model(width * height, 0);
    model[3] = 2;
    model[7] = 1 | D | H;
    model[20] = 1;
    model[29] = 2 | V;
    CCTMXLayer* layer = makeLayer(width, height, model);
    ASSERT_NE(layer, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectConsistent(layer, model, width));

    std::mt19937 random(20261214);
    const unsigned int gids[] = {0, 1, 2, 1 | H, 2 | D | V, 1 | D};
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const unsigned int z = random() % model.size();
        const CCPoint cell(static_cast<float>(z % width), static_cast<float>(z / width));
        switch (random() % 5) {
            case 0:
            case 1: {
                const unsigned int gid = gids[random() % 6];
                layer->setTileGID(gid, cell);
                // Setting the plain number a cell already shows without flags changes nothing.
                if (!((model[z] & kCCFlippedMask) == gid && (model[z] & ~kCCFlippedMask) == 0)) model[z] = gid;
                break;
            }
            case 2:
                layer->removeTileAt(cell);
                model[z] = 0;
                break;
            case 3: {
                CCSprite* sprite = layer->tileAt(cell);
                ASSERT_EQ(sprite != nullptr, model[z] != 0);
                if (sprite != nullptr) {
                    EXPECT_EQ(sprite, layer->tileAt(cell));  // made once
                    EXPECT_FALSE(sprite->isFlipX());
                    EXPECT_EQ(sprite->getRotation(), 0.f);
                }
                break;
            }
            case 4:
                if (auto* sprite = static_cast<CCSprite*>(layer->getChildByTag(static_cast<int>(z)))) {
                    layer->removeChild(sprite);
                    model[z] = 0;
                }
                break;
        }
        ASSERT_NO_FATAL_FAILURE(expectConsistent(layer, model, width));
        if (step % 40 == 39) {
            // A frame lets the tile sprites rewrite their quads; then every quad is on its cell and
            // every cell shows its tile: yellow for tile 2, one of the four colours for tile 1.
            EXPECT_EQ(frame(layer), 1u);
            ASSERT_NO_FATAL_FAILURE(expectQuadsOnTheirCells(layer, width));
            for (unsigned int c = 0; c < model.size(); ++c) {
                const CCPoint corner =
                    layer->positionAt(CCPoint(static_cast<float>(c % width), static_cast<float>(c / width)));
                const int x = static_cast<int>(corner.x) + 8, y = static_cast<int>(corner.y) + 8;
                const std::array<uint8_t, 4> pixel = test::readPixel(x, y);
                const unsigned int tile = model[c] & kCCFlippedMask;
                if (tile == 0) {
                    EXPECT_TRUE(test::pixelNear(pixel, kBlack)) << "cell " << c;
                } else if (tile == 2) {
                    EXPECT_TRUE(test::pixelNear(pixel, kYellow)) << "cell " << c;
                } else {
                    const bool quadrant =
                        test::pixelNear(pixel, kTopLeftRed) || test::pixelNear(pixel, kTopRightGreen) ||
                        test::pixelNear(pixel, kBottomLeftBlue) || test::pixelNear(pixel, kBottomRightWhite);
                    EXPECT_TRUE(quadrant) << "cell " << c;
                }
            }
        }
    }
}

TEST_F(TMXLayerTest, SettingAnEmptyCellBeforeTheFirstTileShiftsTheTileSprites) {
    // Cells 2 and 5 of a 3 x 2 layer hold tiles; cell 5 has a sprite at atlas index 1.
    CCTMXLayer* layer = makeLayer(3, 2, {0, 0, 2, 0, 0, 1});
    CCSprite* sprite = layer->tileAt(CCPoint(2, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAtlasIndex(), 1u);
    layer->setTileGID(2, CCPoint(0, 0));
    EXPECT_EQ(atlasIndexArray(layer), (std::vector<unsigned int>{0, 2, 5}));
    EXPECT_EQ(sprite->getAtlasIndex(), 2u);
    EXPECT_EQ(frame(layer), 1u);
    EXPECT_TRUE(pixelIs(16, 48, kYellow));
    EXPECT_TRUE(pixelIs(72, 24, kTopLeftRed));  // the sprite still draws its own cell
}

TEST_F(TMXLayerTest, SetTileGIDChangesOnlyWhatDiffers) {
    CCTMXLayer* layer = makeLayer(2, 2, {1, 0, 2 | H, 0});
    const std::vector<unsigned char> before = quadBytes(layer);
    ASSERT_EQ(frame(layer), 1u);          // uploads the quads: the atlas is clean
    layer->setTileGID(1, CCPoint(0, 0));  // already stored without flags
    layer->setTileGID(0, CCPoint(1, 0));  // already empty
    EXPECT_FALSE(layer->getTextureAtlas()->isDirty());
    EXPECT_EQ(quadBytes(layer), before);

    // The same tile number over a flagged cell rewrites the quad unflipped and drops the flags.
    layer->setTileGID(2, CCPoint(0, 1));
    EXPECT_EQ(layer->getTiles()[2], 2u);
    EXPECT_NE(quadBytes(layer), before);

    // A cell with a sprite changes the sprite's rectangle instead of the quad.
    CCSprite* sprite = layer->tileAt(CCPoint(0, 0));
    layer->setTileGID(2, CCPoint(0, 0));
    EXPECT_EQ(sprite->getTextureRect().origin.x, 32.f);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 2u);
    EXPECT_EQ(frame(layer), 1u);
    EXPECT_TRUE(pixelIs(8, 56, kYellow));
}

TEST_F(TMXLayerTest, FlippedCellsDrawFlippedButTheirSpritesDoNot) {
    CCTMXLayer* layer = makeLayer(1, 1, {1 | H});
    EXPECT_EQ(frame(layer), 1u);
    EXPECT_TRUE(pixelIs(8, 24, kTopRightGreen));
    CCSprite* sprite = layer->tileAt(CCPoint(0, 0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_EQ(frame(layer), 1u);
    EXPECT_TRUE(pixelIs(8, 24, kTopLeftRed));
    // The sprite is a sprite like any other: moved, it draws elsewhere.
    sprite->setPosition(CCPoint(100, 0));
    EXPECT_EQ(frame(layer), 1u);
    EXPECT_TRUE(pixelIs(108, 24, kTopLeftRed));
    EXPECT_TRUE(pixelIs(8, 24, kBlack));
}

TEST_F(TMXLayerTest, RemovingTileSpritesEmptiesTheirCellsAndNothingElse) {
    CCTMXLayer* layer = makeLayer(3, 1, {1, 2, 1});
    CCSprite* first = layer->tileAt(CCPoint(0, 0));
    CCSprite* last = layer->tileAt(CCPoint(2, 0));
    layer->removeChild(first);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 0u);
    EXPECT_EQ(atlasIndexArray(layer), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(last->getAtlasIndex(), 1u);

    // A sprite that is not a child, and a null child, change nothing.
    test::LogCapture log;
    CCSprite* stranger = CCSprite::createWithTexture(layer->getTexture(), CCRect(0, 0, 32, 32));
    stranger->setAtlasIndex(0);
    layer->removeChild(stranger);
    layer->removeChildWithCleanup(nullptr, true);
    EXPECT_EQ(atlasIndexArray(layer), (std::vector<unsigned int>{1, 2}));

    // Nodes cannot be added: tile sprites come from tileAt.
    layer->addChild(stranger);
    EXPECT_EQ(stranger->getParent(), nullptr);
    EXPECT_EQ(layer->getChildren()->count(), 1u);
    EXPECT_TRUE(log.contains("ask for a cell's sprite with tileAt")) << log.joined();

    // Removing every child empties the sprites' cells and keeps the plain tiles.
    layer->tileAt(CCPoint(1, 0));
    layer->removeAllChildren();
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 0)), 0u);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(2, 0)), 0u);
    EXPECT_EQ(atlasIndexArray(layer), std::vector<unsigned int>{});
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(frame(layer), 0u);
}

TEST_F(TMXLayerTest, CellsOutsideTheLayerAreIgnoredByEveryOperation) {
    const std::vector<unsigned int> gids = {1, 2, 0, 2, 0, 1};
    CCTMXLayer* layer = makeLayer(3, 2, gids);
    const std::vector<unsigned char> quads = quadBytes(layer);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CCPoint outside[] = {CCPoint(-1, 0),    CCPoint(0, -1),  CCPoint(3, 0),       CCPoint(0, 2),
                               CCPoint(-0.5f, 0), CCPoint(nan, 0), CCPoint(1e9f, 1e9f), CCPoint(2, -1)};
    for (const CCPoint& cell : outside) {
        SCOPED_TRACE(::testing::Message() << "(" << cell.x << ", " << cell.y << ")");
        test::LogCapture log;
        EXPECT_EQ(layer->tileGIDAt(cell), 0u);
        EXPECT_EQ(layer->tileAt(cell), nullptr);
        layer->setTileGID(1, cell);
        layer->setTileGID(0, cell);
        layer->removeTileAt(cell);
        EXPECT_EQ(std::vector<unsigned int>(layer->getTiles(), layer->getTiles() + 6), gids);
        EXPECT_EQ(quadBytes(layer), quads);
        EXPECT_EQ(layer->getChildren()->count(), 0u);
        EXPECT_EQ(log.messages().size(), 5u) << log.joined();
        EXPECT_TRUE(log.contains("is outside layer 'cells' of 3 x 2 tiles")) << log.joined();
    }
    // Just inside the far corner.
    EXPECT_EQ(layer->tileGIDAt(CCPoint(2, 1)), 1u);
}

}  // namespace
}  // namespace engine
