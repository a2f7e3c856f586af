// GameMain: the game object that runs the script: its start loads the entry class
// "scriptPages/PageMain" (running its "<clinit>") and calls "init" "()V"; every frame
// calls "run" "()V", then "draw" "()Ljava/lang/String;", whose result is dropped. A
// missing or broken entry page has been reported by the loader; its calls do nothing.
#pragma once

#include "classes/shell/BaseGame.h"

class PageRunner;

class GameMain : public BaseGame {
  public:
    static constexpr const char* kEntryClass = "scriptPages/PageMain";

    void initGame() override;
    void run() override;
    void draw(Graphics& screen) override;

    // The entry class once initGame has loaded it; null before.
    static PageRunner* entryClass();
    static void resetEntryClass();
};
