#!/usr/bin/env python3
"""The layering check itself: run on a small tree with planted includes, it must report exactly the
upward ones (and host library headers outside their folders), and pass a tree that has none.

Usage: check_layering_test.py   (exits non-zero on a failure)
"""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layering.py")

# One header in each layer of the tree (the game's included by a path below game/ too).
HEADERS = [
    "engine/host/HostClock.h",
    "engine/core/CCNode.h",
    "engine/platform/linux/CCApplication.h",
    "audio/SimpleAudioEngine.h",
    "game/model/GameData.h",
    "game/screens/GameScene.h",
    "app/AppController.h",
    "app/services/SimulatedStore.h",
]

# (file, included header, reported?)
CASES = [
    # upward: each layer above the including one
    ("engine/host/HostFiles.cpp", "CCNode.h", True),
    ("engine/host/HostFiles.h", "CCApplication.h", True),
    ("engine/host/HostLog.cpp", "GameData.h", True),
    ("engine/host/HostRandom.cpp", "SimulatedStore.h", True),
    ("engine/core/CCDirector.cpp", "GameData.h", True),
    ("audio/SimpleAudioEngine.cpp", "screens/GameScene.h", True),
    ("engine/render/CCSprite.cpp", "AppController.h", True),
    ("game/model/Board.cpp", "AppController.h", True),
    ("game/screens/GameScene.cpp", "SimulatedStore.h", True),
    # the same layer and the layers below
    ("engine/host/HostMainQueue.cpp", "HostClock.h", False),
    ("engine/core/CCScheduler.cpp", "HostClock.h", False),
    ("engine/core/CCDirector.h", "CCApplication.h", False),
    ("engine/platform/linux/CCEGLView.cpp", "CCNode.h", False),
    ("bridge/LinuxNDKHelper.cpp", "SimpleAudioEngine.h", False),
    ("game/model/Stage.cpp", "HostClock.h", False),
    ("game/app/AppDelegate.cpp", "screens/GameScene.h", False),
    ("app/GameProgram.cpp", "GameData.h", False),
    ("app/script/ScriptRunner.cpp", "AppController.h", False),
    ("app/services/ServicesOverlay.cpp", "CCApplication.h", False),
    # tests, benchmarks, tools and examples include what they exercise
    ("tests/engine/host/HostClock_test.cpp", "AppController.h", False),
    ("bench/sprite_bench.cpp", "GameScene.h", False),
    ("tools/soak/soak_main.cpp", "AppController.h", False),
    ("examples/sdk-consumer/main.cpp", "CCNode.h", False),
    # outside headers are nobody's layer
    ("engine/host/HostDefaultsStore.cpp", "tinyxml2.h", False),
    # host library headers outside their folders
    ("engine/host/HostGLSurface.cpp", "EGL/egl.h", False),
    ("engine/render/CCGLProgram.cpp", "GLES2/gl2.h", False),
    ("tests/fuzz/jpeg_scans_fuzz.cpp", "jpeglib.h", False),
    ("engine/core/CCNode.cpp", "GLES2/gl2.h", True),
    ("game/screens/GameScene.cpp", "SDL2/SDL.h", True),
    ("app/main.cpp", "SDL2/SDL.h", True),
    ("engine/extensions/network/HttpClient.cpp", "curl/curl.h", False),
    ("audio/SimpleAudioEngine.cpp", "curl/curl.h", True),
]


def run(root: pathlib.Path):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout


def plant(root: pathlib.Path, cases):
    for header in HEADERS:
        (root / header).parent.mkdir(parents=True, exist_ok=True)
        (root / header).write_text("#pragma once\n")
    for file, header, _ in cases:
        path = root / file
        path.parent.mkdir(parents=True, exist_ok=True)
        old = path.read_text() if path.exists() else ""
        path.write_text(old + f'#include "{header}"\n')


def main() -> int:
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        plant(root, CASES)
        status, out = run(root)
        reported = {line.split(":")[0] + ":" + line.split("<")[1].rstrip(">").split(">")[0]
                    for line in out.splitlines() if "may not include" in line}
        for file, header, expected in CASES:
            if ((file + ":" + header) in reported) != expected:
                failures.append(f"{file} including {header}: {'not ' if expected else ''}reported")
        if status == 0:
            failures.append("the check passed a tree with upward includes")

    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        plant(root, [case for case in CASES if not case[2]])
        status, out = run(root)
        if status != 0:
            failures.append("the check failed a tree without upward includes:\n" + out)

    for f in failures:
        print(f)
    print(f"{len(CASES)} cases, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
