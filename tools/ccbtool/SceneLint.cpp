// Each check mirrors one place where the reader, a loader or the timeline manager logs and goes
// on, or drops a value without a word; the message says which.
#include "SceneLint.h"

#include "CCBPropertyTypes.h"

#include <sys/stat.h>
#include <climits>
#include <cstdlib>
#include <set>

using engine::extension::ccbEasingHasOption;
using engine::extension::ccbEasingTypeName;
using engine::extension::ccbPositionTypeName;
using engine::extension::CCBPropertyType;
using engine::extension::CCBPropertyTypeInfo;
using engine::extension::ccbPropertyTypeInfo;
using engine::extension::ccbScaleTypeName;
using engine::extension::ccbSizeTypeName;
using engine::extension::CCBTargetType;
using engine::extension::kCCBEasingTypeCount;
using engine::extension::kCCBVersion;

namespace {

// Looks the code up in the shared property-type table and falls back to the bare number, so
// messages stay readable for codes the table lacks: code 99 with no entry reads "type 99".
std::string typeName(int type) {
    const CCBPropertyTypeInfo* info = ccbPropertyTypeInfo(type);
    return info != nullptr ? info->name : "type " + std::to_string(type);
}

// Single quotes make an empty name visible in a message as ''.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Holds the document and the table by reference, so it must not outlive them; check builds a fresh
// one per call and calls run once, which hands its findings over by move.
class Linter {
public:
    // Every sequence id is gathered before any check runs, so a chained, auto-play or timeline
    // reference to a sequence listed later in the file is still found.
    Linter(const SceneDocument& document, const LoaderPropertyTable& table) : document_(document), table_(table) {
        for (const SceneSequence& s : document.sequences) {
            sequenceIds_.insert(s.id);
        }
        // Only a game layer at the root implements the interfaces that document-root members
        // and callbacks are bound through.
        rootBinds_ = table.isLayerClass(document.root.className);
    }

    // Findings come out in a fixed order: the version, then sequences in file order, then
    // auto-play, then the node tree depth-first. A version mismatch is reported and every other
    // check still runs.
    std::vector<LintFinding> run() {
        if (document_.version != kCCBVersion) {
            report("version", "version " + std::to_string(document_.version) + ": the reader accepts only version " +
                                  std::to_string(kCCBVersion) + " and reads nothing of this file");
        }
        // sequenceIds_ is a set and has already folded duplicates together, so this second set,
        // filled in file order, is what finds them: ids 1, 2, 1 give one finding at sequences[2].
        std::set<int> seen;
        for (size_t i = 0; i < document_.sequences.size(); ++i) {
            sequence(document_.sequences[i], "sequences[" + std::to_string(i) + "]", seen);
        }
        // -1 means no auto-play sequence and is never looked up.
        if (document_.autoPlaySequenceId != -1 && !sequenceIds_.count(document_.autoPlaySequenceId)) {
            report("autoPlaySequenceId", "auto-play sequence " + std::to_string(document_.autoPlaySequenceId) +
                                             " is not a sequence of this file");
        }
        node(document_.root, "root");
        return std::move(findings_);
    }

private:
    // Every call adds a finding, with no merging of repeats here.
    void report(const std::string& where, const std::string& message) { findings_.push_back({where, message}); }

    // Where a member, a callback or a channel keyframe bound to `target` ends up; empty when
    // it binds.
    std::string bindingProblem(int target) const {
        // The shortcut covers only nonzero targets, so a zero target still goes through the switch
        // below.
        if (document_.scriptControlled && target != 0) {
            return std::string();  // kept in the name lists for a scripting layer
        }
        // The int is cast to the enum without a range check; a value that matches no case leaves
        // the switch and reaches the last return. For example, target 7 gives "has target type 7,
        // which binds nothing".
        switch (static_cast<CCBTargetType>(target)) {
            case CCBTargetType::None:
                return "has no target";
            case CCBTargetType::DocumentRoot:
                return rootBinds_ ? std::string()
                                  : "is bound to the document root " + quoted(document_.root.className) +
                                        ", which is not a game layer and binds nothing";
            case CCBTargetType::Owner:
                return std::string();
        }
        return "has target type " + std::to_string(target) + ", which binds nothing";
    }

