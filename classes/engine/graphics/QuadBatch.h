// QuadBatch: pictures of one texture gathered and drawn with one call. Each GL draw costs the
// software rasteriser a copy of its whole state, so a map's hundreds of tiles drawn one by one
// cost more than their pixels; gathered, a run of tiles of one tileset is one draw.
//
// Each quad is the one Texture2D::drawAtPoint draws, with the same vertices in the same
// order; the quads are joined into one triangle strip by repeated vertices (triangles of no
// area), each starting at an even vertex so that its two triangles keep their vertex order,
// and so the pixels are those of the single draws. The buffers are kept between flushes.
// The batch holds the texture of the waiting quads until it draws them (one reference for the
// run, none per quad), so a picture may lose its last owner before the flush. Main thread only.
#pragma once

#include <GLES/gl.h>

#include <memory>
#include <vector>

class Texture2D;

class QuadBatch {
  public:
    // Adds drawAtPoint's quad of the texture; quads of another texture waiting are drawn first.
    void add(const std::shared_ptr<const Texture2D>& texture, float x, float y, int subX, int subY, int subW,
             int subH, int flip);
    // Draws the waiting quads, if any, empties the batch and lets their texture go.
    void flush();
    bool empty() const { return quads == 0; }

  private:
    std::shared_ptr<const Texture2D> texture;
    int quads = 0;
    std::vector<GLfloat> vertices;
    std::vector<GLfloat> coordinates;
};
