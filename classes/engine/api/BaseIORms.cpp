// BaseIO's open record stores, by name (Rms.h).
#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/api/ScriptBytes.h"
#include "classes/engine/api/ScriptNames.h"

namespace {

// Holds the open stores by script name; the function-local static builds the table on first use.
NamedTable<Rms>& stores() {
    static NamedTable<Rms> table;
    return table;
}

}  // namespace

bool BaseIO::isRmsExist(ScriptString* name) {
    // Asks Rms directly, so a store does not need to be open here to be found.
    return name && Rms::isRmsExist(name->utf8());
}

void BaseIO::openRms(ScriptString* name) {
    // Opening a name that is already open does nothing; if Rms cannot open the store, nothing is
    // recorded and later calls on that name do nothing.
    if (!name || stores().find(name)) return;
    if (std::shared_ptr<Rms> store = Rms::openRms(name->utf8())) stores().put(name, std::move(store));
}

bool BaseIO::isRecordExist(ScriptString* name, int32_t index) {
    Rms* store = stores().find(name);
    return store && store->isRecordExist(index);
}

void BaseIO::deleteRms(ScriptString* name) {
    // The store acts on the delete but stays in the table until closeRms.
    if (Rms* store = stores().find(name)) store->deleteRms();
}

void BaseIO::closeRms(ScriptString* name) {
    // Takes the store out of the table and then saves it; a name that is not open does nothing.
    if (std::shared_ptr<Rms> store = stores().take(name)) store->save();
}

void BaseIO::clearRecord(ScriptString* name, int32_t index) {
    if (Rms* store = stores().find(name)) store->clearRecord(index);
}

void BaseIO::setRecord(ScriptString* name, int32_t index, NSBaseArray* bytes) {
    Rms* store = stores().find(name);
    if (store && bytes) store->setRecord(bytesOf(*bytes), index);
}

Ref<NSBaseArray> BaseIO::getRecord(ScriptString* name, int32_t index) {
    Rms* store = stores().find(name);
    if (!store) return nullptr;
    std::optional<platform::Bytes> record = store->getRecord(index);
    // A missing record passes null to byteArrayOver; a found one is moved into a new shared
    // buffer.
    return byteArrayOver(record ? platform::makeBytes(std::move(*record)) : nullptr);
}

void BaseIO::resetRms() {
    stores().clear();
}

// Resets streams, then HTTP, then record stores; resetRms clears the table without calling save on
// the stores.
void BaseIO::reset() {
    resetStreams();
    resetHttp();
    resetRms();
}
