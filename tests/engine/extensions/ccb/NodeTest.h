// The engine world for tests that make nodes without drawing.
#pragma once

#include "EngineWorld.h"

namespace engine::extension::test {

using NodeTest = engine::test::EngineWorld;

}  // namespace engine::extension::test
