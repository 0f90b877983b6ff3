#include "mail/folder_scanner.h"

#include "mail/folder_format.h"
#include "text/textutil.h"

#include <utility>

FolderScanner::Step FolderScanner::feedLine(std::string_view line, int64_t position, bool last)
{
    switch (m_state) {
    case State::FirstLine:
        if (firstWord(line) == "/title" && !last) {
            m_state = State::Separator;
            return {};
        }
        return expectSeparator(line, position, last);
    case State::Separator:
        return expectSeparator(line, position, last);
    case State::Header:
        return header(line, position, last);
    case State::Body:
        return body(line, last);
    case State::Done:
        break;
    }
    return {};
}

FolderScanner::Step FolderScanner::expectSeparator(std::string_view line, int64_t position, bool last)
{
    if (!isSeparator(line) || last) {
        // Past the first message only the file's end stops the scan; before
        // it, anything but a title or a lone separator is content the index
        // cannot list.
        bool leadInOnly = m_enteredMessages || line.empty() || isSeparator(line) || firstWord(line) == "/title";
        stop(last && leadInOnly);
        return {};
    }
    m_enteredMessages = true;
    // The texts are assigned, not made anew: their buffers serve every
    // message of the file.
    splitSeparator(line, m_current.from, m_current.date);
    m_current.subject.clear();
    m_foldedValue = nullptr;
    m_current.offset = position;
    m_current.deleted = isDeletedSeparator(line);
    m_state = State::Header;
    return {};
}

FolderScanner::Step FolderScanner::header(std::string_view line, int64_t position, bool last)
{
    // A folded value (a long Subject, as sent, is folded between its words)
    // goes on in its continuation lines, up to what a value holds; such a
    // line is never a header of its own.
    if (continuationLine(line)) {
        if (m_foldedValue)
            assignBounded(*m_foldedValue, *m_foldedValue + std::string(line), MaxText);
        if (m_foldedValue == &m_fromValue)
            m_current.from = ExtractName(m_fromValue);
    } else {
        m_foldedValue = nullptr;
        std::string key = lowerCase(firstWord(line));
        if (key == "from:") {
            m_fromValue = restAfterFirstWord(line);
            m_current.from = ExtractName(m_fromValue);
            m_foldedValue = &m_fromValue;
        } else if (key == "subject:") {
            m_current.subject = restAfterFirstWord(line);
            m_foldedValue = &m_current.subject;
        } else if (key == "date:") {
            m_current.date = restAfterFirstWord(line);
            m_foldedValue = &m_current.date;
        }
    }

    if (line.empty()) {
        // The message is handed out only once its body has been read too: a
        // read that fails in the body must not leave it listed.
        if (!last) {
            m_state = State::Body;
            return {};
        }
        finishMessage();
        stop(true);
        return { .message = true };
    }
    if (isSeparator(line)) {
        // A header that runs into the next separator ends there; the line,
        // read whole, begins the next message.
        finishMessage();
        expectSeparator(line, position, last);
        return { .message = true };
    }
    if (last) {
        finishMessage();
        stop(true);
        return { .message = true };
    }
    return {};
}

FolderScanner::Step FolderScanner::body(std::string_view line, bool last)
{
    if (isSeparator(line)) {
        finishMessage();
        m_state = State::Separator;
        return { .message = true, .rereadWhole = true };
    }
    if (last) {
        finishMessage();
        stop(true);
        return { .message = true };
    }
    return {};
}

void FolderScanner::finishMessage()
{
    std::swap(m_finished, m_current);
}

void FolderScanner::stop(bool sawWholeFile)
{
    m_state = State::Done;
    m_sawWholeFile = sawWholeFile;
}
