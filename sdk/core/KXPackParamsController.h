// KXPackParamsController: the packaged parameters that ship in the bundle's "KXGameConfig.ini":
// lines separated by "\n", each the Base64 text of an R7 block (local key) of UTF-8
// "key=value". Empty lines, lines that do not decode, lines whose text is not UTF-8 and lines
// that do not split at "=" into exactly two parts are skipped; of a key given twice the later
// line wins. The parameters are read once, on first use, kept in file order (a repeated key
// in its first place) and published whole; they are never reloaded.
//
// "channelId" is the package's channel id; keys beginning "ex_" are extended parameters
// sent in the client description of "system.config".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KXPackParamsController {
  public:
    static constexpr const char* kFileName = "KXGameConfig.ini";
    static constexpr const char* kChannelIdKey = "KXChannelId";
    static constexpr const char* kConfigFileMd5Key = "KXConfigFileMd5";
    static constexpr const char* kDefaultChannelId = "TQ_2";

    using Params = std::vector<std::pair<std::string, std::string>>;

    static std::optional<std::string> getPackParamWithKey(std::string_view key);
    // The parameters whose key begins with the prefix, keyed by the rest, in file order; an
    // empty prefix gives none.
    static Params getPackParamsWithKeyPrefix(std::string_view prefix);
    static Params getExtendPackParams() { return getPackParamsWithKeyPrefix("ex_"); }
    // The stored channel id, else the packaged one (stored the first time), else "TQ_2".
    static std::string getPackChannelId();
    // The MD5 of the packaged file; empty when it cannot be read.
    static std::string packFileMd5();
    // Whether the packaged file differs from the digest last reported. Nothing writes that
    // digest, so this is true on every start.
    static bool isPackFileUpdate();

    // The parameters of file text, as read on first use.
    static Params parse(std::string_view text);
    // Forgets the parameters read (test support).
    static void resetForTesting();
};
