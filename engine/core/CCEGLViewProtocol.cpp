// Design resolution, point-to-pixel rectangles and the touch slots shared by every view.
#include "CCEGLViewProtocol.h"

#include "CCDictionary.h"
#include "CCDirector.h"
#include "CCGL.h"
#include "CCInteger.h"
#include "CCSet.h"
#include "CCTouch.h"
#include "EGLTouchDelegate.h"
#include "ccMacros.h"
#include "detail/CCTouchSlots.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// The touch slots exist once per process, whatever number of views there is: bit i of the mask
// is set while slot i holds a touch.
unsigned int s_indexBitsUsed = 0;
CCTouch* s_pTouches[kCCMaxTouches] = {};        // each slot owns one reference to its touch
CCDictionary* s_pTouchesIntegerDict = nullptr;  // owned: platform touch id -> CCInteger slot number

// The dictionary is made on first use. resetTouchSlots drops it, after which the next call makes a
// new one.
CCDictionary* touchIdMap() {
    if (s_pTouchesIntegerDict == nullptr) {
        s_pTouchesIntegerDict = new CCDictionary();
    }
    return s_pTouchesIntegerDict;
}

// Takes the lowest free slot; -1 when all are in use.
int takeUnusedIndex() {
    // With mask 0b01011, slot 2 is the lowest clear bit. It is taken, and the mask becomes
    // 0b01111.
    for (int i = 0; i < kCCMaxTouches; ++i) {
        if ((s_indexBitsUsed & (1u << i)) == 0) {
            s_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

// This only clears the bit; the caller must also empty the slot's pointer and remove the id entry.
void freeIndex(int index) {
    s_indexBitsUsed &= ~(1u << index);
}

// The slot of a platform touch id, or -1 when the id is not known.
int slotOfId(int id) {
    // The dictionary maps ids to boxed slot numbers, so a missing entry means the id has no touch
    // down.
    auto* pIndex = static_cast<CCInteger*>(touchIdMap()->objectForKey(id));
    return pIndex != nullptr ? pIndex->getValue() : -1;
}

}  // namespace

namespace detail {

// Releases every held touch, clears all bits and drops the id map, so every slot starts empty
// again.
void resetTouchSlots() {
    for (CCTouch*& pTouch : s_pTouches) {
        CC_SAFE_RELEASE_NULL(pTouch);
    }
    s_indexBitsUsed = 0;
    CC_SAFE_RELEASE_NULL(s_pTouchesIntegerDict);
}

int touchSlotsInUse() {
    // Counts the set bits among the low kCCMaxTouches bits; mask 0b10101 gives 3.
    int n = 0;
    for (int i = 0; i < kCCMaxTouches; ++i) {
        n += (s_indexBitsUsed >> i) & 1u;
    }
    return n;
}

}  // namespace detail

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr), m_fScaleX(1.0f), m_fScaleY(1.0f), m_eResolutionPolicy(kResolutionUnknown) {
    // Zeroed so the view name reads as empty until setViewName stores one.
    std::memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() = default;

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // A zero size would divide by zero below; the call returns instead and keeps every earlier
    // setting.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    m_obDesignResolutionSize.setSize(width, height);
    // These are pixels per point on each axis before the policy applies. A 1024 × 768 frame with a
    // 480 × 320 design gives 2.133 and 2.4.
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    // With those numbers, NoBorder takes 2.4 for both axes, giving a 1152 × 768 viewport at x =
    // -64 that is cut left and right. ShowAll takes 2.133, giving 1024 × 682.7 at y = 42.7 with
    // bars above and below.
    if (resolutionPolicy == kResolutionNoBorder) {
        m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
    } else if (resolutionPolicy == kResolutionShowAll) {
        m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    } else if (resolutionPolicy == kResolutionFixedHeight) {
        // FixedHeight keeps 2.4 and widens the design to ceil(1024 / 2.4) = 427 points. The
        // ceiling makes the viewport 1024.8 pixels wide at x = -0.4.
        m_fScaleX = m_fScaleY;
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
    } else if (resolutionPolicy == kResolutionFixedWidth) {
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
    }

    // The drawn area is centred in the frame.
    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    // ExactFit and Unknown match no branch above, so both scales stay separate and the viewport
    // covers the frame exactly from (0, 0).
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2, viewPortW,
                             viewPortH);

    m_eResolutionPolicy = resolutionPolicy;

    // The window size in points becomes the adjusted design size, e.g. 427 × 320 in the
    // FixedHeight example.
    CCDirector* director = CCDirector::sharedDirector();
    director->m_obWinSizeInPoints = getDesignResolutionSize();
    // The labels are placed and scaled by the design size, and the viewport and projection follow
    // the window size.
    director->createStatsLabel();
    director->setGLDefaultValues();
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const {
    return m_obDesignResolutionSize;
}

const CCSize& CCEGLViewProtocol::getFrameSize() const {
    return m_obScreenSize;
}

void CCEGLViewProtocol::setFrameSize(float width, float height) {
    // The scales and viewport keep their old values until setDesignResolutionSize runs again.
    m_obDesignResolutionSize = m_obScreenSize = CCSize(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
    // Only NoBorder crops, so only it can see less than the design area. In the example the
    // visible size is 1024 / 2.4 by 768 / 2.4, about 426.7 × 320.
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        // The crop is centred: ((480 - 426.7) / 2, 0) = (26.7, 0) in the example. Every other
        // policy shows from (0, 0).
        return CCPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                       (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPointZero;
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) {
    m_pDelegate = pDelegate;
}

// Points become pixels as p × scale + viewport origin. In the NoBorder example x 0 becomes pixel
// -64, and width 480 becomes 1152.
void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    // Each value is truncated toward zero.
    CC_GL(glViewport(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
                     static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
                     static_cast<GLsizei>(h * m_fScaleY)));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    CC_GL(glScissor(static_cast<GLint>(x * m_fScaleX + m_obViewPortRect.origin.x),
                    static_cast<GLint>(y * m_fScaleY + m_obViewPortRect.origin.y), static_cast<GLsizei>(w * m_fScaleX),
                    static_cast<GLsizei>(h * m_fScaleY)));
}

bool CCEGLViewProtocol::isScissorEnabled() {
    return CC_GL(glIsEnabled(GL_SCISSOR_TEST)) == GL_TRUE;
}

CCRect CCEGLViewProtocol::getScissorRect() {
    GLfloat params[4] = {};
    CC_GL(glGetFloatv(GL_SCISSOR_BOX, params));
    // This inverts setScissorInPoints, apart from the truncation done there, turning pixels back
    // into points relative to the viewport origin.
    float x = (params[0] - m_obViewPortRect.origin.x) / m_fScaleX;
    float y = (params[1] - m_obViewPortRect.origin.y) / m_fScaleY;
    float w = params[2] / m_fScaleX;
    float h = params[3] / m_fScaleY;
    return CCRect(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    // A null or empty name keeps the old one. Longer names are cut to 49 characters and are always
    // terminated.
    if (pszViewName != nullptr && pszViewName[0] != '\0') {
        std::strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
        m_szViewName[sizeof(m_szViewName) - 1] = '\0';
    }
}

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    // The batch set is created here and released at the end; the touches in it stay alive through
    // their slots.
    CCSet* pSet = new CCSet();
    for (int i = 0; i < num; ++i) {
        int id = ids[i];
        if (slotOfId(id) != -1) {
            continue;  // already down: it keeps its first slot and is reported once
        }
        int nUnusedIndex = takeUnusedIndex();
        if (nUnusedIndex == -1) {
            CCLog("touch %d ignored: all %d touch slots are in use", id, kCCMaxTouches);
            continue;
        }
        CCTouch* pTouch = s_pTouches[nUnusedIndex] = new CCTouch();
        // Frame pixels become points as (x - viewport x) / scaleX. In the NoBorder example, pixel
        // 0 becomes (0 + 64) / 2.4 ≈ 26.7.
        pTouch->setTouchInfo(nUnusedIndex, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                             (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        // The slot number is boxed so it can sit in the dictionary, then released once stored, so
        // the dictionary entry is what keeps it.
        CCInteger* pSlot = new CCInteger(nUnusedIndex);
        touchIdMap()->setObject(pSlot, id);
        pSlot->release();
        pSet->addObject(pTouch);
    }

    // Nothing reaches the delegate when every id was a repeat or found no free slot.
    if (pSet->count() > 0 && m_pDelegate != nullptr) {
        m_pDelegate->touchesBegan(pSet, nullptr);
    }
    pSet->release();
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    CCSet* pSet = new CCSet();
    for (int i = 0; i < num; ++i) {
        // Ids that never began, or have already ended, are passed over.
        int nSlot = slotOfId(ids[i]);
        if (nSlot == -1) {
            continue;
        }
        CCTouch* pTouch = s_pTouches[nSlot];
        if (pTouch == nullptr) {
            CCLog("touch %d moved but its slot %d holds no touch; batch dropped", ids[i], nSlot);
            // An empty slot for a known id drops the whole batch, including touches already
            // collected, and delivers nothing.
            pSet->release();
            return;
        }
        pTouch->setTouchInfo(nSlot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                             (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        pSet->addObject(pTouch);
    }

    if (pSet->count() > 0 && m_pDelegate != nullptr) {
        m_pDelegate->touchesMoved(pSet, nullptr);
    }
    pSet->release();
}

namespace {

// Collects the ending touches into the set and gives their slots back.
void collectEndingTouches(const CCEGLViewProtocol& view, CCSet* pSet, int num, int ids[], float xs[], float ys[]) {
    // Being a free function, it reads the viewport and scales through the public getters.
    const CCRect& viewPort = view.getViewPortRect();
    for (int i = 0; i < num; ++i) {
        int nSlot = slotOfId(ids[i]);
        if (nSlot == -1) {
            continue;
        }
        CCTouch* pTouch = s_pTouches[nSlot];
        if (pTouch == nullptr) {
            // Touches collected before this id are still delivered by the caller; the ids after it
            // keep their slots.
            CCLog("touch %d ended but its slot %d holds no touch; rest of the batch dropped", ids[i], nSlot);
            return;
        }
        pTouch->setTouchInfo(nSlot, (xs[i] - viewPort.origin.x) / view.getScaleX(),
                             (ys[i] - viewPort.origin.y) / view.getScaleY());
        // The set holds the touch from here on; the slot lets it go.
        pSet->addObject(pTouch);
        // The touch is added to the set before the slot's reference is released, so it stays alive
        // for the delivery.
        pTouch->release();
        s_pTouches[nSlot] = nullptr;
        freeIndex(nSlot);
        // With the id unmapped and the slot freed, the same id pressing again gets a new slot and
        // a new CCTouch.
        touchIdMap()->removeObjectForKey(ids[i]);
    }
}

}  // namespace

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    CCSet* pSet = new CCSet();
    collectEndingTouches(*this, pSet, num, ids, xs, ys);
    // Even an empty batch is delivered: it lets the dispatcher apply its queued changes.
    if (m_pDelegate != nullptr) {
        m_pDelegate->touchesEnded(pSet, nullptr);
    }
    pSet->release();
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    CCSet* pSet = new CCSet();
    collectEndingTouches(*this, pSet, num, ids, xs, ys);
    // Like an end batch, an empty cancel batch is still delivered.
    if (m_pDelegate != nullptr) {
        m_pDelegate->touchesCancelled(pSet, nullptr);
    }
    pSet->release();
}

}  // namespace engine
