// The retained view tree: a view's geometry (bounds, centre, transform, and the frame derived
// from them), its look (alpha, hidden, clipping, background colour and corners), its tag and
// its subviews; point conversion between views and the screen, hit testing and touch handling.
//
// Views are shared objects: make them with std::make_shared. A superview owns its subviews;
// a view knows its superview without owning it.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class Window;

class View : public std::enable_shared_from_this<View> {
  public:
    // Views whose alpha is below this take no touches.
    static constexpr double kMinimumHitAlpha = 0.01;

    View() = default;
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- Geometry. The frame is the bounding box, in the superview's coordinates, of the
    // bounds turned by the transform about the centre.
    Rect frame() const;
    // Sets the centre to the rectangle's middle. The bounds take its size when the transform
    // is axis-aligned (divided by the scale) or a quarter turn (width and height swapped);
    // under any other transform the bounds keep their size.
    virtual void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    // Keeps the centre, so a new size grows or shrinks the view about its middle.
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center) { center_ = center; }
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform) { transform_ = transform; }

    // --- Look.
    double alpha() const { return alpha_; }
    // Kept between 0 and 1.
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // A clipping view draws itself and its subviews only inside its bounds (rounded by the
    // corner radius).
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    // The radius of the corners of the background (and of the clip), in points; 0 is square.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius > 0 ? radius : 0; }
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // --- Tree. Subviews are kept back to front: the last one is drawn on top.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top, first taking the view out of its former superview. Refuses (false, with a
    // console line) a null view, the view itself or one of its ancestors.
    bool addSubview(std::shared_ptr<View> view);
    // Inserts at `index` among the subviews; an index past the end adds on top.
    bool insertSubview(std::shared_ptr<View> view, std::size_t index);
    // Inserts just below or above a subview; when `sibling` is not a subview, adds on top.
    bool insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    bool insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    // Moves a subview to the top; anything else is ignored.
    void bringSubviewToFront(const View* view);
    // True for the view itself and every view below it.
    bool isDescendantOf(const View* ancestor) const;
    // The view itself when it has the tag, else the first match depth-first through the
    // subviews in order; null when none.
    View* viewWithTag(int tag);
    // The window the view is in (the view itself for a window); null when none.
    Window* window();
    virtual Window* asWindow() { return nullptr; }

    // --- Coordinates. A view's own coordinates are those of its bounds; a view without a
    // superview (a window) places its frame in screen coordinates (those of the screen as
    // shown, or of the upright device screen for a window in device coordinates). A point that cannot be
    // mapped into a collapsed view (scaled to zero) comes out as NaN, which nothing contains.
    Point convertToSuperview(Point p) const;
    Point convertFromSuperview(Point p) const;
    Point convertPointToScreen(Point p) const;
    Point convertPointFromScreen(Point p) const;
    // The box a rectangle of the view covers on the screen (the bounding box of its corners).
    Rect convertRectToScreen(const Rect& r) const;
    // Between this view and another; a null view stands for the screen.
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;

    // --- Hit testing, in the view's own coordinates. Hidden views, views with interaction off
    // and views with alpha below kMinimumHitAlpha answer null; otherwise, for a point inside,
    // the subviews are asked from the top down and the first answer wins, else the view itself.
    virtual View* hitTest(Point p);
    virtual bool pointInside(Point p) { return bounds_.contains(p); }
    bool canTakeTouches() const;

    // --- Touches. A touch goes to the view it began in; by default a view passes it on to its
    // superview, so a container can handle the touches of its plain children.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);

  protected:
    // Called after the bounds changed size (through the bounds or the frame).
    virtual void didChangeBoundsSize() {}

    // A window whose frame is in the upright device screen's coordinates (Window).
    bool inDeviceCoordinates_ = false;

  private:
    bool canAdopt(const View* view) const;
    void detachForInsert(const std::shared_ptr<View>& view);
    bool insertAt(std::shared_ptr<View> view, std::size_t index);
    void applyBounds(const Rect& bounds);

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool userInteractionEnabled_ = true;
    bool clipsToBounds_ = false;
    double cornerRadius_ = 0;
    Color backgroundColor_ = Color::clear();
    int tag_ = 0;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
};

}  // namespace platform::ui
