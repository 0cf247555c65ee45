// The scene-file reader on files written by the format's encoder: header checks, file names,
// positions and sizes in their container, nodes without a loader, unknown property types, data
// that ends early, nested files, extra properties, timelines and the user objects left behind.
#include "CCBReader.h"

#include "CCArray.h"
#include "CCBAnimationManager.h"
#include "CCBFile.h"
#include "CCBKeyframe.h"
#include "CCBSequence.h"
#include "CCBSequenceProperty.h"
#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCString.h"
#include "ReaderFixture.h"

#include <gtest/gtest.h>

namespace engine::extension::test {
namespace {

using Type = CCBPropertyType;

// Returns the child at `index` in the node's child array, cast to CCNode without a check. Callers
// assert the child count first wherever the count is in question.
CCNode* childAt(CCNode* node, unsigned int index) {
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(index));
}

// A root CCNode of 320 x 480 holding one child per entry, each placed with a position type.
SceneFileBuilder positionedChildren(const std::vector<std::tuple<float, float, uint32_t>>& positions) {
    // The 320 x 480 root size gives every percent and corner case a known container. With it, a
    // position of (10, 20) of type 1 resolves to y = 480 - 20 = 460.
    SceneFileBuilder file;
    file.noSequences();
    // The trailing 0 is the size type used as written (absolute, per the size test below), so the
    // container really is 320 x 480.
    file.node("CCNode").noTimelines().props(1).prop(Type::Size, "contentSize").f(320).f(480).u(0);
    file.children(static_cast<uint32_t>(positions.size()));
    // Children are written in vector order, so child i of the root matches entry i, which the
    // position test relies on when it indexes cases.
    for (const auto& [x, y, type] : positions) {
        file.node("CCNode").noTimelines().props(1).prop(Type::Position, "position").f(x).f(y).u(type).children(0);
    }
    return file;
}

// Adds nothing to ReaderTest. The log, folder, read, writeFile, director, drainPool and runFrames
// used below come from that fixture.
class CCBReaderTest : public ReaderTest {};

// The builder is told to write version 4 into the header. The rest of the file is valid, so the
// version check alone must cause the refusal.
TEST_F(CCBReaderTest, VersionOtherThanFiveIsRefusedWithBothVersions) {
    SceneFileBuilder file(4);
    file.noSequences().node("CCNode").noTimelines().props(0).children(0);
    EXPECT_EQ(read(file), nullptr);
    // The warning names both the file's version and the reader's, so a mismatch can be diagnosed
    // from the log alone.
    EXPECT_TRUE(log.contains("WARNING! Incompatible ccbi file version (file: 4 reader: 5)")) << log.joined();
}

// Each of these inputs fails before any node is read. The test also demands silence: none of them
// may log anything.
TEST_F(CCBReaderTest, UnreadableFilesYieldNullWithoutAMessage) {
    // A six-byte file whose first bytes are not the format's magic, and a three-byte file too
    // short to hold a full header.
    const std::string wrongMagic = writeFile("wrong.ccbi", {'i', 'b', 'c', 'd', 0x0C, 0x00});
    const std::string tooShort = writeFile("short.ccbi", {'i', 'b', 'c'});
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    // A null name and an empty name must both be handled by returning null, not by touching the
    // file system or crashing.
    EXPECT_EQ(reader->readNodeGraphFromFile(nullptr), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile(""), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile(wrongMagic.c_str()), nullptr);
    EXPECT_EQ(reader->readNodeGraphFromFile(tooShort.c_str()), nullptr);
    // A path inside the fixture folder that was never written.
    EXPECT_EQ(reader->readNodeGraphFromFile((folder.path() + "missing").c_str()), nullptr);
    reader->release();
    // Checked after all five reads, so any single message from any of them fails the test.
    EXPECT_TRUE(log.messages().empty()) << log.joined();
}

// The same valid file is read under two names. The result must be identical, which shows the
// reader appends the ending only when the name lacks it.
TEST_F(CCBReaderTest, FileNameGetsTheEndingOnlyWhenItLacksIt) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(5).children(0);
    const std::string path = writeFile("Scene.ccbi", file.bytes());
    // Strips the five characters of ".ccbi". For example, ".../Scene.ccbi" becomes ".../Scene",
    // which must still resolve to the written file.
    const std::string withoutEnding = path.substr(0, path.size() - 5);

    // A fresh reader per name keeps one read's state from leaking into the next. The tag of 5
    // proves the real file was read, not an empty fallback.
    for (const std::string& name : {withoutEnding, path}) {
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
        CCNode* node = reader->readNodeGraphFromFile(name.c_str());
        reader->release();
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->getTag(), 5);
    }
}

