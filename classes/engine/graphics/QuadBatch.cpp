#include "classes/engine/graphics/QuadBatch.h"

#include "classes/engine/graphics/Texture2D.h"

namespace {

// Appends the last pair again, then the quad's first pair.
void appendJoin(std::vector<GLfloat>& to, const GLfloat quad[8]) {
    const GLfloat lastX = to[to.size() - 2], lastY = to[to.size() - 1];
    to.push_back(lastX);
    to.push_back(lastY);
    to.push_back(quad[0]);
    to.push_back(quad[1]);
}

}  // namespace

void QuadBatch::add(const std::shared_ptr<const Texture2D>& of, float x, float y, int subX, int subY, int subW,
                    int subH, int flip) {
    if (!of || of->name() == 0) return;
    if (texture != of) {
        flush();
        texture = of;  // the run's one reference
    }
    GLfloat corners[8];
    GLfloat texels[8];
    of->quadAt(x, y, subX, subY, subW, subH, flip, corners, texels);
    if (quads > 0) {
        // The join: the last vertex again and this quad's first, four triangles of no area,
        // after which this quad starts at an even vertex (six per quad).
        appendJoin(vertices, corners);
        appendJoin(coordinates, texels);
    }
    vertices.insert(vertices.end(), corners, corners + 8);
    coordinates.insert(coordinates.end(), texels, texels + 8);
    ++quads;
}

void QuadBatch::flush() {
    if (quads == 0) return;
    texture->drawStrip(vertices.data(), coordinates.data(), static_cast<GLsizei>(vertices.size() / 2));
    vertices.clear();
    coordinates.clear();
    quads = 0;
    texture.reset();
}
