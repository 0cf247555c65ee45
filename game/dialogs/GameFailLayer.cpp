// The fail dialog's buttons.
#include "GameFailLayer.h"

#include "GameData.h"
#include "detail/ScreenCalls.h"

using namespace engine;

namespace {

// The last level of the game.
constexpr int kLastLevel = 120;

}  // namespace

GameFailLayer::GameFailLayer() : DialogLayer("GameFailLayer", "layerButtons") {
    // Binds the frame's "layerButtons" layer to m_pLayerButtons as a weak view; the frame keeps
    // the layer retained.
    bindMember("layerButtons", &m_pLayerButtons);
}

GameFailLayer* GameFailLayer::create() {
    return createDialogLayer<GameFailLayer>();
}

GameFailLayer* GameFailLayer::createFromCcbi() {
    return readDialog<GameFailLayer>("GameFailLayer", GameFailLayerLoader::create(), "GameFailLayer.ccbi");
}

// Tags come from GameFailButtonTag, and any other tag does nothing.
void GameFailLayer::onButtonTag(int tag, CCObject*) {
    GameData* data = GameData::sharedGameData();
    switch (tag) {
        case FAIL_BTN_CLOSE:
            close();
            dialogs_detail::replaceWithLevelMap();
            break;
        case FAIL_BTN_RETRY:
            // Only the hearts decide, whether or not this level would cost one.
            if (data->getLife() != 0) {
                dialogs_detail::replaceWithBoard();
            } else {
                dialogs_detail::replaceWithLevelMap();
            }
            break;
        case FAIL_BTN_NEXT:
            // The level is stored before the bound check, so a loss on level 120 stores 121, finds
            // 121 > 120 and shows the level map.
            data->setLevel(data->getLevel() + 1);
            if (data->getLevel() <= kLastLevel) {
                dialogs_detail::replaceWithBoard();
            } else {
                dialogs_detail::replaceWithLevelMap();
            }
            break;
        default:
            break;
    }
}
