// Proposal documents on disk: recognising them by name, reading them for
// review and explaining why one cannot be read, and exporting a bar or a
// shortcut through the save panel (a stand-in answers for the person).
#include "Features/Proposals/ProposalFiles.hpp"

#include "Features/Proposals/ProposalInbox.hpp"

#include "app/Features/Proposals/TwoBarStore.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <giomm/init.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace vellquin::testing {
namespace {

// Opens the file afresh on each call, so a test can write the same name again and again. The
// stream is a temporary that closes at the end of the statement, which puts the bytes in the file
// before the next line reads it.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(ProposalDocumentNames, TheExtensionInAnyCaseOfAFileIsTheWholeTest) {
    // File addresses are read through giomm, which the app has set up by then.
    Gio::init();
    // Only names are judged here; none of these files has to exist. A file address counts with its
    // scheme in any case, a web address does not even when its path ends in the extension, and
    // only the last extension matters, so t.vellquin.json is refused.
    const std::pair<const char*, bool> cases[] = {
        {"/home/a/t.vellquin", true},
        {"t.VELLQUIN", true},
        {"file:///home/a/Plan.Vellquin", true},
        {"FILE:///home/a/plan%20b.vellquin", true},
        {"https://example.org/t.vellquin", false},
        {"/home/a/t.vellquin.json", false},
        {"/home/a/vellquin", false},
    };
    for (const auto& [text, document] : cases) EXPECT_EQ(ProposalFiles::isDocument(text), document) << text;
}

TEST(ProposalDocumentReading, ExplainsWhyADocumentCannotBeRead) {
    TemporaryFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        std::string sentence;
    };
    // Each sentence is compared whole, so a change to the wording in the reader has to be made
    // here too. The nested row opens 5000 arrays against a limit of 512, so it has to be stopped
    // by the depth check and not by a missing bracket, since all of them are closed.
    const Case cases[] = {
        {"a missing key", R"({"bars":[{"shortcuts":[{"name":"A"}]}]})", "It is missing \u201Ctarget\u201D."},
        {"a wrong type", R"({"title":7})", "Expected to decode String but found number instead."},
        {"a newer format", R"({"formatVersion":2})", "Written by a newer Vellquin (format 2, this build reads up to 1)."},
        {"not JSON", "{\"bars\": [", "It is not a Vellquin document, or it was damaged on the way."},
        {"nested too deeply", std::string(5000, '[') + std::string(5000, ']'),
         "The document nests more than 512 levels deep, too deep to be a proposal."},
        {"a detail from the model", R"({"bars":[{"shortcuts":[{"name":"A","target":{"kind":"Bookmark"}}]}]})",
         "Unknown target kind: Bookmark."},
    };
    for (const Case& c : cases) {
        // The capitals in the name matter: the description below has to quote the file name as it
        // stands on disk, not in lower case.
        writeBytes(folder / "t.VELLQUIN", c.bytes);
        try {
            ProposalFiles::ready(folder / "t.VELLQUIN");
            // Reached only when the document was read after all. It records the failure without
            // leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << c.what << ": read";
        } catch (const ProposalFiles::Failure& failure) {
            EXPECT_EQ(failure.description(), "\u201Ct.VELLQUIN\u201D could not be read.") << c.what;
            EXPECT_EQ(failure.underlying(), c.sentence) << c.what;
        }
    }
    // A file that is not there has to come out as the same exception type as a damaged one, so a
    // caller needs one handler for both.
    EXPECT_THROW(ProposalFiles::ready(folder / "gone.vellquin"), ProposalFiles::Failure);
}

class DocumentFilesTest : public TwoBarStoreTest {
public:
    void SetUp() override {
        TwoBarStoreTest::SetUp();
        // Alerts are kept as title and text in the order they come, so a test can compare what was
        // said and also that nothing was said.
        panels.alert = [this](Gtk::Window*, const std::string& title, const std::string& text) {
            alerts.emplace_back(title, text);
        };
    }
    // The person picks the file and sets the portable choice.
    void answerSave(std::optional<std::filesystem::path> file, bool portable) {
        // Replaces the answer set before. The file and the choice are captured by copy because the
        // panel is called after this method has returned; no file means the person cancelled.
        panels.save = [this, file, portable](Gtk::Window*, const ProposalFiles::SaveRequest& request,
                                                              ProposalFiles::SaveAnswer answer) {
            // Noted before answering, so a cancelled panel is still counted as asked. The answer
            // is given within the call, with no main loop turning in between.
            requests.push_back(request);
            answer(file, portable);
        };
    }