    // `seen` is shared across all sequences of one run, so the first sequence with an id is the
    // one left unreported.
    void sequence(const SceneSequence& s, const std::string& where, std::set<int>& seen) {
        if (!seen.insert(s.id).second) {
            report(where + ".id",
                   "sequence id " + std::to_string(s.id) + " is used twice: only the first sequence with it ever runs");
        }
        // -1 means no chained sequence.
        if (s.chainedId != -1 && !sequenceIds_.count(s.chainedId)) {
            report(where + ".chainedId",
                   "chained sequence " + std::to_string(s.chainedId) + " is not a sequence of this file");
        }
        for (size_t i = 0; i < s.callbacks.size(); ++i) {
            const SceneCallbackKeyframe& k = s.callbacks[i];
            const std::string at = where + ".callbacks[" + std::to_string(i) + "]";
            // The empty selector is checked first and the loop moves on, so a keyframe gets at
            // most one finding: either this one or a binding problem.
            if (k.selector.empty()) {
                report(at, "callback keyframe with an empty selector is skipped");
                continue;
            }
            const std::string problem = bindingProblem(k.target);
            if (!problem.empty()) {
                report(at, "callback keyframe " + quoted(k.selector) + " " + problem + " and is skipped");
            }
        }
    }

    bool classKnown(const SceneNode& n) const { return table_.hasLoader(n.className); }

    // A zero target with no name is a node without a member and gives no finding. A nonzero target
    // is checked for a name before its binding, so each node gets at most one member finding.
    void member(const SceneNode& n, const std::string& where) {
        if (n.memberTarget == 0) {
            if (!n.memberName.empty()) {
                report(where + ".member",
                       "member " + quoted(n.memberName) + " has no binding target: its name is not written");
            }
            return;
        }
        if (n.memberName.empty()) {
            report(where + ".member", "member with an empty name binds nothing");
            return;
        }
        const std::string problem = bindingProblem(n.memberTarget);
        if (!problem.empty()) {
            report(where + ".member", "member " + quoted(n.memberName) + " " + problem);
        }
    }

    // The value is read as item 0 holding the selector text and item 1 holding the target. A value
    // with fewer items is left alone here. A zero target is reported directly, without going
    // through bindingProblem. An empty selector is allowed when the document is script-controlled.
    void callbackValue(const SceneProperty& p, const std::string& where) {
        if (p.value.size() < 2) {
            return;
        }
        const std::string& selector = p.value[0].text;
        const int target = static_cast<int>(p.value[1].integer);
        if (target == 0) {
            report(where, "callback " + quoted(p.name) + " has no target and is dropped");
        } else if (selector.empty() && !document_.scriptControlled) {
            report(where, "callback " + quoted(p.name) + " has an empty selector and is dropped");
        } else {
            const std::string problem = bindingProblem(target);
            if (!problem.empty()) {
                report(where, "callback " + quoted(selector) + " " + problem + " and is dropped");
            }
        }
    }

    // Missing items read as 0, so a short value has enum 0 checked. The enum sits at item 2 for
    // Position, Size and Scale and at item 1 for ScaledFloat. For example, a Position value of
    // [10, 20, 9] gives "position type 9 is unknown".
    void enumRanges(const SceneProperty& p, const std::string& where) {
        const auto item = [&](size_t i) { return p.value.size() > i ? p.value[i].integer : 0; };
        switch (static_cast<CCBPropertyType>(p.type)) {
            case CCBPropertyType::Position:
                if (ccbPositionTypeName(static_cast<int>(item(2))) == nullptr) {
                    report(where, "position type " + std::to_string(item(2)) + " is unknown: the point becomes (0, 0)");
                }
                break;
            case CCBPropertyType::Size:
                if (ccbSizeTypeName(static_cast<int>(item(2))) == nullptr) {
                    report(where, "size type " + std::to_string(item(2)) +
                                      " is unknown: the reader logs \"Unknown CCB type.\"");
                }
                break;
            case CCBPropertyType::Scale:
            case CCBPropertyType::ScaledFloat: {
                const size_t index = p.type == static_cast<int>(CCBPropertyType::Scale) ? 2 : 1;
                if (ccbScaleTypeName(static_cast<int>(item(index))) == nullptr) {
                    report(where,
                           "scale type " + std::to_string(item(index)) + " is unknown: the value is taken as it is");
                }
                break;
            }
            default:
                break;
        }
    }

