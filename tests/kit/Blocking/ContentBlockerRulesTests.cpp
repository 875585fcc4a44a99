// Where the blocking rules and their compiled lists are, and whether a start
// must compile: read from the kept digest and the list's place alone.
#include "Blocking/ContentBlockerRules.hpp"

#include "Blocking/CompiledRulesCache.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vellquin;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;
}

// The places are tried in order: none at first, then the file at the top, and once both exist the
// one in AdBlock wins over the top one.
TEST(ContentBlockerRules, FindsTheRuleFileInAdBlockThenAtTheTop) {
    TemporaryFolder folder;
    const fs::path& root = folder.path();
    EXPECT_EQ(ContentBlockerRules::rulesFile(root), std::nullopt);
    writeText(root / "adblock-rules.json", "[]");
    EXPECT_EQ(ContentBlockerRules::rulesFile(root), root / "adblock-rules.json");
    fs::create_directories(root / "AdBlock");
    writeText(root / "AdBlock" / "adblock-rules.json", "[]");
    EXPECT_EQ(ContentBlockerRules::rulesFile(root), root / "AdBlock" / "adblock-rules.json");

    // Installed: share/vellquin beside the program's bin; else the build tree's.
    const fs::path build = root / "build" / "data";
    // Neither this folder nor the program is ever created. The build folder is returned as the
    // fallback without being there, and the program's path serves only to work out the place
    // beside its bin.
    EXPECT_EQ(ContentBlockerRules::dataFolder(root / "usr" / "bin" / "vellquin", build), build);
    fs::create_directories(root / "usr" / "share" / "vellquin");
    EXPECT_EQ(ContentBlockerRules::dataFolder(root / "usr" / "bin" / "vellquin", build),
              root / "usr" / "share" / "vellquin");
}

// A start compiles unless the kept digest is the rule file's as it is now
// and the store holds a list under it; with no rule file there is nothing
// to compile.
TEST(ContentBlockerRules, NeedsCompilingUnlessTheKeptDigestHasItsListInPlace) {
    const std::string digest(64, 'a');
    const std::optional<std::string> bundleID = "org.example.Blocking";
    // The list's file name is built from the digest and the bundle identifier, so a list can be
    // found without hashing the rules as long as the digest is known.
    const std::string list = std::string(CompiledRulesCache::listPrefix) + ContentBlockerRules::identifier(digest, bundleID);
    struct Row {
        const char* name;
        std::function<void(const fs::path& rules, const fs::path& store)> arrange;
        bool needsCompiling;
    };
    // Records the digest with the stamp the rule file has at this moment. A row that is to show a
    // changed file must therefore call it before changing the rules.
    const auto keep = [&](const fs::path& rules, const fs::path& store) {
        writeText(store / CompiledRulesCache::digestFileName,
                  CompiledRulesCache::digestRecord(*CompiledRulesCache::FileStamp::of(rules), digest));
    };
    // Three things must agree before a compile is spared: a readable record, a stamp in it that
    // still fits the rule file, and a regular file with something in it under the list's name. The
    // rows take these away one at a time. With no rule file the answer is false whatever the store
    // holds.
    const Row rows[] = {
        {"no rule file", [](const fs::path& rules, const fs::path&) { fs::remove(rules); }, false},
        {"a fresh store", [](const fs::path&, const fs::path&) {}, true},
        {"a list kept under the digest", [&](const fs::path& rules, const fs::path& store) {
             keep(rules, store);
             writeText(store / list, "compiled");
         }, false},
        {"a digest kept, its compile cut short", [&](const fs::path& rules, const fs::path& store) { keep(rules, store); },
         true},
        {"a list, no digest kept", [&](const fs::path&, const fs::path& store) { writeText(store / list, "compiled"); },
         true},
        {"an empty list", [&](const fs::path& rules, const fs::path& store) {
             keep(rules, store);
             // An empty file has the right name and kind but cannot be a compiled list, so its
             // size has to be looked at too.
             writeText(store / list, "");
         }, true},
        {"a folder in the list's place", [&](const fs::path& rules, const fs::path& store) {
             keep(rules, store);
             fs::create_directories(store / list);
         }, true},
        {"the rule file changed since", [&](const fs::path& rules, const fs::path& store) {
             keep(rules, store);
             writeText(store / list, "compiled");
             // Four bytes instead of two, so the stamp differs by size even if both writes fall
             // within the same tick of the file system's clock.
             writeText(rules, "[{}]");
         }, true},
        {"a damaged digest record", [&](const fs::path& rules, const fs::path& store) {
             writeText(store / CompiledRulesCache::digestFileName, "{");
             // The list is in place, but with the record unreadable nothing says that it belongs
             // to these rules.
             writeText(store / list, "compiled");
             (void)rules;
         }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const fs::path data = folder.path() / "data";
        const fs::path store = folder.path() / "store";
        fs::create_directories(data / "AdBlock");
        fs::create_directories(store);
        const fs::path rules = data / "AdBlock" / "adblock-rules.json";
        writeText(rules, "[]");
        // Runs after the rule file is written and before the question, so each row starts from a
        // rule file holding [] and an empty store.
        row.arrange(rules, store);
        EXPECT_EQ(ContentBlockerRules::needsCompiling(store, data, bundleID), row.needsCompiling);
    }
}
