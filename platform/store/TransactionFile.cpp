/*
 * Keeps unfinished purchase transactions between runs in one JSON file: a version number and an
 * array of entries. save turns each TransactionRecord into an entry, with the receipt and request
 * data as lowercase hex, and writes the file through writeFileAtomically. load reads the entries
 * back and drops each one that fails its checks. A file that cannot be used in full is moved
 * aside, and the readable records are written again straight away. The path used by both is the
 * TransactionFile's file_.
 */
#include "platform/store/TransactionFile.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/foundation/JsonCheck.h"
#include "platform/foundation/PrivateFile.h"
#include "platform/foundation/RegularFile.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// A file with any other version is treated as damaged as a whole and moved aside.
constexpr int kVersion = 1;

// Two lowercase digits per byte, high nibble first: {0x0a, 0xff} becomes "0aff".
std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

// Either case is accepted, so "0AfF" gives {0x0a, 0xff}; an odd length or any non-hex character
// gives nullopt.
std::optional<Bytes> fromHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

// Stores only the original's identifier, product, quantity and date, the keys pastFromJson reads
// back.
Json pastToJson(const PaymentTransaction& original) {
    return {{"transactionIdentifier", original.transactionIdentifier()},
            {"productIdentifier", original.payment().productIdentifier},
            {"quantity", original.payment().quantity},
            {"date", original.transactionDate()}};
}

Json toJson(const TransactionRecord& record) {
    Json entry = {{"transactionIdentifier", record.transactionIdentifier},
                  {"state", transactionStateName(record.state)},
                  {"productIdentifier", record.payment.productIdentifier},
                  {"quantity", record.payment.quantity},
                  {"receipt", toHex(record.receipt)},
                  {"date", record.dateMs}};
    // Optional fields are written only when set, so on reload a missing key stays unset rather
    // than becoming an empty value.
    if (record.payment.requestData) entry["requestData"] = toHex(*record.payment.requestData);
    if (record.payment.applicationUsername)
        entry["applicationUsername"] = *record.payment.applicationUsername;
    if (record.error) entry["error"] = {{"code", record.error->code}, {"message", record.error->message}};
    if (record.originalTransaction) entry["original"] = pastToJson(*record.originalTransaction);
    return entry;
}

// Field readers: each gives false when the field is there but not of its kind.
bool readString(const Json& entry, const char* key, std::string& out, bool required) {
    auto found = entry.find(key);
    if (found == entry.end()) return !required;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    // A required string that is present but empty counts as a failure too.
    return !required || !out.empty();
}

bool readInt(const Json& entry, const char* key, int64_t low, int64_t high, int64_t& out) {
    auto found = entry.find(key);
    // A missing key leaves out untouched; the unsigned check stops huge values from wrapping into
    // range.
    if (found == entry.end()) return true;
    if (!found->is_number_integer()) return false;
    if (found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(high)) return false;
    out = found->get<int64_t>();
    return out >= low && out <= high;
}

bool readHex(const Json& entry, const char* key, std::optional<Bytes>& out) {
    std::string text;
    // A missing key leaves out empty; a present one must be a string of valid hex, and "" gives
    // empty bytes.
    if (!entry.contains(key)) return true;
    if (!readString(entry, key, text, false)) return false;
    out = fromHex(text);
    return out.has_value();
}

// Unlike the behaviour reader, extra keys are ignored here.
std::optional<TransactionRecord> pastFromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    TransactionRecord record;
    int64_t quantity = 1;
    if (!readString(entry, "transactionIdentifier", record.transactionIdentifier, true) ||
        !readString(entry, "productIdentifier", record.payment.productIdentifier, true) ||
        !readInt(entry, "quantity", 1, INT32_MAX, quantity) ||
        !readInt(entry, "date", 0, INT64_MAX, record.dateMs)) {
        return std::nullopt;
    }
    record.payment.quantity = static_cast<int>(quantity);
    // A reloaded original is always treated as purchased.
    record.state = TransactionState::purchased;
    return record;
}

