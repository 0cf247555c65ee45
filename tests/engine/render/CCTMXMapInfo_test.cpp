// The tile-map reader: map, layer, object and tile records with their properties; tile data in
// plain, zlib and gzip base64; external tilesets; and the malformed files it must survive.
#include "CCTMXMapInfo.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCFileUtils.h"
#include "CCString.h"
#include "EngineTest.h"
#include "LogCapture.h"
#include "TestFiles.h"

using namespace engine;

namespace {

// Encodes bytes as standard base64: every full group of three bytes becomes four characters, and a
// tail of one or two bytes becomes two or three characters padded with '=' to four. For example, 4
// bytes give one full group plus a one-byte tail, so 4 + 4 = 8 characters. An empty input gives an
// empty string.
std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The test i + 2 < size keeps a whole triple ahead of i, so the loop never reads past the end;
    // whatever is left over is handled after it.
    for (; i + 2 < bytes.size(); i += 3) {
        // Casting to unsigned char keeps bytes of 0x80 and above from sign-extending into the high
        // bits of v.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        // Takes the four 6-bit groups of the 24-bit value, from bits 18..23 down to bits 0..5.
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    // A single leftover byte fills the first character and the top two bits of the second; the
    // remaining two characters are padding.
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += std::string{alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += std::string{alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// Writes each GID as four bytes, least significant first, so that 0x80000002 becomes 02 00 00 80.
// The round-trip tests show the reader takes tile data in this order.
std::string gidBytes(const std::vector<unsigned>& gids) {
    std::string out;
    for (unsigned g : gids) {
        for (int s = 0; s < 32; s += 8) out += static_cast<char>((g >> s) & 0xFF);
    }
    return out;
}

// zlib (windowBits 15) or gzip (31) compression of the bytes.
std::string deflated(const std::string& bytes, int windowBits) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The buffer is the deflateBound size plus slack, so the single Z_FINISH call below has room
    // to write the whole stream. With a smaller buffer the output would stop short.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    // zlib's next_in is not const; deflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer down to the bytes deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Copies width x height GIDs out of the layer's tile array, so that 3 x 2 gives 6 entries. A layer
// with no array gives an empty vector, and a test can compare either case with one EXPECT_EQ.
std::vector<unsigned> tilesOf(CCTMXLayerInfo* layer) {
    const unsigned n = static_cast<unsigned>(layer->m_tLayerSize.width * layer->m_tLayerSize.height);
    return layer->m_pTiles ? std::vector<unsigned>(layer->m_pTiles, layer->m_pTiles + n) : std::vector<unsigned>{};
}

std::string text(CCDictionary* dict, const char* key) {
    auto* s = dict ? dynamic_cast<CCString*>(dict->objectForKey(std::string(key))) : nullptr;
    return s ? s->getCString() : "<none>";
}

class CCTMXMapInfoTest : public test::EngineTest {
protected:
    // Purges the shared CCFileUtils before the base teardown, so file-utility state from one test
    // does not carry into the next.
    void TearDown() override {
        CCFileUtils::purgeFileUtils();
        test::EngineTest::TearDown();
    }

    // The name may hold a subdirectory, such as "sets/outer.tsx": mkdir -p creates everything
    // above the last '/'. The single quotes keep a temporary path with spaces in one shell
    // argument. Failures are recorded as non-fatal expectations.
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = dir_.path() + name;
        const size_t slash = path.find_last_of('/');
        std::string command = "mkdir -p '" + path.substr(0, slash) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(test::writeTextFile(path, contents));
        return path;
    }

    // Every call overwrites the same map.tmx in the test directory. It returns whatever
    // formatWithTMXFile gives, which is null when the file does not parse.
    CCTMXMapInfo* read(const std::string& xml) {
        return CCTMXMapInfo::formatWithTMXFile(write("map.tmx", xml).c_str());
    }

    // Layers are indexed in file order; the static_cast relies on the layers array holding only
    // CCTMXLayerInfo objects.
    CCTMXLayerInfo* layer(CCTMXMapInfo* map, unsigned i) {
        return static_cast<CCTMXLayerInfo*>(map->getLayers()->objectAtIndex(i));
    }

    // Its path is used with names appended directly, such as dir_.path() + "cells.png", so the
    // path ends with a separator.
    test::TemporaryDirectory dir_;
};

TEST_F(CCTMXMapInfoTest, ReadsMapLayersAndOpacities) {
    // Two GIDs give 8 little-endian bytes, which encode to 12 base64 characters with no padding.
    const std::string data = base64(gidBytes({1, 0}));
    CCTMXMapInfo* map = read(
        "<?xml version=\"1.0\"?>\n"
        "<map version=\"1.0\" orientation=\"isometric\" width=\"2\" height=\"1\" tilewidth=\"40\" tileheight=\"30\">\n"
        " <layer name=\"half\" width=\"2\" height=\"1\" opacity=\"0.5\" x=\"1\" y=\"2\"><data encoding=\"base64\">" +
        data +
        "</data></layer>\n"
        " <layer name=\"plain\" width=\"2\" height=\"1\" visible=\"false\"/>\n"
        " <layer name=\"full\" width=\"2\" height=\"1\" opacity=\"1\" visible=\"0\"/>\n"
        "</map>\n");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getOrientation(), CCTMXOrientationIso);
    EXPECT_EQ(map->getMapSize().width, 2.0f);
    EXPECT_EQ(map->getTileSize().height, 30.0f);
    ASSERT_EQ(map->getLayers()->count(), 3u);
    // An opacity of 0.5 gives 127, since 0.5 x 255 = 127.5 and the fraction is dropped. A missing
    // opacity gives 255. Only visible="0" hides a layer; "false" leaves it visible.
    const struct {
        const char* name;
        unsigned char opacity;
        bool visible;
    } expected[] = {{"half", 127, true}, {"plain", 255, true}, {"full", 255, false}};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(layer(map, i)->m_sName, expected[i].name);
        EXPECT_EQ(layer(map, i)->m_cOpacity, expected[i].opacity);
        EXPECT_EQ(layer(map, i)->m_bVisible, expected[i].visible);
    }
    // The layer's x and y stay in tile units as written. Object groups, by contrast, scale their
    // offset by the tile size.
    EXPECT_EQ(layer(map, 0)->m_tOffset.x, 1.0f);
    EXPECT_EQ(layer(map, 0)->m_tOffset.y, 2.0f);
    EXPECT_EQ(tilesOf(layer(map, 0)), (std::vector<unsigned>{1, 0}));
    // A layer with no data element keeps a null tile array, not an array of zeros.
    EXPECT_EQ(layer(map, 1)->m_pTiles, nullptr);
}

TEST_F(CCTMXMapInfoTest, RoutesPropertiesToMapLayerGroupObjectAndTile) {
    CCTMXMapInfo* map = read(
        "<map orientation=\"orthogonal\" width=\"8\" height=\"8\" tilewidth=\"40\" tileheight=\"40\">\n"
        " <properties><property name=\"level\" value=\"3\"/></properties>\n"
        " <tileset firstgid=\"1\" name=\"cells\" tilewidth=\"40\" tileheight=\"40\">\n"
        "  <image source=\"cells.png\" width=\"160\" height=\"40\"/>\n"
        "  <tile id=\"3\"><properties><property name=\"color\" value=\"red\"/></properties></tile>\n"
        "  <property name=\"after\" value=\"tile\"/>\n"
        " </tileset>\n"
        " <layer name=\"candy\" width=\"8\" height=\"8\">"
        "<properties><property name=\"cc_vertexz\" value=\"-1\"/></properties></layer>\n"
        " <objectgroup name=\"spawns\">\n"
        "  <properties><property name=\"kind\" value=\"enemy\"/></properties>\n"
        "  <object name=\"a\" type=\"t\" y=\"10\" height=\"20\" width=\"5\">"
        "<properties><property name=\"speed\" value=\"4\"/><property name=\"name\" value=\"renamed\"/></properties>"
        "<polygon points=\"0,0 10,0  10,10\"/></object>\n"
        "  <object x=\"7\" y=\"0\"><polyline points=\"1,1\"/></object>\n"
        " </objectgroup>\n"
        "</map>\n");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(text(map->getProperties(), "level"), "3");

    auto* tileset = static_cast<CCTMXTilesetInfo*>(map->getTilesets()->objectAtIndex(0));
    EXPECT_EQ(tileset->m_sSourceImage, dir_.path() + "cells.png");
    // The tile-property key is firstgid plus the tile id: 1 + 3 = 4.
    auto* tile = dynamic_cast<CCDictionary*>(map->getTileProperties()->objectForKey(4));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(text(tile, "color"), "red");
    EXPECT_EQ(text(tile, "after"), "tile");  // the tile stays the parent until the next layer

    EXPECT_EQ(text(layer(map, 0)->getProperties(), "cc_vertexz"), "-1");

    ASSERT_EQ(map->getObjectGroups()->count(), 1u);
    auto* group = static_cast<CCTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(group->getGroupName(), "spawns");
    EXPECT_EQ(text(group->getProperties(), "kind"), "enemy");
    ASSERT_EQ(group->getObjects()->count(), 2u);
    auto* first = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(0));
    // An object without an x attribute gets "0".
    EXPECT_EQ(text(first, "x"), "0");
    EXPECT_EQ(text(first, "y"), "290");  // 8 x 40 - 10 - 20
    // The "name" property overrides the attribute name="a".
    EXPECT_EQ(text(first, "name"), "renamed");
    EXPECT_EQ(text(first, "speed"), "4");
    // An object with no gid still has a "gid" entry, holding the empty string, whereas a missing
    // point coordinate has no entry at all.
    EXPECT_EQ(text(first, "gid"), "");
    // The two spaces before "10,10" leave an empty token, which becomes a point of its own, so
    // three written points give four entries.
    auto* points = dynamic_cast<CCArray*>(first->objectForKey(std::string("points")));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->count(), 4u);
    // The empty token gives a point with neither x nor y.
    const char* xs[] = {"0", "10", "<none>", "10"};
    const char* ys[] = {"0", "0", "<none>", "10"};
    for (unsigned i = 0; i < 4; ++i) {
        auto* p = static_cast<CCDictionary*>(points->objectAtIndex(i));
        EXPECT_EQ(text(p, "x"), xs[i]) << i;
        // Point coordinates are kept as written. Unlike the object's y, they are not measured from
        // the map's bottom edge.
        EXPECT_EQ(text(p, "y"), ys[i]) << i;
    }
    auto* second = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(1));
    // With neither y nor height, y is the full map height, 8 x 40 = 320. The polyline adds no
    // "points" entry.
    EXPECT_EQ(text(second, "x"), "7");
    EXPECT_EQ(text(second, "y"), "320");
    EXPECT_EQ(second->objectForKey(std::string("points")), nullptr);
}

