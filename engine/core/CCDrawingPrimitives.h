// Immediate drawing of filled shapes in one uniform colour, straight from the caller's points
// (no buffer object). The clipping node clears its stencil bit with a rectangle drawn this way.
#pragma once

#include "CCGeometry.h"
#include "ccColorTypes.h"

namespace engine {

// Fetches and retains the uniform-colour program and its uniform locations; nothing when done
// already. Every primitive calls it.
void ccDrawInit();

// Releases the program; the next primitive fetches it again. The director calls it when purged.
void ccDrawFree();

// A convex polygon as one triangle fan.
void ccDrawSolidPoly(const CCPoint* points, unsigned int count, ccColor4F color);

// The axis-aligned rectangle between two opposite corners.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);

}  // namespace engine
