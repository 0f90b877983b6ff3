// The score file reader on arbitrary bytes: it must end, stay in bounds, keep
// its problem list bounded, and the rules it accepts must score an article
// without running away.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "news/score_file.h"
#include "news/scorer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // 1 January 2027
    const ScoreFileRead read = parseScoreFile(text, 2461407);
    if (read.problems.size() > ScoreProblemsKept)
        __builtin_trap();
    Scorer scorer(read.rules, "comp.os.linux.misc", ScoreMarks {});
    ScoredArticle article;
    article.subject = "Re: swap aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!";
    article.from = "Linus <torvalds@example.org>";
    article.references = "<k1@example.org>";
    article.lines = "40";
    article.group = "comp.os.linux.misc";
    article.ageDays = 2;
    for (const std::string& name : scorer.needs().headers)
        article.headers.emplace_back(name, text.substr(0, 64));
    (void)scorer.score(article);
    return 0;
}
