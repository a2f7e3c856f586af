/*
 * Turns a behaviour document into a StoreBehaviour. parse first screens the text with
 * checkJsonText, then parses it without exceptions and passes the tree to fromJson. fromJson
 * refuses unknown top-level keys and hands each section to a Reader. The Reader writes into the
 * caller's error string, and each of its reads returns false after recording "path: problem".
 * Every caller returns at once on false, so the error names only the first fault. Missing keys
 * keep the defaults set by the struct initializers or set by the reader before it reads.
 */
#include "platform/store/StoreBehaviour.h"

#include <initializer_list>
#include <set>

#include "platform/foundation/JsonCheck.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Walks one document, stopping at the first fault; the fault names the key path only,
// since a behaviour file may sit beside secrets and values are never echoed.
class Reader {
  public:
    explicit Reader(std::string& error) : error_(error) {}

    // An empty path means the top level, which is named "document"; always false, so callers can
    // write return fail(...).
    bool fail(const std::string& path, const std::string& problem) {
        error_ = (path.empty() ? std::string("document") : path) + ": " + problem;
        return false;
    }

    // Also checks the value is an object; the first unknown key in document order is reported,
    // e.g. "products[0].prise: unknown key".
    bool onlyKeys(const Json& object, const std::string& path, std::initializer_list<std::string_view> keys) {
        if (!object.is_object()) return fail(path, "not an object");
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (auto allowed : keys)
                known = known || key == allowed;
            if (!known) return fail(join(path, key), "unknown key");
        }
        return true;
    }

    bool readString(const Json& object, const std::string& path, const char* key, std::string& out,
                    bool required = false) {
        auto found = object.find(key);
        // A missing optional key leaves out untouched, so any default the caller set beforehand
        // survives.
        if (found == object.end()) return required ? fail(join(path, key), "missing") : true;
        if (!found->is_string()) return fail(join(path, key), "not a string");
        out = found->get<std::string>();
        // Only a required string must be non-empty; an optional one may be "".
        if (required && out.empty()) return fail(join(path, key), "empty");
        return true;
    }

    bool readBool(const Json& object, const std::string& path, const char* key, bool& out) {
        auto found = object.find(key);
        // A missing key keeps the caller's value.
        if (found == object.end()) return true;
        if (!found->is_boolean()) return fail(join(path, key), "not true or false");
        out = found->get<bool>();
        return true;
    }

    bool readInt(const Json& object, const std::string& path, const char* key, int64_t low, int64_t high,
                 int64_t& out, bool required = false) {
        auto found = object.find(key);
        if (found == object.end()) return required ? fail(join(path, key), "missing") : true;
        // Numbers such as 1.0 are not integers here and are refused.
        if (!found->is_number_integer()) return fail(join(path, key), "not a whole number");
        // Checked before get<int64_t>, because a large unsigned value would wrap when converted:
        // 18446744073709551615 would read as -1 and could pass the range test.
        if (found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(high)) {
            return fail(join(path, key), "out of range");
        }
        int64_t value = found->get<int64_t>();
        if (value < low || value > high) return fail(join(path, key), "out of range");
        out = value;
        return true;
    }

    bool readTicks(const Json& object, const std::string& path, int& out) {
        // Seeded with the current value, so a missing "delayTicks" keeps it; the range
        // 0..kMaxDelayTicks fits an int, so the cast loses nothing.
        int64_t ticks = out;
        if (!readInt(object, path, "delayTicks", 0, kMaxDelayTicks, ticks)) return false;
        out = static_cast<int>(ticks);
        return true;
    }

    bool readError(const Json& value, const std::string& path, StoreError& out) {
        if (!onlyKeys(value, path, {"code", "message"})) return false;
        int64_t code = StoreError::kUnknown;
        if (!readInt(value, path, "code", INT32_MIN, INT32_MAX, code)) return false;
        out.code = static_cast<int>(code);
        // Defaults: {"code": 5} gives code 5 with message "unknown", and {} gives kUnknown with
        // "unknown".
        out.message = "unknown";
        return readString(value, path, "message", out.message);
    }

    bool readOptionalError(const Json& object, const std::string& path, std::optional<StoreError>& out) {
        auto found = object.find("error");
        // An explicit null counts as no error, and out keeps its value.
        if (found == object.end() || found->is_null()) return true;
        StoreError error;
        // Read into a temporary, so a failed read leaves out unchanged.
        if (!readError(*found, join(path, "error"), error)) return false;
        out = std::move(error);
        return true;
    }

    bool readPurchase(const Json& value, const std::string& path, PurchaseScript& out) {
        if (!onlyKeys(value, path, {"outcome", "error", "delayTicks"})) return false;
        // A missing "outcome" means purchased.
        std::string outcome = "purchased";
        if (!readString(value, path, "outcome", outcome)) return false;
        if (outcome == "purchased") {
            out.outcome = PurchaseOutcome::purchased;
        } else if (outcome == "failed") {
            out.outcome = PurchaseOutcome::failed;
        } else if (outcome == "cancelled") {
            out.outcome = PurchaseOutcome::cancelled;
        } else if (outcome == "noAnswer") {
            out.outcome = PurchaseOutcome::noAnswer;
        } else {
            return fail(join(path, "outcome"), "not one of purchased, failed, cancelled, noAnswer");
        }
        // Every outcome gets a default error, and cancelled gets code 2, so a cancel never reports
        // kUnknown.
        out.error = {StoreError::kUnknown, "unknown"};
        if (out.outcome == PurchaseOutcome::cancelled) out.error = StoreError::cancelled();
        if (auto found = value.find("error"); found != value.end()) {
            // An error is accepted only for failed: {"outcome": "cancelled", "error": {...}} fails
            // with "purchase.error: only for failed".
            if (out.outcome != PurchaseOutcome::failed) return fail(join(path, "error"), "only for failed");
            if (!readError(*found, join(path, "error"), out.error)) return false;
        }
        // The delay keeps out.delayTicks when the key is missing.
        return readTicks(value, path, out.delayTicks);
    }

    bool readProduct(const Json& value, const std::string& path, StoreProduct& out) {
        if (!onlyKeys(
                value, path,
                {"identifier", "title", "description", "price", "priceLocale", "restorable", "purchase"})) {
            return false;
        }
        Product& product = out.product;
        // These defaults are set before reading so that a missing price or locale keeps them; the
        // default "0" also passes the decimal check below.
        product.price = "0";
        product.priceLocale = "en_US@currency=USD";
        // Only "identifier" is required, and it must be non-empty.
        if (!readString(value, path, "identifier", product.productIdentifier, true) ||
            !readString(value, path, "title", product.localizedTitle) ||
            !readString(value, path, "description", product.localizedDescription) ||
            !readString(value, path, "price", product.price) ||
            !readString(value, path, "priceLocale", product.priceLocale) ||
            !readBool(value, path, "restorable", out.restorable)) {
            return false;
        }
        if (!isDecimal(product.price))
            return fail(join(path, "price"), "not a decimal number such as \"0.99\"");
        if (auto found = value.find("purchase"); found != value.end()) {
            PurchaseScript script;
            if (!readPurchase(*found, join(path, "purchase"), script)) return false;
            // Set only when the key is there; otherwise purchase stays empty and planPurchase uses
            // the store-wide script.
            out.purchase = script;
        }
        return true;
    }

    bool readPastPurchase(const Json& value, const std::string& path, PastPurchase& out) {
        if (!onlyKeys(value, path, {"transactionIdentifier", "productIdentifier", "quantity", "date"}))
            return false;
        // Quantity defaults to 1 and must be at least 1; the date must not be negative and keeps
        // the struct's 0 when missing.
        int64_t quantity = 1;
        if (!readString(value, path, "transactionIdentifier", out.transactionIdentifier, true) ||
            !readString(value, path, "productIdentifier", out.productIdentifier, true) ||
            !readInt(value, path, "quantity", 1, INT32_MAX, quantity) ||
            !readInt(value, path, "date", 0, INT64_MAX, out.dateMs)) {
            return false;
        }
        out.quantity = static_cast<int>(quantity);
        return true;
    }

    static std::string join(const std::string& path, std::string_view key) {
        // Top-level keys get no leading dot: join("", "purchase") is "purchase", and
        // join("products[2]", "price") is "products[2].price".
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }
    static std::string index(const std::string& path, size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }

  private:
    // Digits, then optionally a point followed by at least one digit: "12" and "0.99" pass, while
    // ".5", "1.", "1,5", "-1" and "1e3" fail.
    static bool isDecimal(std::string_view text) {
        size_t i = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
        if (digits == 0) return false;
        if (i == text.size()) return true;
        if (text[i++] != '.') return false;
        size_t fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++fraction;
        return fraction > 0 && i == text.size();
    }

    // A reference to the caller's string, so a Reader must not outlive it.
    std::string& error_;
};

}  // namespace