    // Answered as the test says, never by a person.
    ProposalFiles::Panels panels;
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<ProposalFiles::SaveRequest> requests;
    TemporaryFolder out;
};

TEST_F(DocumentFilesTest, AnUnreadableDocumentIsAlertedAndLeavesThePendingProposalPending) {
    ProposalInbox inbox;
    Proposal pending;
    pending.bars.emplace_back(BarDestination::active(), std::vector<ProposedShortcut>{proposed(web(30, "Docs"))});
    // The presentation number is kept because presenting anything else would change it, even a
    // proposal with equal content.
    const auto shown = inbox.present(pending, std::nullopt, *store, nullptr);
    // Apart from its version the document is well formed, so the version alone can be the reason
    // it is refused.
    writeBytes(out / "t.VELLQUIN", R"({"formatVersion":2,"bars":[]})");

    // Takes one callback for a proposal that was read and one for a failure. The first would
    // replace the pending proposal, so the checks below fail if it is called for this document.
    ProposalFiles::open(
        out / "t.VELLQUIN",
        [&](Proposal proposal, const std::string& fileName) { inbox.present(std::move(proposal), fileName, *store, {}); },
        [&](const std::string& title, const std::string& text) { panels.alert(nullptr, title, text); });

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "\u201Ct.VELLQUIN\u201D could not be read.");
    EXPECT_EQ(alerts[0].second, "Written by a newer Vellquin (format 2, this build reads up to 1).");
    EXPECT_EQ(inbox.presentation(), shown);
    EXPECT_EQ(inbox.proposal(), pending);
}

TEST_F(DocumentFilesTest, ExportingWithThePortableChoiceLeavesOutBookmarks) {
    // Written before the store is made again, so that the new store finds this content. The call
    // is qualified because inside the fixture the plain name means its own helper, which gives a
    // path in the support folder.
    write("library-0000aaaa.json", Library(1, {testing::file(21, "Plan", "/home/a/plan.txt")}));
    store = makeStore();
    // Both rounds write to the same file, so the second also shows that an export replaces an
    // older document.
    for (bool portable : {false, true}) {
        answerSave(out / "work.vellquin", portable);
        ProposalFiles::exportBar(panels, nullptr, work, *store);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].fileName, "Work");
        EXPECT_EQ(requests[0].message, "Export the shortcuts on \u201CWork\u201D as a document.");
        // Emptied so that the next round again expects exactly one request.
        requests.clear();

        std::ifstream in(out / "work.vellquin", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        Proposal document = Proposal::decode(bytes);
        EXPECT_EQ(document.source, "Vellquin " VELLQUIN_VERSION);
        EXPECT_EQ(document.title, "Work");
        ASSERT_EQ(document.bars.size(), 1u);
        ASSERT_EQ(document.bars[0].shortcuts.size(), 1u);
        // Looks through the raw bytes, so a bookmark left anywhere in the document is found. With
        // the choice off the word must be there (false equals false); with it on it must be
        // missing (true equals true).
        EXPECT_EQ(bytes.find("bookmark") == std::string::npos, portable) << bytes;
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocumentFilesTest, ExportingAShortcutWithoutANameUsesItsKindWord) {
    answerSave(out / "link.vellquin", false);
    // The name is empty, so the word for the kind has to stand in for it in three places: the
    // suggested file name, the message and the title inside the document.
    ProposalFiles::exportShortcut(panels, nullptr, web(40, ""), *store);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].fileName, "Link");
    EXPECT_EQ(requests[0].message, "Export \u201CLink\u201D as a document that adds it to a bar.");
    std::ifstream in(out / "link.vellquin", std::ios::binary);
    EXPECT_EQ(Proposal::decode(std::string{std::istreambuf_iterator<char>(in), {}}).title, "Link");
}