// Each case gives the expected last component and the expected result of deleting the extension.
TEST_F(CCBReaderTest, PathHelpers) {
    struct Case {
        const char* path;
        const char* last;
        const char* withoutExtension;
    } const cases[] = {
        {"a/b/c.ccb", "c.ccb", "a/b/c"},   {"plain", "plain", "plain"},
        {"dir.v2/file", "file", "dir"},  // the only dot is in a folder name
        {"x.tar.gz", "x.tar.gz", "x.tar"}, {"folder/", "", "folder/"},
    };
    // deletePathExtension cuts at the last dot anywhere in the path. So "dir.v2/file" becomes
    // "dir", and "x.tar.gz" loses only ".gz". A path ending in "/" has an empty last component.
    for (const Case& c : cases) {
        EXPECT_EQ(CCBReader::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(CCBReader::deletePathExtension(c.path), c.withoutExtension) << c.path;
    }
    // hasSuffix compares case-sensitively, and a string shorter than the suffix is never a match.
    EXPECT_TRUE(CCBReader::hasSuffix("a.ccbi", ".ccbi"));
    EXPECT_FALSE(CCBReader::hasSuffix("a.CCBI", ".ccbi"));
    EXPECT_FALSE(CCBReader::hasSuffix("bi", ".ccbi"));
}

// Each case is (x, y, position type) with the point expected in a 320 x 480 container. Types 1 to
// 3 mirror from the top and right edges: type 2 gives 320 - 10 = 310 and 480 - 20 = 460.
TEST_F(CCBReaderTest, PositionTypesResolveInTheContainer) {
    struct Case {
        float x, y;
        uint32_t type;
        CCPoint expected;
    } const cases[] = {
        {10, 20, 0, {10, 20}},                               // bottom left
        {10, 20, 1, {10, 460}},                              // top left
        {10, 20, 2, {310, 460}},                             // top right
        {10, 20, 3, {310, 20}},                              // bottom right
        {50, 33.3f, 4, {160, 159}},                          // percent, truncated after dividing the product by 100
        {-50, 12.5f, 4, {-160, 60}}, {10, 20, 5, {10, 20}},  // times the resolution scale, 1
        {10, 20, 9, {0, 0}},                                 // unknown type
    };
    // Gathered so all cases become siblings under one root read in a single pass.
    std::vector<std::tuple<float, float, uint32_t>> positions;
    for (const Case& c : cases) positions.emplace_back(c.x, c.y, c.type);

    // Once in a 320 x 480 parent, once as roots in a 320 x 480 read.
    CCNode* root = read(positionedChildren(positions));
    ASSERT_NE(root, nullptr);
    // Percent type 4 multiplies before dividing. For example, 33.3 * 480 = 15984, and divided by
    // 100 gives 159.84, kept as 159. Likewise, -50 * 320 / 100 = -160.
    for (unsigned int i = 0; i < std::size(cases); ++i) {
        const CCPoint p = childAt(root, i)->getPosition();
        EXPECT_FLOAT_EQ(p.x, cases[i].expected.x) << "case " << i;
        EXPECT_FLOAT_EQ(p.y, cases[i].expected.y) << "case " << i;
    }
    // The second pass reads each case as its own root. Roots resolve against the size given to the
    // read, so they must agree with the children above.
    for (const Case& c : cases) {
        SceneFileBuilder file;
        file.noSequences().node("CCNode").noTimelines().props(1);
        file.prop(Type::Position, "position").f(c.x).f(c.y).u(c.type).children(0);
        CCNode* node = read(file);
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->getPosition().x, c.expected.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(node->getPosition().y, c.expected.y) << "type " << c.type;
    }
}

// Each case is (width, height, size type) with the size expected in a 320 x 480 container. Type 2
// subtracts from the container: 320 - 20 = 300 and 480 - 40 = 440.
TEST_F(CCBReaderTest, SizeTypesResolveInTheContainer) {
    struct Case {
        float w, h;
        uint32_t type;
        CCSize expected;
    } const cases[] = {
        {20, 40, 0, {20, 40}},       // absolute
        {50, 33.3f, 1, {160, 159}},  // percent
        {20, 40, 2, {300, 440}},     // relative to the container
        {50, 40, 3, {160, 40}},      // horizontal percent
        {20, 25, 4, {20, 120}},      // vertical percent
        {20, 40, 5, {20, 40}},       // times the resolution scale
        {20, 40, 7, {20, 40}},       // unknown: as written, after a message
    };
    // Percent types scale by the container. For example, 50% of 320 = 160, 25% of 480 = 120, and
    // 33.3% of 480 = 159.84, which becomes 159 as with positions. Types 3 and 4 scale one axis
    // only and keep the other as written.
    for (const Case& c : cases) {
        // Cleared per case so the unknown-type message is attributed to case 7 alone, and its
        // absence is checked for every other case.
        log.clear();
        SceneFileBuilder file;
        file.noSequences().node("CCNode").noTimelines().props(1);
        file.prop(Type::Size, "contentSize").f(c.w).f(c.h).u(c.type).children(0);
        CCNode* node = read(file);
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->getContentSize().width, c.expected.width) << "type " << c.type;
        EXPECT_FLOAT_EQ(node->getContentSize().height, c.expected.height) << "type " << c.type;
        // The message must appear exactly when the type is 7. The size is still applied as
        // written, so the read does not stop.
        EXPECT_EQ(log.contains("Unknown CCB type."), c.type == 7) << log.joined();
    }
}

// The unregistered node carries a timeline, several property codings and a child. The reader must
// consume every one of their bytes without a loader, or the third sibling would be misread.
TEST_F(CCBReaderTest, ANodeWithoutLoaderIsLoggedAndLeftOutAndItsSiblingsStillRead) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(0).children(3);
    file.node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(1).children(0);
    // A class nobody registered, with a timeline, properties of several codings and a child.
    file.node("CCFancy", CCBTargetType::Owner, "fancy").u(1).u(0).u(1);
    // The timeline property is named "position", of the position type, with two keyframes. The
    // second keyframe's easing carries an extra option value that must also be skipped.
    file.s("position").u(static_cast<uint32_t>(Type::Position)).u(2);
    file.f(0).u(1).f(1).f(2);       // linear keyframe
    file.f(1).u(4).f(2).f(3).f(4);  // ease-in-out keyframe with its option
    // Three regular properties followed by one extra property.
    file.props(3, 1);
    file.prop(Type::Color4Variance, "startColor").f(1).f(0.5f).f(0.25f).f(1).f(0).f(0).f(0).f(0);
    file.prop(Type::ControlCallback, "ccControl").s("onButton").u(2).u(32);
    file.prop(Type::String, "title").s("hello");
    file.prop(Type::Flip, "flip").b(true).b(false);
    // The skipped node's own child is dropped with it, so the root ends up with two children, not
    // three.
    file.children(1).node("CCSprite").noTimelines().props(0).children(0);
    file.node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(3).children(0);

    CCNode* root = read(file);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.contains("no corresponding node loader for CCFancy")) << log.joined();
    // Only the two loadable siblings remain, in file order. Tags 1 and 3 show that the third
    // sibling was read from the right offset.
    ASSERT_EQ(root->getChildren()->count(), 2u);
    EXPECT_EQ(childAt(root, 0)->getTag(), 1);
    EXPECT_EQ(childAt(root, 1)->getTag(), 3);
}

