/*
 * Keeps the engine-wide settings in file-scope variables behind static getters and setters.
 */
#include "classes/engine/api/SysDef.h"

namespace {

int screenW = 0;
int screenH = 0;
bool numSoftKey = false;

// Function-local, so the shared_ptr is constructed on first use; it stays null until setFont is
// called.
std::shared_ptr<Font>& defaultFont() {
    static std::shared_ptr<Font> font;
    return font;
}

}  // namespace

int SysDef::getScreenW() {
    return screenW;
}
int SysDef::getScreenH() {
    return screenH;
}
void SysDef::setScreenW(int width) {
    screenW = width;
}
void SysDef::setScreenH(int height) {
    screenH = height;
}

bool SysDef::isNum_SoftKey() {
    return numSoftKey;
}
void SysDef::setIsNum_SoftKey(bool numeric) {
    numSoftKey = numeric;
}

std::shared_ptr<Font> SysDef::getFont() {
    return defaultFont();
}
void SysDef::setFont(std::shared_ptr<Font> font) {
    defaultFont() = std::move(font);
}
