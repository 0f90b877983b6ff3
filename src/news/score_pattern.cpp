#include "news/score_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Steps and nesting a single match may take: far more than any header line
// needs with a sane pattern, and stopped within a millisecond or so when a
// pattern backtracks without end.
constexpr uint32_t MatchStepLimit = 200000;
constexpr uint32_t MatchDepthLimit = 2000;
constexpr size_t ErrorTextSize = 256;

// "\<" and "\>" become "\b"; everything else, character classes included,
// stays as written.
std::string withWordBoundaries(std::string_view pattern)
{
    std::string out;
    out.reserve(pattern.size());
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            const char next = pattern[i + 1];
            if (!inClass && (next == '<' || next == '>'))
                out += "\\b";
            else
                out.append({ c, next });
            ++i;
            continue;
        }
        if (c == '[' && !inClass)
            inClass = true;
        else if (c == ']' && inClass)
            inClass = false;
        out += c;
    }
    return out;
}

} // namespace

PatternScratch::PatternScratch()
    : m_data(pcre2_match_data_create(1, nullptr))
    , m_context(pcre2_match_context_create(nullptr))
{
    pcre2_set_match_limit(m_context, MatchStepLimit);
    pcre2_set_depth_limit(m_context, MatchDepthLimit);
}

PatternScratch::~PatternScratch()
{
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
}

ScorePattern::Compiled::~Compiled()
{
    pcre2_code_free(code);
}

ScorePattern ScorePattern::compile(std::string_view pattern, CaseRule caseRule, std::string& error)
{
    const std::string text = withWordBoundaries(pattern);
    int code = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = caseRule == CaseRule::Ignore ? PCRE2_CASELESS : 0;
    pcre2_code* compiled
        = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &code, &offset, nullptr);
    ScorePattern result;
    if (!compiled) {
        PCRE2_UCHAR message[ErrorTextSize];
        pcre2_get_error_message(code, message, sizeof message);
        error = std::string(reinterpret_cast<const char*>(message)) + " at character " + std::to_string(offset + 1);
        return result;
    }
    result.m_code = std::make_shared<Compiled>();
    result.m_code->code = compiled;
    return result;
}

PatternMatch ScorePattern::match(std::string_view subject, const PatternScratch& scratch) const
{
    if (!m_code)
        return PatternMatch::No;
    if (!m_code->translated) {
        // Without JIT (a machine PCRE2 has none for) the interpreter matches.
        pcre2_jit_compile(m_code->code, PCRE2_JIT_COMPLETE);
        m_code->translated = true;
    }
    // An empty view may carry no address; PCRE2 wants one.
    static const char nothing = 0;
    const char* bytes = subject.empty() ? &nothing : subject.data();
    const int rc = pcre2_match(
        m_code->code, reinterpret_cast<PCRE2_SPTR>(bytes), subject.size(), 0, 0, scratch.data(), scratch.context());
    if (rc >= 0)
        return PatternMatch::Yes;
    if (rc == PCRE2_ERROR_NOMATCH)
        return PatternMatch::No;
    return PatternMatch::Stopped;
}
