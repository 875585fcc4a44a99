// A page's questions: one at a time, each answered once, and an answer
// still reaches its asker when the page is gone.
#include "Features/Browser/PageQuestions.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

// One call of a dialog's finish callback. Collecting calls in a vector lets a test catch a second
// answer as well as a missing one.
struct QuestionAnswer {
    bool accepted;
    std::optional<std::string> text;
};

// start() takes the object's own shared pointer, which exists only once make_shared has returned,
// so it cannot be folded into the constructor. Callers get questions that are ready to ask.
std::shared_ptr<PageQuestions> makeBareQuestions() {
    auto questions = std::make_shared<PageQuestions>(
        nullptr, std::nullopt,
        PageQuestions::Port{.beginHold = nullptr,
                            .endHold = nullptr,
                            .siteTrust = [] { return static_cast<SiteTrust *>(nullptr); },
                            .ended = [] { return false; }});
    questions->start(questions);
    return questions;
}

// The callback keeps a reference to the vector, so the vector must outlive every dialog that could
// still answer. The third argument is ignored.
BrowserDialog::Finish recordAnswersInto(std::vector<QuestionAnswer> &answers) {
    return [&answers](bool accepted, std::optional<std::string> text, std::optional<std::string>) {
        answers.push_back({accepted, std::move(text)});
    };
}

} // namespace

TEST(PageQuestionsTest, EachQuestionIsAnsweredOnceAndANewOneCancelsThePendingOne) {
    auto questions = makeBareQuestions();
    std::vector<QuestionAnswer> first;
    std::vector<QuestionAnswer> second;

    questions->ask(BrowserDialog::Prompt{"name"}, "first", std::nullopt, recordAnswersInto(first));
    // A second owner is needed here: the next ask() replaces the current dialog, and the late
    // answer below is sent through this pointer.
    std::shared_ptr<BrowserDialog> pending = questions->dialog();
    ASSERT_TRUE(pending);
    // The first asker is told no during this call, so its answer can be checked straight away.
    questions->ask(BrowserDialog::Alert{}, "second", std::nullopt, recordAnswersInto(second));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].accepted);
    ASSERT_TRUE(questions->dialog());
    EXPECT_EQ(questions->dialog()->message(), "second");

    // The cancelled question's late answer goes nowhere and clears nothing.
    pending->accept("late");
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(questions->dialog()->message(), "second");

    questions->dialog()->accept();
    EXPECT_EQ(questions->dialog(), nullptr);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(second[0].accepted);
}

TEST(PageQuestionsTest, EndingCancelsThePendingQuestionOnceAndAnAnswerOutlivesThePage) {
    std::vector<QuestionAnswer> ended;
    {
        auto questions = makeBareQuestions();
        questions->ask(BrowserDialog::Confirm{}, "leave?", std::nullopt, recordAnswersInto(ended));
        questions->end();
        EXPECT_EQ(questions->dialog(), nullptr);
        // Nothing is pending any more, so a repeated end() must not call the asker again; the size
        // check below would then see 2.
        questions->end();
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].accepted);

    std::vector<QuestionAnswer> late;
    // Declared outside the block so that the dialog outlives the questions. Here end() is not
    // called, and letting go of the questions must not answer on its own: the single recorded
    // answer is the accepted one.
    std::shared_ptr<BrowserDialog> kept;
    {
        auto questions = makeBareQuestions();
        questions->ask(BrowserDialog::Prompt{}, "name?", std::nullopt, recordAnswersInto(late));
        kept = questions->dialog();
    }
    // The engine's request still gets its answer when the page has gone.
    kept->accept("Ada");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_TRUE(late[0].accepted);
    EXPECT_EQ(late[0].text, "Ada");
}
