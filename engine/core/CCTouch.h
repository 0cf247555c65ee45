// One finger on the screen: its slot number and its start, current and previous positions.
#pragma once

#include "CCGeometry.h"
#include "CCObject.h"

namespace engine {

class CCTouch : public CCObject {
public:
    CCTouch();

    // Moves the touch to (x, y) in view points (origin top left): the current point becomes the
    // previous one, and the first call also fixes the start point.
    void setTouchInfo(int nId, float x, float y);

    // The slot the touch occupies, 0 to 4.
    int getID() const { return m_nId; }

    // View coordinates: points from the top left, y downwards.
    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getStartLocationInView() const { return m_startPoint; }

    // GL coordinates: points from the bottom left, through the director's projection.
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;

private:
    int m_nId;
    bool m_startPointCaptured;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

}  // namespace engine
