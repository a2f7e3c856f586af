// The payment queue's file of unfinished transactions, so that a purchase the game has
// not finished survives a restart and is delivered again: <home>/Library/Store/
// unfinished-transactions.json.
//
//   {"version": 1, "transactions": [{"transactionIdentifier": "...", "state": "purchased",
//     "productIdentifier": "...", "quantity": 1, "requestData": "<hex>",
//     "applicationUsername": "...", "receipt": "<hex>", "date": <ms>,
//     "error": {"code": 2, "message": "..."},
//     "original": {"transactionIdentifier": "...", "productIdentifier": "...", "quantity": 1,
//                  "date": <ms>}}]}
//
// Only transactions that reached an end (purchased, failed, restored) are kept. The file
// holds receipts, so it is owner-only (0600, in owner-only folders) and every save
// rewrites it atomically: a temporary file is written, flushed and renamed over it. A
// file that cannot be read whole is kept aside as <file>.damaged (never deleted); the
// entries that could be read stay, and the file is written again with them. Faults are
// reported by position only, never with the content.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/store/PaymentTransaction.h"

namespace platform {

class TransactionFile {
  public:
    explicit TransactionFile(std::filesystem::path file) : file_(std::move(file)) {}

    static std::filesystem::path fileInHome(const std::filesystem::path& home);

    const std::filesystem::path& path() const { return file_; }

    std::vector<TransactionRecord> load();
    // False (and reported on the console) when the file could not be written.
    bool save(const std::vector<TransactionRecord>& records);

  private:
    std::filesystem::path file_;
};

}  // namespace platform