// With no loader for the root, there is no tree to return, so the whole read yields null and logs
// the class name.
TEST_F(CCBReaderTest, ARootWithoutLoaderYieldsNull) {
    SceneFileBuilder file;
    file.noSequences().node("Nobody").noTimelines().props(0).children(0);
    EXPECT_EQ(read(file), nullptr);
    EXPECT_TRUE(log.contains("no corresponding node loader for Nobody"));
}

// Property type 28 matches no known coding. The reader cannot know how many bytes follow, so it
// must stop rather than guess.
TEST_F(CCBReaderTest, AnUnknownPropertyTypeStopsTheRead) {
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(2);
    // Written by hand with the value bytes after the name. The tag property that follows is never
    // reached.
    file.u(28).s("mystery").byte(0).f(1.5f);
    file.prop(Type::Integer, "tag").i(4).children(0);
    // The message quotes the numeric type as it appeared in the file.
    EXPECT_EQ(read(file), nullptr);
    EXPECT_TRUE(log.contains("Unexpected property type: '28'!")) << log.joined();
}

// Every prefix of a valid file, from zero bytes up to one short of whole, must yield null. This
// covers cuts inside the header, sequences, nodes, property values and strings.
TEST_F(CCBReaderTest, DataThatEndsEarlyYieldsNullAtEveryCut) {
    SceneFileBuilder file;
    // A sequence block with one sequence named "Default", no callback or sound keyframes, and no
    // auto-play sequence. This gives the cuts a sequence section to land in.
    file.u(1).f(2).s("Default").u(0).i(-1).u(0).u(0).i(-1);
    file.node("CCNode").noTimelines().props(2);
    file.prop(Type::Position, "position").f(1.25f).f(2).u(1);
    file.prop(Type::String, "label").s("some text");
    file.children(1).node("CCSprite").noTimelines().props(1).prop(Type::Byte, "opacity").byte(9).children(0);
    const std::vector<unsigned char> whole = file.bytes();

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    // One library is shared across all readers. A cut at 0 hands the reader an empty buffer.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        CCBReader* reader = new CCBReader(library);
        // The data object covers only the first `cut` bytes of the shared vector.
        CCData* data = new CCData(whole.data(), cut);
        EXPECT_EQ(reader->readNodeGraphFromData(data, nullptr, CCSize(320, 480)), nullptr) << "cut at " << cut;
        data->release();
        reader->release();
    }
    // The uncut buffer must read, so the nulls above come from the cuts and not from a broken
    // file.
    CCBReader* reader = new CCBReader(library);
    CCData* data = new CCData(whole.data(), whole.size());
    EXPECT_NE(reader->readNodeGraphFromData(data, nullptr, CCSize(320, 480)), nullptr);
    data->release();
    reader->release();
}

// A string property is written by hand so that its name refers to string 40, past the strings the
// file holds. The lookup must fail with a message instead of indexing outside the cache.
TEST_F(CCBReaderTest, AStringIndexOutsideTheCacheStopsTheRead) {
    SceneFileBuilder file;
    // The property type and the out-of-range name index are written directly, without the prop()
    // helper.
    file.noSequences().node("CCNode").noTimelines().props(1).u(static_cast<uint32_t>(Type::String)).u(40);
    file.byte(0).u(41).children(0);
    EXPECT_EQ(read(file), nullptr);
    EXPECT_TRUE(log.contains("not in its cache")) << log.joined();
}

