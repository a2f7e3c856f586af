// The screen as shown: the game's frame with the UI layer's windows and views drawn over it
// by the engine's GL renderer (background colours with their rounded corners, labels,
// spinners, pictures such as a web page's frames, alpha down the tree, clipping views).
//
// The game's screen keeps what the game drew from one frame to the next, so the views are
// never drawn into it: when any view lies over the game, the frame is copied into a screen of
// the compositor's own and the views are drawn there. With nothing over the game, the game's
// screen is shown as it is, at no cost. The game view itself is the frame; its subviews are
// drawn over it. The GL state the engine's drawing relies on is the same afterwards.
// Main thread only.
#pragma once

#include <GLES/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ScreenFramebuffer;
}  // namespace platform
namespace platform::gfx {
class GLTexture;
}

namespace platform::ui {

class BitmapView;
class ImageView;
class Label;
class View;
class Window;

class ScreenCompositor {
  public:
    // gameView: the view whose content is the game's frame.
    explicit ScreenCompositor(std::weak_ptr<View> gameView);
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // The screen to show for this frame; pixelsPerPoint maps view points to screen pixels.
    const ScreenFramebuffer& compose(const ScreenFramebuffer& game, double pixelsPerPoint);
    // Whether any visible view lies over the game's frame.
    bool hasViewsOverGame() const;

  private:
    struct CachedText;
    struct CachedPicture;

    bool prepare(const ScreenFramebuffer& game);
    void drawTree(const View& view, double alpha);
    void fill(const View& view, double red, double green, double blue, double alpha);
    // A box in GL pixels: left, bottom, right, top.
    void fillBox(const std::array<float, 4>& box, double red, double green, double blue, double alpha);
    void drawLabel(const Label& label, double alpha);
    void drawSpinner(const View& spinner, double alpha);
    // Pictures (ScreenCompositorPictures.cpp): a bitmap view's stretched over the view and
    // turned with it; an image view's scaled into the view, or as a nine-slice when it has caps.
    void drawBitmap(const BitmapView& bitmap, double alpha);
    void drawImage(const ImageView& view, double alpha);
    // The one way a picture reaches a texture: the owner's (a bitmap view, an image view's
    // picture) texture, with the picture (rows of 4 * width bytes, BGRA or RGBA) uploaded at
    // its top left when the owner's generation changed since the last upload; null when GL
    // gave no texture. Textures of owners that are gone are dropped after the frame.
    const gfx::GLTexture* pictureFor(const std::shared_ptr<const void>& owner, uint64_t generation,
                                     const uint8_t* rows, int width, int height, bool bgra);
    void releasePictures();
    // Clipping views (ScreenCompositorClip.cpp): what is drawn between beginClip and endClip
    // stays inside the view's box on the screen, intersected with the clips around it, and
    // outside its rounded corners (the pixels there are put back as they were). Views with a
    // corner radius have their background filled as a rounded rectangle.
    void beginClip(const View& view);
    void endClip();
    void fillRounded(const View& view, double red, double green, double blue, double alpha);
    // The corner radius in GL pixels for a box, no more than half its sides.
    float cornerRadiusIn(const View& view, const float box[4]) const;
    // A point of the screen as shown in GL pixels (x, y up), on the nearest corner between
    // pixels: every view's edges fall between whole pixels, so views that meet at an edge in
    // points meet at one pixel boundary at any scale, and no pixel is left to both half-covered.
    std::array<float, 2> pixelCorner(double shownX, double shownY) const;
    // The view's bounds on the screen in GL pixels: left, bottom, right, top.
    void screenBox(const View& view, float box[4]) const;
    CachedText& textFor(const Label& label, int pixelWidth, int pixelHeight);

    std::weak_ptr<View> gameView_;
    std::unique_ptr<ScreenFramebuffer> composite_;
    std::unique_ptr<gfx::GLTexture> frameTexture_;  // the game's frame, copied
    int screenH_ = 0;
    double scale_ = 1;
    std::vector<CachedText> texts_;
    std::vector<CachedPicture> pictures_;
    std::vector<uint8_t> swizzled_;  // RGBA rows when GL cannot take BGRA
    struct Clip {
        std::array<int, 4> scissor;  // x, y, width, height in GL pixels
        std::array<float, 4> box;    // the view's box: left, bottom, right, top
        float radius = 0;            // of its corners, whose pixels were saved (GL pixels)
        // Where each corner's saved pixels came from (x, y, width, height; corners in the
        // order top right, top left, bottom left, bottom right), each saved in its own slot of
        // the depth's texture, `slot` texels wide, side by side.
        std::array<std::array<int, 4>, 4> saved;
        int slot = 0;
    };
    std::vector<Clip> clips_;  // the clips now in force, innermost last
    // One texture per clip depth, for the corners' pixels.
    std::vector<std::unique_ptr<gfx::GLTexture>> savedCorners_;
};

}  // namespace platform::ui
