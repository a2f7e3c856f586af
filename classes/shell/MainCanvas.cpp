/*
 * Builds the game view. On engine start it adds to the base start: it installs the script's ext
 * method interface, then registers the game with setCurGame before initGame runs the script.
 */
#include "classes/shell/MainCanvas.h"

#include "classes/engine/vm/ExtMethods.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/GameMain.h"

std::shared_ptr<MainCanvas> MainCanvas::create(const platform::ui::Rect& frame) {
    return makeView<MainCanvas>(frame);
}

void MainCanvas::startEngine() {
    BaseView::startEngine();
    PageRunner::setExtMethodInterface(std::make_shared<ExtMethods>());
    auto game = std::make_shared<GameMain>();
    setCurGame(game);
    game->initGame();
}