// The inner file sets its root size and publishes anchorPoint as an extra property. Its child's
// tag, 77, shows the whole nested tree was carried over.
TEST_F(CCBReaderTest, NestedFileReplacesItsPlaceholder) {
    // The nested file: a 100 x 50 node whose root publishes one extra property, with a child.
    SceneFileBuilder inner;
    inner.noSequences().node("CCNode").noTimelines().props(1, 1);
    inner.prop(Type::Size, "contentSize").f(100).f(50).u(0);
    inner.prop(Type::Point, "anchorPoint").f(0).f(0);
    inner.children(1).node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(77).children(0);
    // The path ends in ".ccbi". The outer file refers to it through a ".ccb" name derived from
    // this path.
    const std::string innerPath = writeFile("Inner.ccbi", inner.bytes());
    // Referred to with another extension: it is exchanged for ".ccbi".
    const std::string innerName = innerPath.substr(0, innerPath.size() - 5) + ".ccb";

    SceneFileBuilder outer;
    outer.noSequences().node("CCNode").noTimelines().props(1).prop(Type::Size, "contentSize").f(320).f(480).u(0);
    outer.children(1);
    // The placeholder is bound to the owner as "panel". Its five regular properties must land on
    // the nested root that replaces it.
    outer.node("CCBFile", CCBTargetType::Owner, "panel").noTimelines().props(5, 1);
    // Position type 1 in the 320 x 480 root puts y at 480 - 20 = 460, which the test expects on
    // the nested root.
    outer.prop(Type::Position, "position").f(10).f(20).u(1);
    outer.prop(Type::Scale, "scale").f(2).f(3).u(0);
    outer.prop(Type::Degrees, "rotation").f(30);
    outer.prop(Type::Integer, "tag").i(9);
    outer.prop(Type::SceneFile, "ccbFile").s(innerName);
    outer.prop(Type::Point, "anchorPoint").f(0.25f).f(0.75f);  // published by the nested root: forwarded
    outer.children(0);

    TestOwner* owner = new TestOwner();
    CCBAnimationManager* manager = nullptr;
    // The owner is passed so the owner-bound name "panel" has a target. The manager pointer is
    // filled with the top file's manager for the checks below.
    CCNode* root = read(outer, owner, {}, CCSize(320, 480), &manager);
    ASSERT_NE(root, nullptr) << log.joined();
    ASSERT_EQ(root->getChildren()->count(), 1u);
    CCNode* nested = childAt(root, 0);
    // The placeholder itself must not survive. The node at index 0 is the inner file's root, with
    // its size of 100 and the placeholder's position, scale, rotation and tag.
    EXPECT_EQ(dynamic_cast<CCBFile*>(nested), nullptr);
    EXPECT_FLOAT_EQ(nested->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(nested->getPosition().x, 10);
    EXPECT_FLOAT_EQ(nested->getPosition().y, 460);
    EXPECT_FLOAT_EQ(nested->getScaleX(), 2);
    EXPECT_FLOAT_EQ(nested->getScaleY(), 3);
    EXPECT_FLOAT_EQ(nested->getRotation(), 30);
    EXPECT_EQ(nested->getTag(), 9);
    EXPECT_TRUE(nested->isVisible());
    EXPECT_FLOAT_EQ(nested->getAnchorPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(nested->getAnchorPoint().y, 0.75f);
    EXPECT_EQ(childAt(nested, 0)->getTag(), 77);
    // The owner binding points at the node that took the placeholder's place, not at the discarded
    // placeholder.
    EXPECT_EQ(owner->members["panel"], nested);

    // Each file root keeps its own manager; nothing else keeps a user object.
    EXPECT_EQ(root->getUserObject(), manager);
    auto* nestedManager = dynamic_cast<CCBAnimationManager*>(nested->getUserObject());
    ASSERT_NE(nestedManager, nullptr);
    EXPECT_NE(nestedManager, manager);
    EXPECT_EQ(nestedManager->getRootNode(), nested);
    EXPECT_EQ(childAt(nested, 0)->getUserObject(), nullptr);
    owner->release();
}

// The extra anchorPoint is forwarded only if the nested root publishes that name. Here the inner
// file publishes nothing, so it is dropped.
TEST_F(CCBReaderTest, UnpublishedExtraPropertiesOfAPlaceholderAreNotForwarded) {
    SceneFileBuilder inner;
    inner.noSequences().node("CCNode").noTimelines().props(0).children(0);
    const std::string innerPath = writeFile("Plain.ccbi", inner.bytes());

    SceneFileBuilder outer;
    outer.noSequences().node("CCNode").noTimelines().props(0).children(1);
    // One regular property (the nested file name) and one extra property (the anchor point).
    outer.node("CCBFile").noTimelines().props(1, 1);
    outer.prop(Type::SceneFile, "ccbFile").s(innerPath);
    outer.prop(Type::Point, "anchorPoint").f(0.25f).f(0.75f);
    outer.children(0);
    CCNode* root = read(outer);
    ASSERT_NE(root, nullptr);
    // The anchor x stays 0, not the 0.25 given on the placeholder.
    EXPECT_FLOAT_EQ(childAt(root, 0)->getAnchorPoint().x, 0);
}

// A nested file that cannot be read leaves the placeholder in the tree with its own properties.
// Reading the following sibling continues.
TEST_F(CCBReaderTest, AnUnreadableNestedFileKeepsItsPlaceholder) {
    SceneFileBuilder outer;
    outer.noSequences().node("CCNode").noTimelines().props(0).children(2);
    outer.node("CCBFile").noTimelines().props(2);
    // The name ends in ".ccb". The log below must name "Absent.ccbi", showing the ending was
    // exchanged before the lookup failed.
    outer.prop(Type::SceneFile, "ccbFile").s(folder.path() + "Absent.ccb");
    outer.prop(Type::Integer, "tag").i(12);
    outer.children(0);
    outer.node("CCNode").noTimelines().props(1).prop(Type::Integer, "tag").i(13).children(0);

    CCNode* root = read(outer);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren()->count(), 2u);
    auto* placeholder = dynamic_cast<CCBFile*>(childAt(root, 0));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getTag(), 12);
    // No nested node was attached to the placeholder.
    EXPECT_EQ(placeholder->getCCBFileNode(), nullptr);
    EXPECT_EQ(childAt(root, 1)->getTag(), 13);
    // Only the part of the message holding the exchanged file name is checked.
    EXPECT_TRUE(log.contains("Absent.ccbi")) << log.joined();
}

// Extra properties on a root and on a child are read. The root's user object stays the file's
// manager, and the child gets no user object from them.
TEST_F(CCBReaderTest, ExtraPropertiesLeaveNoUserObjectBehind) {
    SceneFileBuilder file;
    // No regular properties and two extra ones on the root.
    file.noSequences().node("CCNode").noTimelines().props(0, 2);
    file.prop(Type::Integer, "lives").i(3).prop(Type::Bool, "visible").b(true);
    file.children(1).node("CCNode").noTimelines().props(0, 1).prop(Type::Integer, "tag").i(2).children(0);
    CCBAnimationManager* manager = nullptr;
    CCNode* root = read(file, nullptr, {}, CCSize(320, 480), &manager);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getUserObject(), manager);
    // The child has an extra property too. Its user object must still be empty.
    EXPECT_EQ(childAt(root, 0)->getUserObject(), nullptr);
    // Extra properties of other nodes still apply.
    EXPECT_EQ(childAt(root, 0)->getTag(), 2);
}

