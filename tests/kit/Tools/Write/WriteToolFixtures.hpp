#pragma once
// Shared by the write tools' builder tests: arguments read as a call reads
// them, and tables of whole proposals and of refusals.
#include "Tools/Common/ToolArguments.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vellquin::testing {

// The record a call would read from this JSON ("@n" ids allowed).
template <class T>
T read(const std::string& json) {
    return ToolArguments::decode<T>(withIDs(json));
}

struct ProposalRow {
    const char* name;
    std::function<Proposal()> build;
    const char* expected;
};

struct RefusalRow {
    const char* name;
    std::function<void()> build;
    std::string expected;
};

template <std::size_t N>
void expectProposals(const ProposalRow (&rows)[N]) {
    for (const ProposalRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.build().encoded(), answer(row.expected));
    }
}

template <std::size_t N>
void expectRefusals(const RefusalRow (&rows)[N]) {
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal(row.build), row.expected);
    }
}

} // namespace vellquin::testing
