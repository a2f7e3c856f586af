// A regular expression from a UI package's configuration file, matched against whole page
// addresses. Patterns come from downloaded files, so each match runs under ICU's time and
// stack limits; a pattern that does not compile, or a match that runs out of either, matches
// nothing. Compiled once; matching is thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

struct URegularExpression;

class KXUrlPattern {
  public:
    explicit KXUrlPattern(const std::string& pattern);
    ~KXUrlPattern();
    KXUrlPattern(KXUrlPattern&&) noexcept;
    KXUrlPattern& operator=(KXUrlPattern&&) noexcept;

    bool isValid() const { return compiled_ != nullptr; }
    const std::string& pattern() const { return pattern_; }
    bool matchesWhole(std::string_view text) const;

    // The patterns of a JSON list (its texts; anything else is skipped).
    static std::vector<KXUrlPattern> listOf(const nlohmann::json& list);
    static bool anyMatchesWhole(const std::vector<KXUrlPattern>& patterns, std::string_view text);
    // The patterns joined by ",", for log lines.
    static std::string describe(const std::vector<KXUrlPattern>& patterns);

  private:
    struct Closer {
        void operator()(URegularExpression* expression) const;
    };
    std::string pattern_;
    std::unique_ptr<URegularExpression, Closer> compiled_;
};
