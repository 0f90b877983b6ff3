#pragma once
// One regular expression of the score file, compiled once when the file is
// read and matched against header values during the scan. PCRE2's JIT (where
// the machine has it) translates a pattern at its first match, once: a file
// with rules for many groups costs only the scanned group's translation. Matching is bounded: a pattern that backtracks
// without end is stopped by PCRE2's match limits and says so, so one bad rule
// cannot hang the scan.
#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

enum class CaseRule { Ignore, Exact };

enum class PatternMatch { No, Yes, Stopped };

// The scratch space matching needs; one serves every pattern of a scan.
class PatternScratch {
public:
    PatternScratch();
    ~PatternScratch();
    PatternScratch(const PatternScratch&) = delete;
    PatternScratch& operator=(const PatternScratch&) = delete;

    pcre2_real_match_data_8* data() const { return m_data; }
    pcre2_real_match_context_8* context() const { return m_context; }

private:
    pcre2_real_match_data_8* m_data;
    pcre2_real_match_context_8* m_context;
};

class ScorePattern {
public:
    // Compiles `pattern`; on failure the pattern is empty and `error` says
    // why and where. `\<` and `\>` (word start and end in other readers'
    // score files) are taken as word boundaries.
    static ScorePattern compile(std::string_view pattern, CaseRule caseRule, std::string& error);

    ScorePattern() = default;
    bool valid() const { return m_code != nullptr; }
    PatternMatch match(std::string_view subject, const PatternScratch& scratch) const;

private:
    struct Compiled {
        pcre2_real_code_8* code = nullptr;
        bool translated = false; // JIT tried
        ~Compiled();
    };
    std::shared_ptr<Compiled> m_code;
};