// Two sequences are written. The first has a callback keyframe and a sound keyframe and chains to
// sequence 1. The root animates rotation and opacity in sequence 0, and no sequence auto-plays.
TEST_F(CCBReaderTest, SequencesKeyframesAndChannelsReachTheManager) {
    SceneFileBuilder file;
    // Two sequences; the first with a callback and a sound keyframe, chained to the second.
    file.u(2);
    // Duration 2, name "Intro", id 0, chained to id 1.
    file.f(2).s("Intro").u(0).i(1);
    // One callback keyframe at 0.5 s naming "onIntroHalf" with target type 2. That target comes
    // back as the text "2".
    file.u(1).f(0.5f).s("onIntroHalf").u(2);
    // One sound keyframe at 1 s with a file name and three numbers. Together these make the
    // four-entry value array checked below.
    file.u(1).f(1).s("sounds/pop.wav").f(1).f(0).f(0.5f);
    // The second sequence has id 1, no chain, and no callback or sound keyframes, so both of its
    // channels are expected to be null.
    file.f(1.5f).s("Loop").u(1).i(-1).u(0).u(0);
    // An auto-play id of -1 means no sequence starts on its own. getAutoPlaySequenceId must report
    // the same -1.
    file.i(-1);
    // The root animates its rotation and opacity in sequence 0.
    file.node("CCSprite").u(1).u(0).u(2);
    file.s("rotation").u(static_cast<uint32_t>(Type::Degrees)).u(2);
    file.f(0).u(1).f(0);        // linear: no option
    file.f(2).u(4).f(3).f(90);  // ease in-out with rate 3
    // Opacity has a single keyframe at time 0 with easing 0 and value 128. That value is not
    // applied, because nothing plays.
    file.s("opacity").u(static_cast<uint32_t>(Type::Byte)).u(1).f(0).u(0).byte(128);
    // The written values, 15 and 200, are what the manager keeps as base values for the animated
    // properties.
    file.props(2).prop(Type::Degrees, "rotation").f(15).prop(Type::Byte, "opacity").byte(200);
    file.children(0);

    CCBAnimationManager* manager = nullptr;
    CCNode* root = read(file, nullptr, {}, CCSize(320, 480), &manager);
    ASSERT_NE(root, nullptr) << log.joined();
    // Both sequences reach the manager, in file order, retrievable by their ids 0 and 1.
    ASSERT_EQ(manager->getSequences()->count(), 2u);
    CCBSequence* intro = manager->getSequence(0);
    ASSERT_NE(intro, nullptr);
    EXPECT_STREQ(intro->getName(), "Intro");
    EXPECT_FLOAT_EQ(intro->getDuration(), 2);
    EXPECT_EQ(intro->getChainedSequenceId(), 1);
    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    auto* callback = static_cast<CCBKeyframe*>(intro->getCallbackChannel()->getKeyframes()->objectAtIndex(0));
    EXPECT_FLOAT_EQ(callback->getTime(), 0.5f);
    auto* callbackValue = static_cast<CCArray*>(callback->getValue());
    EXPECT_STREQ(static_cast<CCString*>(callbackValue->objectAtIndex(0))->getCString(), "onIntroHalf");
    // The callback target type is stored as text, not as a number.
    EXPECT_STREQ(static_cast<CCString*>(callbackValue->objectAtIndex(1))->getCString(), "2");
    ASSERT_NE(intro->getSoundChannel(), nullptr);
    auto* sound = static_cast<CCBKeyframe*>(intro->getSoundChannel()->getKeyframes()->objectAtIndex(0));
    auto* soundValue = static_cast<CCArray*>(sound->getValue());
    ASSERT_EQ(soundValue->count(), 4u);
    // The sound keyframe's last number, 0.5, is stored as text with six decimals, "0.500000".
    EXPECT_STREQ(static_cast<CCString*>(soundValue->objectAtIndex(3))->getCString(), "0.500000");
    CCBSequence* loop = manager->getSequence(1);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getCallbackChannel(), nullptr);
    EXPECT_EQ(loop->getSoundChannel(), nullptr);
    // Matches the -1 written at the end of the sequence block.
    EXPECT_EQ(manager->getAutoPlaySequenceId(), -1);

    // The file's values of the animated properties are the base values.
    auto* rotationBase = dynamic_cast<CCBValue*>(manager->getBaseValue(root, "rotation"));
    // The base value comes from the node's regular property, 15, not from either keyframe (0 or
    // 90).
    ASSERT_NE(rotationBase, nullptr);
    EXPECT_FLOAT_EQ(rotationBase->getFloatValue(), 15);
    auto* opacityBase = dynamic_cast<CCBValue*>(manager->getBaseValue(root, "opacity"));
    ASSERT_NE(opacityBase, nullptr);
    EXPECT_EQ(opacityBase->getByteValue(), 200);
    EXPECT_FLOAT_EQ(root->getRotation(), 15);
}