    // The checks run in order. A type with no coding ends them, since the whole file is given up.
    // Platform and enum checks then run for any class. Loader checks run only for a known class,
    // because node has already reported an unknown one.
    void property(const SceneNode& n, const SceneProperty& p, const std::string& where) {
        if (ccbPropertyTypeInfo(p.type) == nullptr) {
            report(where, "property " + quoted(p.name) + " has type " + std::to_string(p.type) +
                              ", which has no coding: the reader logs \"Unexpected property "
                              "type\" and gives up the whole file");
            return;
        }
        // Platforms 0 and 1 pass; any other number is reported.
        if (p.platform != 0 && p.platform != 1) {
            report(where, "property " + quoted(p.name) + " has platform " + std::to_string(p.platform) +
                              ": it is read and never applied");
        }
        enumRanges(p, where);
        if (!classKnown(n)) {
            return;
        }
        switch (table_.handling(n.className, p.name, p.type)) {
            // Applied properties get no finding of their own; only callback types have their value
            // checked further.
            case LoaderPropertyTable::Handling::Applied:
                if (p.type == static_cast<int>(CCBPropertyType::MenuCallback) ||
                    p.type == static_cast<int>(CCBPropertyType::ControlCallback)) {
                    callbackValue(p, where);
                }
                break;
            case LoaderPropertyTable::Handling::Ignored:
                report(where,
                       "property " + quoted(p.name) + " is accepted and ignored by " + table_.loaderName(n.className));
                break;
            // Custom properties reach only layer classes, so on those nothing is reported.
            case LoaderPropertyTable::Handling::Custom:
                if (!table_.isLayerClass(n.className)) {
                    report(where, "property " + quoted(p.name) + " (" + typeName(p.type) +
                                      ") becomes a custom property, which a " + n.className + " never receives");
                }
                break;
            // handledType is nonnegative when the loader knows the name under another type.
            // Otherwise the name itself is unknown to the loader, which gives the second form of
            // the message.
            case LoaderPropertyTable::Handling::Unexpected: {
                const int handled = table_.handledType(n.className, p.name);
                std::string message = "property " + quoted(p.name) + " (" + typeName(p.type) + ") ";
                message += handled >= 0 ? "is not the " + typeName(handled) + " that " +
                                              table_.loaderName(n.className) + " takes under this name"
                                        : "is unknown to " + table_.loaderName(n.className);
                report(where, message + ": the reader logs \"Unexpected property\" and drops it");
                break;
            }
        }
    }

    // The base value of an animated name comes from the node's own property of that name,
    // when its type's parse records one.
    // Empty when it has one, else why not.
    std::string missingBaseValue(const SceneNode& n, const std::string& name) const {
        // Both lists are scanned, and the first property of the name whose type records a base
        // value ends the search. A non-recording match is remembered and the scan goes on, because
        // a later property of the same name may record. `named` ends up pointing at the last
        // non-recording match.
        const SceneProperty* named = nullptr;
        for (const auto* list : {&n.properties, &n.extraProperties}) {
            for (const SceneProperty& p : *list) {
                if (p.name == name) {
                    if (LoaderPropertyTable::recordsBaseValue(p.type)) {
                        return std::string();
                    }
                    named = &p;
                }
            }
        }
        return named != nullptr ? "its " + typeName(named->type) + " property " + quoted(name) + " records none"
                                : "the node has no property " + quoted(name);
    }

    // Only the two type checks end early, since the later checks mean nothing for an untyped
    // track. A track that passes them can still collect a base-value finding, an empty-track
    // finding and per-keyframe findings.
    void track(const SceneNode& n, const SceneTrack& t, const std::string& where) {
        const int animated = LoaderPropertyTable::animatedType(t.name);
        if (animated < 0) {
            report(where, "property " + quoted(t.name) +
                              " cannot be animated: the reader logs \"Failed to create animation "
                              "for property\"");
            return;
        }
        if (t.type != animated) {
            report(where, "track " + quoted(t.name) + " is a " + typeName(t.type) +
                              ", but the timeline animates it as a " + typeName(animated));
            return;
        }
        const std::string missing = missingBaseValue(n, t.name);
        if (!missing.empty()) {
            report(where, "animated property " + quoted(t.name) + " has no base value: " + missing);
        }
        if (t.keyframes.empty()) {
            report(where, "track " + quoted(t.name) + " has no keyframes");
        }
        for (size_t i = 0; i < t.keyframes.size(); ++i) {
            const SceneKeyframe& k = t.keyframes[i];
            const std::string at = where + ".keyframes[" + std::to_string(i) + "]";
            // An easing outside the table's range is reported, and the option check is skipped for
            // it.
            if (k.easing < 0 || k.easing >= kCCBEasingTypeCount) {
                report(at, "easing type " + std::to_string(k.easing) +
                               " is unknown: the reader logs \"Unkown easing type\" and the step "
                               "plays linearly");
            } else if (!ccbEasingHasOption(k.easing) && k.easingOption != 0.0f) {
                report(at, std::string("easing ") + ccbEasingTypeName(k.easing) +
                               " carries no option: the option is not written");
            }
            // Each keyframe is compared only with the one before it, and equal times pass: times
            // 0, 1, 1 give nothing, while 0, 1, 0.5 report keyframes[2].
            if (i > 0 && k.time < t.keyframes[i - 1].time) {
                report(at, "keyframe time goes back from the keyframe before it");
            }
        }
    }