TEST_F(DocumentFilesTest, ANameTypedWithoutTheExtensionIsWrittenWithIt) {
    // The extension is added to the typed name, never put in place of another one: notes.txt
    // becomes notes.txt.vellquin. One already there in other capitals is kept as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"Trips", "Trips.vellquin"},
        {"Trips.VELLQUIN", "Trips.VELLQUIN"},
        {"notes.txt", "notes.txt.vellquin"},
        {"plan.vellquin.json", "plan.vellquin.json.vellquin"},
    };
    for (const auto& [typed, written] : cases) {
        answerSave(out / typed, false);
        ProposalFiles::exportBar(panels, nullptr, work, *store);
        EXPECT_TRUE(std::filesystem::is_regular_file(out / written)) << typed;
        EXPECT_TRUE(ProposalFiles::isDocument((out / written).string())) << typed;
    }
    // The name as typed must not be left behind beside the file that has the extension.
    EXPECT_FALSE(std::filesystem::exists(out / "Trips"));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocumentFilesTest, CancellingOrFailingToWriteLeavesTheFileAlone) {
    writeBytes(out / "kept.vellquin", "before");
    // No file stands for Cancel, which is a choice and not a failure, so no alert may follow.
    answerSave(std::nullopt, false);
    ProposalFiles::exportBar(panels, nullptr, home, *store);
    EXPECT_TRUE(alerts.empty());

    // A folder stands where the file would go, or the folder chosen is
    // gone (a link to where nothing is): the alert names the bar, the file
    // and its folder.
    std::filesystem::create_directory(out / "taken.vellquin");
    answerSave(out / "taken.vellquin", false);
    ProposalFiles::exportBar(panels, nullptr, home, *store);
    // The link can be made although its target does not exist. The chosen folder then has a name
    // but leads nowhere, and writing into it fails.
    std::filesystem::create_directory_symlink(out / "nowhere" / "deeper", out / "gone");
    // Typed without the extension, so the alert has to name the file that would have been written,
    // Trip plan.vellquin.
    answerSave(out / "gone" / "Trip plan", false);
    ProposalFiles::exportShortcut(panels, nullptr, web(40, "Docs"), *store);
    const std::string folder = "\u201C" + out.path().string() + "\u201D";
    const std::vector<std::pair<std::string, std::string>> said{
        {"\u201CHome\u201D could not be exported.",
         "The file \u201Ctaken.vellquin\u201D couldn\u2019t be saved in " + folder +
             " because a folder of that name is there."},
        {"\u201CDocs\u201D could not be exported.",
         "The file \u201CTrip plan.vellquin\u201D couldn\u2019t be saved in \u201C" + (out / "gone").string() +
             "\u201D because that folder does not exist."},
    };
    // Comparing the whole list also proves the order and that there were just these two alerts.
    EXPECT_EQ(alerts, said);
    // A failed export must neither replace the folder in its way nor create the missing one behind
    // the link.
    EXPECT_TRUE(std::filesystem::is_directory(out / "taken.vellquin"));
    EXPECT_FALSE(std::filesystem::exists(out / "nowhere"));
}

TEST(ExportFailureWords, SayTheFolderOrTheDiskAsAPersonActsOnThem) {
    const std::filesystem::path file = "/home/ana/Trips/Plan.vellquin";
    const std::string start = "The file \u201CPlan.vellquin\u201D couldn\u2019t be saved in \u201C/home/ana/Trips\u201D";
    // Several codes share one sentence where the person would do the same about them. EIO stands
    // for a code without words of its own: the system's message follows a colon in place of a
    // reason.
    const std::pair<int, std::string> rows[] = {
        {ENOENT, " because that folder does not exist."},
        {ENOTDIR, " because that is not a folder."},
        {EACCES, " because that folder can\u2019t be written."},
        {EPERM, " because that folder can\u2019t be written."},
        {EROFS, " because that folder can\u2019t be written."},
        {ENOSPC, " because the disk is full."},
        {EDQUOT, " because the disk is full."},
        {ENAMETOOLONG, " because its name is too long."},
        {EISDIR, " because a folder of that name is there."},
        {EIO, ": Input/output error."},
    };
    for (const auto& [code, end] : rows) {
        SCOPED_TRACE(code);
        // The sentence is built from the path and the code alone, so neither the file nor its
        // folder has to exist.
        EXPECT_EQ(ProposalFiles::writeFailure(file, std::error_code(code, std::generic_category())), start + end);
    }
    // A name from outside is shown plain: its direction controls go.
    EXPECT_EQ(ProposalFiles::exportFailure("Work\u202E"), "\u201CWork\u201D could not be exported.");
}

TEST_F(DocumentFilesTest, ABarWhoseFileDoesNotReadHasNothingToExport) {
    writeBytes(file("library-0000aaaa.json"), "not json");
    store = makeStore();
    // An answer is ready although none should be needed: had the panel been opened, the request
    // would be recorded and the next check would fail.
    answerSave(out / "work.vellquin", false);
    ProposalFiles::exportBar(panels, nullptr, work, *store);
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "\u201CWork\u201D could not be read.");
    EXPECT_EQ(alerts[0].second, "Its file would not open, so there is nothing to export.");
}

} // namespace
} // namespace vellquin::testing