// In a script-controlled file, outlets and callbacks are recorded by name on the reader and
// manager instead of being bound to the owner. The root's properties are also not offered to the
// node's custom-property hook.
TEST_F(CCBReaderTest, ScriptControlledFileKeepsItsBindingsByName) {
    // The second argument marks the file as script-controlled.
    SceneFileBuilder file(kCCBVersion, true);
    // One sequence, "Main", with one callback keyframe at 0.5 s naming "onTick" with target 2, no
    // sounds, and no auto-play.
    file.u(1).f(1).s("Main").u(0).i(-1).u(1).f(0.5f).s("onTick").u(2).u(0).i(-1);
    // The root's class is "Recording", registered below. It names the document controller
    // "MainController", which the manager must report.
    file.node("Recording", CCBTargetType::None, "", "MainController").noTimelines();
    file.props(1).prop(Type::Integer, "lives").i(3);
    file.children(3);
    file.node("CCNode", CCBTargetType::DocumentRoot, "panel", "").noTimelines().props(0).children(0);
    file.node("CCNode", CCBTargetType::Owner, "hero", "").noTimelines().props(0).children(0);
    // The menu item has two callbacks: target type 1 (document) and target type 2 (owner). Each
    // must land in its own list.
    file.node("CCMenuItemImage", CCBTargetType::None, "", "").noTimelines().props(2);
    file.prop(Type::MenuCallback, "block").s("onDocument").u(1);
    file.prop(Type::MenuCallback, "block").s("onOwner").u(2);
    file.children(0);

    const std::vector<unsigned char> bytes = file.bytes();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createWithDefaultLoaders();
    // Registered on the library before the reader is built, so the reader can find a loader for
    // "Recording".
    library->registerNodeLoader("Recording", RecordingNodeLoader::create());
    CCBReader* reader = new CCBReader(library);
    CCData* data = new CCData(bytes.data(), bytes.size());
    TestOwner* owner = new TestOwner();
    auto* root = static_cast<RecordingNode*>(reader->readNodeGraphFromData(data, owner, CCSize(320, 480)));
    data->release();
    ASSERT_NE(root, nullptr) << log.joined();
    // The flag written in the header is kept on the reader after the read.
    EXPECT_TRUE(reader->isScriptControlled());

    // Collects the strings of a CCArray. A null array yields an empty list, so a missing list
    // compares unequal to any expected name.
    auto names = [](CCArray* array) {
        std::vector<std::string> out;
        for (unsigned int i = 0; array != nullptr && i < array->count(); ++i) {
            out.push_back(static_cast<CCString*>(array->objectAtIndex(i))->getCString());
        }
        return out;
    };
    using Names = std::vector<std::string>;
    CCBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_EQ(manager->getDocumentControllerName(), "MainController");
    EXPECT_EQ(names(manager->getDocumentOutletNames()), Names{"panel"});
    EXPECT_EQ(manager->getDocumentOutletNodes()->objectAtIndex(0), childAt(root, 0));
    EXPECT_EQ(names(reader->getOwnerOutletNames()), Names{"hero"});
    EXPECT_EQ(reader->getOwnerOutletNodes()->objectAtIndex(0), childAt(root, 1));
    EXPECT_EQ(names(manager->getDocumentCallbackNames()), Names{"onDocument"});
    EXPECT_EQ(names(reader->getOwnerCallbackNames()), Names{"onOwner"});
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(0), childAt(root, 2));
    // A keyframe callback is recorded as its target type and name joined by a colon: target 2 with
    // "onTick" gives "2:onTick".
    EXPECT_EQ(names(manager->getKeyframeCallbacks()), Names{"2:onTick"});
    // A single file gives one root with one manager. The two arrays are parallel: index 0 of each
    // belongs together.
    ASSERT_EQ(reader->getNodesWithAnimationManagers()->count(), 1u);
    EXPECT_EQ(reader->getNodesWithAnimationManagers()->objectAtIndex(0), root);
    EXPECT_EQ(reader->getAnimationManagersForNodes()->objectAtIndex(0), manager);
    // Nothing is bound to the owner or offered to the node directly.
    EXPECT_TRUE(owner->members.empty());
    EXPECT_TRUE(root->customProperties.empty());
    reader->release();
    owner->release();
}

