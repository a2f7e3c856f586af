// BaseIO: the script API class for data streams, HTTP and the record store (codes 201-250).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
//
// The script names its own objects: input streams, output streams, HTTP connections and
// open record stores each live in a table by that name until closed. An operation on a
// name its table lacks (or on a null name) does nothing and answers 0, false or null.
// Main thread only.
#pragma once

#include <cstdint>

#include "classes/engine/vm/NSBaseArray.h"

struct NativeClassBindings;
class HttpConnection;
class ScriptString;

class BaseIO {
  public:
    static NativeClassBindings nativeBindings();

    // --- streams (BaseIOStreams.cpp) ----------------------------------------------
    // An input stream over the bundle file "dir/file" (a path without "/" is a file at the
    // bundle's top), under the name; nothing when the file cannot be read or lies outside.
    static void openDis(ScriptString* path, ScriptString* name);
    // An input stream over the array's bytes (a copy), under the name.
    static void openDis(NSBaseArray* bytes, ScriptString* name);
    // A new, empty output stream under the name, replacing one of that name.
    static void openDos(ScriptString* name);
    // Big-endian reads; past the end they read zeros and the stream stays at its end.
    static int32_t readByte(ScriptString* name);
    static int32_t readShort(ScriptString* name);
    static int32_t readInt(ScriptString* name);
    static int64_t readLong(ScriptString* name);
    static bool readBoolean(ScriptString* name);
    // A 16-bit byte count and UTF-8; null when the name is missing or the bytes are no text.
    static Ref<ScriptString> readUTF(ScriptString* name);
    // As many bytes as the array is long become its contents; what the stream lacks reads
    // as zeros, so the array keeps its length.
    static void readByteArray(ScriptString* name, NSBaseArray* array);
    // The unread rest as a new byte array; the stream is then at its end.
    static Ref<NSBaseArray> dis2ByteArray(ScriptString* name);
    static void writeByte(ScriptString* name, int32_t value);
    static void writeShort(ScriptString* name, int32_t value);
    static void writeInt(ScriptString* name, int32_t value);
    static void writeLong(ScriptString* name, int64_t value);
    static void writeBoolean(ScriptString* name, bool value);
    static void writeByteArray(ScriptString* name, NSBaseArray* array);
    static void writeUTF(ScriptString* name, ScriptString* text);
    // A byte array over the bytes written so far, sharing the stream's buffer: it keeps
    // that length, and stays valid after later writes and after the stream is closed.
    static Ref<NSBaseArray> dos2DataArray(ScriptString* name);
    static void closeDis(ScriptString* name);
    static void closeDos(ScriptString* name);
    // Whether the bundle file "dir/file" exists and can be read.
    static bool isLocalExit(ScriptString* path);

    // --- HTTP by name (BaseIOHttp.cpp) --------------------------------------------
    // Makes the named connection on first use and starts a GET (null body) or a POST of
    // the body; ignored while that connection is busy. configUrl is not used.
    static void openHttp(ScriptString* name, ScriptString* url, NSBaseArray* body, ScriptString* configUrl);
    static int32_t httpConfig(ScriptString* name);  // 1
    static void setHttpConnStyle(int32_t style);    // nothing
    static int32_t getHttpConnStyle();              // 1
    // Whether the named connection holds a response body not yet taken.
    static bool checkRespData(ScriptString* name);
    // Takes the waiting body (whatever the HTTP status); an empty array when none waits,
    // null for a name the table lacks.
    static Ref<NSBaseArray> pollRespData(ScriptString* name);
    // Cancels the request, drops the body and forgets the name.
    static void closeHttp(ScriptString* name);
    // The named connection, or null (tests wait on it).
    static HttpConnection* httpConnection(ScriptString* name);

    // --- record stores by name (BaseIORms.cpp) ------------------------------------
    static bool isRmsExist(ScriptString* name);
    // Opens or creates the store and keeps it in the table; nothing when already open.
    static void openRms(ScriptString* name);
    static bool isRecordExist(ScriptString* name, int32_t index);
    // Deletes the store's rows; the name stays in the table.
    static void deleteRms(ScriptString* name);
    // Saves the store's map and forgets the name.
    static void closeRms(ScriptString* name);
    static void clearRecord(ScriptString* name, int32_t index);
    static void setRecord(ScriptString* name, int32_t index, NSBaseArray* bytes);
    // The record's bytes; an empty array when it is absent, null when the store is not open.
    static Ref<NSBaseArray> getRecord(ScriptString* name, int32_t index);

    // Every table emptied, requests cancelled, the HTTP client let go (tests).
    static void reset();
    static void resetStreams();
    static void resetHttp();
    static void resetRms();
};
