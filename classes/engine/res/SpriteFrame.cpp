/*
 * Reads a frame's packed part records and draws them. load fills four parallel arrays and a list
 * of empty resource slots. obtainParts, or draw on demand, looks up each part's image resource by
 * its id. draw unpacks each record's position, flip, sub-rectangle and palette, and places the
 * part under the sprite's flip.
 */
#include "classes/engine/res/SpriteFrame.h"

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"

bool SpriteFrame::load(OvDataInputStream& in) {
    in.readShort();  // not used
    // Each part is four 16-bit values; the loop stops at the first overrun, which then makes the
    // load fail.
    refsNum = in.read();
    for (int i = 0; i < refsNum && !in.overrun(); ++i) {
        refsInfoOne.push_back(in.readShort());
        refsInfoTwo.push_back(in.readShort());
        refsInfoThree.push_back(in.readShort());
        refsInfoFour.push_back(in.readShort());
    }
    if (in.overrun()) return false;
    // One empty slot per part, filled by obtainParts or on the first draw that finds the resource.
    refsRes.assign(refsNum, nullptr);
    return true;
}

void SpriteFrame::obtainParts() {
    for (int i = 0; i < refsNum; ++i)
        refsRes[i] = Res::getRes(refsInfoOne[i]);
}

SpriteFrame::Placement SpriteFrame::setSpriteFrame(int rectW, int rectH, int x, int y, int w, int h, int flip,
                                                   int flip_Surface) {
    // Flip 1 mirrors the part across the box's height, 2 across its width and 3 both, toggling the
    // same bits of the part's own flip. Example: a part 20 wide at x 10 in a box 100 wide, under
    // flip 2, goes to x 100 - 30 = 70.
    switch (flip_Surface) {
        case 1:
            return {x, h - (y + rectH), flip ^ 1};
        case 2:
            return {w - (x + rectW), y, flip ^ 2};
        case 3:
            return {w - (x + rectW), h - (y + rectH), flip ^ 3};
        default:
            return {x, y, flip};
    }
}

void SpriteFrame::draw(Graphics* g, int toX, int toY, int frameW, int frameH, int spritePalette,
                       int flip_SpriteFrame) {
    for (int i = 0; i < refsNum; ++i) {
        // A part not yet found is looked up again on each draw, and a resource that is not a Png
        // is skipped.
        if (!refsRes[i]) refsRes[i] = Res::getRes(refsInfoOne[i]);
        auto* png = dynamic_cast<Png*>(refsRes[i].get());
        if (!png) continue;
        int palette = getColorIndex(i);
        // The sprite's palette replaces the part's own only for a palette image that has at least
        // that many colours; -1 keeps the part's palette.
        if (png->getType() == Res::kKindPaletteImage && spritePalette != -1 &&
            png->getColorNum() >= spritePalette)
            palette = spritePalette;
        // Example record: a third value of 0x4005 gives y 5 and flip 2, and a fourth of 0x0302
        // gives sub-rectangle 3 and palette 2.
        const int refIndex = getRefIndex(i);
        const Png::Rect rect = png->getSelRefInfo(refIndex);
        const int partFlip = getRefsFlip(i);
        Placement at = setSpriteFrame(rect[2], rect[3], getRefsX(i), getRefsY(i), frameW, frameH, partFlip,
                                      flip_SpriteFrame);
        // A part flip outside 0-3 is passed on as it is.
        if (partFlip < 0 || partFlip > 3) at.flip = partFlip;
        png->draw(g, toX + at.x, toY + at.y, palette, refIndex, at.flip, true);
    }
}
