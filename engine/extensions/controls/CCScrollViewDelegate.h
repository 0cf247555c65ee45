// The listener a scroll view tells when its content moves or its zoom changes.
#pragma once

namespace engine::extension {

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

}  // namespace engine::extension