// A script-controlled root may be bound to its own document, as an outlet or as the node of a
// document callback. The root keeps the file's manager as its user object, so the manager lists
// the root without keeping it: once the tree is let go, nothing of the file stays alive.
TEST_F(CCBReaderTest, ARootBoundToItsOwnDocumentIsListedButNotKeptAlive) {
    // The root binds itself as a document outlet "self". Its child binds as "panel", so the outlet
    // list holds the root first and then the child.
    SceneFileBuilder outlet(kCCBVersion, true);
    outlet.noSequences().node("CCNode", CCBTargetType::DocumentRoot, "self", "Main").noTimelines().props(0);
    outlet.children(1).node("CCNode", CCBTargetType::DocumentRoot, "panel", "").noTimelines().props(0).children(0);
    SceneFileBuilder callback(kCCBVersion, true);
    callback.noSequences().node("CCMenuItemImage", CCBTargetType::None, "", "Main").noTimelines().props(1);
    callback.prop(Type::MenuCallback, "block").s("onSelf").u(1).children(0);
    // Holds a reference to each builder, so both cases share the loop below.
    struct Case {
        const char* name;
        const SceneFileBuilder& file;
        bool asOutlet;
    } cases[] = {{"outlet", outlet, true}, {"callback", callback, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pool is drained before taking the baseline, so leftovers of earlier reads do not
        // count toward it.
        drainPool();
        const unsigned int before = engine::detail::liveObjectCount();
        CCBAnimationManager* manager = nullptr;
        CCNode* root = read(c.file, nullptr, {}, CCSize(320, 480), &manager);
        ASSERT_NE(root, nullptr) << log.joined();
        EXPECT_EQ(root->getUserObject(), manager);
        CCArray* nodes = c.asOutlet ? manager->getDocumentOutletNodes() : manager->getDocumentCallbackNodes();
        ASSERT_EQ(nodes->count(), c.asOutlet ? 2u : 1u);
        EXPECT_EQ(nodes->objectAtIndex(0), root);
        if (c.asOutlet) EXPECT_EQ(nodes->objectAtIndex(1), childAt(root, 0));
        drainPool();
        // After draining, the count must return to the baseline. If the manager retained the root
        // that holds the manager as its user object, the two would keep each other alive.
        EXPECT_EQ(engine::detail::liveObjectCount(), before) << "the file's nodes outlive their last user";
    }
}

// A file whose root auto-plays one sequence turning "rotation" from `from` to `to` in a second.
SceneFileBuilder autoPlaying(float fileRotation, float from, float to, int children) {
    // One sequence of one second with id 0, no callbacks or sounds, and auto-play set to sequence
    // 0.
    SceneFileBuilder file;
    // The final value is the auto-play id, 0, pointing at the only sequence.
    file.u(1).f(1).s("Intro").u(0).i(-1).u(0).u(0).i(0);
    // The root's timeline block: sequence 0 animates one property, "rotation", with two linear
    // keyframes.
    file.node("CCNode").u(1).u(0).u(1).s("rotation").u(static_cast<uint32_t>(Type::Degrees)).u(2);
    file.f(0).u(1).f(from);
    file.f(1).u(1).f(to);
    file.props(1).prop(Type::Degrees, "rotation").f(fileRotation);
    file.children(static_cast<uint32_t>(children));
    return file;
}

// The inner file's sequence runs from 45 to 135 and the outer's from 30 to 90. Both auto-play. The
// placeholder sets rotation 10 after the nested file has started.
TEST_F(CCBReaderTest, NestedAutoPlayStartsDuringTheReadAndTheTopOneAfterIt) {
    const std::string innerPath = writeFile("Spinner.ccbi", autoPlaying(5, 45, 135, 0).bytes());
    // The outer root is written with one child slot, filled by the placeholder that follows.
    SceneFileBuilder outer = autoPlaying(15, 30, 90, 1);
    outer.node("CCBFile").noTimelines().props(2);
    outer.prop(Type::Degrees, "rotation").f(10);
    outer.prop(Type::SceneFile, "ccbFile").s(innerPath);
    outer.children(0);

    // The expected 30 is the outer sequence's first keyframe. It replaces the written 15 once the
    // top file's auto-play starts after the read.
    CCNode* root = read(outer);
    ASSERT_NE(root, nullptr) << log.joined();
    // The top file's first frame replaces its written value once the tree is read.
    EXPECT_FLOAT_EQ(root->getRotation(), 30);
    // The nested file started at once, so the placeholder's rotation, given afterwards, stands.
    CCNode* nested = childAt(root, 0);
    // The nested file's first keyframe, 45, was applied during the read. The placeholder's 10,
    // given afterwards, overwrote it.
    EXPECT_FLOAT_EQ(nested->getRotation(), 10);

    CCScene* scene = CCScene::create();
    scene->addChild(root);
    director->runWithScene(scene);
    // The expected values are each sequence's last keyframe, 90 and 135, so this run must pass the
    // one-second end of both sequences.
    runFrames(75);
    EXPECT_FLOAT_EQ(root->getRotation(), 90);
    EXPECT_FLOAT_EQ(nested->getRotation(), 135);
}

// The nested file's owner outlet is added to the top reader's lists once. Its root and manager are
// listed before the top file's.
TEST_F(CCBReaderTest, ScriptControlledNestedFileAddsItsBindingsOnceAndItsRootFirst) {
    SceneFileBuilder inner(kCCBVersion, true);
    inner.noSequences().node("CCNode", CCBTargetType::None, "", "Inner").noTimelines().props(0).children(1);
    inner.node("CCSprite", CCBTargetType::Owner, "nestedHero", "").noTimelines().props(0).children(0);
    const std::string innerPath = writeFile("Inner.ccbi", inner.bytes());

    SceneFileBuilder outer(kCCBVersion, true);
    outer.noSequences().node("CCNode", CCBTargetType::None, "", "Outer").noTimelines().props(0).children(2);
    // This owner outlet is read before the nested file, so "hero" precedes "nestedHero" in the
    // names.
    outer.node("CCNode", CCBTargetType::Owner, "hero", "").noTimelines().props(0).children(0);
    outer.node("CCBFile", CCBTargetType::None, "", "").noTimelines().props(1);
    outer.prop(Type::SceneFile, "ccbFile").s(innerPath).children(0);

    const std::vector<unsigned char> bytes = outer.bytes();
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    CCData* data = new CCData(bytes.data(), bytes.size());
    TestOwner* owner = new TestOwner();
    CCNode* root = reader->readNodeGraphFromData(data, owner, CCSize(320, 480));
    data->release();
    ASSERT_NE(root, nullptr) << log.joined();
    CCNode* nested = childAt(root, 1);

    // Names come from both files: the outer file's own first, then the nested one's.
    CCArray* names = reader->getOwnerOutletNames();
    ASSERT_EQ(names->count(), 2u);
    EXPECT_STREQ(static_cast<CCString*>(names->objectAtIndex(0))->getCString(), "hero");
    EXPECT_STREQ(static_cast<CCString*>(names->objectAtIndex(1))->getCString(), "nestedHero");
    // Names and nodes stay parallel: the nested node is listed once.
    ASSERT_EQ(reader->getOwnerOutletNodes()->count(), 2u);
    EXPECT_EQ(reader->getOwnerOutletNodes()->objectAtIndex(1), childAt(nested, 0));

    // Each file root with its manager, in the order the roots were read: the nested one first.
    CCArray* nodes = reader->getNodesWithAnimationManagers();
    // The nested root finishes reading while the outer root is still being read, so it is listed
    // first.
    ASSERT_EQ(nodes->count(), 2u);
    EXPECT_EQ(nodes->objectAtIndex(0), nested);
    EXPECT_EQ(nodes->objectAtIndex(1), root);
    EXPECT_EQ(reader->getAnimationManagersForNodes()->objectAtIndex(0), nested->getUserObject());
    EXPECT_EQ(reader->getAnimationManagersForNodes()->objectAtIndex(1), reader->getAnimationManager());
    reader->release();
    owner->release();
}

// Tries easing codes 0 to 15 and writes the extra option value only for codes 2 to 7. If the
// reader read an option for any other code, or skipped one for these, the later bytes would be
// misread.
TEST_F(CCBReaderTest, KeyframeOptionIsPresentOnlyForRateAndPeriodEasings) {
    for (uint32_t easing = 0; easing < 16; ++easing) {
        SceneFileBuilder file;
        file.u(1).f(1).s("s").u(0).i(-1).u(0).u(0).i(-1);
        file.node("CCNode").u(1).u(0).u(1).s("rotation").u(static_cast<uint32_t>(Type::Degrees)).u(2);
        file.f(0).u(easing);
        // The option value is written between the easing code and the keyframe value.
        if (easing >= 2 && easing <= 7) file.f(2.5f);
        file.f(10);
        file.f(1).u(1).f(20);
        file.props(1).prop(Type::Integer, "tag").i(6).children(0);
        CCNode* root = read(file);
        // Reaching the tag of 6 after both keyframes shows every byte was consumed in step.
        ASSERT_NE(root, nullptr) << "easing " << easing;
        EXPECT_EQ(root->getTag(), 6) << "easing " << easing;
    }
}

// A root node holding one placeholder that nests `nested` (a full path).
SceneFileBuilder nesting(const std::string& nested) {
    // The root holds one placeholder whose only property is the nested file's path, written as
    // given.
    SceneFileBuilder file;
    file.noSequences().node("CCNode").noTimelines().props(0).children(1);
    file.node("CCBFile").noTimelines().props(1).prop(Type::SceneFile, "ccbFile").s(nested).children(0);
    return file;
}

// Before the reader kept the files it is inside of, each of these recursed until the stack ran out
// (8 MiB); now every one ends at once, at most 16 files and 256 nodes deep, well inside the stack.
TEST_F(CCBReaderTest, AFileNestingItselfDirectlyOrThroughOthersIsRefusedAndNamed) {
    // Self.ccbi nests itself directly. A.ccbi and B.ccbi nest each other, forming a cycle through
    // two files.
    const std::string self = folder.path() + "Self.ccbi";
    writeFile("Self.ccbi", nesting(self).bytes());
    const std::string a = folder.path() + "A.ccbi";
    const std::string b = folder.path() + "B.ccbi";
    writeFile("A.ccbi", nesting(b).bytes());
    writeFile("B.ccbi", nesting(a).bytes());

    // Each case pairs the file to read with the chain the message must show, ending at the file
    // that repeats.
    const struct {
        std::string file;
        std::string chain;
    } cases[] = {
        {self, "Self.ccbi -> " + self},
        {a, "A.ccbi -> " + b + " -> " + a},
    };
    // The log is cleared per case, so each chain is checked against that read's messages alone.
    for (const auto& c : cases) {
        log.clear();
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
        // The read still yields a root. The refused placeholder stays empty, and the rest of the
        // tree is kept.
        CCNode* root = reader->readNodeGraphFromFile(c.file.c_str());
        reader->release();
        // The outer file reads; only the placeholder that closes the cycle stays empty.
        ASSERT_NE(root, nullptr) << log.joined();
        EXPECT_TRUE(log.contains("it nests itself")) << log.joined();
        EXPECT_TRUE(log.contains(c.chain)) << log.joined();
    }
}

// Twenty files are chained by placeholders, each nesting the next, with the last one plain. Only
// Level0 to Level15, 16 files, may be read.
TEST_F(CCBReaderTest, FilesNestedDeeperThanSixteenAreRefused) {
    // Level0 nests Level1 ... nests Level19; only the first 16 are read.
    for (int i = 0; i < 20; ++i) {
        // Full paths are used, so each placeholder names its next file exactly as written.
        const std::string next = folder.path() + "Level" + std::to_string(i + 1) + ".ccbi";
        // Level19 gets a plain root, so the chain has an end even though the read never reaches
        // it.
        SceneFileBuilder file = i == 19 ? SceneFileBuilder() : nesting(next);
        if (i == 19) file.noSequences().node("CCNode").noTimelines().props(0).children(0);
        writeFile("Level" + std::to_string(i) + ".ccbi", file.bytes());
    }
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    // The read succeeds: only the placeholder for Level16 is refused and left empty.
    CCNode* root = reader->readNodeGraphFromFile((folder.path() + "Level0.ccbi").c_str());
    reader->release();
    ASSERT_NE(root, nullptr) << log.joined();
    // The message names the refused file, Level16.ccbi, and the bound of 16.
    EXPECT_TRUE(log.contains("cannot read nested scene file '" + folder.path() +
                             "Level16.ccbi': files nest deeper "
                             "than 16 levels"))
        << log.joined();
    // The fifteenth nested file was read and holds the empty placeholder.
    CCNode* node = root;
    int depth = 0;
    // Walks the first children down from the root, counting nodes that are not placeholders.
    // Level1 to Level15 each replaced their placeholder, giving 15. The Level16 placeholder stays
    // a CCBFile and is not counted.
    while (node->getChildren() != nullptr && node->getChildren()->count() > 0) {
        node = childAt(node, 0);
        auto* placeholder = dynamic_cast<CCBFile*>(node);
        if (placeholder == nullptr) ++depth;
    }
    // The root of Level0 is where the walk starts and is not counted.
    EXPECT_EQ(depth, 15);
}

// A chain of 100001 nodes, each with one child, must fail with the depth message. A chain of 256
// nodes, at the bound, must still read.
TEST_F(CCBReaderTest, NodesNestedDeeperThanTheBoundStopTheRead) {
    // 100,000 levels of nodes in 1 MB of data once took the reader through the end of its stack.
    const int levels = 100000;
    SceneFileBuilder file;
    file.noSequences();
    // Each node is written with one child, so the next node is its child and the depth grows by
    // one per pass.
    for (int i = 0; i < levels; ++i) file.node("CCNode").noTimelines().props(0).children(1);
    file.node("CCNode").noTimelines().props(0).children(0);
    EXPECT_EQ(read(file), nullptr);
    EXPECT_TRUE(log.contains("its nodes nest deeper than 256 levels")) << log.joined();

    // 256 levels are read whole.
    SceneFileBuilder fits;
    fits.noSequences();
    // 255 parents plus the leaf make exactly 256 levels.
    for (int i = 0; i < 255; ++i) fits.node("CCNode").noTimelines().props(0).children(1);
    fits.node("CCNode").noTimelines().props(0).children(0);
    EXPECT_NE(read(fits), nullptr) << log.joined();
}

}  // namespace
}  // namespace engine::extension::test