TEST_F(CCTMXMapInfoTest, ObjectGroupOffsetMovesObjectsAndPoints) {
    CCTMXMapInfo* map = read(
        "<map width=\"4\" height=\"4\" tilewidth=\"10\" tileheight=\"20\">"
        "<objectgroup x=\"1\" y=\"2\"><object x=\"3\" y=\"4\" height=\"5\"><polygon points=\"1,2\"/></object>"
        "</objectgroup></map>");
    ASSERT_NE(map, nullptr);
    auto* group = static_cast<CCTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(0));
    // The group's x and y of 1 and 2 tiles are scaled by tile sizes of 10 and 20.
    EXPECT_EQ(group->getPositionOffset().x, 10.0f);
    EXPECT_EQ(group->getPositionOffset().y, 40.0f);
    auto* object = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(0));
    // The object's x of 3 plus the group's 10 gives 13.
    EXPECT_EQ(text(object, "x"), "13");
    EXPECT_EQ(text(object, "y"), "31");  // 80 - (4 + 40) - 5
    auto* point = static_cast<CCDictionary*>(
        static_cast<CCArray*>(object->objectForKey(std::string("points")))->objectAtIndex(0));
    // Points get the group offset too: 1 + 10 = 11 and 2 + 40 = 42, with no flip from the bottom
    // edge.
    EXPECT_EQ(text(point, "x"), "11");
    EXPECT_EQ(text(point, "y"), "42");
}

