#pragma once
// Long tool answers kept for the next call that would write the same bytes.
// The library store hands out a new library value for every change and
// never changes one it handed out, so an answer written from the same value
// under the same key (what else the answer says, such as its bar's summary)
// is the same answer. A value is held weakly: once it is gone its answers
// are let go, and an address freed and used again is never taken for it.
// At most `capacity` answers, of at most `maxBytes` in all (an answer counts
// twice its text's length, for its written form), are kept, the least
// recently used let go first; an answer longer than that is not kept.
//
// An answer also keeps its text as the reply line writes it (a JSON
// string, "/" bare), made when first asked for, so a repeated call is not
// escaped again. Safe to use from any thread.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class AnswerCache {
public:
    class Answer {
    public:
        explicit Answer(std::string text) : text_(std::move(text)) {}
        const std::string& text() const { return text_; }
        // JSONWriter::lineString(text()), written once.
        const std::string& written() const;

    private:
        std::string text_;
        mutable std::once_flag once_;
        mutable std::string written_;
    };

    static constexpr std::size_t standardCapacity = 4;
    static constexpr std::size_t standardMaxBytes = std::size_t{32} << 20;

    explicit AnswerCache(std::size_t capacity = standardCapacity, std::size_t maxBytes = standardMaxBytes)
        : capacity_(capacity), maxBytes_(maxBytes) {}

    // The answer kept for this value and key; null when there is none.
    std::shared_ptr<const Answer> find(const std::shared_ptr<const void>& source, std::string_view key);
    // Keeps the text as the answer for this value and key, replacing one
    // kept before, and gives it back shared.
    std::shared_ptr<const Answer> keep(const std::shared_ptr<const void>& source, std::string key, std::string text);

    // How many answers are kept now.
    std::size_t size() const;

private:
    struct Entry {
        std::weak_ptr<const void> source;
        std::string key;
        std::shared_ptr<const Answer> answer;
    };
    static bool same(const std::weak_ptr<const void>& kept, const std::shared_ptr<const void>& source);
    static std::size_t bytesOf(const Entry& entry) { return entry.answer->text().size() * 2; }

    const std::size_t capacity_;
    const std::size_t maxBytes_;
    mutable std::mutex lock_;
    // Most recently used first.
    std::vector<Entry> entries_;
};

} // namespace vellquin