    // An unknown class is reported, but its member, timelines, properties and children are still
    // walked. For its properties, only the checks that do not need a loader apply.
    void node(const SceneNode& n, const std::string& where) {
        if (!classKnown(n)) {
            report(where, "class " + quoted(n.className) +
                              " has no loader: the reader logs \"no corresponding node loader\" "
                              "and leaves this node and its children out");
        }
        if (!document_.scriptControlled && !n.controller.empty()) {
            report(where + ".controller",
                   "controller " + quoted(n.controller) + " is not written: the document is not script-controlled");
        }
        member(n, where);
        for (size_t t = 0; t < n.timelines.size(); ++t) {
            const SceneTimeline& timeline = n.timelines[t];
            const std::string at = where + ".timelines[" + std::to_string(t) + "]";
            if (!sequenceIds_.count(timeline.sequenceId)) {
                report(at, "timeline for sequence " + std::to_string(timeline.sequenceId) +
                               ", which is not a sequence of this file");
            }
            for (size_t i = 0; i < timeline.tracks.size(); ++i) {
                track(n, timeline.tracks[i], at + ".tracks[" + std::to_string(i) + "]");
            }
        }
        for (size_t i = 0; i < n.properties.size(); ++i) {
            property(n, n.properties[i], where + ".properties[" + std::to_string(i) + "]");
        }
        // A placeholder's extra properties go on to the root of the file it nests, whose class
        // only that file knows; only their codings can be checked here.
        const bool forwarded = n.className == "CCBFile";
        for (size_t i = 0; i < n.extraProperties.size(); ++i) {
            const std::string at = where + ".extraProperties[" + std::to_string(i) + "]";
            if (forwarded) {
                // Properties of a "CCBFile" node are checked against an empty SceneNode instead of
                // n, so loader lookups use that node's class name rather than "CCBFile".
                SceneNode unknown;
                property(unknown, n.extraProperties[i], at);
            } else {
                property(n, n.extraProperties[i], at);
            }
        }
        // Recursion goes one level per child, so the depth of the node tree sets the stack depth.
        for (size_t i = 0; i < n.children.size(); ++i) {
            node(n.children[i], where + ".children[" + std::to_string(i) + "]");
        }
    }

    const SceneDocument& document_;
    const LoaderPropertyTable& table_;
    // Filled once in the constructor and only read afterwards.
    std::set<int> sequenceIds_;
    // Set once from the root class; read by bindingProblem for the DocumentRoot target.
    bool rootBinds_ = false;
    std::vector<LintFinding> findings_;
};

}  // namespace

std::vector<LintFinding> SceneLint::check(const SceneDocument& document, const LoaderPropertyTable& table) {
    return Linter(document, table).run();
}

