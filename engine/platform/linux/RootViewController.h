// The root view controller: it holds the GL view and keeps the interface in portrait, whatever
// way the device is turned.
#pragma once

namespace engine {

class LinuxGLView;

// The interface orientations, numbered as the platform numbers them.
enum InterfaceOrientation {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

// The mask of the portrait orientation alone.
constexpr unsigned kInterfaceOrientationMaskPortrait = 1u << kInterfaceOrientationPortrait;

class RootViewController {
public:
    RootViewController() = default;

    // YES for portrait and upside-down portrait, NO for the landscape orientations.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // The portrait mask only (2).
    unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskPortrait; }
    bool shouldAutorotate() const { return true; }

    // The orientation the interface is in: portrait unless a test turns it (the window never does).
    int interfaceOrientation() const { return m_orientation; }
    void setInterfaceOrientation(int orientation) { m_orientation = orientation; }

    LinuxGLView* view() const { return m_pView; }
    void setView(LinuxGLView* view) { m_pView = view; }
    bool wantsFullScreenLayout() const { return m_bFullScreenLayout; }
    void setWantsFullScreenLayout(bool on) { m_bFullScreenLayout = on; }

private:
    LinuxGLView* m_pView = nullptr;  // weak: owned by the application controller
    int m_orientation = kInterfaceOrientationPortrait;
    bool m_bFullScreenLayout = false;
};

}  // namespace engine