std::optional<TransactionRecord> fromJson(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    TransactionRecord record;
    std::string state;
    int64_t quantity = 1;
    std::optional<Bytes> receipt;
    if (!readString(entry, "transactionIdentifier", record.transactionIdentifier, true) ||
        !readString(entry, "state", state, true) ||
        !readString(entry, "productIdentifier", record.payment.productIdentifier, true) ||
        !readInt(entry, "quantity", 1, INT32_MAX, quantity) ||
        !readInt(entry, "date", 0, INT64_MAX, record.dateMs) || !readHex(entry, "receipt", receipt) ||
        !readHex(entry, "requestData", record.payment.requestData)) {
        return std::nullopt;
    }
    record.payment.quantity = static_cast<int>(quantity);
    // A missing receipt becomes empty bytes.
    record.receipt = receipt.value_or(Bytes{});
    auto parsedState = transactionStateNamed(state);
    // An unknown state name, or an entry still "purchasing", makes the whole entry unreadable.
    if (!parsedState || *parsedState == TransactionState::purchasing) return std::nullopt;
    record.state = *parsedState;
    if (entry.contains("applicationUsername")) {
        std::string name;
        if (!readString(entry, "applicationUsername", name, false)) return std::nullopt;
        record.payment.applicationUsername = std::move(name);
    }
    // Inside an error, the code defaults to 0 and the message to empty.
    if (auto error = entry.find("error"); error != entry.end()) {
        if (!error->is_object()) return std::nullopt;
        StoreError parsed;
        int64_t code = 0;
        if (!readInt(*error, "code", INT32_MIN, INT32_MAX, code) ||
            !readString(*error, "message", parsed.message, false)) {
            return std::nullopt;
        }
        parsed.code = static_cast<int>(code);
        record.error = std::move(parsed);
    }
    if (auto original = entry.find("original"); original != entry.end()) {
        auto past = pastFromJson(*original);
        // An unreadable original makes the whole entry unreadable.
        if (!past) return std::nullopt;
        record.originalTransaction = std::make_shared<const PaymentTransaction>(std::move(*past));
    }
    return record;
}

}  // namespace

std::filesystem::path TransactionFile::fileInHome(const std::filesystem::path& home) {
    return home / "Library" / "Store" / "unfinished-transactions.json";
}

std::vector<TransactionRecord> TransactionFile::load() {
    std::vector<TransactionRecord> records;
    // Saves that never reached their rename; the file itself is whole.
    removeStaleTemporaryFiles(file_);

    std::string text, problem;
    FileProblem unreadable;
    size_t dropped = 0;
    if (!readWholeFile(file_, FileKind::stored, text, unreadable)) {
        // No file (or no folder for it): nothing was left unfinished.
        if (unreadable.missing) return records;
        problem = unreadable.reason;
    } else {
        // Screened first, so that malformed or deeply nested text is refused before nlohmann
        // parses it.
        if (!checkJsonText(text).ok()) {
            problem = "not JSON";
        } else {
            Json document = Json::parse(text, nullptr, false);
            auto list = document.is_object() ? document.find("transactions") : document.end();
            auto version = document.is_object() ? document.find("version") : document.end();
            if (!document.is_object() || version == document.end() || *version != kVersion ||
                list == document.end() || !list->is_array()) {
                problem = "not a transaction file of version " + std::to_string(kVersion);
            } else {
                for (size_t i = 0; i < list->size(); ++i) {
                    if (auto record = fromJson((*list)[i])) {
                        records.push_back(std::move(*record));
                    } else {
                        Console::logf("store: %s: transaction %zu cannot be read; dropped", file_.c_str(), i);
                        ++dropped;
                    }
                }
                // Only a fully readable file is left where it is.
                if (dropped == 0) return records;
                problem = std::to_string(dropped) + " transaction(s) cannot be read";
            }
        }
    }

    if (auto aside = moveAside(file_)) {
        Console::logf("store: %s is damaged (%s); kept it as %s", file_.c_str(), problem.c_str(),
                      aside->c_str());
        // The readable transactions are written again at once, so that they do not live
        // only in the damaged copy.
        if (!records.empty()) save(records);
    } else {
        Console::logf("store: %s is damaged (%s) and cannot be moved aside", file_.c_str(), problem.c_str());
    }
    // The readable records are returned even when the file could not be moved aside.
    return records;
}

bool TransactionFile::save(const std::vector<TransactionRecord>& records) {
    Json list = Json::array();
    for (const auto& record : records)
        list.push_back(toJson(record));
    // An empty list still writes a document, with an empty array; the replace handler substitutes
    // invalid UTF-8 rather than throwing.
    const std::string text = Json{{"version", kVersion}, {"transactions", std::move(list)}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);

    std::string problem;
    if (!writeFileAtomically(file_, text, problem)) {
        Console::logf("store: could not write %s: %s", file_.c_str(), problem.c_str());
        // The failure is logged here, and the caller gets only false.
        return false;
    }
    return true;
}

}  // namespace platform