// Object coordinates are ints: a coordinate whose terms (attribute, group offset, map height,
// object height) or whose sum lie outside int's range is left out of the object or point with a
// warning that names it, the other coordinate and the rest of the map read as usual; sums that
// reach int's very bounds are kept.
TEST_F(CCTMXMapInfoTest, ObjectCoordinatesOutsideIntAreLeftOutWithAWarning) {
    // Worked bounds: "sums at int's bounds" gives x = 2147483646 + 1 = INT_MAX and y = 4 - (4 + 0)
    // - 2147483647 = -2147483647. "y past int through the map height" gives 2147483520 - (-128) =
    // 2147483648, one past INT_MAX. "a point at int's bounds" gives -2147483647 + (-1) = INT_MIN.
    struct Case {
        const char* name;
        const char* map;     // attributes of the map element
        const char* group;   // attributes of the object group
        const char* object;  // attributes of the object
        const char* points;  // the polygon's points, or null for none
        const char* x;       // the object's (or, with points, the point's) entries; "<none>" when left out
        const char* y;
        const char* warning;  // a part of the one warning, or null when none is expected
    } cases[] = {
        {"x past int by the group offset", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "x=\"1\"",
         "x=\"2147483647\" y=\"0\"", nullptr, "<none>", "4",
         "x \"2147483647\" plus the group's offset 1 is not a pixel coordinate an int holds"},
        {"x below int by the group offset", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "x=\"-1\"",
         "x=\"-2147483648\"", nullptr, "<none>", "4", "the object gets no \"x\""},
        {"x text past int", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "", "x=\"99999999999\"",
         nullptr, "<none>", "4", "x \"99999999999\""},
        {"group offset past int", "width=\"4\" height=\"4\" tilewidth=\"1e10\" tileheight=\"1\"", "x=\"1\"", "x=\"0\"",
         nullptr, "<none>", "4", "plus the group's offset 1e+10"},
        {"y past int through the map height", "width=\"4\" height=\"1\" tilewidth=\"1\" tileheight=\"2147483520\"", "",
         "x=\"3\" y=\"-128\"", nullptr, "3", "<none>", "the object gets no \"y\""},
        {"y past int by the object height", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "",
         "x=\"3\" y=\"0\" height=\"-2147483648\"", nullptr, "3", "<none>", "height \"-2147483648\""},
        {"y past int through the group offset", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "y=\"1\"",
         "y=\"-2147483647\" height=\"-2147483647\"", nullptr, "0", "<none>", "the object gets no \"y\""},
        {"polygon x past int", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "x=\"1\"", "x=\"0\"",
         "2147483647,5", "<none>", "5", "polygon point \"2147483647,5\" in group 'g' plus the group's offset 1, 0"},
        {"polygon y below int", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "y=\"-1\"", "x=\"0\"",
         "7,-2147483648", "7", "<none>", "the point keeps only the coordinates that are"},
        {"sums at int's bounds", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "x=\"1\"",
         "x=\"2147483646\" y=\"4\" height=\"2147483647\"", nullptr, "2147483647", "-2147483647", nullptr},
        {"a point at int's bounds", "width=\"4\" height=\"4\" tilewidth=\"1\" tileheight=\"1\"", "x=\"-1\" y=\"1\"",
         "x=\"0\"", "-2147483647,2147483646", "-2147483648", "2147483647", nullptr},
    };
    // Each case gets its own LogCapture, so only that case's warnings are counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const std::string polygon = c.points ? std::string("<polygon points=\"") + c.points + "\"/>" : "";
        // The second group, "h", follows the troublesome one, to show the reader carries on past
        // the warning.
        CCTMXMapInfo* map = read(std::string("<map ") + c.map + "><objectgroup name=\"g\" " + c.group +
                                 "><object name=\"o\" " + c.object + ">" + polygon +
                                 "</object></objectgroup><objectgroup name=\"h\"><object name=\"next\" "
                                 "x=\"2\"/></objectgroup></map>");
        ASSERT_NE(map, nullptr);
        auto* group = static_cast<CCTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(0));
        // An object with a coordinate left out is still kept, so the group holds exactly one
        // object.
        ASSERT_EQ(group->getObjects()->count(), 1u);
        auto* object = static_cast<CCDictionary*>(group->getObjects()->objectAtIndex(0));
        // With points, the coordinates checked are those of the single point; the object's own x
        // and y go unchecked.
        CCDictionary* coordinates = object;
        if (c.points) {
            auto* points = dynamic_cast<CCArray*>(object->objectForKey(std::string("points")));
            ASSERT_NE(points, nullptr);
            ASSERT_EQ(points->count(), 1u);
            coordinates = static_cast<CCDictionary*>(points->objectAtIndex(0));
        }
        EXPECT_EQ(text(coordinates, "x"), c.x);
        EXPECT_EQ(text(coordinates, "y"), c.y);
        EXPECT_EQ(text(object, "name"), "o");
        ASSERT_EQ(map->getObjectGroups()->count(), 2u);
        auto* next = static_cast<CCTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(1));
        // objectNamed finds "next" in group "h", which is read as usual after the warning.
        EXPECT_EQ(text(next->objectNamed("next"), "x"), "2");
        if (c.warning) {
            ASSERT_EQ(log.messages().size(), 1u) << log.joined();
            EXPECT_TRUE(log.contains(c.warning)) << log.joined();
            // Object warnings name the object and its group; point warnings name only the group.
            EXPECT_TRUE(log.contains(c.points ? "in group 'g'" : "object 'o' in group 'g'")) << log.joined();
        } else {
            EXPECT_TRUE(log.messages().empty()) << log.joined();
        }
    }
}

