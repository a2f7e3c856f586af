/*
 * Keeps the entry page runner in a file-local pointer that initGame sets and resetEntryClass
 * clears. run and draw call its script methods only while that pointer is set.
 */
#include "classes/shell/GameMain.h"

#include "classes/engine/vm/PageRunner.h"

namespace {

PageRunner* entry = nullptr;

}  // namespace

PageRunner* GameMain::entryClass() {
    return entry;
}

void GameMain::resetEntryClass() {
    entry = nullptr;
}

void GameMain::initGame() {
    entry = PageRunner::getPageRunner(kEntryClass);
    entry->invokeMethod(0, "init", "()V");
}

void GameMain::run() {
    PageRunner::autoReleaseStack();
    if (entry) entry->invokeMethod(0, "run", "()V");
}

void GameMain::draw(Graphics& /*screen*/) {
    if (entry) entry->invokeMethod(0, "draw", "()Ljava/lang/String;");
    PageRunner::retainStack();
}
