// BaseGame: the per-frame game object the game view drives: started once, then run and
// drawn every frame. The base does nothing; GameMain runs the script.
#pragma once

class Graphics;

class BaseGame {
  public:
    virtual ~BaseGame() = default;
    virtual void initGame() {}
    virtual void run() {}
    // The screen target; the script draws through the drawing API, not through it.
    virtual void draw(Graphics& /*screen*/) {}
};