TEST_F(CCTMXMapInfoTest, DecodesPlainZlibAndGzipDataEachByItsOwnFlags) {
    // The high bits of 0x80000002 and 0x20000000|3 are flag bits; they must survive decoding
    // unchanged.
    const std::vector<unsigned> gids = {1, 0x80000002u, 0, 0x20000000u | 3, 4, 5};
    // Six GIDs give 24 bytes, exactly the 3 x 2 cells of each layer.
    const std::string raw = gidBytes(gids);
    // The zlib layer comes first: its compression must not be applied to the plain layer after it.
    CCTMXMapInfo* map = read(
        "<map width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
        "<layer name=\"z\" width=\"3\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">\n   " +
        base64(deflated(raw, 15)) +
        "\n  </data></layer>"
        "<layer name=\"p\" width=\"3\" height=\"2\"><data encoding=\"base64\">\n" +
        base64(raw) +
        "\n</data></layer>"
        "<layer name=\"g\" width=\"3\" height=\"2\"><data encoding=\"base64\" compression=\"gzip\">" +
        base64(deflated(raw, 31)) + "</data></layer></map>");
    ASSERT_NE(map, nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(layer(map, i)->m_sName);
        EXPECT_EQ(tilesOf(layer(map, i)), gids);  // flags are kept as stored
    }
    // The flags are those of the last data element alone.
    EXPECT_EQ(map->getLayerAttribs(), TMXLayerAttribNone | TMXLayerAttribBase64 | TMXLayerAttribGzip);
}

