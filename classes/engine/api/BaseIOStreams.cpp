// BaseIO's named input and output streams.
#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/ScriptBytes.h"
#include "classes/engine/api/ScriptNames.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/core/OvDataOutputStream.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/RegularFile.h"

namespace {

// Inputs and outputs live in separate tables, so one name can have both an input and an output
// stream.
NamedTable<OvDataInputStream>& inputs() {
    static NamedTable<OvDataInputStream> table;
    return table;
}

NamedTable<OvDataOutputStream>& outputs() {
    static NamedTable<OvDataOutputStream> table;
    return table;
}

// The bundle file of "dir/file": the file looked up in its directory inside the bundle.
std::optional<std::filesystem::path> bundleFile(const ScriptString* path) {
    // With no slash, the whole text is the file name and the directory is empty. Otherwise the
    // split is at the last slash, so "maps/a/level.dat" gives file "level.dat" in directory
    // "maps/a".
    if (!path) return std::nullopt;
    const std::string text = path->utf8();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return OrvelAPI::getLocalPath(text, "");
    return OrvelAPI::getLocalPath(std::string_view(text).substr(slash + 1),
                                  std::string_view(text).substr(0, slash));
}

}  // namespace

void BaseIO::openDis(ScriptString* path, ScriptString* name) {
    // A null name, an unresolvable path or a file that fails to open stores nothing, so any stream
    // already under the name stays.
    if (!name) return;
    std::optional<std::filesystem::path> file = bundleFile(path);
    if (!file) return;
    std::unique_ptr<OvDataInputStream> stream =
        OvDataInputStream::initWithFile(file->string(), platform::FileKind::bundleData);
    if (stream) inputs().put(name, std::move(stream));
}

void BaseIO::openDis(NSBaseArray* bytes, ScriptString* name) {
    // A null array or name stores nothing.
    if (!name || !bytes) return;
    // A copy: the array may share a buffer that an output stream still grows.
    inputs().put(name, std::make_shared<OvDataInputStream>(platform::makeBytes(bytesOf(*bytes))));
}

// Each call makes a new, empty output stream for the name.
void BaseIO::openDos(ScriptString* name) {
    outputs().put(name, std::make_shared<OvDataOutputStream>());
}

int32_t BaseIO::readByte(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    // Each reader answers 0 (false for booleans) when no input has the name, and the script cannot
    // tell this from a real zero.
    return in ? in->readByte() : 0;
}

int32_t BaseIO::readShort(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    return in ? in->readShort() : 0;
}

int32_t BaseIO::readInt(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    return in ? in->readInt() : 0;
}

int64_t BaseIO::readLong(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    return in ? in->readLong() : 0;
}

bool BaseIO::readBoolean(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    return in && in->readBoolean() != 0;
}

Ref<ScriptString> BaseIO::readUTF(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    if (!in) return nullptr;
    std::optional<std::u16string> text = in->readUTF();
    // A null result from the stream becomes a null script string rather than an empty one.
    return text ? ScriptString::make(std::move(*text)) : nullptr;
}

void BaseIO::readByteArray(ScriptString* name, NSBaseArray* array) {
    OvDataInputStream* in = inputs().find(name);
    if (!in || !array) return;
    // Reads up to the array's length and resizes the result to exactly that length, padding a
    // short read with zero bytes. For example, an 8-element array with 5 bytes left gets those 5
    // bytes followed by 3 zeros, and its storage is replaced as a byte array.
    const int32_t length = array->getLength();
    platform::BytesPtr bytes = in->readToData(length);
    bytes->resize(static_cast<size_t>(length), 0);
    array->resetWithData(NSBaseArray::Byte, std::move(bytes));
}

Ref<NSBaseArray> BaseIO::dis2ByteArray(ScriptString* name) {
    OvDataInputStream* in = inputs().find(name);
    return in ? byteArrayOver(in->dis2ByteArray()) : nullptr;
}

void BaseIO::writeByte(ScriptString* name, int32_t value) {
    if (OvDataOutputStream* out = outputs().find(name)) out->writeByte(value);
}

void BaseIO::writeShort(ScriptString* name, int32_t value) {
    if (OvDataOutputStream* out = outputs().find(name)) out->writeShort(value);
}

void BaseIO::writeInt(ScriptString* name, int32_t value) {
    if (OvDataOutputStream* out = outputs().find(name)) out->writeInt(value);
}

void BaseIO::writeLong(ScriptString* name, int64_t value) {
    if (OvDataOutputStream* out = outputs().find(name)) out->writeLong(value);
}

void BaseIO::writeBoolean(ScriptString* name, bool value) {
    // Booleans are written to the stream as 1 or 0.
    if (OvDataOutputStream* out = outputs().find(name)) out->writeBoolean(value ? 1 : 0);
}

void BaseIO::writeByteArray(ScriptString* name, NSBaseArray* array) {
    OvDataOutputStream* out = outputs().find(name);
    // A null array writes nothing; the same applies to null text in writeUTF.
    if (out && array) out->write(bytesOf(*array));
}

void BaseIO::writeUTF(ScriptString* name, ScriptString* text) {
    OvDataOutputStream* out = outputs().find(name);
    if (out && text) out->writeUTF(text->view());
}

Ref<NSBaseArray> BaseIO::dos2DataArray(ScriptString* name) {
    OvDataOutputStream* out = outputs().find(name);
    // Hands out the bytes written so far; the stream stays in the table afterwards.
    return out ? byteArrayOver(out->toByteArray()) : nullptr;
}

void BaseIO::closeDis(ScriptString* name) {
    // The entry is removed before close runs, so the name is free for a new stream at once.
    if (std::shared_ptr<OvDataInputStream> in = inputs().take(name)) in->close();
}

void BaseIO::closeDos(ScriptString* name) {
    if (std::shared_ptr<OvDataOutputStream> out = outputs().take(name)) out->close();
}

bool BaseIO::isLocalExit(ScriptString* path) {
    // True only when the path resolves inside the bundle and opens as a regular file; the open's
    // result is used only for its validity, and the problem record is not read.
    std::optional<std::filesystem::path> file = bundleFile(path);
    if (!file) return false;
    platform::FileProblem problem;
    return platform::openRegularFile(*file, problem).fd.valid();
}

void BaseIO::resetStreams() {
    // Drops every named input and output without calling close on them.
    inputs().clear();
    outputs().clear();
}
