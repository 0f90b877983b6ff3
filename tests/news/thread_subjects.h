#pragma once
// Subject streams for the threading tests and benchmarks, and the plain
// backward search that the article index has to agree with: every reply is
// compared, without case, with every item from the end of the list until one
// contains it or is contained in it.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace thread_subjects {

inline char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

inline bool hasReplyPrefix(std::string_view s)
{
    return s.size() >= 3 && upper(s[0]) == 'R' && upper(s[1]) == 'E' && s[2] == ':';
}

// An empty text contains nothing and is contained in nothing.
inline bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty() || haystack.empty() || needle.size() > haystack.size())
        return false;
    char first = upper(needle[0]);
    size_t lastStart = haystack.size() - needle.size();
    for (size_t i = 0; i <= lastStart; ++i) {
        if (upper(haystack[i]) != first)
            continue;
        size_t j = 1;
        while (j < needle.size() && upper(haystack[i + j]) == upper(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

inline bool subjectsMatch(std::string_view replyRest, std::string_view otherSubject)
{
    if (hasReplyPrefix(otherSubject))
        otherSubject.remove_prefix(3);
    return containsNoCase(otherSubject, replyRest) || containsNoCase(replyRest, otherSubject);
}

// The display order of `subjects` inserted one by one, as indexes into
// `subjects`. Holds pointers, as the index holds its items, so that a
// benchmark moves as many bytes per insertion as the index did.
class ScanThreading {
public:
    void insert(const std::string& subject)
    {
        size_t position = m_list.size();
        std::string_view rest = subject;
        if (hasReplyPrefix(rest)) {
            rest.remove_prefix(3);
            for (size_t i = m_list.size(); i-- > 0;) {
                if (subjectsMatch(rest, *m_list[i])) {
                    position = i + 1;
                    break;
                }
            }
        }
        m_list.insert(m_list.begin() + long(position), &subject);
    }
    void removeAt(size_t position) { m_list.erase(m_list.begin() + long(position)); }
    size_t count() const { return m_list.size(); }
    std::vector<int> order(const std::vector<std::string>& subjects) const
    {
        std::vector<int> result;
        for (const std::string* s : m_list)
            result.push_back(int(s - subjects.data()));
        return result;
    }

private:
    std::vector<const std::string*> m_list;
};

inline std::vector<int> scanOrder(const std::vector<std::string>& subjects)
{
    ScanThreading threading;
    for (const std::string& s : subjects)
        threading.insert(s);
    return threading.order(subjects);
}

inline std::string randomWords(std::mt19937& random, size_t minLength, size_t maxLength)
{
    static const char* const words[] = { "modem", "printer", "driver", "windows", "packet", "mail", "folder", "help",
        "question", "about", "the", "new", "release", "of", "slow", "network", "card", "problem", "with", "my",
        "upgrade", "sound", "blaster", "video", "memory", "manager", "DOS", "FAQ", "wanted", "for", "sale", "ISA",
        "bus", "SCSI", "disk", "trouble", "again", "WANTED:", "[ANN]", "v1.2", "looking", "info", "on", "is", "there",
        "a", "way", "to", "fix", "this" };
    const size_t target = std::uniform_int_distribution<size_t>(minLength, maxLength)(random);
    std::string text;
    while (text.size() < target) {
        if (!text.empty())
            text += ' ';
        text += words[std::uniform_int_distribution<size_t>(0, std::size(words) - 1)(random)];
    }
    text.resize(target);
    return text;
}

inline std::string randomCase(std::mt19937& random, std::string text)
{
    for (char& c : text)
        if (random() % 2)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return text;
}

// A group as servers hold them: threads of 1 to 30 replies, subjects of 10
// to 80 characters with a few numbered to keep them apart, replies arriving
// interleaved with other threads, some with "Re: Re:" or another case, and
// some answering articles that have expired already.
inline std::vector<std::string> realisticGroup(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    struct Thread {
        std::string subject;
        int repliesLeft;
    };
    std::vector<Thread> active;
    std::vector<std::string> subjects;
    int serial = 0;
    while (subjects.size() < count) {
        const unsigned roll = random() % 100;
        if (active.empty() || roll < 12) {
            std::string subject = randomWords(random, 10, 74) + " #" + std::to_string(++serial);
            int replies = int(1 + random() % 30);
            if (roll < 3) // the original has expired: only replies are left
                subject = "Re: " + subject;
            subjects.push_back(subject);
            active.push_back({ std::move(subject), replies });
            continue;
        }
        // Recent threads are the busy ones.
        size_t back = std::min(active.size() - 1, size_t(std::geometric_distribution<int>(0.15)(random)));
        Thread& thread = active[active.size() - 1 - back];
        std::string base = thread.subject;
        if (hasReplyPrefix(base))
            base.erase(0, 4);
        std::string reply = roll < 20 ? "Re: Re: " + base : roll < 25 ? "RE: " + base : "Re: " + base;
        if (roll < 27)
            reply = randomCase(random, reply);
        subjects.push_back(reply.substr(0, 255));
        if (--thread.repliesLeft <= 0)
            active.erase(active.end() - 1 - long(back));
    }
    return subjects;
}

// Replies that match nothing: distinct texts of one length, so none contains
// another, and each reply is compared with every item before it.
inline std::vector<std::string> noTwoRelated(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> subjects;
    for (size_t i = 0; i < count; ++i) {
        std::string text = randomWords(random, 40, 40);
        std::string number = std::to_string(1000000 + i);
        subjects.push_back("Re: " + text.substr(0, 32) + number);
    }
    return subjects;
}

// The first article is matched by every reply and nothing else is: each
// reply goes right after it, at the far end of the search.
inline std::vector<std::string> everyReplyMatchesFirst(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> subjects { "Help with my modem" };
    for (size_t i = 1; i < count; ++i)
        subjects.push_back("Re: " + randomCase(random, "help with my modem") + " [" + std::to_string(100000 + i) + "]");
    return subjects;
}

// Subjects made of few distinct characters, so that containment, empty texts
// and "RE:" in every case happen all the time.
inline std::vector<std::string> tinyAlphabet(size_t count, uint32_t seed, size_t maxLength)
{
    std::mt19937 random(seed);
    static const char* const prefixes[] = { "", "", "Re:", "re:", "RE:", "rE:", "Re: ", "Re:Re:", "Re: Re: ", "Re" };
    // Bytes above 127 have no case: \xe0 and \xc0 never match each other.
    static const char letters[] = { 'a', 'A', 'b', 'B', ' ', ':', 'r', 'E', '\xe0', '\xc0' };
    std::vector<std::string> subjects;
    for (size_t i = 0; i < count; ++i) {
        std::string s = prefixes[random() % std::size(prefixes)];
        const size_t length = random() % (maxLength + 1);
        for (size_t j = 0; j < length; ++j)
            s += letters[random() % std::size(letters)];
        subjects.push_back(s.substr(0, 255));
    }
    return subjects;
}

// Substrings of one long text, long and short, with and without "Re:".
inline std::vector<std::string> containingEachOther(size_t count, uint32_t seed, size_t masterLength)
{
    std::mt19937 random(seed);
    const std::string master = randomWords(random, masterLength, masterLength);
    std::vector<std::string> subjects;
    for (size_t i = 0; i < count; ++i) {
        size_t start = random() % master.size();
        size_t length = random() % (master.size() - start + 1);
        std::string s = (random() % 3 ? "Re: " : "") + randomCase(random, master.substr(start, length));
        subjects.push_back(s.substr(0, 255));
    }
    return subjects;
}

// Each reply answers a random earlier article with one more "Re: " in front,
// so chains of "Re: Re: Re:" grow up to the 255-character limit.
inline std::vector<std::string> replyChains(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> subjects;
    for (size_t i = 0; i < count; ++i) {
        if (subjects.empty() || random() % 5 == 0) {
            subjects.push_back(randomWords(random, 10, 40));
            continue;
        }
        const std::string& parent = subjects[random() % subjects.size()];
        subjects.push_back(((random() % 4 ? "Re: " : "RE:") + parent).substr(0, 255));
    }
    return subjects;
}

} // namespace thread_subjects