// The "short" layer gets 9 bytes: two whole GIDs and one stray byte. Only whole GIDs count, so 2
// of its 4 cells are read and the rest are zero. The other three layers are bad base64, bytes zlib
// cannot inflate, and csv; each keeps no tiles and is named in a log line.
TEST_F(CCTMXMapInfoTest, ShortBrokenOrUnreadableDataIsPaddedOrRefusedWithALogLine) {
    test::LogCapture log;
    CCTMXMapInfo* map = read(
        "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
        "<layer name=\"short\" width=\"2\" height=\"2\"><data encoding=\"base64\">" +
        base64(gidBytes({7, 8}) + "\x01") +
        "</data></layer>"
        "<layer name=\"broken\" width=\"2\" height=\"2\"><data encoding=\"base64\">T=</data></layer>"
        "<layer name=\"deflate\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">" +
        base64("not zlib data") +
        "</data></layer>"
        "<layer name=\"csv\" width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,4</data></layer>"
        "</map>");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(tilesOf(layer(map, 0)), (std::vector<unsigned>{7, 8, 0, 0}));
    EXPECT_TRUE(log.contains("layer 'short': its data holds 2 of 4 tiles")) << log.joined();
    // Layers 1 to 3 are the refused ones, each checked by its own name.
    for (unsigned i = 1; i < 4; ++i) {
        SCOPED_TRACE(layer(map, i)->m_sName);
        EXPECT_EQ(layer(map, i)->m_pTiles, nullptr);
        EXPECT_TRUE(log.contains("layer '" + layer(map, i)->m_sName + "'")) << log.joined();
    }
}

