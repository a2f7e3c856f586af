#include "platform/gfx/GifDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/GifLibrary.h"

namespace platform::gfx {
namespace {

constexpr size_t kNowhere = SIZE_MAX;

// The bytes as giflib reads them. When they stop inside the first frame's data blocks, the
// reader ends those blocks where the bytes end (a last block cut short is given as long as
// what is there) and gives the terminator they lack, so the frame decodes when its rows are
// all there and is found short (a damaged image) when they are not.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t position;
    size_t shortBlockAt = kNowhere;  // the size byte of a last block cut short
    uint8_t shortBlockSize = 0;      // ... and the size it is given
    bool endBlocks = false;          // a terminator follows the bytes

    size_t end() const { return size + (endBlocks ? 1 : 0); }
};

int readBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t at = reader->position;
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), reader->end() - at);
    const size_t real = std::min(n, reader->size - std::min(at, reader->size));
    std::memcpy(out, reader->data + at, real);
    if (real < n) out[real] = 0;  // the terminator (one byte past the data)
    if (reader->shortBlockAt >= at && reader->shortBlockAt < at + real)
        out[reader->shortBlockAt - at] = reader->shortBlockSize;
    reader->position += n;
    return static_cast<int>(n);
}

// Called with the reader at the first frame's first data block (giflib has read the frame's
// descriptor, colours and code size): walks the blocks to their terminator, and when the
// bytes stop first, makes the reader end the blocks there.
void endDataBlocksAtTheBytesEnd(Reader& reader) {
    size_t at = reader.position;
    while (at < reader.size) {
        const size_t length = reader.data[at];
        if (length == 0) return;  // terminated
        if (length >= reader.size - at) {
            reader.shortBlockAt = at;
            reader.shortBlockSize = static_cast<uint8_t>(reader.size - at - 1);
            break;
        }
        at += 1 + length;
    }
    reader.endBlocks = true;
}

struct GifCloser {
    const GifApi* api;
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        api->DGifCloseFile(gif, &ignored);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string reasonOf(const GifApi& api, int code) {
    const char* text = api.GifErrorString(code);
    return text != nullptr ? text : "damaged GIF data";
}

// The frame's rows in the order they are stored: an interlaced frame gives every eighth
// row from 0, every eighth from 4, every fourth from 2, then every second from 1.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            rows.push_back(y);
    return rows;
}

// Reads records up to the first frame's descriptor; the transparent colour of the graphic
// control block before it, or -1. False, with the reason, when there is no frame.
bool findFirstFrame(const GifApi& api, GifFileType* gif, int& transparent, std::string& why) {
    transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (api.DGifGetRecordType(gif, &record) == GIF_ERROR) break;
        if (record == TERMINATE_RECORD_TYPE) {
            why = "the picture has no frame";
            return false;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (api.DGifGetImageDesc(gif) == GIF_ERROR) break;
            return true;
        }
        if (record != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (api.DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
        // A graphic control block: size 4, flags (bit 0: a transparent colour), delay, colour.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            transparent = (block[1] & 1) != 0 ? block[4] : -1;
        while (block != nullptr)
            if (api.DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                why = reasonOf(api, gif->Error);
                return false;
            }
    }
    why = reasonOf(api, gif->Error);
    return false;
}

}  // namespace

bool isGif(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 6 &&
           (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

std::optional<DecodedPicture> decodeGif(const uint8_t* data, size_t size, const PictureLimits& limits,
                                        std::string* error) {
    auto refuse = [error](std::string why) -> std::optional<DecodedPicture> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!isGif(data, size)) return refuse("not a GIF picture");
    const GifApi* api = gifLibrary();
    if (api == nullptr) return refuse("the GIF library cannot be loaded");
    Reader reader{data, size, 0};
    int openError = 0;
    GifHandle gif(api->DGifOpen(&reader, readBytes, &openError), GifCloser{api});
    if (!gif) return refuse(reasonOf(*api, openError));

    int transparent = -1;
    std::string why;
    if (!findFirstFrame(*api, gif.get(), transparent, why)) return refuse(why);
    endDataBlocksAtTheBytesEnd(reader);
    const GifImageDesc frame = gif->Image;
    int64_t width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) {
        width = int64_t{frame.Left} + frame.Width;
        height = int64_t{frame.Top} + frame.Height;
    }
    if (!pictureFits(width, height, limits))
        return refuse("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " is larger than allowed");
    if (!pictureFits(frame.Width, frame.Height, limits))
        return refuse("a frame of " + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) +
                      " cannot be decoded");
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr) return refuse("the frame has no colour table");

    DecodedPicture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.rgba.assign(static_cast<size_t>(width * height) * 4, 0);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    int64_t opaque = 0;
    for (int y : storedRowOrder(frame.Height, frame.Interlace)) {
        if (api->DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            return refuse(reasonOf(*api, gif->Error));
        const int64_t canvasY = int64_t{frame.Top} + y;
        if (canvasY >= height) continue;
        uint8_t* row = picture.rgba.data() + static_cast<size_t>(canvasY * width) * 4;
        for (int x = 0; x < frame.Width && frame.Left + x < width; ++x) {
            const int index = line[static_cast<size_t>(x)];
            if (index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& colour = colours->Colors[index];
            uint8_t* pixel = row + static_cast<size_t>(frame.Left + x) * 4;
            pixel[0] = colour.Red;
            pixel[1] = colour.Green;
            pixel[2] = colour.Blue;
            pixel[3] = 255;
            ++opaque;
        }
    }
    picture.hasAlpha = opaque < width * height;
    return picture;
}

}  // namespace platform::gfx