namespace {

bool isFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, and anything other than a regular file, such as a directory,
    // counts as absent.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One path per file, however it is spelled, so a cycle is seen through "./" or "../".
std::string canonical(const std::string& path) {
    // realpath fails for a path that does not exist, and the path is then returned as given, so
    // two spellings of such a path stay distinct.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// The trailing slash is kept so a name can be appended directly: "a/b/x.ccbi" gives "a/b/". A path
// with no slash gives "", so names resolve against the working directory.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only a dot after the last slash counts as an extension: "menu.ccb" gives "menu", "a.b.c" gives
// "a.b", and "dir.v2/file" stays whole.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}

// The nested file names of a node tree with the JSON path of each placeholder's property.
void collectNested(const SceneNode& node, const std::string& where,
                   std::vector<std::pair<std::string, std::string>>& nested) {
    // Only "ccbFile" properties of SceneFile type with non-empty text on a "CCBFile" node are
    // collected; extraProperties are not looked at. Children of placeholders are walked too.
    if (node.className == "CCBFile") {
        for (size_t i = 0; i < node.properties.size(); ++i) {
            const SceneProperty& p = node.properties[i];
            if (p.name == "ccbFile" && p.type == static_cast<int>(CCBPropertyType::SceneFile) && !p.value.empty() &&
                !p.value[0].text.empty()) {
                nested.emplace_back(p.value[0].text, where + ".properties[" + std::to_string(i) + "]");
            }
        }
    }
    for (size_t i = 0; i < node.children.size(); ++i) {
        collectNested(node.children[i], where + ".children[" + std::to_string(i) + "]", nested);
    }
}

class NestingWalk {
public:
    explicit NestingWalk(const SceneLint::Loader& load) : load_(load) {}

    // `chain` holds the files from the linted one down to `document`'s, as (canonical path, name).
    void walk(const SceneDocument& document, std::vector<std::pair<std::string, std::string>>& chain,
              const std::string& firstWhere) {
        std::vector<std::pair<std::string, std::string>> nested;
        collectNested(document.root, "root", nested);
        // Placeholders are handled in tree order, and each nested file is walked fully before the
        // next placeholder.
        for (const auto& [name, where] : nested) {
            // The finding points into the linted file: at the placeholder that starts the chain.
            const std::string at = chain.size() == 1 ? where : firstWhere;
            // The name is resolved against the folder of the file that nests it, not the linted
            // file: "sub/x.ccb" inside "a/b.ccbi" is looked for as "a/sub/x.ccbi" and then as
            // "a/sub/x.json".
            const std::string base = folderOf(chain.back().first) + withoutExtension(name);
            std::string path = base + ".ccbi";
            if (!isFile(path)) path = base + ".json";
            if (!isFile(path)) continue;
            const std::string key = canonical(path);
            std::string names;
            // Builds the chain for the message, for example "main.ccbi -> a.ccbi -> main.ccb".
            for (const auto& file : chain) names += file.second + " -> ";
            names += name;
            bool cycle = false;
            // Compares canonical paths, so the same file reached through "./" or "../" still
            // counts as a cycle.
            for (const auto& file : chain) cycle = cycle || file.first == key;
            if (cycle) {
                report(at, "nested scene file " + quoted(name) + " comes back to a file it is nested in (" + names +
                               "); the reader refuses it and leaves the placeholder empty");
                continue;
            }
            // chain.size() counts the outermost file, so with 16 files already on the chain the
            // 17th is refused.
            if (chain.size() >= kSceneMaxNestedFiles) {
                report(at, "nested scene files go deeper than " + std::to_string(kSceneMaxNestedFiles) + " files (" +
                               names + "); the reader refuses the deepest and leaves its placeholder empty");
                continue;
            }
            SceneDocument inner;
            std::string error;
            if (!load_(path, inner, error)) continue;  // the lint of that file reports it
            // The push and pop around the recursive call keep the chain equal to the path down to
            // the document being walked.
            chain.emplace_back(key, name);
            walk(inner, chain, at);
            chain.pop_back();
        }
    }

    std::vector<LintFinding> findings;

private:
    // Drops a finding only when both its place and its message repeat exactly, for example when
    // one file is nested twice under the same top placeholder.
    void report(const std::string& where, const std::string& message) {
        for (const LintFinding& f : findings) {
            if (f.where == where && f.message == message) return;
        }
        findings.push_back({where, message});
    }

    // Held by reference, so the Loader passed in must outlive the walk.
    const SceneLint::Loader& load_;
};

}  // namespace

std::vector<LintFinding> SceneLint::checkNesting(const std::string& path, const SceneDocument& document,
                                                 const Loader& load) {
    NestingWalk walk(load);
    // The linted file's name is the part after the last slash; with no slash, rfind gives npos,
    // and npos + 1 wraps to 0, so the whole path is kept. Its key is its canonical path.
    std::vector<std::pair<std::string, std::string>> chain{{canonical(path), path.substr(path.rfind('/') + 1)}};
    // "root" is passed as firstWhere, but it is not used at this level: while the chain holds only
    // the linted file, each placeholder's own path is used instead.
    walk.walk(document, chain, "root");
    return walk.findings;
}