// The 2 x 1 "long" layer gets four GIDs and keeps only the first two. The 2 x 0 "flat" layer has
// no cells, so even valid data leaves it with no array.
TEST_F(CCTMXMapInfoTest, DataLongerThanTheLayerIsCutAndALayerWithoutCellsKeepsNone) {
    test::LogCapture log;
    CCTMXMapInfo* map = read(
        "<map width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<layer name=\"long\" width=\"2\" height=\"1\"><data encoding=\"base64\">" +
        base64(gidBytes({7, 8, 9, 10})) +
        "</data></layer>"
        "<layer name=\"flat\" width=\"2\" height=\"0\"><data encoding=\"base64\">" +
        base64(gidBytes({7, 8})) + "</data></layer></map>");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(tilesOf(layer(map, 0)), (std::vector<unsigned>{7, 8}));
    EXPECT_EQ(layer(map, 1)->m_pTiles, nullptr);
    EXPECT_TRUE(log.contains("layer 'flat': size 2 x 0 tiles cannot hold tiles")) << log.joined();
}

// An 8 x 8 layer needs 256 bytes: inflating stops there, so a layer of a few KiB that inflates to
// 16 MiB is refused after 256 bytes of output (before, it was inflated whole and accepted), the
// whole map read in under 10 s even with the sanitizers on a loaded machine; one byte too many is
// refused the same way.
TEST_F(CCTMXMapInfoTest, CompressedDataInflatingBeyondTheLayerIsRefusedAtItsSize) {
    test::LogCapture log;
    // 64 cells x 4 bytes = 256 bytes, the layer's exact size.
    std::vector<unsigned> gids(64, 3);
    const std::string raw = gidBytes(gids);
    // Each layer is 8 x 8 with zlib-compressed base64 data, so all three share the 256-byte limit.
    const auto layerXml = [](const std::string& name, const std::string& data) {
        return "<layer name=\"" + name + "\" width=\"8\" height=\"8\"><data encoding=\"base64\" compression=\"zlib\">" +
               base64(data) + "</data></layer>";
    };
    // The clock starts before the arguments are built, so the time includes compressing the 16 MiB
    // input in the test itself.
    const auto start = std::chrono::steady_clock::now();
    CCTMXMapInfo* map =
        read("<map width=\"8\" height=\"8\" tilewidth=\"8\" tileheight=\"8\">" + layerXml("exact", deflated(raw, 15)) +
             layerXml("oneMore", deflated(raw + std::string(1, '\0'), 15)) +
             layerXml("bomb", deflated(std::string(16u << 20, '\0'), 15)) + "</map>");
    ASSERT_NE(map, nullptr);
    // "exact" inflates to precisely 256 bytes and is accepted whole.
    EXPECT_EQ(tilesOf(layer(map, 0)), gids);
    for (unsigned i = 1; i < 3; ++i) {
        SCOPED_TRACE(layer(map, i)->m_sName);
        EXPECT_EQ(layer(map, i)->m_pTiles, nullptr);
        EXPECT_TRUE(log.contains("layer '" + layer(map, i)->m_sName +
                                 "': its compressed tile data does not inflate to at most 256 bytes"))
            << log.joined();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

TEST_F(CCTMXMapInfoTest, ElementsWithoutTheirParentAreIgnored) {
    CCTMXMapInfo* map = read(
        "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
        "<property name=\"loose\" value=\"1\"/>"  // before the map's properties: still the map's
        "<tile id=\"1\"><property name=\"p\" value=\"1\"/></tile>"
        "<image source=\"nowhere.png\"/>"
        "<object name=\"stray\"/><polygon points=\"1,1\"/>"
        "<data encoding=\"base64\">AQAAAA==</data>"
        "</map>");
    ASSERT_NE(map, nullptr);
    // The image, object, polygon and data outside their parents create no tileset, group or layer.
    EXPECT_EQ(map->getTilesets()->count(), 0u);
    EXPECT_EQ(map->getTileProperties()->count(), 0u);
    EXPECT_EQ(map->getObjectGroups()->count(), 0u);
    EXPECT_EQ(map->getLayers()->count(), 0u);
    EXPECT_EQ(text(map->getProperties(), "loose"), "1");
    EXPECT_EQ(text(map->getProperties(), "p"), "<none>");
}

TEST_F(CCTMXMapInfoTest, ExternalTilesetsTakeTheReferringFirstGidAndResolveImagesBesideTheMap) {
    // The spacing, margin, image and tile properties come from this file. The firstgid comes from
    // the map's reference to it.
    write("sets/outer.tsx",
          "<tileset name=\"outer\" tilewidth=\"16\" tileheight=\"16\" spacing=\"1\" margin=\"2\">"
          "<image source=\"art/outer.png\"/>"
          "<tileset source=\"loop.tsx\"/>"  // a tileset file cannot refer to another one
          "<tile id=\"0\"><property name=\"solid\" value=\"1\"/></tile></tileset>");
    // This file would close a cycle with outer.tsx if followed; the read still finishes.
    write("sets/loop.tsx", "<tileset source=\"outer.tsx\"/>");
    CCTMXMapInfo* map = read(
        "<map width=\"2\" height=\"2\" tilewidth=\"16\" tileheight=\"16\">"
        "<tileset firstgid=\"5\" source=\"sets/outer.tsx\"/>"
        "<tileset firstgid=\"9\" source=\"sets/missing.tsx\"/>"
        "<tileset firstgid=\"20\" name=\"inline\" tilewidth=\"16\" tileheight=\"16\"/>"
        "</map>");
    ASSERT_NE(map, nullptr);
    // The missing file adds no tileset, which leaves outer and inline.
    ASSERT_EQ(map->getTilesets()->count(), 2u);
    auto* outer = static_cast<CCTMXTilesetInfo*>(map->getTilesets()->objectAtIndex(0));
    EXPECT_EQ(outer->m_sName, "outer");
    EXPECT_EQ(outer->m_uFirstGid, 5u);
    EXPECT_EQ(outer->m_uSpacing, 1u);
    EXPECT_EQ(outer->m_uMargin, 2u);
    // The image resolves against the map's directory, not against sets/ where the tileset file
    // lives.
    EXPECT_EQ(outer->m_sSourceImage, dir_.path() + "art/outer.png");
    // Tile id 0 of the tileset whose firstgid is 5 gives key 5.
    EXPECT_NE(map->getTileProperties()->objectForKey(5), nullptr);
    auto* inline_ = static_cast<CCTMXTilesetInfo*>(map->getTilesets()->objectAtIndex(1));
    EXPECT_EQ(inline_->m_uFirstGid, 20u);  // the missing file's 9 does not pass on
}

TEST_F(CCTMXMapInfoTest, FilesThatDoNotParseGiveNoMap) {
    // The unclosed layer element makes the whole file fail to parse.
    EXPECT_EQ(read("<map width=\"2\"><layer></map>"), nullptr);
    EXPECT_EQ(read(""), nullptr);
    EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile((dir_.path() + "absent.tmx").c_str()), nullptr);
}

TEST(CCTMXTilesetInfo, RectForGIDCountsMarginAndSpacingAndSurvivesNarrowImages) {
    // Created with new and freed below with release, not delete.
    auto* tileset = new CCTMXTilesetInfo();
    tileset->m_uFirstGid = 1;
    tileset->m_tTileSize = CCSize(32, 32);
    tileset->m_uMargin = 2;
    tileset->m_uSpacing = 1;
    tileset->m_tImageSize = CCSize(134, 134);
    // The flag bit is masked off, leaving GID 5, which is index 4 from firstgid 1. Four tiles with
    // both margins and three spacings need 2 + 128 + 3 + 2 = 135 pixels, one more than 134, so a
    // row holds three. Index 4 is therefore column 1, row 1, at 2 + 1 x 33 = 35 on each axis.
    CCRect r = tileset->rectForGID(5 | 0x80000000u);  // three per row; index 4 is row 1, column 1
    EXPECT_EQ(r.origin.x, 35.0f);
    EXPECT_EQ(r.origin.y, 35.0f);
    EXPECT_EQ(r.size.width, 32.0f);
    EXPECT_EQ(r.size.height, 32.0f);

    // With a single column, GID 2 (index 1) goes to row 1: x is the margin, 2, and y is 2 + 33 =
    // 35.
    tileset->m_tImageSize = CCSize(20, 64);  // narrower than one tile: one column
    r = tileset->rectForGID(2);
    EXPECT_EQ(r.origin.x, 2.0f);
    EXPECT_EQ(r.origin.y, 35.0f);
    // With zero tile size and zero spacing, GID 3 still gets a rect whose x is the margin, 2.
    tileset->m_tTileSize = CCSize(0, 0);
    tileset->m_uSpacing = 0;
    r = tileset->rectForGID(3);
    EXPECT_EQ(r.origin.x, 2.0f);
    tileset->release();
}

}  // namespace
