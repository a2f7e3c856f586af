/*
 * Gives the resource tests their shared helpers: writing files into a bundle, parsing a resource
 * from bytes, a per-test fixture, and a scripted channel. ResTest::SetUp installs the virtual
 * clock and resets the manager. It makes the manager's sleeper advance that clock, so waits pass
 * in virtual time only. It then points the bundle root at a temporary folder. FakeChannel keeps
 * served bytes apart from the set of completed ids and names. Each member takes the one mutex,
 * because the loader thread and the test thread both call in.
 */
#include "tests/classes/engine/res/ResFixture.h"

#include <chrono>
#include <fstream>

namespace fixtures {

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    // Creating the parent folders lets put target "ipadData" or any other folder without preparing
    // it first.
    std::filesystem::create_directories(path.parent_path());
    // Truncating means a second put for the same id replaces the old file rather than leaving a
    // longer tail behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::shared_ptr<Res> parse(const Bytes& bytes) {
    OvDataInputStream in(std::make_shared<const platform::Bytes>(bytes));
    return Res::loadRes(in);
}

void ResTest::SetUp() {
    clockOverride = std::make_unique<platform::ClockOverride>(clock);
    ResManager::reset();
    // The manager never really sleeps here: each pause moves the virtual clock, so a 60 s time-out
    // returns at once with elapsedMillis near 60001.
    ResManager::setSleeper([this](platform::Duration d) { clock.advance(d); });
    OrvelAPI::setBundleRoot(bundle.path());
    std::filesystem::create_directories(bundle / "data");
}

void ResTest::TearDown() {
    ResManager::reset();
    // Restoring "." keeps later tests from reading this fixture's temporary folder once it is
    // gone.
    OrvelAPI::setBundleRoot(".");
    clockOverride.reset();
}

void ResTest::put(int id, const Bytes& bytes, const std::string& folder) {
    writeBytes(bundle / folder / (std::to_string(id) + ".dat"), bytes);
}

int64_t ResTest::elapsedMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
}

void FakeChannel::serve(int id, Bytes bytes) {
    std::lock_guard lock(mutex_);
    served_[id] = std::move(bytes);
}

void FakeChannel::serveData(const std::string& name, Bytes bytes) {
    std::lock_guard lock(mutex_);
    servedData_[name] = std::move(bytes);
}

void FakeChannel::reqRes(int id, bool isRepaint) {
    std::lock_guard lock(mutex_);
    resRequests_.push_back(id);
    repaint_.push_back(isRepaint);
    // Only ids served before the request complete, so serving an id afterwards has no effect until
    // the manager asks again.
    if (served_.count(id)) complete_.insert(id);
}

std::shared_ptr<Res> FakeChannel::getRes(int id) {
    Bytes bytes;
    {
        std::lock_guard lock(mutex_);
        if (!complete_.count(id)) return nullptr;
        // The bytes are copied under the lock, and parsing then runs outside it.
        bytes = served_[id];
    }
    std::shared_ptr<Res> res = parse(bytes);
    // The requested id overwrites whatever id the file carries, narrowed to 16 bits.
    if (res) res->resId = static_cast<int16_t>(id);
    return res;
}

void FakeChannel::removeRes(int id) {
    std::lock_guard lock(mutex_);
    complete_.erase(id);
    // Removals are counted even for ids that were never complete.
    ++removals_[id];
}

void FakeChannel::reqData(const std::string&, const std::string&, const std::string& name, bool) {
    std::lock_guard lock(mutex_);
    dataRequests_.push_back(name);
    if (servedData_.count(name)) completeData_.insert(name);
}

platform::BytesPtr FakeChannel::getData(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!completeData_.count(name)) return nullptr;
    // Each call returns a fresh copy, and the served bytes stay, so a later reqData completes the
    // name again.
    return std::make_shared<platform::Bytes>(servedData_[name]);
}

void FakeChannel::removeData(const std::string& name) {
    std::lock_guard lock(mutex_);
    completeData_.erase(name);
}

void FakeChannel::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

std::vector<int> FakeChannel::resRequests() const {
    std::lock_guard lock(mutex_);
    return resRequests_;
}
std::vector<bool> FakeChannel::repaintFlags() const {
    std::lock_guard lock(mutex_);
    return repaint_;
}
std::vector<std::string> FakeChannel::dataRequests() const {
    std::lock_guard lock(mutex_);
    return dataRequests_;
}
int FakeChannel::removals(int id) const {
    std::lock_guard lock(mutex_);
    auto found = removals_.find(id);
    return found == removals_.end() ? 0 : found->second;
}
bool FakeChannel::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace fixtures