std::optional<StoreBehaviour> StoreBehaviour::fromJson(const Json& document, std::string& error) {
    Reader reader(error);
    // Unknown top-level keys are refused before anything is read.
    if (!reader.onlyKeys(document, "",
                         {"canMakePayments", "products", "purchase", "productsRequest", "restore", "history",
                          "receipt"})) {
        return std::nullopt;
    }
    StoreBehaviour behaviour;
    if (!reader.readBool(document, "", "canMakePayments", behaviour.canMakePayments)) return std::nullopt;

    if (auto products = document.find("products"); products != document.end()) {
        // The comma expression records the fault and then returns nullopt.
        if (!products->is_array()) return reader.fail("products", "not an array"), std::nullopt;
        std::set<std::string> seen;
        for (size_t i = 0; i < products->size(); ++i) {
            StoreProduct product;
            const std::string path = Reader::index("products", i);
            if (!reader.readProduct((*products)[i], path, product)) return std::nullopt;
            // A second product with an already-seen identifier is refused, and the fault points at
            // the second one's path.
            if (!seen.insert(product.product.productIdentifier).second) {
                return reader.fail(path + ".identifier", "sold twice"), std::nullopt;
            }
            behaviour.products.push_back(std::move(product));
        }
    }
    if (auto purchase = document.find("purchase"); purchase != document.end()) {
        // Read straight into the behaviour's default script, whose initial delay of 0 stays when
        // "delayTicks" is missing.
        if (!reader.readPurchase(*purchase, "purchase", behaviour.purchase)) return std::nullopt;
    }
    if (auto request = document.find("productsRequest"); request != document.end()) {
        // Both sections have the same shape, so a missing key keeps 0 ticks and no error.
        if (!reader.onlyKeys(*request, "productsRequest", {"delayTicks", "error"}) ||
            !reader.readTicks(*request, "productsRequest", behaviour.productsDelayTicks) ||
            !reader.readOptionalError(*request, "productsRequest", behaviour.productsError)) {
            return std::nullopt;
        }
    }
    if (auto restore = document.find("restore"); restore != document.end()) {
        if (!reader.onlyKeys(*restore, "restore", {"delayTicks", "error"}) ||
            !reader.readTicks(*restore, "restore", behaviour.restoreDelayTicks) ||
            !reader.readOptionalError(*restore, "restore", behaviour.restoreError)) {
            return std::nullopt;
        }
    }
    if (auto history = document.find("history"); history != document.end()) {
        if (!history->is_array()) return reader.fail("history", "not an array"), std::nullopt;
        for (size_t i = 0; i < history->size(); ++i) {
            PastPurchase past;
            if (!reader.readPastPurchase((*history)[i], Reader::index("history", i), past))
                return std::nullopt;
            behaviour.history.push_back(std::move(past));
        }
    }
    if (auto receipt = document.find("receipt"); receipt != document.end()) {
        if (!receipt->is_object()) return reader.fail("receipt", "not an object"), std::nullopt;
        // Any object is taken as it stands; its values are not checked and go into every receipt
        // for keys the receipt does not already set.
        behaviour.receiptFields = *receipt;
    }
    return behaviour;
}

std::optional<StoreBehaviour> StoreBehaviour::parse(std::string_view text, std::string& error) {
    // Runs before the real parse, so text that is too deeply nested or malformed is refused with a
    // byte offset before nlohmann recurses into it.
    JsonCheck check = checkJsonText(text);
    if (!check.ok()) {
        error = check.outcome == JsonCheck::Outcome::tooDeep
                    ? "nested too deeply"
                    : "not JSON (fault at byte " + std::to_string(check.errorOffset) + ")";
        return std::nullopt;
    }
    // Exceptions are off; a discarded result is a second guard that still gives an error.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    return fromJson(document, error);
}

}  // namespace platform
