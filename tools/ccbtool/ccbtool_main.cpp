// ccbtool: scene files from JSON and back, and a check of what the reader would drop.
//   ccbtool write IN.json OUT.ccbi              encode a JSON description as a scene file
//   ccbtool dump IN.ccbi                        print the file as JSON (the schema `write` reads)
//   ccbtool lint [--layer-class NAME]... IN     report what the reader would refuse or drop, for
//                                               a JSON description or a scene file; without
//                                               --layer-class the file's own layer class is taken
// Exit status: 0 done (lint: nothing found), 1 lint findings, 2 bad arguments or unreadable input.
#include "LoaderPropertyTable.h"
#include "SceneFileParser.h"
#include "SceneFileWriter.h"
#include "SceneJson.h"
#include "SceneLint.h"

#include <jansson.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;

const char kHelp[] =
    "usage: ccbtool COMMAND ARGUMENTS\n"
    "Scene files from JSON descriptions and back (the schema is in tools/README.md).\n"
    "\n"
    "commands:\n"
    "  write IN.json OUT.ccbi   encode a JSON description as a scene file (written\n"
    "                           whole or not at all)\n"
    "  dump IN.ccbi             print a scene file as JSON in the schema write reads\n"
    "  lint [options] IN        report what the engine's reader would refuse or drop\n"
    "                           in IN (.json or .ccbi)\n"
    "\n"
    "options:\n"
    "  --layer-class NAME       lint: NAME is a layer class the game registers\n"
    "                           (repeatable); without it, the class that screens.json\n"
    "                           beside IN names for it, else IN's root class\n"
    "  -h, --help               print this help and exit\n"
    "\n"
    "exit status: 0 done (lint: nothing found), 1 lint findings, 2 bad arguments\n"
    "or unreadable input\n";

// One line on what is wrong with the command line, and the usage error status.
int usage(const std::string& problem) {
    std::fprintf(stderr, "ccbtool: %s (ccbtool --help lists the commands)\n", problem.c_str());
    return kUsageError;
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ccbtool: cannot open '%s'\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "ccbtool: cannot read '%s'\n", path.c_str());
        return false;
    }
    return true;
}

bool isSceneFile(const std::string& bytes) {
    return bytes.compare(0, 4, "ibcc") == 0;
}

// A JSON description or a scene file, told apart by the file's first bytes.
bool parseFile(const std::string& path, SceneDocument& document, std::string& error) {
    std::string bytes;
    if (!readFile(path, bytes)) {
        error = "cannot be read";
        return false;
    }
    return isSceneFile(bytes) ? SceneFileParser::parse(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                       bytes.size(), document, error)
                              : SceneJson::parse(bytes, document, error);
}

bool load(const std::string& path, SceneDocument& document) {
    std::string bytes;
    if (!readFile(path, bytes)) {
        return false;
    }
    std::string error;
    const bool ok = isSceneFile(bytes) ? SceneFileParser::parse(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                                bytes.size(), document, error)
                                       : SceneJson::parse(bytes, document, error);
    if (!ok) {
        std::fprintf(stderr, "ccbtool: %s: %s\n", path.c_str(), error.c_str());
    }
    return ok;
}

int write(const std::string& in, const std::string& out) {
    std::string text;
    if (!readFile(in, text)) {
        return kUsageError;
    }
    SceneDocument document;
    std::string error;
    if (!SceneJson::parse(text, document, error)) {
        std::fprintf(stderr, "ccbtool: %s: %s\n", in.c_str(), error.c_str());
        return kUsageError;
    }
    std::vector<unsigned char> bytes;
    if (!SceneFileWriter::write(document, bytes, error)) {
        std::fprintf(stderr, "ccbtool: %s: %s\n", in.c_str(), error.c_str());
        return kUsageError;
    }
    // Written beside the target and renamed, so a failed run never leaves half a file.
    const std::string temporary = out + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "ccbtool: cannot write '%s'\n", temporary.c_str());
            std::remove(temporary.c_str());
            return kUsageError;
        }
    }
    if (std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "ccbtool: cannot rename '%s' to '%s'\n", temporary.c_str(), out.c_str());
        std::remove(temporary.c_str());
        return kUsageError;
    }
    return 0;
}

int dump(const std::string& in) {
    std::string bytes;
    if (!readFile(in, bytes)) {
        return kUsageError;
    }
    if (!isSceneFile(bytes)) {
        std::fprintf(stderr, "ccbtool: %s: not a scene file (it does not start with \"ibcc\")\n", in.c_str());
        return kUsageError;
    }
    SceneDocument document;
    if (!load(in, document)) {
        return kUsageError;
    }
    const std::string text = SceneJson::format(document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kUsageError;
}

// The layer class a scene file's screen registers, when no --layer-class is given: the one that
// screens.json in the file's folder names for the file ("screens": {"NAME": "CLASS"}), else the
// class of the file's root node, under which a screen registers its layer's loader.
std::string ownLayerClass(const std::string& path, const SceneDocument& document) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string layerClass = document.root.className;
    json_error_t error;
    if (json_t* screens = json_load_file((folder + "screens.json").c_str(), 0, &error)) {
        const char* named = json_string_value(json_object_get(json_object_get(screens, "screens"), name.c_str()));
        if (named != nullptr) {
            layerClass = named;
        }
        json_decref(screens);
    }
    return layerClass;
}

int lint(int argc, char** argv) {
    std::set<std::string> layerClasses;
    std::string in;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--layer-class") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                return usage("--layer-class needs a class name");
            }
            layerClasses.insert(argv[++i]);
        } else if (argv[i][0] == '-') {
            return usage(std::string("unknown option ") + argv[i]);
        } else if (in.empty()) {
            in = argv[i];
        } else {
            return usage("lint takes one file");
        }
    }
    if (in.empty()) {
        return usage("lint needs a file to check");
    }
    SceneDocument document;
    if (!load(in, document)) {
        return kUsageError;
    }
    if (layerClasses.empty()) {
        const std::string own = ownLayerClass(in, document);
        if (!LoaderPropertyTable().hasLoader(own)) {  // an engine class has its own loader
            layerClasses.insert(own);
        }
    }
    std::vector<LintFinding> findings = SceneLint::check(document, LoaderPropertyTable(std::move(layerClasses)));
    const std::vector<LintFinding> nesting = SceneLint::checkNesting(in, document, parseFile);
    findings.insert(findings.end(), nesting.begin(), nesting.end());
    for (const LintFinding& f : findings) {
        std::printf("%s: %s: %s\n", in.c_str(), f.where.c_str(), f.message.c_str());
    }
    return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    if (argc < 2) {
        return usage("no command given");
    }
    const std::string command = argv[1];
    if (command == "lint") {
        return lint(argc, argv);
    }
    if (command != "write" && command != "dump") {
        return usage("unknown command " + command);
    }
    for (int i = 2; i < argc; ++i) {
        if (argv[i][0] == '-') {
            return usage(std::string("unknown option ") + argv[i]);
        }
    }
    if (command == "write") {
        return argc == 4 ? write(argv[2], argv[3]) : usage("write needs IN.json and OUT.ccbi");
    }
    return argc == 3 ? dump(argv[2]) : usage("dump needs one scene file");
}
